/*
 * Checks the conversion between planar bitmaps, where each plane holds one bit of every pixel's
 * index, and lists of indices or colours, in both directions. Most expected values are written out
 * by hand; the import test instead feeds the packed result back through the colour path. Colour
 * choice is tested on small pictures where the palette, the paint table, the picture number and
 * the game together decide the result. The swatch export goes through a real file in a temporary
 * folder and is decoded again with lodepng.
 */
#include <gtest/gtest.h>

#include <lodepng.h>
#include <string>
#include <vector>

#include "data/PlanarPicture.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Indices = std::vector<uint8_t>;

TEST(PlanarPicture, TwoPlanePicturePixelByPixel) {
    // Plane 0 then plane 1, one byte per row; the leftmost pixel is the top bit.
    const Bytes planar = {0xAA, 0xF0, 0xCC, 0x0F};
    // Row 0 takes bit 0 from 0xAA (10101010) and bit 1 from 0xCC (11001100): 1+2, 0+2, 1+0, 0+0,
    // which is 3, 2, 1, 0 and then the same again.
    const Indices expected = {3, 2, 1, 0, 3, 2, 1, 0, //
                              1, 1, 1, 1, 2, 2, 2, 2};
    EXPECT_EQ(PlanarToIndexed(planar, 8, 2, 2), expected);

    // Two bytes per row: the second byte is pixels 8 to 15.
    EXPECT_EQ(PlanarToIndexed(Bytes{0x80, 0x01, 0x00, 0x81}, 16, 1, 2),
              (Indices{1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 3}));
}

TEST(PlanarPicture, FivePlanePicturePixelByPixel) {
    // Row 0 holds indices 0, 1, 2, 4, 8, 16, 31, 21; row 1 is all 31. Each plane is two
    // bytes (one per row) and the planes follow each other.
    const Bytes planar = {0x43, 0xFF, 0x22, 0xFF, 0x13, 0xFF, 0x0A, 0xFF, 0x07, 0xFF};
    // Pixel 7 of row 0 reads the lowest bit of 0x43, 0x22, 0x13, 0x0A and 0x07, which is 1, 0, 1,
    // 0, 1, so planes 0, 2 and 4 give 1 + 4 + 16 = 21.
    const Indices expected = {0,  1,  2,  4,  8,  16, 31, 21, //
                              31, 31, 31, 31, 31, 31, 31, 31};
    EXPECT_EQ(PlanarToIndexed(planar, 8, 2, 5), expected);

    // The colour path reads the same indices.
    std::vector<VlLibColor> palette(32);
    // Red and green both change with the entry, so a wrong index cannot give the right colour by
    // chance.
    for (int i = 0; i < 32; ++i)
        palette[i] = VlLibColor{static_cast<uint8_t>(i), static_cast<uint8_t>(100 + i), 7, 255};
    const std::vector<VlLibColor> colors = PlanarToColors(planar, 8, 2, 5, palette, {}, 0, 0);
    ASSERT_EQ(colors.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(colors[p], palette[expected[p]]);
    }
}

