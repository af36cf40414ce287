/*
 * Keeps one shared set of sine, picture and star tables that starts from computed or built-in
 * values and can be replaced, table by table, with bytes of an executable. A loader checks its
 * bytes before it touches the shared set; when they fail it puts the fallback back, so a failed
 * load also undoes an earlier good one. Sine reads the shared set, MakeTransform turns an angle
 * into a sine and cosine through it, and Rotate applies those with integer arithmetic. A sine load
 * therefore changes transforms made afterwards, not those already made.
 */
#include "race/RaceTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::size_t kSineOffset = 261208;
constexpr std::size_t kSineEnd = kSineOffset + 91;
// Nine records of 38 bytes end at 92528 + 342 = 92870. A record is a two-byte id, eight bytes that
// are not read, then seven rectangles of four bytes from byte 10.
constexpr std::size_t kShapeOffset = 92528;
constexpr std::size_t kShapeRecord = 38;
constexpr std::size_t kShapeEnd = 92870;

struct ShapeKind {
    uint16_t id = 0;
    std::array<AqueductFrameRect, kAqueductShapeFrames> frames{};
};
using ShapeTable = std::array<ShapeKind, kAqueductShapeKinds>;

// Rows are x, y, width and height in frame order. The ids run 275 to 283, the same sequence the
// loader demands, so AqueductShapeId gives the same answer with either table.
const ShapeTable kBuiltInShapes = {{
    {275,
     {{{0, 88, 85, 12},
       {0, 64, 82, 25},
       {112, 80, 82, 20},
       {122, 39, 74, 41},
       {122, 0, 76, 39},
       {0, 0, 59, 62},
       {59, 0, 63, 59}}}},
    {276,
     {{{0, 0, 44, 11},
       {0, 11, 44, 13},
       {0, 24, 43, 12},
       {0, 36, 42, 19},
       {0, 55, 39, 23},
       {0, 78, 33, 31},
       {0, 109, 30, 32}}}},
    {277,
     {{{0, 0, 40, 10},
       {0, 10, 38, 13},
       {0, 23, 38, 14},
       {0, 37, 36, 21},
       {0, 58, 34, 21},
       {0, 79, 28, 29},
       {0, 108, 28, 29}}}},
    {278,
     {{{0, 0, 28, 8},
       {0, 8, 27, 10},
       {0, 18, 27, 10},
       {0, 28, 25, 15},
       {0, 43, 25, 17},
       {0, 60, 21, 20},
       {0, 80, 19, 21}}}},
    {279,
     {{{0, 0, 22, 6},
       {0, 6, 22, 9},
       {0, 15, 21, 10},
       {0, 25, 21, 13},
       {0, 38, 19, 14},
       {0, 52, 18, 17},
       {0, 69, 17, 18}}}},
    {280,
     {{{0, 0, 15, 4},
       {0, 4, 14, 6},
       {0, 10, 14, 6},
       {0, 16, 13, 8},
       {0, 24, 12, 8},
       {0, 32, 10, 10},
       {0, 42, 10, 10}}}},
    {281,
     {{{0, 0, 11, 2},
       {0, 2, 12, 4},
       {0, 6, 10, 5},
       {0, 11, 10, 6},
       {0, 17, 9, 6},
       {0, 23, 9, 8},
       {0, 31, 8, 9}}}},
    {282,
     {{{0, 0, 8, 1}, {0, 1, 8, 3}, {0, 4, 8, 3}, {0, 7, 7, 4}, {0, 11, 7, 4}, {0, 15, 5, 5}, {0, 20, 5, 5}}}},
    {283,
     {{{0, 0, 6, 1}, {0, 1, 6, 2}, {0, 3, 6, 3}, {0, 6, 5, 3}, {0, 9, 3, 2}, {0, 11, 5, 5}, {0, 16, 4, 3}}}},
}};

