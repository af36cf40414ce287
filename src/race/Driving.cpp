#include "race/Driving.h"

#include "data/GameId.h"
#include "game/SceneIds.h"
#include "game/State.h"

#include <SDL.h>

namespace {

const char* RaceTypeName(int type) {
    switch (type) {
    case RACE_DRAG:
        return "Drag";
    case RACE_AQUEDUCT:
        return "Aqueduct";
    case RACE_GRUDGE:
        return "Grudge";
    default:
        return "Road";
    }
}

// Game-clock ticks a race takes.
int RaceTicks(int type) {
    switch (type) {
    case RACE_DRAG:
        return 600;
    case RACE_ROAD:
        return 1050;
    case RACE_AQUEDUCT:
        return 750;
    default:
        return 0;
    }
}

} // namespace

Driving::Driving() : StandInScene("Driving", 0, kGame1) {}

void Driving::OnSceneEnter() {
    State& state = GetState();
    cruising_ = false;
    int target = 0;
    if (state.TakePendingScene(target)) {
        StartCruise(0, target);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Driving::OnSceneEnter - cruising to scene %d", target);
        return;
    }
    const int type = state.GetPendingRaceType();
    state.AddTicks(RaceTicks(type));
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                "Driving::OnSceneEnter - race starting: type=%s bet=%d pinkSlip=%d", RaceTypeName(type),
                state.GetPendingBet(), state.IsPinkSlipRace() ? 1 : 0);
}

void Driving::StartCruise(int, int destination) {
    cruising_ = true;
    cruiseTarget_ = destination;
    if (hud_)
        hud_->SetPlainText("Cruising in town...");
}

void Driving::ShowSpeedingTicket() {}

void Driving::Update(std::uint64_t deltaMs) {
    Scene::Update(deltaMs);
    if (!cruising_)
        return;
    // The drive itself is not shown yet: arrive at once.
    cruising_ = false;
    GetState().SetSceneDirect(cruiseTarget_);
}
