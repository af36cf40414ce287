#pragma once
// Saving and loading games.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class SaveLoadScene : public StandInScene {
  public:
    static constexpr int kModeSave = 0;
    static constexpr int kModeLoad = 1;

    SaveLoadScene();
    // Prepares the next visit: save or load, and the scene to go back to.
    void Configure(int mode, int returnScene);
    int GetMode() const { return mode_; }
    int GetReturnScene() const { return returnScene_; }

  private:
    int mode_ = kModeSave;
    int returnScene_ = 0;
};