// The four lists follow the member order of AqueductStars. Only the mirror lists may go above the
// view's top edge, as the star at y -5 does.
const AqueductStars kBuiltInStars = {
    {{{16, 15},
      {95, 15},
      {96, 18},
      {133, 24},
      {137, 54},
      {160, 34},
      {158, 36},
      {159, 36},
      {158, 38},
      {137, 54},
      {175, 52},
      {212, 17},
      {213, 17},
      {238, 16},
      {242, 14},
      {249, 13},
      {244, 17},
      {244, 22}}},
    {{{56, 13}, {73, 26}, {101, 17}, {190, 21}, {204, 41}, {248, 16}}},
    {{{246, 27}, {285, 9}, {262, 15}, {270, 31}, {278, 17}, {284, 28}, {280, -5}, {272, 4}, {290, 33}}},
    {{{296, 29}, {290, 17}, {265, 28}}},
};

std::array<uint8_t, 91> ComputedSine() {
    std::array<uint8_t, 91> s{};
    for (int a = 0; a <= 90; ++a) {
        // Rounds to the nearest 1/256: 30 degrees gives 128. The steepest angles round to 256,
        // which a byte cannot hold, so they are capped at 255.
        const double v = std::floor(std::sin(a * 3.14159265358979323846 / 180.0) * 256.0 + 0.5);
        s[static_cast<std::size_t>(a)] = static_cast<uint8_t>(std::min(255.0, v));
    }
    return s;
}

struct Tables {
    std::array<uint8_t, 91> sine = ComputedSine();
    ShapeTable shapes = kBuiltInShapes;
    AqueductStars stars = kBuiltInStars;
};

Tables& GetTables() {
    // Built on first use, so a lookup works even when no loader has run.
    static Tables tables;
    return tables;
}

// High byte first. The caller must have checked that at + 1 is inside the span.
unsigned U16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<unsigned>(b[at]) << 8 | b[at + 1];
}

// Keeps the bit pattern and reads it as signed: 0xFFFB becomes -5, which the mirror stars need.
int16_t S16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<int16_t>(U16(b, at));
}

// One star list at `offset`; false when the file is short or a star lies outside the view.
template <std::size_t N>
bool ReadStars(std::span<const unsigned char> exe, std::size_t offset, int lowY,
               std::array<StarPoint, N>& out) {
    // This one check covers the whole list, four bytes a star, so the reads below need none of
    // their own.
    if (exe.size() < offset + N * 4)
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        const StarPoint p{S16(exe, offset + 4 * i), S16(exe, offset + 4 * i + 2)};
        if (p.x < 0 || p.x > 319 || p.y < lowY || p.y > 60)
            return false;
        // Stars before a bad one are already written when the function fails, so callers pass a
        // scratch copy rather than the live table.
        out[i] = p;
    }
    return true;
}

} // namespace

bool LoadSineTable(std::span<const unsigned char> exe) {
    Tables& t = GetTables();
    if (exe.size() >= kSineEnd) {
        const auto bytes = exe.subspan(kSineOffset, 91);
        // Accepts the bytes only if they look like a quarter sine wave: zero at 0 degrees, at
        // least 250 at 90 and never falling in between. Another executable layout would most
        // likely fail this.
        if (bytes[0] == 0 && bytes[90] >= 250 && std::is_sorted(bytes.begin(), bytes.end())) {
            std::copy(bytes.begin(), bytes.end(), t.sine.begin());
            return true;
        }
    }
    t.sine = ComputedSine();
    return false;
}

bool LoadAqueductShapeTable(std::span<const unsigned char> exe) {
    Tables& t = GetTables();
    if (exe.size() >= kShapeEnd) {
        ShapeTable read{};
        bool good = true;
        for (std::size_t i = 0; i < kAqueductShapeKinds && good; ++i) {
            const std::size_t at = kShapeOffset + i * kShapeRecord;
            read[i].id = static_cast<uint16_t>(U16(exe, at));
            // Only the id sequence is checked; the rectangles are taken as they are. One wrong id
            // rejects the whole table.
            good = read[i].id == 275 + i;
            for (std::size_t f = 0; f < kAqueductShapeFrames; ++f) {
                const std::size_t r = at + 10 + 4 * f;
                read[i].frames[f] = {exe[r], exe[r + 1], exe[r + 2], exe[r + 3]};
            }
        }
        if (good) {
            t.shapes = read;
            return true;
        }
    }
    t.shapes = kBuiltInShapes;
    return false;
}

