#pragma once
// The workshop: the player's cars, parts and repairs.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class Garage : public CarStandInScene {
  public:
    Garage();
    // Tells a player without car, parts or money that the game is lost.
    void OnSceneEnter() override;
};
