/*
 * Works out where gauge needles start and end, and holds a few small helpers for the race display.
 * The DOS forms read their geometry from byte blocks the caller passes in: one form looks up both
 * needle ends directly, the others turn a reading into an angle and project two radii through a
 * quarter sine table. These line functions return false and leave the output untouched when a
 * block is too short. No state is kept between calls.
 */
#include "race/RaceGauges.h"

#include "gfx/AnimatedBitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void DrawGaugeLine(SDL_Renderer* renderer, const GaugeLine& line, SDL_Color colour) {
    if (!renderer)
        return;
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderDrawLine(renderer, line.x1, line.y1, line.x2, line.y2);
}

int NeedleEntryForValue(int value) {
    // The top of the clamp gives 130 * 63 / 100 = 81, the last of the 82 needle lines; 50 gives
    // 31.
    return std::clamp(value, 0, 130) * 63 / 100;
}

int DosSin(std::span<const uint8_t> table, int a) {
    if (table.size() < 91)
        return 0;
    // One turn is taken off at most, which covers angles up to 719 either way. The speedometer
    // needs this: 270 + 90 for its cosine is 360, folded to 0.
    if (a < -359)
        a += 360;
    if (a > 359)
        a -= 360;
    // The magnitude picks the quarter and table entry, the angle's own sign the result's sign: 200
    // reads entry 20 negated, and so does -20.
    const int m = std::abs(a);
    auto at = [&](int i) { return static_cast<int>(table[static_cast<std::size_t>(std::clamp(i, 0, 90))]); };
    auto sign = [](int v, int s) { return s < 0 ? -v : v; };
    if (m >= 270)
        return sign(at(360 - m), -a);
    if (m < 90)
        return sign(at(m), a);
    if (m < 180)
        return sign(at(180 - m), a);
    return sign(at(m - 180), -a);
}

int ScaleBy256(int a, int b) {
    const int64_t p = static_cast<int64_t>(a) * b;
    // Shifting the magnitude rounds toward zero: a product of -300 gives -1, where shifting the
    // negative number itself would give -2.
    return static_cast<int>(p >= 0 ? p >> 8 : -((-p) >> 8));
}

int DosGaugeWord(std::span<const uint8_t> block, int offset, int variant) {
    // Each variant takes the next 2-byte word after the offset's own: offset 7184 with variant 1
    // is byte 8.
    const int64_t at = static_cast<int64_t>(offset) - 7178 + 2 * static_cast<int64_t>(variant);
    if (at < 0 || at + 2 > static_cast<int64_t>(block.size()))
        return 0;
    const auto i = static_cast<std::size_t>(at);
    return static_cast<int16_t>(block[i] | block[i + 1] << 8);
}

bool Game1DosGaugeLine(std::span<const uint8_t> blockA, int x, int value, GaugeLine& out) {
    if (blockA.size() < 524)
        return false;
    const int v = std::clamp(value, 0, 130);
    auto sb = [&](std::size_t i) { return static_cast<int>(static_cast<int8_t>(blockA[i])); };
    // Inner ends fill bytes 0..261 and outer ends 262..523, so value 130 reads its outer pair from
    // the last two bytes of the 524.
    const auto inner = static_cast<std::size_t>(2 * v);
    const auto outer = static_cast<std::size_t>(262 + 2 * v);
    out = {x + sb(inner), 142 - sb(inner + 1), x + sb(outer), 142 - sb(outer + 1)};
    return true;
}

namespace {

bool DosBlocksReady(std::span<const uint8_t> blockB, std::span<const uint8_t> blockC) {
    // The furthest word the gauges read is offset 7220 for variant 2, at bytes 46 and 47; the sine
    // table needs entries 0..90.
    return blockB.size() > 47 && blockC.size() > 90;
}

GaugeLine AngleLine(std::span<const uint8_t> blockC, int cx, int cy, int inner, int outer, int angle) {
    const int s = DosSin(blockC, angle);
    // The cosine is the sine 90 degrees on. The y terms are subtracted because screen rows grow
    // downward, so 90 degrees points up.
    const int c = DosSin(blockC, angle + 90);
    return {cx + ScaleBy256(c, inner), cy - ScaleBy256(s, inner), cx + ScaleBy256(c, outer),
            cy - ScaleBy256(s, outer)};
}

} // namespace

