#pragma once
// The scripted race driver of the whole-race tests and the script runner: it holds the keys a
// plain driver would, from what the race shows it, one frame at a time.
#include "race/CarState.h"
#include "race/RaceSim.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

// The keys held on frame `frame` of the race (a keyboard state of SDL_NUM_SCANCODES entries):
// gas, a shift near the top of the revs (pressed and released on alternate frames), the wheel
// turned towards the middle of the road ahead (turned right the car moves to larger lateral
// values), the brake while far off it.
inline void HoldDriverKeys(const vlrace::RaceSim& sim, int frame, Uint8* keys) {
    const vlrace::CarState& player = sim.Player();
    const vlrace::CarTables& tables = sim.PlayerTables();
    const bool shiftDue =
        tables.automatic ? !player.driveEngaged : player.gear < tables.gearCount && player.rpm > 4500;
    const int off = (sim.LeftEdgeAhead() + sim.RightEdgeAhead()) / 2 - player.lateral;
    const int wanted = std::clamp(off / 30, -24, 24);
    const bool wide = std::abs(off) > 250 && player.speed > 40;
    keys[SDL_SCANCODE_UP] = !sim.IsStaging() && !wide;
    keys[SDL_SCANCODE_DOWN] = wide;
    keys[SDL_SCANCODE_SPACE] = shiftDue && frame % 2 == 0;
    keys[SDL_SCANCODE_RIGHT] = player.wheel < wanted - 1;
    keys[SDL_SCANCODE_LEFT] = player.wheel > wanted + 1;
}

// A driver that reads the road, as the script runner's races use it: it keeps the car's
// heading on the road's direction, turned towards the middle of the road ahead (the car covers
// its lateral from 30 left of it to 70 right of it), brakes only when far off it, and lifts
// off in top gear just below the rev limit, so no engine blows under it.
inline void HoldRoadDriverKeys(const vlrace::RaceSim& sim, int frame, Uint8* keys) {
    const vlrace::CarState& player = sim.Player();
    const vlrace::CarTables& tables = sim.PlayerTables();
    const bool top = tables.automatic || player.gear >= tables.gearCount;
    const bool shiftDue = tables.automatic ? !player.driveEngaged
                                           : player.gear < tables.gearCount && player.rpm > 4500;
    const int target = (sim.LeftEdgeAhead() + sim.RightEdgeAhead()) / 2 - 20;
    const int off = player.lateral - target;
    const int wanted = sim.CurveAt(player.segment + 1) + std::clamp(off / 40, -12, 12);
    const int turn = player.heading - wanted;
    const bool wide = std::abs(off) > 600 && player.speed > 40;
    keys[SDL_SCANCODE_UP] = !sim.IsStaging() && !wide && !(top && player.rpm > 5680);
    keys[SDL_SCANCODE_DOWN] = wide;
    keys[SDL_SCANCODE_SPACE] = shiftDue && frame % 2 == 0;
    keys[SDL_SCANCODE_RIGHT] = turn > 1;
    keys[SDL_SCANCODE_LEFT] = turn < -1;
}

} // namespace testsupport
