#pragma once
// The diner, where opponents wait for a challenge.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class Diner : public CarStandInScene {
  public:
    Diner();
};
