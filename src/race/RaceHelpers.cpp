/*
 * Integer formulas for race costs, car values, tire wear and mirror or aqueduct screen positions,
 * with no state kept between calls. The mirror functions narrow their intermediate sums to 16
 * bits, so large inputs wrap rather than saturate.
 */
#include "race/RaceHelpers.h"

#include <algorithm>
#include <cstdint>

namespace {
int16_t W(int v) {
    return static_cast<int16_t>(v);
}
} // namespace

int FuelNeededForRace(int kind) {
    switch (kind) {
    case 0:
        return 7;
    case 2:
        return 17;
    case 4:
        return 12;
    default:
        return 0;
    }
}

// True on day 3 and each seventh day after it: 10, 17, 24.
bool IsGrudgeNightDay(int day) {
    return day >= 0 && day % 7 == 3;
}
int ScrapValue(int bodyValue) {
    return bodyValue / 10 + 19;
}
int JunkValue(int carValue) {
    return carValue * 4 / 10;
}
int WreckRepairSpread(int speed) {
    return speed <= 60 ? 20 : 40;
}
int TireWearAddend(int tireClass, bool flag, int r) {
    return r + (tireClass != 0 ? (flag ? 400 : 200) : (flag ? 700 : 300));
}

// Depth 0 counts as 1 to avoid dividing by zero. With lateral 2400, depth 10, worldX 2000,
// headingDiff 8 and halfDepth set: 2405 - 20 - 2000 = 385, then 280 - 38 = 242.
static int MirrorXForm(int lateral, int depth, int worldX, int headingDiff, bool halfDepth) {
    const int d = depth == 0 ? 1 : depth;
    int16_t sum = W(lateral + (halfDepth ? d / 2 : 0));
    const int16_t product = W(headingDiff * d);
    sum = W(sum - (product >> 2));
    sum = W(sum - worldX);
    return W(280 - sum / d);
}

int MirrorX(int lateral, int depth, int worldX, int headingDiff) {
    return MirrorXForm(lateral, depth, worldX, headingDiff, true);
}
int MirrorXDos(int lateral, int depth, int worldX, int headingDiff) {
    return MirrorXForm(lateral, depth, worldX, headingDiff, false);
}

// Height 2000, depth 10 and elevationDiff 5 give 2000 + 50 + 5 - 1900 = 155, then 15 + 36 = 51.
int MirrorY(int depth, int height, int elevationDiff) {
    const int d = depth == 0 ? 1 : depth;
    const int16_t sum = W(W(W(height + W(elevationDiff * d)) + d / 2) - 1900);
    return W(sum / d + 36);
}
int MirrorYDos(int depth, int height, int elevationDiff, int base) {
    const int d = depth == 0 ? 1 : depth;
    const int16_t sum = W(W(height + W(elevationDiff * d)) - base);
    return W(sum / d + 36);
}

int AqueductScreenX(int lateral, int base) {
    return base + std::clamp(lateral, 1380, 3420) - 160;
}

void RaceSimDefaultTireClasses(std::array<int, 4>& record) {
    record.fill(4);
}
