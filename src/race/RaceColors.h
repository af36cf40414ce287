#pragma once
// The colours of the race view. A race colour is packed as the race surface stores it: red in
// the lowest byte, then green, blue and alpha. The DOS art draws from its own 16-colour table.
#include "data/VlLibColor.h"

#include <array>
#include <cstdint>

using RaceColor = uint32_t;

constexpr RaceColor PackRaceColor(int r, int g, int b, int a = 255) {
    return static_cast<RaceColor>(r & 0xFF) | static_cast<RaceColor>(g & 0xFF) << 8 |
           static_cast<RaceColor>(b & 0xFF) << 16 | static_cast<RaceColor>(a & 0xFF) << 24;
}
constexpr int RaceRed(RaceColor c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int RaceGreenOf(RaceColor c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int RaceBlue(RaceColor c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr int RaceAlpha(RaceColor c) {
    return static_cast<int>((c >> 24) & 0xFF);
}

inline constexpr RaceColor kRaceOpaqueBlack = PackRaceColor(0, 0, 0);

inline constexpr std::array<RaceColor, 16> kDosRaceColors = {
    PackRaceColor(0, 0, 0),       PackRaceColor(0, 0, 0),       PackRaceColor(85, 85, 85),
    PackRaceColor(170, 170, 170), PackRaceColor(255, 255, 255), PackRaceColor(170, 170, 170),
    PackRaceColor(85, 85, 255),   PackRaceColor(0, 0, 170),     PackRaceColor(0, 170, 170),
    PackRaceColor(0, 170, 0),     PackRaceColor(170, 0, 0),     PackRaceColor(255, 85, 85),
    PackRaceColor(170, 0, 170),   PackRaceColor(85, 255, 85),   PackRaceColor(170, 85, 0),
    PackRaceColor(255, 255, 85)};

// Entry `index` of the DOS table (clamped to 0..15).
RaceColor DosTableColor(int index);
// The DOS colour `index` while the DOS art of either game is in use, else `colour`.
RaceColor DosRaceColor(RaceColor colour, int index);

// The named colours of the road view (Amiga colour, DOS index).
RaceColor RaceGreen();
RaceColor RaceBlack();
RaceColor RaceSilver();
RaceColor RaceLightGrey();
RaceColor RaceDarkGrey();
RaceColor RaceMidGrey();
inline constexpr RaceColor kRaceGreenAmiga = PackRaceColor(0, 112, 0);

// Entry `index` of a 12-bit palette, each channel times 17, opaque; `fallback` when the
// index is outside the palette.
RaceColor PaletteRaceColor(const Palette12& palette, int index, RaceColor fallback);
