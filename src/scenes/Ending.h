#pragma once
// Game 1's finale.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class Ending : public CarStandInScene {
  public:
    Ending();
};
