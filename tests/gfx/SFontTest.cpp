/*
 * Checks bitmap font measuring, drawing and building by comparing rows of pixels with strings in
 * which '#' is ink and '.' is a blank column. The fonts come either from a helper that makes solid
 * blocks of given widths or from SFont_InitFontDirect, which turns a strip of glyph bytes and
 * three tables into a font picture. Text is then written on a cleared surface and read back
 * through its alpha. The closing tests feed the direct builder damaged tables, which it clamps,
 * and unusable arguments, for which it returns null.
 */
#include "gfx/SFont/SFont.h"

#include "support/DrawFixtures.h"

#include <gtest/gtest.h>

#include <climits>

#include <memory>
#include <string>
#include <vector>

namespace {

// unique_ptr skips its deleter when it holds null, so a builder that refuses its input leaves
// nothing to free.
struct FontDeleter {
    void operator()(SFont_Font* f) const { SFont_FreeFont(f); }
};
using FontPtr = std::unique_ptr<SFont_Font, FontDeleter>;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Filling with 0 gives each pixel alpha 0, so InkRow sees an all-blank row until something is
// written.
SurfacePtr Canvas(int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(s.get(), nullptr, 0);
    return s;
}

// The columns of row y that hold any ink.
std::string InkRow(SDL_Surface* s, int y) {
    std::string row;
    for (int x = 0; x < s->w; ++x)
        row += testsupport::AlphaAt(s, x, y) ? '#' : '.';
    return row;
}

// A space advances 5 here, and a character without a glyph advances 3, so "a~" measures 3 + 3 = 6.
// The bytes 0x01 and 0xC8 check both ends of the range, where a careless index would fall outside
// the glyph table.
TEST(SFont, MeasuresGlyphsSpacesAndMissingCharacters) {
    // '!' 3 wide, '"' 4, '#' 5; nothing beyond '#'.
    FontPtr font(testsupport::MakeBlockFont({3, 4, 5}, 6));
    ASSERT_TRUE(font);
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"", 0},  {"!", 3},  {"!\"#", 12}, {"   ", 15},
        {"$", 3}, {"a~", 6}, {"\x01", 3},  {"\xC8", 3}, // beyond the font, control, above 127
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SFont_TextWidth(font.get(), c.text), c.width);
    }
    EXPECT_EQ(SFont_TextWidth(font.get(), nullptr), 0);
    EXPECT_EQ(SFont_TextHeight(font.get()), 6);
    EXPECT_EQ(SFont_InitFont(nullptr), nullptr);
}

TEST(SFont, WritesEachGlyphBodyAtItsPenPosition) {
    FontPtr font(testsupport::MakeBlockFont({3, 4, 5}, 6));
    SurfacePtr dst = Canvas(24, 8);
    // Missing glyphs and spaces advance without drawing.
    SFont_Write(dst.get(), font.get(), 2, 1, "! $#");
    // The pen starts at 2: '!' inks 2 to 4, the space takes 5 and the missing '$' takes 3, so '#'
    // starts at 2 + 3 + 5 + 3 = 13. Rows 1 and 6 are the first and last of the 6-row glyphs
    // written at y 1.
    EXPECT_EQ(InkRow(dst.get(), 1), "..###........#####......");
    EXPECT_EQ(InkRow(dst.get(), 6), "..###........#####......");
    EXPECT_EQ(InkRow(dst.get(), 0), std::string(24, '.'));
    EXPECT_EQ(InkRow(dst.get(), 7), std::string(24, '.'));
}

TEST(SFont, WriteCentersAndClipsAtTheRightEdge) {
    FontPtr font(testsupport::MakeBlockFont({3, 4, 5}, 2));
    SurfacePtr dst = Canvas(20, 3);
    SFont_WriteCenter(dst.get(), font.get(), 0, "\"\""); // 8 wide: starts at 10 - 4
    EXPECT_EQ(InkRow(dst.get(), 0), "......########......");

    SurfacePtr right = Canvas(20, 3);
    SFont_Write(right.get(), font.get(), 21, 0, "###");
    EXPECT_EQ(InkRow(right.get(), 0), std::string(20, '.'));
    // Of the 5 columns of '#' from x 18, only 18 and 19 fit on a surface 20 wide. A pen already
    // past the edge, as at 21 above, draws nothing.
    SFont_Write(right.get(), font.get(), 18, 0, "#");
    EXPECT_EQ(InkRow(right.get(), 0), "..................##");
}

