#pragma once
// The game-1 engine bay screen: the overview of the bay, the tuning view and the parts.
// The screen itself is still to be built; until then it has no dialog to show.
#include "garage/BayLayout.h"

#include <functional>

class Dialog;
class State;
class Zone;

class EngineBay {
  public:
    EngineBay(int tuneLevel, State& state, std::function<void(int)> onButton,
              std::function<void(Zone&)> onHover, std::function<void(Zone&)> onZoneClick,
              std::function<BayParts()> partsSource);

    // 0 the overview, 1 tuning.
    int GetState() const { return state_; }
    void SwitchToState(int state) { state_ = state; }
    void ResetToOverview() { state_ = 0; }
    // The dialog of the current state; none yet.
    Dialog* CurrentDialog() { return nullptr; }
    int GetTuneLevel() const { return tuneLevel_; }

  private:
    int tuneLevel_ = 8;
    int state_ = 0;
    std::function<void(int)> onButton_;
    std::function<void(Zone&)> onHover_;
    std::function<void(Zone&)> onZoneClick_;
    std::function<BayParts()> partsSource_;
};
