/*
 * Keeps the player's race counters and works out from them what he still lacks before the King
 * will race him. RecordRace moves the counters after a race, and KingTier reads them without
 * changing them, testing in a fixed order where the first match wins. Each game has its own rules
 * in both methods.
 */
#include "game/Reputation.h"

int Reputation::KingTier(int activeEntries, bool game2) const {
    if (activeEntries == 0)
        return 0;
    if (game2) {
        const std::int32_t s = road_rep + aqueduct_rep;
        const bool bothLow = road_rep <= 5 && aqueduct_rep <= 5;
        if (s <= 2)
            return 1;
        if (s > 6 && bothLow)
            return 3;
        if (s <= 6 && bothLow)
            return 2;
        if (road_rep <= 5)
            return 5;
        if (aqueduct_rep <= 5)
            return 6;
        if (grudge_won == 0)
            return 4;
        return s >= races_completed / 2 ? 0 : 3;
    }
    const std::int32_t s = drag_rep + road_rep;
    const bool bothLow = drag_rep <= 5 && road_rep <= 5;
    if (s <= 2)
        return 1;
    if (s > 6 && bothLow)
        return 3;
    if (s <= 6 && bothLow)
        return 2;
    if (drag_rep <= 5)
        return 4;
    if (road_rep <= 5)
        return 5;
    // Integer division rounds down: with 8 drag and 6 road points, 30 races give 14 < 15 and tier
    // 3, but 29 races give 14 < 14, which is false, so the King is earned.
    return s < races_completed / 2 ? 3 : 0;
}

void Reputation::RecordRace(int type, bool won, bool staked, bool againstKing, bool game2) {
    if (game2) {
        if (staked && type != 0)
            ++races_completed;
        // The penalty applies whether or not the race was staked, and the counters may go below
        // zero.
        if (againstKing && !won) {
            road_rep -= 3;
            aqueduct_rep -= 2;
        }
        if (won) {
            if (type == 0) {
                ++drag_wins;
            } else if (type == 1) {
                ++road_rep;
                ++road_wins;
            } else if (type == 2) {
                ++aqueduct_rep;
            }
        }
    } else {
        if (staked)
            ++races_completed;
        if (againstKing && !won) {
            drag_rep -= 3;
            road_rep -= 2;
        }
        if (won && staked) {
            if (type == 0) {
                ++drag_rep;
                ++drag_wins;
            } else {
                ++road_rep;
                ++road_wins;
            }
        }
    }
    last_race_won = won;
}