TEST(SFont, DirectFontFromAGlyphStrip) {
    // Three 4-pixel glyphs side by side in a strip of stride 12, 8 rows.
    std::vector<unsigned char> strip(12 * 8, 0);
    for (int j = 0; j < 8; ++j)
        strip[static_cast<std::size_t>(12 * j + 4)] = 1; // the second glyph's left column
    const std::vector<int> offsets{0, 4, 8}, widths{4, 4, 4}, cells{6, 6, 6};
    FontPtr font(SFont_InitFontDirect(strip, 12, offsets, widths, cells, 33, 3, 8, 255, 255, 255));
    ASSERT_TRUE(font);
    // The built picture has one marker column first, then 6 cell columns and a marker for each
    // glyph. Measured text leaves the markers out: 3 * 6 = 18.
    EXPECT_EQ(font->surface->w, 1 + 7 * 3);
    EXPECT_EQ(SFont_TextHeight(font.get()), 8);
    EXPECT_EQ(SFont_TextWidth(font.get(), "!\"#"), 18);

    SurfacePtr dst = Canvas(20, 9);
    SFont_Write(dst.get(), font.get(), 0, 0, "\"");
    EXPECT_EQ(InkRow(dst.get(), 0), "#...................");
    EXPECT_EQ(InkRow(dst.get(), 7), "#...................");
}

// Bad table entries still give a font, with the damage confined to the glyph concerned. A width of
// 50 is cut to the cell's 3, an offset outside the strip leaves its cell blank, and a cell of -2
// becomes 0, so that picture is 1 + (0 + 1) + (3 + 1) = 6 wide. At offset 38 of 40 bytes, two
// columns of the first row can still be read.
TEST(SFont, DirectFontClampsABadGlyphTable) {
    std::vector<unsigned char> strip(10 * 4, 1); // all ink
    struct Case {
        const char* name;
        std::vector<int> offsets, widths, cells;
        int stride;
        std::string row1; // first glyph row of the built picture
    } cases[] = {
        {"width wider than the cell", {0, 0}, {50, 2}, {3, 3}, 10, ".###.##.."},
        {"offset past the strip", {0, 400}, {3, 3}, {3, 3}, 10, ".###....."},
        {"negative offset", {-5, 0}, {3, 3}, {3, 3}, 10, ".....###."},
        {"rows run past the strip end", {38, 0}, {3, 3}, {3, 3}, 10, ".##..###."},
        {"negative width and cell", {0, 0}, {-3, 3}, {-2, 3}, 10, "..###."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontPtr font(
            SFont_InitFontDirect(strip, c.stride, c.offsets, c.widths, c.cells, 33, 2, 4, 255, 255, 255));
        ASSERT_TRUE(font);
        ASSERT_EQ(font->surface->w, static_cast<int>(c.row1.size()));
        EXPECT_EQ(InkRow(font->surface, 1).substr(0, c.row1.size()), c.row1);
        // The marker row stays intact: markers before, between and after the cells.
        EXPECT_EQ(testsupport::ColorAt(font->surface, 0, 0).g, 0);
        EXPECT_EQ(testsupport::ColorAt(font->surface, 0, 0).r, 255);
    }
}

TEST(SFont, DirectFontRejectsBadArguments) {
    const std::vector<unsigned char> strip(16, 1);
    const std::vector<int> one{0}, four{4};
    // Each case spoils one argument of an otherwise usable call. The spans only view the vectors
    // above, which must therefore outlive the loop.
    struct Case {
        const char* name;
        std::span<const unsigned char> bytes;
        std::span<const int> offsets;
        int first, count, height;
    } cases[] = {
        {"no bytes", {}, one, 33, 1, 4},
        {"no glyphs", strip, one, 33, 0, 4},
        {"no height", strip, one, 33, 1, 0},
        {"first character a space", strip, one, 32, 1, 4},
        {"table shorter than the count", strip, one, 33, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            SFont_InitFontDirect(c.bytes, 4, c.offsets, four, four, c.first, c.count, c.height, 1, 1, 1),
            nullptr);
    }
}

TEST(SFont, DirectFontRefusesCellsNearTheIntLimit) {
    // Two cells of INT_MAX each would wrap a 32-bit picture width back to a small one.
    const std::vector<unsigned char> strip(16, 1);
    const std::vector<int> offsets{0, 0}, widths{1, 1};
    // The second pair needs 1 + (INT_MAX + 1) + (1 + 1) columns, just past the int range, so a
    // single huge cell must be refused as well.
    for (const std::vector<int>& cells : {std::vector<int>{INT_MAX, INT_MAX}, std::vector<int>{INT_MAX, 1}}) {
        SCOPED_TRACE(cells[1]);
        EXPECT_EQ(SFont_InitFontDirect(strip, 4, offsets, widths, cells, 33, 2, 4, 1, 1, 1), nullptr);
    }
}

} // namespace
