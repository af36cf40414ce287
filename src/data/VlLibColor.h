#pragma once
#include <cstdint>
#include <vector>

// A colour as the games store it: 0x0RGB, four bits per channel.
using Rgb12 = uint16_t;
using Palette12 = std::vector<Rgb12>;

// A decoded RGBA colour. A freshly made colour vector is all (0, 0, 0, 0): transparent.
struct VlLibColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    friend bool operator==(const VlLibColor&, const VlLibColor&) = default;
};

// Each nibble times 16, so 0xFFF is (240, 240, 240) and never pure white. The car picture
// has its own conversion that multiplies by 17; the two must not be mixed.
constexpr VlLibColor Rgb12ToColor(Rgb12 rgb12) {
    return VlLibColor{static_cast<uint8_t>(((rgb12 >> 8) & 0xF) * 16),
                      static_cast<uint8_t>(((rgb12 >> 4) & 0xF) * 16),
                      static_cast<uint8_t>((rgb12 & 0xF) * 16), 255};
}

// The Amiga's half-bright shade of a colour made by Rgb12ToColor.
constexpr VlLibColor HalfBright(VlLibColor c) {
    return VlLibColor{static_cast<uint8_t>((c.r >> 1) & 0x70), static_cast<uint8_t>((c.g >> 1) & 0x70),
                      static_cast<uint8_t>((c.b >> 1) & 0x70), 255};
}

// Red, green and blue equal; alpha is not compared.
constexpr bool SameColor(VlLibColor a, VlLibColor b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// One colour per palette entry; with half-bright, a second block of the same length in
// which entry n + k is the half-bright shade of entry k.
std::vector<VlLibColor> MakeColorTable(const Palette12& palette, bool halfBright);

// The paint colours of a picture: 32 opaque blacks with entries 1 to 9 taken from the first
// nine shades of the ramp, then the half-bright block (64 entries; 33 to 41 are the
// shadows of the paint). A ramp with fewer than nine shades leaves the missing entries black.
std::vector<VlLibColor> MakePaintColorTable(const std::vector<Rgb12>& ramp);
