#pragma once
// The player's reputation and race counters (the "reputation" table of a saved game).
#include <cstdint>

struct Reputation {
    std::int32_t drag_rep = 0;
    std::int32_t road_rep = 0;
    std::int32_t races_completed = 0;
    std::int32_t drag_wins = 0;
    std::int32_t road_wins = 0;
    bool last_race_won = false;
    std::int32_t aqueduct_rep = 0;
    std::int32_t grudge_won = 0;
    // Game 2: 0 none, 1 the King beaten in a drag race, 2 in a road race.
    std::int32_t king_stage = 0;

    void Reset() { *this = Reputation{}; }
    std::int32_t TotalWins() const { return drag_wins + road_wins; }

    // What the player still lacks before the King comes for him: 0 nothing (the King is
    // earned), 1 to 6 the missing requirement the challenge scenes talk about.
    // `activeEntries` is the racer pool's count of drivers still racing.
    int KingTier(int activeEntries, bool game2) const;
    bool IsKingUnlocked(int activeEntries, bool game2) const { return KingTier(activeEntries, game2) == 0; }

    // Counts one finished race. `type`: 0 drag, 1 road, 2 aqueduct, 3 grudge.
    void RecordRace(int type, bool won, bool staked, bool againstKing, bool game2);

    friend bool operator==(const Reputation&, const Reputation&) = default;
};
