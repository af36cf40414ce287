/*
 * Works out where a standing car's body goes. The horizontal place depends on the art and scene;
 * the vertical one is a ground line minus the body height, so bodies of different heights share
 * that line.
 */
#include "data/CarIdle.h"

#include "data/DosArtMode.h"

namespace {
constexpr int kGarage = 0;
constexpr int kDiner = 1;
constexpr int kGasStation = 2;
constexpr int kCruise = 3;
constexpr int kRace = 4;
} // namespace

int CarIdleX(int scene, int bodyWidth) {
    // Adding 4 before clearing the low three bits rounds to the nearest multiple of 8: a width of
    // 210 gives 55, then 59, then 56.
    if (GetDosArtMode() != kAmigaArt)
        return ((320 - bodyWidth) / 2 + 4) & ~7; // centred, on the DOS art's 8-pixel grid
    switch (scene) {
    case kGarage:
        return 35;
    case kDiner:
        return 82;
    case kGasStation:
        return 40;
    case kCruise:
    case kRace:
        return 0;
    default:
        return 35;
    }
}

int CarIdleY(int scene, int bodyHeight, int game) {
    const int mode = GetDosArtMode();
    // The + 1 makes the ground line the body's last row: a height of 50 in the garage gives 103,
    // covering rows 103 to 152. A DOS mode paired with the other game falls through to the numbers
    // below.
    if (mode == kGame1DosArt && game == 0)
        return (scene == kDiner ? 163 : scene == kGasStation ? 169 : 152) - bodyHeight + 1;
    if (mode == kGame2DosArt && game == 1)
        return (scene == kDiner ? 168 : scene == kGasStation ? 185 : 158) - bodyHeight + 1;
    int ground = 151;
    if (scene == kDiner)
        ground = game == 1 ? 172 : 162;
    else if (scene == kGasStation)
        ground = game == 1 ? 184 : 181;
    return ground - bodyHeight;
}
