#pragma once
// The garage's rules over plain values: which refusal a departure meets first, how much fuel
// the gas can takes, and the sign over the car. Refusals are garage bubble numbers; -1 lets
// the player go.
#include <string>

namespace garage {

inline constexpr int kGo = -1;
// Garage bubbles a departure may show.
inline constexpr int kBubbleNoCar = 7;
inline constexpr int kBubbleIncomplete = 13;
inline constexpr int kBubbleOutOfDough = 15;
inline constexpr int kBubbleLowFuel = 16;
inline constexpr int kBubbleTankFull = 17;
inline constexpr int kBubbleNoMoney = 18;
inline constexpr int kBubbleNoGrudgeNight = 19;
inline constexpr int kBubbleNoEntryFee = 20;

// Game-clock ticks a departure costs on leaving, and again on the next return.
inline constexpr int kDepartureTicks = 300;
inline constexpr int kGrudgeNightFee = 30;
// Longest text the sign shows.
inline constexpr std::size_t kSignMaxChars = 49;

struct CarCheck {
    bool hasCar = false;
    bool complete = false;
    int fuelTenths = 0;
    int bankroll = 0;
    int day = 0; // game day
};

// The tank holds 140 tenths in game 1; game 2 fills to 150 under the DOS rules, else 130.
int GasCanFuelLimit(bool game2, bool dosRules);
// A full tank, or exactly no money, keeps the player home; a debt does not.
int GasCanRefusal(const CarCheck& car, int fuelLimit);
// An incomplete car, or 8 tenths or less, stays.
int DinerRefusal(const CarCheck& car);
// In this order: no car, not a grudge-night day, an incomplete car, 23 tenths or less, less
// than the entry fee.
int GrudgeNightRefusal(const CarCheck& car);

// The sign's text: the model name cut to its longest.
std::string SignText(const std::string& modelName);
// Where a text of `textWidth` pixels starts on the sign, centred by whole pixels.
int SignTextX(int signX, int signWidth, int textWidth);

} // namespace garage
