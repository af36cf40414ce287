#pragma once
// Game 2's finale.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class Vl2Ending : public StandInScene {
  public:
    Vl2Ending();
};
