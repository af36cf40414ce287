/*
 * Checks the built-in palettes against spelt-out colours, then the rules that turn a source, an id
 * and a game into a palette, an asset kind, a keeps-black flag and an animation grid. The rule
 * tests walk tables of cases, many of them ids just inside and just outside a range, so a shifted
 * bound fails on a named row. Palettes made up by a helper stand in for a library's own table, so
 * a wrong pick shows in the colours themselves.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/BuiltinPalettes.h"
#include "data/LibPRules.h"

namespace {

// The rules count games from zero, so game 1 is passed as 0 and game 2 as 1.
constexpr int kGame1 = 0;
constexpr int kGame2 = 1;

// A palette table whose colours say which palette and entry they are.
std::vector<Palette12> Table(int palettes) {
    // Entry c of palette p becomes p * 0x100 + c, so palette 3, entry 5 is 0x305. With 32 entries
    // a palette the low byte never carries into the palette's digit, and no two entries of a table
    // are equal.
    std::vector<Palette12> t(palettes, Palette12(32));
    for (int p = 0; p < palettes; ++p)
        for (int c = 0; c < 32; ++c)
            t[p][c] = static_cast<Rgb12>(p * 0x100 + c);
    return t;
}

// The palette game 2 is expected to get for some ids: six entries replaced, the rest kept from the
// table. Entry 10 is not among them, so it must still come from the table. The argument is taken
// by value, so the caller's table keeps its own colours for the other rows.
Palette12 Game2Fixed(Palette12 p) {
    p[6] = 0xf96;
    p[7] = 0xd94;
    p[8] = 0xd62;
    p[9] = 0xa50;
    p[11] = 0x841;
    p[12] = 0x730;
    return p;
}

// A palette spelt as three-digit 0RGB hex colours.
Palette12 Colors(const std::string& text) {
    // The length follows from the text and is not checked here; comparing whole palettes catches a
    // missing colour, because vectors of different sizes are unequal.
    Palette12 p;
    std::istringstream in(text);
    for (std::string c; in >> c;)
        p.push_back(static_cast<Rgb12>(std::stoi(c, nullptr, 16)));
    return p;
}

TEST(BuiltinPalettes, AnchorsAndVariants) {
    const Palette12 p0 = GetBuiltinPalette(0);
    // This has to stop the test on failure, since the checks below index up to entry 31.
    ASSERT_EQ(p0.size(), 32u);
    EXPECT_EQ(p0[1], 0x810);
    EXPECT_EQ(p0[10], 0xfff);
    EXPECT_EQ(p0[31], 0x0bf);
    const Palette12 p4 = GetBuiltinPalette(4);
    ASSERT_EQ(p4.size(), 32u);
    EXPECT_EQ(p4[6], 0xf0c);
    EXPECT_EQ(p4[31], 0xaaa);
    // Every colour counts: one wrong digit is a wrongly coloured picture.
    EXPECT_EQ(p0, Colors("000 810 911 b21 d22 f32 f44 f65 f87 f98 fff eee ccc bbb aaa 999 "
                         "888 950 c71 f96 333 222 05b 07f 0f0 0d0 fe9 fd2 b21 f32 09f 0bf"));
    EXPECT_EQ(p4, Colors("000 640 999 666 333 111 f0c b0a f0c f0c eee 52f fe0 0b1 070 e00 "
                         "ccc 330 970 860 777 666 555 444 a94 cb6 bbb 999 888 b00 900 aaa"));

    // A variant is told as a base palette plus the entries that differ from it. With no changes
    // the palette must equal its base in full.
    struct Case {
        const char* name;
        Palette12 palette;
        Palette12 base;
        std::vector<std::pair<int, Rgb12>> changes;
    };
    // Palette 6 differs from 5 in keeping entries 6 and 7 of palette 4, 0xf0c and 0xb0a. It has a
    // function of its own: asking for number 6 gives palette 0, as 2 and -1 do. Entry 10 is listed
    // for both though palette 4 already holds 0xeee there.
    const Case cases[] = {
        {"1", GetBuiltinPalette(1), p0, {{25, 0x0b0}, {30, 0xf96}, {31, 0xc63}}},
        {"5",
         GetBuiltinPalette(5),
         p4,
         {{6, 0xf96}, {7, 0xd94}, {8, 0xd62}, {9, 0xa50}, {10, 0xeee}, {11, 0x841}, {12, 0x730}}},
        {"6", GetBuiltinPalette6(), p4, {{8, 0xd62}, {9, 0xa50}, {10, 0xeee}, {11, 0x841}, {12, 0x730}}},
        {"2 is palette 0", GetBuiltinPalette(2), p0, {}},
        {"6 by number is palette 0", GetBuiltinPalette(6), p0, {}},
        {"-1 is palette 0", GetBuiltinPalette(-1), p0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette12 expected = c.base;
        for (auto [index, color] : c.changes)
            expected[index] = color;
        EXPECT_EQ(c.palette, expected);
    }
}

TEST(LibPRules, PaletteChoice) {
    const auto full = Table(9);
    // The short tables sit around the sizes the rules depend on: one palette is too few for index
    // 1, three are too few for index 3, and four are just enough for it.
    const auto one = Table(1);
    const auto three = Table(3);
    const auto four = Table(4);
    const auto none = std::vector<Palette12>{};
    struct Case {
        int source, id, game;
        // Points at one of the tables above, which outlive the cases, so rows can share a table
        // without copying it.
        const std::vector<Palette12>* table;
        Palette12 expected;
    };
    // In game 2 the id picks a row of the table: 99 takes palette 0, 98 palette 1 and 120 palette
    // 3. Ids 79, 80, 82 and 96 take palette 1 with the six entries replaced, while their
    // neighbours 78, 83, 95 and 97 take it unchanged. In game 1 the built-in palettes are used
    // even when a full table is given, and the source matters: 306 gives palette 1 from source 1
    // but palette 0 from source 2.
    const Case cases[] = {
        // Game 2, any source.
        {1, 80, kGame2, &full, Game2Fixed(full[1])},
        {0, 79, kGame2, &full, Game2Fixed(full[1])},
        {1, 96, kGame2, &full, Game2Fixed(full[1])},
        {1, 100, kGame2, &full, full[0]},
        {1, 139, kGame2, &full, full[3]},
        {1, 120, kGame2, &full, full[3]},
        {1, 36, kGame2, &full, full[1]},
        {1, 98, kGame2, &full, full[1]},
        {1, 274, kGame2, &full, full[1]},
        {1, 35, kGame2, &full, full[0]},
        {1, 273, kGame2, &full, full[0]},
        {1, 78, kGame2, &full, full[1]},
        {1, 82, kGame2, &full, Game2Fixed(full[1])},
        {1, 83, kGame2, &full, full[1]},
        {1, 95, kGame2, &full, full[1]},
        {1, 97, kGame2, &full, full[1]},
        {1, 99, kGame2, &full, full[0]},
        {1, 119, kGame2, &full, full[0]},
        {1, 121, kGame2, &full, full[0]},
        {1, 137, kGame2, &full, full[0]},
        {1, 138, kGame2, &full, full[3]},
        {1, 140, kGame2, &full, full[3]},
        {1, 141, kGame2, &full, full[0]},
        // Too short a table: the fixes need two palettes, the rows fall back.
        {1, 80, kGame2, &one, GetBuiltinPalette(4)},
        {1, 139, kGame2, &three, GetBuiltinPalette(0)},
        {1, 120, kGame2, &four, four[3]},
        {1, 139, kGame2, &one, GetBuiltinPalette(0)},
        {1, 100, kGame2, &one, one[0]},
        {1, 80, kGame2, &none, GetBuiltinPalette(4)},
        {1, 300, kGame2, &none, GetBuiltinPalette(4)},
        {1, 100, kGame2, &none, GetBuiltinPalette(0)},
        // Game 1, other sources.
        {0, 50, kGame1, &none, GetBuiltinPalette(0)},
        {2, 306, kGame1, &none, GetBuiltinPalette(0)},
        // Game 1, the library itself; the table plays no part.
        {1, 306, kGame1, &full, GetBuiltinPalette(1)},
        {1, 339, kGame1, &none, GetBuiltinPalette(1)},
        {1, 307, kGame1, &none, GetBuiltinPalette(1)},
        {1, 337, kGame1, &none, GetBuiltinPalette(1)},
        {1, 340, kGame1, &none, GetBuiltinPalette(1)},
        {1, 305, kGame1, &none, GetBuiltinPalette(0)},
        {1, 308, kGame1, &none, GetBuiltinPalette(0)},
        {1, 0, kGame1, &none, GetBuiltinPalette(0)},
        {1, 13, kGame1, &none, GetBuiltinPalette(5)},
        {1, 18, kGame1, &none, GetBuiltinPalette(5)},
        {1, 2, kGame1, &none, GetBuiltinPalette(0)},
        {1, 21, kGame1, &none, GetBuiltinPalette(4)},
        {1, 44, kGame1, &none, GetBuiltinPalette(4)},
        {1, 3, kGame1, &none, GetBuiltinPalette6()},
        {1, 11, kGame1, &none, GetBuiltinPalette6()},
        {1, 19, kGame1, &none, GetBuiltinPalette6()},
        {1, 5, kGame1, &none, GetBuiltinPalette(0)},
        {1, 10, kGame1, &none, GetBuiltinPalette(0)},
        {1, 4, kGame1, &none, GetBuiltinPalette(5)},
        {1, 12, kGame1, &none, GetBuiltinPalette(5)},
        {1, 20, kGame1, &none, GetBuiltinPalette(5)},
        {1, 45, kGame1, &none, GetBuiltinPalette(5)},
        {1, 80, kGame1, &none, GetBuiltinPalette(5)},
        {1, 81, kGame1, &none, GetBuiltinPalette(4)},
        {1, 176, kGame1, &none, GetBuiltinPalette(4)},
        {1, 177, kGame1, &none, GetBuiltinPalette(0)},
        {1, 336, kGame1, &none, GetBuiltinPalette(0)},
        {1, 341, kGame1, &none, GetBuiltinPalette(0)},
    };
    for (const Case& c : cases) {
        // The same id occurs with several tables, such as 80 in game 2 with nine, one and no
        // palettes. The five tables differ in size, so the size tells which row failed.
        SCOPED_TRACE("source " + std::to_string(c.source) + " id " + std::to_string(c.id) + " game " +
                     std::to_string(c.game) + " table " + std::to_string(c.table->size()));
        EXPECT_EQ(SelectLibPPalette(c.source, c.id, c.game, *c.table), c.expected);
    }
}

// The three answers are checked together because none follows from another: kind 1 keeps black in
// game 1 but not for id 143 in game 2, and kind 2 may come with or without a grid.
TEST(LibPRules, KindsBlackAndAnimationGrids) {
    struct Case {
        int source, id, game;
        int kind;
        bool keepsBlack;
        AnimationGrid grid;
    };
    // Source and game count as much as the id: 135 is kind 2 in game 2 and kind 0 in game 1, and
    // 280 in game 1 is kind 2 from source 1 only. Black in game 2 is kept for 71 and 73 from
    // source 1, not for 72 from source 0. A grid can start inside a run of one kind: 335 and 336
    // have none, 337 has one.
    const Case cases[] = {
        {1, 135, kGame2, 2, false, {1, 4}},
        {0, 137, kGame2, 2, false, {1, 4}},
        {1, 141, kGame2, 2, false, {0, 0}}, // animated, yet no grid
        {1, 143, kGame2, 1, false, {0, 0}},
        {1, 138, kGame2, 0, false, {0, 0}},
        {1, 71, kGame2, 0, true, {0, 0}},
        {1, 73, kGame2, 0, true, {0, 0}},
        {0, 72, kGame2, 0, false, {0, 0}},
        {1, 280, kGame1, 2, false, {2, 4}},
        {1, 315, kGame1, 2, false, {2, 5}},
        {1, 374, kGame1, 2, false, {2, 5}},
        {1, 321, kGame1, 2, false, {1, 4}},
        {1, 323, kGame1, 2, false, {1, 4}},
        {1, 337, kGame1, 2, false, {1, 4}},
        {1, 335, kGame1, 2, false, {0, 0}},
        {1, 336, kGame1, 2, false, {0, 0}},
        {1, 334, kGame1, 1, true, {0, 0}},
        {1, 341, kGame1, 1, true, {0, 0}},
        {1, 11, kGame1, 0, true, {0, 0}},
        {1, 273, kGame1, 0, true, {0, 0}},
        {1, 278, kGame1, 0, true, {0, 0}},
        {1, 279, kGame1, 0, false, {0, 0}},
        {0, 280, kGame1, 0, false, {0, 0}},
        {2, 334, kGame1, 0, false, {0, 0}},
        {1, 135, kGame1, 0, false, {0, 0}},
        // The edges of every range.
        {1, 134, kGame2, 0, false, {0, 0}},
        {1, 136, kGame2, 2, false, {1, 4}},
        {1, 140, kGame2, 0, false, {0, 0}},
        {1, 142, kGame2, 0, false, {0, 0}},
        {1, 144, kGame2, 0, false, {0, 0}},
        {1, 70, kGame2, 0, false, {0, 0}},
        {1, 74, kGame2, 0, false, {0, 0}},
        {1, 322, kGame1, 2, false, {1, 4}},
        {1, 320, kGame1, 0, false, {0, 0}},
        {1, 324, kGame1, 0, false, {0, 0}},
        {1, 338, kGame1, 0, false, {0, 0}},
        {1, 342, kGame1, 0, false, {0, 0}},
        {1, 272, kGame1, 0, false, {0, 0}},
        {1, 275, kGame1, 0, true, {0, 0}},
        {1, 10, kGame1, 0, false, {0, 0}},
        {1, 12, kGame1, 0, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("source " + std::to_string(c.source) + " id " + std::to_string(c.id) + " game " +
                     std::to_string(c.game));
        EXPECT_EQ(LibPAssetKind(c.source, c.id, c.game), c.kind);
        EXPECT_EQ(LibPKeepsBlack(c.source, c.id, c.game), c.keepsBlack);
        EXPECT_EQ(LibPAnimationFrames(c.source, c.id, c.game), c.grid);
    }
}

} // namespace
