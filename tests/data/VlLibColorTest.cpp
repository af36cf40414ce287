/*
 * Checks how 12-bit colours become 8-bit ones and how tables are built from them. Rgb12ToColor and
 * HalfBright are first pinned to literal values, and the table tests then use them to work out
 * what they expect. A fault in either therefore shows most clearly in the first test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/VlLibColor.h"

namespace {

TEST(VlLibColor, TwelveBitColoursAndTheirHalfBrightShades) {
    struct Case {
        Rgb12 rgb;
        VlLibColor full;
        VlLibColor half;
    };
    // Each 4-bit part is multiplied by 16, so F gives 240, not 255. Half bright halves the 4-bit
    // part and rounds down: 15 becomes 7, which gives 112, and 5 becomes 2, which gives 32.
    const Case cases[] = {
        {0x0F80, {240, 128, 0, 255}, {112, 64, 0, 255}},
        {0x0FFF, {240, 240, 240, 255}, {112, 112, 112, 255}},
        {0x0000, {0, 0, 0, 255}, {0, 0, 0, 255}},
        {0x0123, {16, 32, 48, 255}, {0, 16, 16, 255}},
        // Bits above the 12 colour bits are not colour.
        {0xF0A5, {0, 160, 80, 255}, {0, 80, 32, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb);
        EXPECT_EQ(Rgb12ToColor(c.rgb), c.full);
        EXPECT_EQ(HalfBright(Rgb12ToColor(c.rgb)), c.half);
    }
    // Alpha takes no part in this comparison.
    EXPECT_TRUE(SameColor({1, 2, 3, 0}, {1, 2, 3, 255}));
    EXPECT_FALSE(SameColor({1, 2, 3, 255}, {1, 2, 4, 255}));
}

TEST(VlLibColor, ColourTablesWithAndWithoutHalfBright) {
    Palette12 palette(32);
    // 0x111 is odd, so the 32 products stay different modulo 0x1000 and an entry in the wrong slot
    // shows.
    for (int i = 0; i < 32; ++i)
        palette[i] = static_cast<Rgb12>(i * 0x111 % 0x1000);
    const auto plain = MakeColorTable(palette, false);
    const auto doubled = MakeColorTable(palette, true);
    ASSERT_EQ(plain.size(), 32u);
    ASSERT_EQ(doubled.size(), 64u);
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(plain[k], Rgb12ToColor(palette[k]));
        EXPECT_EQ(doubled[k], plain[k]);
        EXPECT_EQ(doubled[32 + k], HalfBright(plain[k]));
    }
    EXPECT_TRUE(MakeColorTable({}, true).empty());
}

TEST(VlLibColor, PaintTableHoldsTheRampAndItsShadows) {
    // The tenth shade is bright red and must not appear: only nine are used, in entries 1 to 9,
    // with their half-bright forms 32 entries higher.
    const std::vector<Rgb12> ramp = {0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800, 0x900, 0xF00};
    const auto table = MakePaintColorTable(ramp);
    ASSERT_EQ(table.size(), 64u);
    const VlLibColor black{0, 0, 0, 255};
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        if (i >= 1 && i <= 9)
            EXPECT_EQ(table[i], Rgb12ToColor(ramp[i - 1]));
        else if (i >= 33 && i <= 41)
            EXPECT_EQ(table[i], HalfBright(Rgb12ToColor(ramp[i - 33])));
        else
            EXPECT_EQ(table[i], black);
    }
    // A short ramp leaves the missing shades black instead of reading past it.
    const auto shortTable = MakePaintColorTable({0x0F0});
    EXPECT_EQ(shortTable[1], Rgb12ToColor(0x0F0));
    EXPECT_EQ(shortTable[2], black);
}

} // namespace
