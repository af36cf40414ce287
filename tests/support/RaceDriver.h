#pragma once
// The scripted race driver of the whole-race tests and the script runner: it holds the keys a
// plain driver would, from what the race shows it, one frame at a time.
#include "race/AqueductChannel.h"
#include "race/CarPerformance.h"
#include "race/CarState.h"
#include "race/RoadArrays.h"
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

// How hard gear `gear` pulls at `rpm`: the mph the car gains a tick (x 1000), from the rise of
// the gear's rpm band over its rpm per mph.
inline int GearPull(const vlrace::CarTables& tables, int gear, int rpm) {
    const vlrace::GearBand* bands = tables.gears[gear];
    const int band = rpm <= bands[0].rpm ? 0 : (rpm <= bands[1].rpm ? 1 : 2);
    return bands[band].rise * 100000 / std::max(1, static_cast<int>(tables.rpmPerMph[gear]));
}

// A manual gearbox shifts up out of neutral at once, then as soon as the next gear pulls at
// least as hard at the car's speed, and at the latest at 4850 rpm: a shift above 5000 may drop
// the gearbox.
inline bool UpshiftPays(const vlrace::CarTables& tables, const vlrace::CarState& player) {
    const int gearCount = std::clamp<int>(tables.gearCount, 0, 4);
    if (player.gear >= gearCount)
        return false;
    if (player.gear <= 0 || player.rpm >= 4850)
        return true;
    const int next = player.gear + 1;
    const int after = std::clamp(player.speed * tables.rpmPerMph[next] / 100, 1505, 5700);
    return GearPull(tables, next, after) >= GearPull(tables, player.gear, player.rpm);
}

// A driver that reads the road, as the script runner's races use it: it keeps the car's
// heading on the road's direction, turned towards its line (the car covers its lateral from 30
// left of it to 70 right of it): a little left of the middle of the road ahead; on the grudge
// strip its own lane (the aqueduct's channel has a driver of its own, below). It brakes only
// when far off its line or too fast for a narrowing or a bend of game 2's roads ahead, and
// lifts off in top gear just below the rev limit, so no engine blows under it. On either
// game's road it passes the other car, just ahead, on a side with room, and lifts off rather
// than run into its back.
inline void HoldRoadDriverKeys(const vlrace::RaceSim& sim, int frame, Uint8* keys, const RoadArrays* road = nullptr) {
    const vlrace::CarState& player = sim.Player();
    const vlrace::CarTables& tables = sim.PlayerTables();
    const int type = sim.GetSimRaceType();
    const bool top = tables.automatic || player.gear >= tables.gearCount;
    const bool shiftDue =
        !sim.IsStaging() && (tables.automatic ? !player.driveEngaged : UpshiftPays(tables, player));
    const int middle = (sim.LeftEdgeAhead() + sim.RightEdgeAhead()) / 2;
    int target = middle - 20;
    if (type == vlrace::kSimGrudge) {
        // Clear of the lane line (150 right of the middle) and of the wall's bounce (250 inside
        // the right edge).
        target = (middle + 150 + sim.RightEdgeAhead() - 250) / 2;
    }
    // Eighths the other car is ahead; its left side first, as a shove from it pushes to the
    // right, away from it, and only where the whole car stays on the road.
    const vlrace::CarState& other = sim.Opponent();
    const int ahead = (other.segment * 8 + other.eighth) - (player.segment * 8 + player.eighth);
    bool lift = false;
    if ((type == vlrace::kSimRoadGame1 || type == vlrace::kSimRoadGame2) && !sim.IsStaging() && ahead > -8 &&
        ahead <= 64) {
        const int left = std::max(sim.LeftEdge(), sim.LeftEdgeAhead()) + 90;
        const int right = std::min(sim.RightEdge(), sim.RightEdgeAhead()) - 400;
        if (other.lateral - 300 >= left)
            target = other.lateral - 300;
        else if (other.lateral + 300 <= right)
            target = other.lateral + 300;
        lift = ahead > 0 && ahead <= 24 && std::abs(other.lateral - player.lateral) < 220 &&
               player.speed >= other.speed;
    }
    const int off = player.lateral - target;
    const int wanted = sim.CurveAt(player.segment + 1) + std::clamp(off / 40, -12, 12);
    const int turn = player.heading - wanted;
    const bool wide = std::abs(off) > 600 && player.speed > 40;
    // Game 2's roads: a narrowing takes 60 mph at most, and a bend that turns the road far from
    // the car's heading is taken slower, as the wheel turns the heading only so fast. The
    // driver looks 16 segments ahead, the braking distance from 100 mph.
    int limit = 200;
    if (type == vlrace::kSimRoadGame2 && road)
        for (int ahead = 0; ahead <= 16; ++ahead) {
            const int segment = std::clamp(player.segment + ahead, 0, kRoadSegments - 1);
            if (road->flags[static_cast<std::size_t>(segment)] & (RoadFlag::narrowL | RoadFlag::narrowR))
                limit = std::min(limit, 56);
            // About 6 of heading a segment come without slowing down.
            const int bend = std::abs(sim.CurveAt(segment) - player.heading) - 6 * ahead;
            limit = std::min(limit, bend > 40 ? 72 : bend > 15 ? 88 : 200);
        }
    const bool gas = !sim.IsStaging() && !wide && !lift && !(top && player.rpm > 5680) && player.speed < limit;
    keys[SDL_SCANCODE_UP] = gas;
    keys[SDL_SCANCODE_DOWN] = wide || player.speed > limit + 3 || (lift && ahead <= 12);
    // Without the gas held the shift key shifts down.
    keys[SDL_SCANCODE_SPACE] = gas && shiftDue && frame % 2 == 0;
    keys[SDL_SCANCODE_RIGHT] = turn > 1;
    keys[SDL_SCANCODE_LEFT] = turn < -1;
}

