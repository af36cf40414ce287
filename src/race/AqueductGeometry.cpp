/*
 * Answers the race's questions about the channel in lateral units: what a car touches, when it
 * goes over a rim, how the opponent steers, leans and sits on the wall. The hit tests widen a
 * lateral position into one footprint and compare it with fixed spans chosen by a segment's flags.
 * The opponent's functions take the six slope offsets and add them to the flat channel's edges.
 * Nothing is stored between calls.
 */
#include "race/AqueductGeometry.h"

#include "race/AqueductChannel.h"
#include "race/RaceTables.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Inclusive, 240 units wide: lateral 2000 covers 1920 to 2079.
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
    // The 400-unit wall is measured up from the floor edge. A plain panel covers 100 to 300, a low
    // one starts at 0; with leftPanel, lateral 1460 puts the low edge at 1380 and hits, 1461
    // misses.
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
        // The roll adds up, while the bounce climbs and falls as 0, 1, 2, 3, 4, 3, 2, 1 times
        // speed / 6.
        out[i] = {sum, side <= 0 ? -40 : 40, (speed / 6) * (i < 4 ? i : 8 - i), heading / -6};
    }
    if (i < max)
        out[i++] = {};
    return i;
}

int AqueductSteer(int a, int delta, int c, int d, int e, const int offsets[6],
                  const AqueductChannel& channel) {
    const int lt = offsets[4] + 1080;
    const int l = offsets[1] + 1480;
    const int r = offsets[2] + 3320;
    const int rt = offsets[5] + 3720;
    const int mid = (l + r) / 2;
    const int centre = (l + r) >> 1;
    // Lanes from the left wall to the right one; with zero offsets they are 1213, 1940, 2370, 2860
    // and 3520.
    const int candidates[5] = {lt + (l - lt) / 3, l + (r - l) / 4, mid - 30, (mid + r) / 2, (r + rt) / 2};

    int mode;
    if (c - e > 2)
        mode = 1; // well ahead
    else if (c - e < 0)
        mode = 8; // behind
    else
        mode = a < d ? 2 : 4;
    const int side = a < centre ? 0 : 4;

    int target = a + delta;
    int k = 0;
    for (; k < 8; ++k) {
        const int segment = c + k;
        if (segment < 0 || segment > 370)
            continue;
        const int flags = channel.At(segment);
        if (flags & ChannelFlag::block) {
            // A block leaves the walls free: alongside the player the opponent takes the wall on
            // its own side of the player, otherwise the nearer one.
            target = candidates[mode == 2 ? 0 : mode == 4 ? 4 : side];
            break;
        }
        if (flags & ChannelFlag::pillars) {
            target = candidates[mode == 1 ? 2 : mode == 2 ? 0 : mode == 4 ? 4 : side];
            break;
        }
    }
    if (k == 8) {
        // With a clear channel, an opponent ahead moves to the player's half and one behind to the
        // other half; alongside, it keeps a + delta.
        const bool playerLeft = d < centre;
        if (mode == 1)
            target = candidates[playerLeft ? 1 : 3];
        else if (mode == 8)
            target = candidates[playerLeft ? 3 : 1];
    }
    const int reduced = std::max(0, k - 2);
    // Spreads the move over reduced + 1 parts, less abrupt the farther the obstacle: a gap of 860
    // with k = 8 gives a step of 122.
    return ((target - a) * 6 / (reduced + 1)) / 6;
}

OpponentTiltResult OpponentTilt(int lateral, const int offsets[6], int viewAngle) {
    const int o1 = offsets[1], o2 = offsets[2];
    const int centre = (o1 + o2 + 4800) >> 1;
    int up = 0;
    if (lateral <= o1 + 1529)
        up = o1 + 1530 - lateral;
    else if (lateral > o2 + 3270)
        up = lateral - o2 - 3270;
    int t = up > 99 ? 45 : up > 0 ? up * 45 / 100 : 0;
    if (lateral < centre)
        t = -t;
    t += viewAngle;
    if (viewAngle >= -89 && viewAngle < 0)
        t += viewAngle >> 2;
    if (t > 359)
        t -= 360;
    else if (t < -359)
        t += 360;
    const int m = std::abs(t);
    // Lateral 1480 with zero offsets and view angle 0 gives up = 50 and t = -22, so frame 2; a
    // positive angle mirrors it to 4.
    int frame = m > 55 ? -1 : m > 36 ? 0 : m > 22 ? 1 : m > 12 ? 2 : 3;
    if (t > 0 && frame != -1)
        frame = 6 - frame;
    return {frame, t};
}

// With zero offsets the floor is 2000, and lateral 3520, halfway up the right wall, gives 340 *
// 200 / 400 = 170 and so 1830.
int OpponentFloorHeight(int lateral, const int offsets[6]) {
    const int o0 = offsets[0], o1 = offsets[1], o2 = offsets[2], o3 = offsets[3], o4 = offsets[4],
              o5 = offsets[5];
    const int span = o3 - o0 + 340;
    int rise = 0;
    if (lateral > o1 + 1479) {
        if (lateral > o2 + 3320) {
            const int run = o5 - o2 + 400;
            rise = span * (lateral - o2 - 3320) / (run == 0 ? 1 : run);
        }
    } else {
        const int run = o1 - o4 + 400;
        rise = (o1 + 1440 - lateral) * span / (run == 0 ? 1 : run);
    }
    return o0 - rise + 2000;
}

AnchorOffset TiltAnchor(int w, int h, int angle, int anchorX) {
    const Transform t = MakeTransform(0, 0, angle);
    const ScreenPoint bottomLeft = Rotate(t, 0, h - 1);
    const ScreenPoint bottomRight = Rotate(t, w - 1, h - 1);
    const ScreenPoint topRight = Rotate(t, w - 1, 0);
    const ScreenPoint anchor = Rotate(t, anchorX, h - 1);
    const int minX = std::min({bottomLeft.x, bottomRight.x, topRight.x, 0});
    const int minY = std::min({bottomLeft.y, bottomRight.y, topRight.y, 0});
    const int m = std::max(std::abs(topRight.y - bottomLeft.y), std::abs(bottomRight.y)) + 1;
    // The casts keep the low byte, so an offset of 130 comes out as -126.
    return {static_cast<int8_t>(static_cast<uint8_t>(anchor.x - minX)),
            static_cast<int8_t>(static_cast<uint8_t>(minY + m - anchor.y))};
}
