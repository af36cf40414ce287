#pragma once
// Name entry before a new game. For now: type a name, Return starts the game.
#include "scenes/StandInScene.h"

#include <string>

class NameEntry : public StandInScene {
  public:
    NameEntry();
    void OnSceneEnter() override;
    void OnSceneExit() override;
    bool HandleEvent(const SDL_Event& event) override;

    const std::string& GetTypedName() const { return typed_; }
    // Sets the name and the starting money, starts a new game and opens the newspaper.
    void StartGame();

  private:
    void ShowTyped();

    std::string typed_;
};