// At width 12 the division 12 / 8 rounds down to 1, so plane 1 starts at byte 2 x 1 = 2, while
// plane 0 still runs on through that byte. The 0xF0 is therefore read twice: as bit 0 of pixels 16
// to 19, and as bit 1 of pixels 0 to 3, which turns their 1 into 3.
TEST(PlanarPicture, OddWidthsAndShortDataReadMissingBitsAsZero) {
    // A width that is not a multiple of 8 runs the pixels on as one bit stream per plane.
    EXPECT_EQ(PlanarToIndexed(Bytes{0xFF, 0x00, 0xF0}, 12, 2, 1),
              (Indices{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, //
                       0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
    // Plane 1 starts at byte 2 (height x width / 8) and runs past the data.
    EXPECT_EQ(PlanarToIndexed(Bytes{0xFF, 0x00, 0xF0}, 12, 2, 2),
              (Indices{3, 3, 3, 3, 1, 1, 1, 1, 0, 0, 0, 0, //
                       0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}));
    // The single byte covers row 0 alone; row 1 has no data and must come out as index 0.
    EXPECT_EQ(PlanarToIndexed(Bytes{0x80}, 8, 2, 1),
              (Indices{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(PlanarToIndexed(Bytes{}, 0, 5, 1).empty());
    // A negative width counts as an empty picture, just like width 0 above.
    EXPECT_TRUE(PlanarToColors(Bytes{}, -8, 5, 1, {}, {}, 0, 0).empty());
}

constexpr VlLibColor kMagenta{176, 32, 176, 255};
// Differs from kMagenta in green alone, 96 against 32, so it shows that the key colour test looks
// at green.
constexpr VlLibColor kPinkish{176, 96, 176, 255};
constexpr VlLibColor kBlack{0, 0, 0, 255};
constexpr VlLibColor kGrey{50, 50, 50, 255};
// Alpha 0 sets "no colour at all" apart from the opaque kBlack.
constexpr VlLibColor kNone{0, 0, 0, 0};

// The colour of a one-row picture whose every pixel has `index` (six planes).
VlLibColor ColorOfIndex(int index, const std::vector<VlLibColor>& palette,
                        const std::vector<VlLibColor>& paint, int picture, int game) {
    // One byte per plane, so `index` must lie in 0 to 63. Index 41 = 32 + 8 + 1 fills bytes 0, 3
    // and 5 with 0xFF.
    Bytes planar(6, 0);
    for (int j = 0; j < 6; ++j)
        if (index & (1 << j))
            planar[j] = 0xFF;
    const auto colors = PlanarToColors(planar, 8, 1, 6, palette, paint, picture, game);
    EXPECT_EQ(colors.front(), colors.back());
    return colors.front();
}

TEST(PlanarPicture, PaintAndPaletteRules) {
    std::vector<VlLibColor> paint(64);
    // Blue equals the entry number, so a paint colour in a result tells which entry it came from.
    // Red ends at 200 + 31 = 231 and still fits a byte.
    for (int i = 0; i < 64; ++i)
        paint[i] = VlLibColor{static_cast<uint8_t>(200 + i / 2), 0, static_cast<uint8_t>(i), 255};
    // A 32-colour palette of grey with the key colours and black where the cases want them.
    std::vector<VlLibColor> palette(32, kGrey);
    palette[5] = kMagenta;
    palette[6] = kPinkish;
    // Entries 3 and 0 are the same black, so the cases can show that lifting black depends on the
    // index too: 3 is lifted, 0 is not.
    palette[3] = kBlack;
    palette[0] = kBlack;

    struct Case {
        const char* name;
        int index;
        bool withPaint;
        int picture;
        // Counts from 0: the value 0 is what the case names call game 1, and 1 is game 2.
        int game;
        VlLibColor expected;
    };
    // Indices from 32 up lie past the palette, so they can only give paint or transparency. 10 and
    // 42 = 10 + 32 both refuse paint: the first falls back to the grey palette entry, the second
    // has nothing to fall back to.
    const Case cases[] = {
        {"game 2 picture 70: magenta key takes the paint", 5, true, 70, 1, paint[5]},
        {"game 2 picture 70: green too high keeps the palette", 6, true, 70, 1, kPinkish},
        {"game 2 picture 70: index outside the palette takes the paint", 33, true, 70, 1, paint[33]},
        {"game 1 picture 3 is keyed too", 6, true, 3, 0, kPinkish},
        {"game 1 picture 70 is not keyed", 6, true, 70, 0, paint[6]},
        {"other pictures always take the paint", 7, true, 120, 1, paint[7]},
        {"half-bright paint shade", 41, true, 120, 1, paint[41]},
        {"index 10 is no paint", 10, true, 120, 1, kGrey},
        {"index 42 is no paint and outside the palette", 42, true, 120, 1, kNone},
        {"no paint table: the palette", 5, false, 120, 1, kMagenta},
        {"outside the palette stays transparent", 40, false, 120, 1, kNone},
        {"game 1 picture 272 lifts black", 3, false, 272, 0, VlLibColor{1, 1, 1, 255}},
        {"index 0 stays black", 0, false, 272, 0, kBlack},
        {"game 2 picture 263 lifts black", 3, false, 263, 1, VlLibColor{1, 1, 1, 255}},
        {"game 2 picture 272 does not", 3, false, 272, 1, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorOfIndex(c.index, palette, c.withPaint ? paint : std::vector<VlLibColor>{}, c.picture,
                               c.game),
                  c.expected);
    }
}

TEST(PlanarPicture, DeepPicturesTakeTheSlowPathWithTheSameRules) {
    // Nine planes: index 256 + 5 is outside every table, index 5 picks the palette.
    Bytes planar(9 * 2, 0);
    // Each plane takes two bytes, one per row, so plane j has its row 0 at byte 2 x j and its row
    // 1 right after it.
    planar[0] = 0x80;         // pixel 0: bit 0
    planar[4] = 0x80;         // pixel 0: bit 2
    planar[16] = 0x80;        // pixel 0: bit 8
    planar[2 * 0 + 1] = 0x80; // row 1 pixel 0: bit 0
    planar[2 * 2 + 1] = 0x80; // row 1 pixel 0: bit 2
    std::vector<VlLibColor> palette(32, kGrey);
    palette[5] = kMagenta;
    const auto colors = PlanarToColors(planar, 8, 2, 9, palette, {}, 0, 0);
    // Cut to eight bits, 261 would become 5 and give magenta; a transparent result shows that the
    // ninth plane counts.
    EXPECT_EQ(colors[0], kNone);
    EXPECT_EQ(colors[8], kMagenta);
    EXPECT_EQ(colors[1], kGrey);
}

TEST(PlanarPicture, ImportRoundTripsThroughTheColourPath) {
    std::vector<VlLibColor> palette(8);
    for (int i = 0; i < 8; ++i)
        palette[i] = VlLibColor{static_cast<uint8_t>(i * 30), static_cast<uint8_t>(255 - i * 30), 9, 255};
    std::vector<VlLibColor> pixels(16 * 3);
    // 5 and 8 share no factor, so any eight pixels in a row use all eight palette entries.
    for (std::size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = palette[(p * 5) % 8];
    // The colour is still that of palette[35 % 8], entry 3, so only the low alpha can send this
    // pixel to index 0.
    pixels[7].a = 10; // see-through becomes index 0
    std::string error;
    const Bytes planar = ImportPng(pixels, 16, 3, 3, palette, &error);
    // 48 pixels of 3 bits make 18 bytes. A failed import returns no bytes, so stop here and show
    // its message.
    ASSERT_EQ(planar.size(), 16u * 3 * 3 / 8) << error;
    const auto back = PlanarToColors(planar, 16, 3, 3, palette, {}, 0, 0);
    for (std::size_t p = 0; p < pixels.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(back[p], p == 7 ? palette[0] : pixels[p]);
    }
}

TEST(PlanarPicture, ImportErrors) {
    const std::vector<VlLibColor> four = {kBlack, kGrey, kMagenta, kPinkish};
    const std::vector<VlLibColor> pixels8(8, kGrey);
    std::vector<VlLibColor> stray = pixels8;
    stray[6] = VlLibColor{1, 2, 3, 255};
    struct Case {
        const char* name;
        std::vector<VlLibColor> pixels;
        int width, height, depth;
        std::vector<VlLibColor> palette;
        const char* error;
    };
    // Some cases break more than one rule and so fix the order of the checks: width 12 does not
    // match eight pixels either, yet the dimension message must win. Depth 3 needs 8 colours and
    // finds 4; depth 200 must end in the same message although 2 to the power of 200 fits no
    // built-in integer.
    const Case cases[] = {
        {"width 0", {}, 0, 1, 2, four, "Invalid bitmap dimensions or depth."},
        {"height 0", {}, 8, 0, 2, four, "Invalid bitmap dimensions or depth."},
        {"depth 0", pixels8, 8, 1, 0, four, "Invalid bitmap dimensions or depth."},
        {"width 12", pixels8, 12, 1, 2, four, "Invalid bitmap dimensions or depth."},
        {"pixel count", pixels8, 16, 1, 2, four, "PNG pixel count does not match bitmap dimensions."},
        {"palette too small", pixels8, 8, 1, 3, four,
         "Selected palette does not contain enough colors for bitmap depth."},
        {"depth beyond any palette", pixels8, 8, 1, 200, four,
         "Selected palette does not contain enough colors for bitmap depth."},
        {"colour not in the palette", stray, 8, 1, 2, four, "Pixel at 6,0 is not in the selected palette."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_TRUE(ImportPng(c.pixels, c.width, c.height, c.depth, c.palette, &error).empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(PlanarPicture, ExportWritesOneSwatchPerColour) {
    testsupport::TempDir dir;
    const std::string path = (dir / "palette.png").string();
    ExportPng({kMagenta, kGrey, VlLibColor{10, 20, 30, 40}}, path);
    std::vector<unsigned char> rgba;
    unsigned w = 0, h = 0;
    ASSERT_EQ(lodepng::decode(rgba, w, h, path), 0u);
    EXPECT_EQ(w, 48u);
    EXPECT_EQ(h, 16u);
    auto at = [&](unsigned x, unsigned y) {
        const std::size_t i = (std::size_t{y} * w + x) * 4;
        return VlLibColor{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    };
    EXPECT_EQ(at(0, 0), kMagenta);
    // Swatches are 16 pixels wide: x = 31 is the last column of the second one and x = 32 the
    // first of the third, so an edge that is off by one shows.
    EXPECT_EQ(at(31, 15), kGrey);
    EXPECT_EQ(at(32, 7), (VlLibColor{10, 20, 30, 40}));
}

} // namespace
