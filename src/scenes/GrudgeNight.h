#pragma once
// Rodada raraz: the grudge night's bracket of races.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class GrudgeNight : public StandInScene {
  public:
    GrudgeNight();
    // Sets up a grudge night: the entry fee and the field of drivers.
    void SetupField();
};
