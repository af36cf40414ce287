#include "race/AqueductGeometry.h"

#include "race/AqueductChannel.h"

#include <algorithm>

namespace {

LateralSpan Footprint(int lateral) {
    const int lc = std::clamp(lateral, 1380, 3420);
    return {lc - 80, lc + 159};
}

} // namespace

int ObstacleSpans(int flags, LateralSpan* out, int max) {
    if (flags & ChannelFlag::block) {
        if (max < 1)
            return 0;
        out[0] = {1786, 3014};
        return 1;
    }
    if ((flags & ChannelFlag::pillars) && max >= 2) {
        out[0] = {1742, 1774};
        out[1] = {3026, 3058};
        return 2;
    }
    return 0;
}

bool HitsObstacle(int flags, int lateral) {
    LateralSpan spans[2];
    const int n = ObstacleSpans(flags, spans, 2);
    const LateralSpan car = Footprint(lateral);
    for (int i = 0; i < n; ++i)
        if (car.low <= spans[i].high && spans[i].low <= car.high)
            return true;
    return false;
}

bool HitsWallPanel(int flags, int lateral) {
    const LateralSpan car = Footprint(lateral);
    const int m = (flags & (ChannelFlag::leftPanel | ChannelFlag::rightPanel)) ? 100 : 0;
    const bool left = flags & (ChannelFlag::leftPanel | ChannelFlag::leftLowPanel);
    const bool right = flags & (ChannelFlag::rightPanel | ChannelFlag::rightLowPanel);
    for (int v : {car.low, car.high}) {
        if (left && m <= 1480 - v && 1480 - v <= 300)
            return true;
        if (right && m <= v - 3320 && v - 3320 <= 300)
            return true;
    }
    return false;
}

int RimSide(int lateral) {
    if (lateral - 110 <= 1080)
        return 1;
    if (lateral + 520 > 3564)
        return -1;
    return 0;
}

int MakeTumble(int side, int speed, int heading, TumbleStep* out, int max) {
    if (side == 0 || max <= 0)
        return 0;
    if (speed <= 30) {
        out[0] = {side <= 0 ? 6 : -6, 0, 10, 0};
        return 1;
    }
    int sum = 0;
    int i = 0;
    for (; i < 8 && i < max; ++i) {
        sum += side <= 0 ? -34 : 32;
        out[i] = {sum, side <= 0 ? -40 : 40, (speed / 6) * (i < 4 ? i : 8 - i), heading / -6};
    }
    if (i < max)
        out[i++] = {};
    return i;
}