// The aqueduct's channel, as the script runner's races drive it. Between the blocks the car
// keeps to the middle (2400), which clears the pillars (they let 1978..2622 through) and every
// panel. A block lets a car through only in the strip beside the left wall (1191..1575), and
// the left wall's panels catch a car below 1461; below 1590 the wall slides the car back
// towards the middle every step. So from 40 segments before a block the driver aims for 1530
// and holds it against the slide, and steers back to the middle once past.
// Close beside or behind the other car, which runs into a car within 180 of its lateral, it
// keeps 350 clear of it; before a block it lets the other car take the strip first.
inline void HoldAqueductDriverKeys(const vlrace::RaceSim& sim, int frame, Uint8* keys, const AqueductChannel& channel) {
    constexpr int kApproach = 40;
    constexpr int kStrip = 1530;
    const vlrace::CarState& player = sim.Player();
    const vlrace::CarTables& tables = sim.PlayerTables();
    const bool top = tables.automatic || player.gear >= tables.gearCount;
    const bool shiftDue =
        !sim.IsStaging() && (tables.automatic ? !player.driveEngaged : UpshiftPays(tables, player));
    bool blockAhead = false, pillarsAhead = false;
    for (int ahead = 0; ahead <= kApproach; ++ahead) {
        const int flags = channel.At(player.segment + ahead);
        blockAhead = blockAhead || (flags & ChannelFlag::block);
        pillarsAhead = pillarsAhead || (ahead <= 4 && (flags & ChannelFlag::pillars));
    }
    const vlrace::CarState& other = sim.Opponent();
    const int ahead = (other.segment * 8 + other.eighth) - (player.segment * 8 + player.eighth);
    int target = 2400;
    bool lift = false;
    if (blockAhead) {
        target = kStrip;
        lift = ahead > 0 && ahead <= 40 && std::abs(other.lateral - kStrip) < 300;
    } else {
        if (ahead >= -24 && ahead <= 24 && std::abs(other.lateral - target) < 350)
            target = other.lateral < target ? other.lateral + 350 : other.lateral - 350;
        target = pillarsAhead ? std::clamp(target, 2050, 2550) : std::clamp(target, 1650, 2750);
    }
    // A step moves the car left by its heading times `reach` / 4, and right by the wall's slide;
    // the heading asked for covers a third of the way to the target in a step, 60 at most.
    const int reach = std::max(1, tables.driftConstant + player.speedStep);
    const int slide = AqueductSlope(player.lateral).slide;
    const int step = std::clamp((target - player.lateral) / 3, -60, 60);
    const int wanted = std::clamp((slide - step) * 4 / reach, -30, 30);
    const int turn = player.heading - wanted;
    const bool gas = !sim.IsStaging() && !lift && !(top && player.rpm > 5680);
    keys[SDL_SCANCODE_UP] = gas;
    keys[SDL_SCANCODE_DOWN] = lift && ahead <= 16;
    // Without the gas held the shift key shifts down.
    keys[SDL_SCANCODE_SPACE] = gas && shiftDue && frame % 2 == 0;
    keys[SDL_SCANCODE_RIGHT] = turn > 1;
    keys[SDL_SCANCODE_LEFT] = turn < -1;
}

} // namespace testsupport
