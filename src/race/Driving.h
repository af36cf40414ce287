#pragma once
// The driving scene: the cruise between the town's places and the races.
// For now it shows its name; a cruise arrives at its destination on the next update, and
// a race only starts (its clock time is charged) until the race itself is built.
#include "scenes/StandInScene.h"

#include <cstdint>

class Driving : public StandInScene {
  public:
    Driving();
    void OnSceneEnter() override;
    void Update(std::uint64_t deltaMs) override;

    // Starts the cruise drive to a town place (0 garage, 1 diner, 2 gas station).
    void StartCruise(int startSegment, int destination);
    // Shows the race end as a speeding ticket.
    void ShowSpeedingTicket();

    bool IsCruising() const { return cruising_; }
    int GetCruiseTarget() const { return cruiseTarget_; }
    bool IsGameWon() const { return gameWon_; }

  private:
    bool cruising_ = false;
    int cruiseTarget_ = 0;
    bool gameWon_ = false;
};
