#pragma once
// The menu after a lost game.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class GameOverMenu : public StandInScene {
  public:
    GameOverMenu();
};
