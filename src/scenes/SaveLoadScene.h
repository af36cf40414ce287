#pragma once
// Saving and loading games.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class SaveLoadScene : public StandInScene {
  public:
    SaveLoadScene();
};
