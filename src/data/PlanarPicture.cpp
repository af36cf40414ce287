/*
 * Converts between planar picture data and one value per pixel, and writes palettes out as swatch
 * images. PlanarToIndexed and PlanarToColors both walk the planes through ForEachIndex, which
 * hands each pixel's colour index to a callback; the second then turns the index into a colour
 * with ColorOf. ImportPng goes the other way, from colours back to planes, and reports failure by
 * an empty result. ExportPng stands apart and only draws a list of colours. No state is kept
 * between calls; the one shared table is built at compile time.
 */
#include "data/PlanarPicture.h"

#include <array>
#include <cstdio>
#include <lodepng.h>

namespace {

// Widening before the multiplication keeps large sizes from overflowing int: 65536 x 65536 gives
// 4294967296. A zero or negative side gives 0, so callers make an empty result.
constexpr uint64_t PixelCount(int width, int height) {
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

// Byte k of Spread(b) is bit (7 - k) of b: the eight pixels of one planar byte side by side,
// so that the planes of eight pixels combine with one shift and add per plane.
constexpr std::array<uint64_t, 256> MakeSpreadTable() {
    // For example 0x81, whose leftmost and rightmost bits are set, becomes 0x0100000000000001:
    // byte 0 and byte 7 are 1.
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            if (b & (0x80 >> k))
                t[b] |= uint64_t{1} << (8 * k);
    return t;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpreadTable();

// Calls emit(pixel, index) for every pixel; the index holds bit j from plane j.
template <typename Emit>
void ForEachIndex(std::span<const unsigned char> planar, int width, int height, int depth, Emit&& emit) {
    const uint64_t pixels = PixelCount(width, height);
    if (pixels == 0)
        return;
    const int planes = depth > 0 ? depth : 0;
    const uint64_t planeBytes = uint64_t(height) * uint64_t(width / 8);
    // The fast path reads without bounds checks, so it needs every plane to be present in full. It
    // also needs at most 8 planes, since each pixel has one byte of the 64-bit word for its index
    // bits.
    const bool whole = width % 8 == 0 && planes <= 8 && planeBytes * uint64_t(planes) <= planar.size();
    if (whole) {
        // Eight pixels at a time; with width a multiple of 8 a plane is exactly pixels / 8 bytes.
        for (uint64_t i = 0; i < planeBytes; ++i) {
            uint64_t eight = 0;
            for (int j = 0; j < planes; ++j)
                eight |= kSpread[planar[j * planeBytes + i]] << j;
            for (int k = 0; k < 8; ++k)
                emit(i * 8 + k, static_cast<uint32_t>((eight >> (8 * k)) & 0xFF));
        }
        return;
    }
    for (uint64_t p = 0; p < pixels; ++p) {
        const unsigned mask = 0x80u >> (p % 8);
        uint32_t index = 0;
        // Planes from 32 up are skipped because the index has no bits for them, and shifting that
        // far would be undefined.
        for (int j = 0; j < planes && j < 32; ++j) {
            const uint64_t at = uint64_t(j) * planeBytes + p / 8;
            // The bounds check makes absent bytes read as zero. A 16 x 1 picture of 2 planes needs
            // 4 bytes; given 3, pixels 8 to 15 lose bit 1 and keep bit 0.
            if (at < planar.size() && (planar[at] & mask))
                index |= uint32_t{1} << j;
        }
        emit(p, index);
    }
}

bool IsPaintIndex(uint32_t index) {
    return (index >= 1 && index <= 9) || (index >= 33 && index <= 41);
}

// Pictures whose paint shows only where the palette holds the magenta key colour.
bool PaintOnlyOnKey(int picture, int game) {
    if (game == 0)
        return picture == 3 || picture == 11 || picture == 19;
    return picture == 70 || picture == 77 || picture == 78 || picture == 95 || picture == 97;
}

// Pictures whose black details must not vanish when black is later made transparent.
bool LiftsBlack(int picture, int game) {
    return (game == 0 && picture == 272) || (game == 1 && picture == 263);
}

VlLibColor ColorOf(uint32_t index, const std::vector<VlLibColor>& palette,
                   const std::vector<VlLibColor>& paint, bool onlyOnKey, bool liftBlack) {
    // An empty paint table turns painting off for every index.
    bool usePaint = !paint.empty() && IsPaintIndex(index);
    // The key test reads the palette's colour, not the paint's. The thresholds accept near matches
    // too: 200, 40, 180 counts as the key, while 200, 80, 180 does not, as its green is not below
    // 64. An index the palette lacks skips the test and keeps its paint.
    if (usePaint && onlyOnKey && index < palette.size()) {
        const VlLibColor& key = palette[index];
        usePaint = key.r > 128 && key.b > 128 && key.g < 64;
    }
    const std::vector<VlLibColor>& source = usePaint ? paint : palette;
    // There is no falling back from one table to the other: a paint index beyond the paint table
    // gets the default colour even when the palette has an entry for it.
    if (index >= source.size())
        return VlLibColor{};
    VlLibColor c = source[index];
    // Raising black to 1, 1, 1 keeps it apart from pure black without a visible change. Index 0 is
    // left alone, so the background can still become transparent.
    if (liftBlack && index != 0 && c.r == 0 && c.g == 0 && c.b == 0)
        c.r = c.g = c.b = 1;
    return c;
}

} // namespace

std::vector<uint8_t> PlanarToIndexed(std::span<const unsigned char> planar, int width, int height,
                                     int depth) {
    std::vector<uint8_t> out(static_cast<std::size_t>(PixelCount(width, height)), 0);
    ForEachIndex(planar, width, height, depth,
                 [&](uint64_t p, uint32_t index) { out[p] = static_cast<uint8_t>(index); });
    return out;
}

std::vector<VlLibColor> PlanarToColors(std::span<const unsigned char> planar, int width, int height,
                                       int depth, const std::vector<VlLibColor>& palette,
                                       const std::vector<VlLibColor>& paint, int picture, int game) {
    std::vector<VlLibColor> out(static_cast<std::size_t>(PixelCount(width, height)));
    const bool onlyOnKey = PaintOnlyOnKey(picture, game);
    const bool liftBlack = LiftsBlack(picture, game);
    if (depth >= 0 && depth <= 8) {
        // The colour depends on the index alone, so it is worked out once per index.
        std::array<VlLibColor, 256> lookup;
        // Planes 0 to depth - 1 can only form indices below 2^depth, so the entries filled here
        // are the only ones read. Depth 0 fills one entry, which every pixel uses.
        const uint32_t indices = uint32_t{1} << depth;
        for (uint32_t i = 0; i < indices; ++i)
            lookup[i] = ColorOf(i, palette, paint, onlyOnKey, liftBlack);
        ForEachIndex(planar, width, height, depth,
                     [&](uint64_t p, uint32_t index) { out[p] = lookup[index]; });
    } else {
        ForEachIndex(planar, width, height, depth, [&](uint64_t p, uint32_t index) {
            out[p] = ColorOf(index, palette, paint, onlyOnKey, liftBlack);
        });
    }
    return out;
}

// The palette is searched from the front, so a colour that occurs twice gets its lowest index, and
// indices may differ from those of the picture first exported. A success always holds at least one
// byte, so an empty result means failure; `error` is written only then.
std::vector<unsigned char> ImportPng(const std::vector<VlLibColor>& pixels, int width, int height, int depth,
                                     const std::vector<VlLibColor>& palette, std::string* error) {
    auto fail = [&](std::string reason) {
        if (error)
            *error = std::move(reason);
        return std::vector<unsigned char>{};
    };
    if (width <= 0 || height <= 0 || depth <= 0 || width % 8 != 0)
        return fail("Invalid bitmap dimensions or depth.");
    if (pixels.size() != PixelCount(width, height))
        return fail("PNG pixel count does not match bitmap dimensions.");
    // A depth this large needs more colours than any palette can hold.
    const uint64_t colors = depth < 63 ? uint64_t{1} << depth : UINT64_MAX;
    if (palette.size() < colors)
        return fail("Selected palette does not contain enough colors for bitmap depth.");

    const uint64_t planeBytes = uint64_t(height) * uint64_t(width / 8);
    std::vector<unsigned char> planar(static_cast<std::size_t>(planeBytes * uint64_t(depth)), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint64_t p = uint64_t(y) * uint64_t(width) + uint64_t(x);
            const VlLibColor& px = pixels[p];
            uint64_t index = 0;
            if (px.a >= 128) {
                // `colors` is one past the last valid index and so marks "not found".
                index = colors;
                for (uint64_t i = 0; i < colors; ++i) {
                    if (SameColor(px, palette[i])) {
                        index = i;
                        break;
                    }
                }
                if (index == colors)
                    return fail("Pixel at " + std::to_string(x) + "," + std::to_string(y) +
                                " is not in the selected palette.");
            }
            // With the width a multiple of 8, each row starts on a byte. In a 16 x 2 picture, x 9
            // and y 1 give p 25, so byte 3 and mask 0x40; index 5 then sets planes 0 and 2, at
            // bytes 3 and 11.
            const unsigned char mask = static_cast<unsigned char>(0x80u >> (p % 8));
            for (int j = 0; j < depth; ++j)
                if (index & (uint64_t{1} << j))
                    planar[uint64_t(j) * planeBytes + p / 8] |= mask;
        }
    }
    return planar;
}

void ExportPng(const std::vector<VlLibColor>& colors, const std::string& path) {
    constexpr unsigned kSwatch = 16;
    // A palette of 32 colours makes an image 512 pixels wide and 16 high.
    const unsigned width = static_cast<unsigned>(colors.size()) * kSwatch;
    std::vector<unsigned char> rgba;
    rgba.reserve(std::size_t{width} * kSwatch * 4);
    for (unsigned y = 0; y < kSwatch; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const VlLibColor& c = colors[x / kSwatch];
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    std::vector<unsigned char> png;
    // The call relies on lodepng's default input format, 8-bit RGBA, which is the order the bytes
    // were added in. Failures go to stderr only, so the caller is not told.
    if (unsigned err = lodepng::encode(png, rgba, width, kSwatch); err != 0) {
        std::fprintf(stderr, "Failed to encode PNG: %s\n", lodepng_error_text(err));
        return;
    }
    if (unsigned err = lodepng::save_file(png, path); err != 0)
        std::fprintf(stderr, "Failed to save PNG file: %s\n", lodepng_error_text(err));
}
