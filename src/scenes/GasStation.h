#pragma once
// The gas station.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class GasStation : public CarStandInScene {
  public:
    GasStation();
};
