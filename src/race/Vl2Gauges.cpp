/*
 * Reads the needle dials out of the executable's bytes and turns a gauge value into the line to
 * draw for its needle. Load checks and unpacks every dial into a local array and replaces the
 * stored ones only when all are good. NeedleAt then walks the stored path from the needle's rest
 * position, so it gives a real line only after a successful Load.
 */
#include "race/Vl2Gauges.h"

#include <algorithm>

namespace vlrace {

namespace {

constexpr std::size_t kDialTable = 259488;
constexpr std::size_t kDialRecord = 14;
constexpr std::size_t kPathBase = 85796;
constexpr int kStepX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kStepY[8] = {1, 1, 1, 0, 0, -1, -1, -1};

int S16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<int16_t>(b[at] << 8 | b[at + 1]);
}

} // namespace

bool Vl2Gauges::Load(std::span<const unsigned char> exe) {
    loaded_ = false;
    if (exe.size() < kDialTable + kDials * kDialRecord)
        return false;
    std::array<Dial, kDials> read{};
    for (std::size_t i = 0; i < kDials; ++i) {
        const std::size_t at = kDialTable + i * kDialRecord;
        Dial& d = read[i];
        d.pivotX = S16(exe, at);
        d.pivotY = S16(exe, at + 2);
        d.tipOffsetX = S16(exe, at + 4);
        d.tipOffsetY = S16(exe, at + 6);
        d.stepCount = exe[at + 8] << 8 | exe[at + 9];
        // The top byte is widened before its shift so that a high bit cannot make the value
        // negative. Being 64 bits wide, the sum with the base cannot wrap past the bounds check
        // below.
        const uint64_t pointer =
            static_cast<uint64_t>(exe[at + 10]) << 24 | exe[at + 11] << 16 | exe[at + 12] << 8 | exe[at + 13];
        uint64_t pos = pointer + kPathBase;
        int sum = 0;
        while (sum < d.stepCount) {
            if (pos >= exe.size())
                return false;
            const uint8_t b = exe[static_cast<std::size_t>(pos++)];
            d.path.push_back(b);
            sum += (b & 0x1F) + 1;
        }
        // The runs must end exactly on the step count. A last run that overshoots is refused, as
        // is a count of 0, which NeedleAt would turn into an index of -1.
        if (d.stepCount < 1 || sum != d.stepCount)
            return false;
    }
    dials_ = std::move(read);
    loaded_ = true;
    return true;
}

Vl2Gauges::Line Vl2Gauges::NeedleAt(int dial, int value) const {
    if (!loaded_)
        return {};
    const Dial& d = dials_[static_cast<std::size_t>(std::clamp(dial, 0, kDials - 1))];
    // With 66 steps, value 65 walks 33 of them, and value 130 is held at 65, one short of the full
    // path.
    int n = std::min(std::clamp(value, 0, 130) * d.stepCount / 130, d.stepCount - 1);
    int x = d.pivotX + d.tipOffsetX;
    int y = d.pivotY - d.tipOffsetY;
    for (const uint8_t b : d.path) {
        if (n <= 0)
            break;
        // The last run is cut to the steps that remain, so the tip can stop in the middle of a
        // run.
        const int run = std::min((b & 0x1F) + 1, n);
        x += run * kStepX[b >> 5];
        y += run * kStepY[b >> 5];
        n -= run;
    }
    return {d.pivotX, d.pivotY, x, y};
}

} // namespace vlrace
