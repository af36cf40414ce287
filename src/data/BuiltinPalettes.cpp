/*
 * Builds 32-colour palettes from two complete tables and short lists of changed entries. A getter
 * returns a fresh copy, so callers may alter the result without touching the tables;
 * ApplyGame2PaletteFixes instead edits the caller's palette in place.
 */
#include "data/BuiltinPalettes.h"

#include <array>

namespace {

using Colors32 = std::array<Rgb12, 32>;

constexpr Colors32 kPalette0 = {0x000, 0x810, 0x911, 0xb21, 0xd22, 0xf32, 0xf44, 0xf65, 0xf87, 0xf98, 0xfff,
                                0xeee, 0xccc, 0xbbb, 0xaaa, 0x999, 0x888, 0x950, 0xc71, 0xf96, 0x333, 0x222,
                                0x05b, 0x07f, 0x0f0, 0x0d0, 0xfe9, 0xfd2, 0xb21, 0xf32, 0x09f, 0x0bf};

constexpr Colors32 kPalette4 = {0x000, 0x640, 0x999, 0x666, 0x333, 0x111, 0xf0c, 0xb0a, 0xf0c, 0xf0c, 0xeee,
                                0x52f, 0xfe0, 0x0b1, 0x070, 0xe00, 0xccc, 0x330, 0x970, 0x860, 0x777, 0x666,
                                0x555, 0x444, 0xa94, 0xcb6, 0xbbb, 0x999, 0x888, 0xb00, 0x900, 0xaaa};

struct Override {
    int index;
    Rgb12 color;
};

// Copies the base, then overwrites the listed entries: palette 1 is palette 0 with entry 25 turned
// from 0x0d0 to 0x0b0, and two more. Indices are not checked here, so a list must stay within 0 to
// 31.
template <std::size_t N> Palette12 With(const Colors32& base, const Override (&changes)[N]) {
    Palette12 p(base.begin(), base.end());
    for (const Override& o : changes)
        p[o.index] = o.color;
    return p;
}

constexpr Override kPalette1Changes[] = {{25, 0x0b0}, {30, 0xf96}, {31, 0xc63}};
constexpr Override kPalette5Changes[] = {{6, 0xf96},  {7, 0xd94},  {8, 0xd62}, {9, 0xa50},
                                         {10, 0xeee}, {11, 0x841}, {12, 0x730}};
// Leaves out entries 6 and 7 of the palette 5 list, which therefore keep palette 4's 0xf0c and
// 0xb0a.
constexpr Override kPalette6Changes[] = {{8, 0xd62}, {9, 0xa50}, {10, 0xeee}, {11, 0x841}, {12, 0x730}};
constexpr Override kGame2Fixes[] = {{6, 0xf96}, {7, 0xd94}, {8, 0xd62}, {9, 0xa50}, {11, 0x841}, {12, 0x730}};

} // namespace

// Asking for 6 here gives palette 0; that one has its own function.
Palette12 GetBuiltinPalette(int number) {
    switch (number) {
    case 1:
        return With(kPalette0, kPalette1Changes);
    case 4:
        return Palette12(kPalette4.begin(), kPalette4.end());
    case 5:
        return With(kPalette4, kPalette5Changes);
    default:
        return Palette12(kPalette0.begin(), kPalette0.end());
    }
}

Palette12 GetBuiltinPalette6() {
    return With(kPalette4, kPalette6Changes);
}

// The caller's palette may be short: one of 9 colours gets entries 6, 7 and 8 and the rest are
// skipped.
void ApplyGame2PaletteFixes(Palette12& palette) {
    for (const Override& o : kGame2Fixes)
        if (static_cast<std::size_t>(o.index) < palette.size())
            palette[o.index] = o.color;
}