bool LoadAqueductStarTable(std::span<const unsigned char> exe) {
    Tables& t = GetTables();
    AqueductStars read;
    // The lists lie back to back: 18 stars from 261336 take 72 bytes and end at 261408. All four
    // must pass, so the file's stars are never mixed with built-in ones.
    if (ReadStars(exe, 261336, 0, read.main) && ReadStars(exe, 261408, 0, read.brightMain) &&
        ReadStars(exe, 261432, -16, read.mirror) && ReadStars(exe, 261468, -16, read.brightMirror)) {
        t.stars = read;
        return true;
    }
    t.stars = kBuiltInStars;
    return false;
}

void ResetAqueductTables() {
    // Assigns in place, so a reference from GetAqueductStars stays valid and shows the new values.
    GetTables() = Tables{};
}

// Folds the angle into the 0 to 90 degree table by symmetry. For 210 degrees, 210 - 180 = 30 with
// the sign flipped, giving -128 from the computed table.
int Sine(int degrees) {
    long long a = degrees;
    // One turn at most is removed, so angles must lie within -720 to 720; what is still beyond a
    // full turn below returns 0.
    if (a < -360)
        a += 360;
    else if (a > 360)
        a -= 360;
    bool negative = a < 0;
    a = std::llabs(a);
    if (a >= 90) {
        if (a < 180) {
            a = 180 - a;
        } else if (a < 270) {
            a -= 180;
            negative = !negative;
        } else if (a < 360) {
            a = 360 - a;
            negative = !negative;
        } else {
            return 0;
        }
    }
    const int s = GetTables().sine[static_cast<std::size_t>(a)];
    return negative ? -s : s;
}

// With both inputs in -359..359 the sum stays in that range: 350 + 20 gives 10 and -350 - 20 gives
// -10.
int AngleAdd(int a, int b) {
    int sum = a + b;
    if (sum >= 360)
        sum -= 360;
    else if (sum < -359)
        sum += 360;
    return sum;
}

Transform MakeTransform(int x0, int y0, int angle) {
    // The cosine is the sine a quarter turn further on, so both come from the same table.
    return {x0, y0, Sine(angle), Sine(angle + 90)};
}

ScreenPoint Rotate(const Transform& t, int x, int y) {
    const int dx = x - t.x0;
    const int dy = y - t.y0;
    // The shift divides by 256 and rounds down, also for negative values. As the largest table
    // value is 255, even angle 0 is not exact: an offset of 100 becomes 25500 >> 8 = 99.
    return {t.x0 + ((dy * t.sin + dx * t.cos) >> 8), t.y0 + ((dy * t.cos - dx * t.sin) >> 8)};
}

int AqueductShapeId(int kind) {
    if (kind < 0 || kind >= kAqueductShapeKinds)
        return 274;
    return GetTables().shapes[static_cast<std::size_t>(kind)].id - 1;
}

AqueductFrameRect AqueductShapeFrame(int kind, int frame) {
    if (kind < 0 || kind >= kAqueductShapeKinds || frame < 0 || frame >= kAqueductShapeFrames)
        return {};
    return GetTables().shapes[static_cast<std::size_t>(kind)].frames[static_cast<std::size_t>(frame)];
}

const AqueductStars& GetAqueductStars() {
    return GetTables().stars;
}

const AqueductStars& BuiltInAqueductStars() {
    return kBuiltInStars;
}

AqueductFrameRect BuiltInAqueductShapeFrame(int kind, int frame) {
    if (kind < 0 || kind >= kAqueductShapeKinds || frame < 0 || frame >= kAqueductShapeFrames)
        return {};
    return kBuiltInShapes[static_cast<std::size_t>(kind)].frames[static_cast<std::size_t>(frame)];
}

int ComputedSineValue(int degrees) {
    // A separate table, so the result stays the computed one whatever LoadSineTable has put in the
    // shared set.
    static const std::array<uint8_t, 91> table = ComputedSine();
    return table[static_cast<std::size_t>(std::clamp(degrees, 0, 90))];
}
