/*
 * Fills the channel's flag words and works out how the channel geometry shifts as a car climbs a
 * wall. Building lays the flags on the forward half in layers and copies that half in reverse at
 * the end, so the view behind the car can read forward too. The slope function keeps no state: the
 * same lateral position gives the same record, all zero on the middle of the floor.
 */
#include "race/AqueductChannel.h"

#include <algorithm>

void BuildAqueductChannel(AqueductChannel& ch) {
    auto orAt = [&](int i, uint16_t bits) { ch.Set(i, static_cast<uint16_t>(ch.At(i) | bits)); };
    auto clearAt = [&](int i, uint16_t bits) { ch.Set(i, static_cast<uint16_t>(ch.At(i) & ~bits)); };
    for (int i = 0; i < kChannelSegments; ++i)
        ch.Set(i, 0);
    // Overwrites whole words (3 to 6, 27 to 30 and so on), so it must run before the flags that
    // are merged in.
    for (int i = 6; i <= 370; i += 24)
        for (int k = i - 3; k <= i; ++k)
            ch.Set(k, ChannelFlag::stripeGap);
    for (int i = 1; i <= 370; i += 6)
        orAt(i, ChannelFlag::joint);
    for (int i = 18; i <= 370; i += 24) {
        orAt(i - 1, ChannelFlag::leftPanel);
        orAt(i - 2, ChannelFlag::rightPanel);
    }
    // These segments already got the other left panel from the loop above (137 = 18 + 5 * 24 - 1),
    // so it is taken off before the low one is set.
    for (int i : {137, 281}) {
        clearAt(i, ChannelFlag::leftPanel);
        orAt(i, ChannelFlag::leftLowPanel);
    }
    for (int i : {136, 280}) {
        clearAt(i, ChannelFlag::rightPanel);
        orAt(i, ChannelFlag::rightLowPanel);
    }
    for (int i : {4, 76, 220, 316, 364})
        orAt(i, ChannelFlag::block);
    for (int i : {124, 268})
        orAt(i, ChannelFlag::pillars);
    for (int i : {5, 34, 59, 100, 179, 214, 322})
        orAt(i, ChannelFlag::leftPicture);
    for (int i : {23, 82, 130, 155, 238, 262, 358})
        orAt(i, ChannelFlag::rightPicture);
    orAt(342, ChannelFlag::finish);
    for (int j = 0; j < kChannelSegments; ++j)
        ch.Set(371 + j, ch.At(370 - j));
}

void ClearRoadArrays(RoadArrays& roads) {
    for (RoadArray* a : roads.All())
        a->fill(0);
}

AqueductSlopeRecord AqueductSlope(int lateral) {
    AqueductSlopeRecord r;
    int* o = r.offsets;
    const int b = lateral - 110;
    if (b < 1480) {
        const int d = 1480 - b;
        r.far = d > 180;
        const int c = std::min(d, 180);
        r.rise = c;
        r.roll = c * 108 / 400;
        r.slide = r.far ? 40 : 15;
        const int q = c >> 2;
        o[1] = q, o[2] = q, o[5] = q;
        o[0] = c - (c >> 3);
        if (r.far) {
            // 1300 is 1480 - 180, where c reaches its cap; lateral 1400 gives b = 1290, c = 180
            // and t = 10.
            const int t = std::min(1300 - b, 200);
            o[4] = t;
            o[1] += t;
            o[0] += t;
            o[3] = t;
        }
        return r;
    }
    const int a = lateral + 520;
    if (a > 3320) {
        const int e = a - 3320;
        r.far = e > 136;
        const int c = std::min(e, 136);
        r.rise = c;
        r.roll = c * -90 / 400;
        r.slide = r.far ? -40 : -15;
        const int q = c >> 2;
        o[2] = -3 * c;
        o[0] = c - q;
        o[5] = c - q;
        o[3] = q - c;
        o[1] = -2 * c;
        o[4] = -2 * c;
        if (r.far) {
            const int f = a - 3456;
            o[5] -= f;
            o[2] -= f;
            o[3] += f;
            o[0] += f;
        }
    }
    return r;
}
