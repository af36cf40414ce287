#pragma once
// The Dode vi div Ederuz scene: the hall of fame, with the player's score inserted when
// told to. A new one is made on every visit.
// For now it shows its background and name until its own screen is built.
#include "scenes/StandInScene.h"

class KingOfCounty : public StandInScene {
  public:
    explicit KingOfCounty(bool insertPlayer);
    bool InsertsPlayer() const { return insertPlayer_; }

  private:
    bool insertPlayer_ = false;
};
