#pragma once
// The facts of one race end, as the race engine hands them to the driving scene, which
// settles the money, the cars and the messages from them.
#include <cstdint>

namespace vlrace {

struct RaceEndContext {
    uint16_t endFlags = 0;
    bool won = false;
    bool lost = false;
    bool pinkSlip = false;
    int bet = 0;
    bool dragRace = false;
    bool game2 = false;
    bool aqueduct = false;
    bool grudgeNight = false;
    bool tiresBlown = false;
    int fine = 0;
    int32_t bankroll = 0;
    int speed = 0;
    int carValue = 0;
    int bodyValue = 0;
    bool vsKing = false; // the driving scene sets it
};

} // namespace vlrace