bool Game2DosTachometerLine(std::span<const uint8_t> blockB, std::span<const uint8_t> blockC, int variant,
                            int rpm, GaugeLine& out) {
    if (!DosBlocksReady(blockB, blockC))
        return false;
    auto w = [&](int offset) { return DosGaugeWord(blockB, offset, variant); };
    const int r = std::clamp(rpm, 0, 5700);
    // 3000 rpm gives 90 degrees, straight up; 0 gives 225 and 5700 gives -31.
    const int angle = (3000 - r) * 9 / 200 + 90;
    out = AngleLine(blockC, w(7178), w(7184) + 100, w(7196), w(7190), angle);
    return true;
}

bool Game2DosSpeedometerLine(std::span<const uint8_t> blockB, std::span<const uint8_t> blockC, int variant,
                             int speed, GaugeLine& out) {
    if (!DosBlocksReady(blockB, blockC))
        return false;
    auto w = [&](int offset) { return DosGaugeWord(blockB, offset, variant); };
    const int v = std::clamp(speed, 0, 130);
    const int cx = w(7202), cy = w(7208) + 100;
    // This variant slides a line along a straight scale instead of turning it: at 60 both ends sit
    // at cx, at 130 they are at cx + 42 and cx + 14.
    if (variant == 0) {
        out = {(6 * v - 360) / 10 + cx, cy - 8, (v - 60) / 5 + cx, cy};
        return true;
    }
    // Variant 2 is upright at 60 and runs from 210 down to -50 degrees; the other form is upright
    // at 70 and runs from 270 to -64.
    const int angle = variant == 2 ? 210 - 2 * v : (70 - v) * 90 / 35 + 90;
    out = AngleLine(blockC, cx, cy, w(7220), w(7214), angle);
    return true;
}

std::string GearText(bool automatic, int gear) {
    char text[16];
    if (automatic)
        std::snprintf(text, sizeof text, "Gear: %s", gear != 0 ? "D" : "N");
    else if (gear == 0)
        std::snprintf(text, sizeof text, "Gear: N");
    else
        std::snprintf(text, sizeof text, "Gear: %d", gear);
    return text;
}

int AnimationFrameForStep(const AnimationDef* def, int step) {
    if (!def || def->frames.empty())
        return -1;
    const int n = static_cast<int>(std::min<std::size_t>(def->frameCount, def->frames.size()));
    if (n < 1)
        return -1;
    const int i = std::clamp(step, 0, n - 1);
    const AnimationFrame& first = def->frames.front();
    const AnimationFrame& last = def->frames[static_cast<std::size_t>(n - 1)];
    // Step 0 has to give the largest frame, so a definition that starts with the smaller one is
    // read backwards: of 5 frames, step 1 takes index 3.
    return first.w * first.h < last.w * last.h ? n - 1 - i : i;
}

void CopyMirrorToDoorSpans(SDL_Surface* s) {
    // The copy below assumes 4 bytes per pixel, and its last target row is 87 + 15 = 102, hence
    // the minimum height of 103.
    if (!s || !s->pixels || !s->format || s->format->BytesPerPixel != 4 || s->w < 320 || s->h < 103)
        return;
    auto* base = static_cast<uint8_t*>(s->pixels);
    for (int i = 0; i < 16; ++i) {
        const MirrorSpan span = kDoorMirrorSpans[i];
        // Both span ends are inclusive: 7..35 is 29 pixels, taken from columns 242..270.
        const int n = span.x1 - span.x0 + 1;
        const uint8_t* from = base + static_cast<std::ptrdiff_t>(13 + i) * s->pitch + 242 * 4;
        uint8_t* to = base + static_cast<std::ptrdiff_t>(87 + i) * s->pitch + span.x0 * 4;
        std::memmove(to, from, static_cast<std::size_t>(n) * 4);
    }
}
