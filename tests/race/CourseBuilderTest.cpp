/*
 * Checks that race courses come out the same from the same seed, and that the tables behind them
 * load from an executable image or fall back to built-in ones. Whole courses go through one helper
 * that scatters, lays and places hazards in that order, and are then judged by a hash over the
 * road arrays or by looking at single segments. The installed tables and the race settings outlive
 * a test, so the fixture resets them before and after it. Tests that need special pieces write an
 * image, load it and build afterwards, since the build reads whatever is installed at that moment.
 */
#include "race/CourseBuilder.h"
#include "race/RaceSettings.h"
#include "support/GoldenFile.h"
#include "support/RaceExeWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using testsupport::RaceExeWriter;

namespace {

// Resetting on both sides keeps a table loaded by one test, or a DOS mode it left on, out of the
// next one, whatever order the tests run in.
class CourseBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ResetCourseTables();
        ResetRaceSettings();
    }

    // A whole course as race set-up builds it.
    static std::unique_ptr<RoadArrays> Build(bool game2, uint32_t seed, int variant, int density) {
        auto roads = std::make_unique<RoadArrays>();
        // One generator serves both the scatter and the hazards, so hazard positions depend on how
        // many numbers the scatter drew. Swapping the steps, or adding a draw to the first,
        // changes the courses and with them the golden hashes. LayCourse takes no generator.
        vlrace::Rng rng;
        rng.Seed(seed);
        ScatterRoadsideObjects(*roads, rng, density, game2);
        LayCourse(*roads, variant, game2, density);
        PlaceHazards(*roads, rng, game2);
        return roads;
    }
};

// Chains one FNV-1a hash through the arrays, so their order in All() is part of the result. Each
// value is split by hand, low byte first, which makes the hash independent of the host's byte
// order: -3 is 0xFFFD and goes in as FD, FF.
uint64_t HashRoad(const RoadArrays& roads) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const RoadArray* a : roads.All())
        for (int16_t v : *a) {
            const unsigned char bytes[2] = {static_cast<unsigned char>(v & 0xFF),
                                            static_cast<unsigned char>((v >> 8) & 0xFF)};
            hash = testsupport::Fnv1a64(bytes, 2, hash);
        }
    return hash;
}

TEST(RaceRng, SequenceZeroSeedAndEmptyRanges) {
    vlrace::Rng a;
    a.Seed(1);
    EXPECT_EQ(a.State(), 1u);
    // The draw over 65536 equals the upper half of the new state: 1015568748 = 15496 x 65536 +
    // 22892.
    EXPECT_EQ(a.Next(65536), 15496);
    EXPECT_EQ(a.State(), 1015568748u);

    vlrace::Rng zero, one;
    zero.Seed(0);
    one.Seed(1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(zero.Next(1000), one.Next(1000));

    // An empty or negative range yields 0 but still uses up one step. The reference draws from a
    // range of 7 and must land on the same state, so the step does not depend on n.
    for (int n : {0, -5}) {
        vlrace::Rng r, reference;
        r.Seed(99);
        reference.Seed(99);
        EXPECT_EQ(r.Next(n), 0);
        reference.Next(7);
        EXPECT_EQ(r.State(), reference.State()) << "the state advances for n = " << n;
    }
    vlrace::Rng copy = one;
    EXPECT_EQ(copy.Next(100), one.Next(100)) << "copies are independent streams with the same future";
}

TEST(RoadEdgesTest, NarrowingFieldsOfBothGames) {
    // mode matters to game 2 alone. The full road is 1500 to 3300; 0x80 narrows both sides and
    // outranks the other two bits, 0x20 moves the left edge and 0x40 the right. Game 2 in mode 0
    // narrows both sides for either bit, and in mode 1 collapses the road onto the opposite edge:
    // 0x20 gives 3300, 3300. With 0x60 in mode 1 the left bit wins. The 0xFF1F row shows that the
    // remaining bits have no effect.
    const struct {
        int flags, mode, left1, right1, left2, right2;
    } cases[] = {
        {0x0000, 0, 1500, 3300, 1500, 3300}, {0xFF1F, 1, 1500, 3300, 1500, 3300},
        {0x0080, 1, 2000, 2800, 2000, 2800}, {0x00E0, 1, 2000, 2800, 2000, 2800},
        {0x0020, 0, 2000, 3300, 2000, 2800}, {0x0020, 1, 2000, 3300, 3300, 3300},
        {0x0040, 0, 1500, 2800, 2000, 2800}, {0x0040, 1, 1500, 2800, 1500, 1500},
        {0x0060, 1, 2000, 3300, 3300, 3300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " mode " << c.mode);
        int l = 0, r = 0;
        RoadEdges(c.flags, l, r);
        EXPECT_EQ(l, c.left1);
        EXPECT_EQ(r, c.right1);
        RoadEdgesGame2(c.flags, c.mode, l, r);
        EXPECT_EQ(l, c.left2);
        EXPECT_EQ(r, c.right2);
    }
}

TEST_F(CourseBuilderTest, CoursesMatchTheirGoldenHashes) {
    testsupport::GoldenFile golden(
        QUILL_SOURCE_DIR "/tests/race/CourseGolden.txt",
        "# FNV-1a 64 of the eight road arrays (16-bit little-endian) per course of "
        "CourseBuilderTest.cpp.\n# Rewrite on purpose only: QUILL_UPDATE_GOLDEN=1\n");
    // Games 1 and 2 give 3 seeds x 3 variants x 2 densities = 18 courses each and the DOS form 9,
    // so with the grudge strip there are 46 hashes.
    const struct { bool game2, dos2; } games[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& g : games)
        for (uint32_t seed : {0u, 1u, 0xDEADBEEFu})
            for (int variant : {0, 9, -1})
                for (int density : {0, 1}) {
                    if (g.dos2 && density == 1)
                        continue; // game 2's DOS art always builds dense
                    // The mode is a global setting that the build depends on, so it has to be set
                    // before Build.
                    SetVl2DosMode(g.dos2);
                    const auto roads = Build(g.game2, seed, variant, density);
                    // The name identifies the course in the golden file, for example
                    // game2dos_seeddeadbeef_variant-1_density0, so a change of format or of the
                    // loops needs the file rewritten.
                    char name[80];
                    std::snprintf(name, sizeof name, "game%d%s_seed%08x_variant%d_density%d", g.game2 ? 2 : 1,
                                  g.dos2 ? "dos" : "", seed, variant, density);
                    golden.Check(name, testsupport::HexOf(HashRoad(*roads)));
                }
    // The last round leaves DOS mode on; the grudge course is built with it off.
    SetVl2DosMode(false);
    auto grudge = Build(false, 1234, 3, 1);
    BuildGrudgeStrip(*grudge);
    golden.Check("grudge_seed1234", testsupport::HexOf(HashRoad(*grudge)));
    golden.Finish();
}

TEST_F(CourseBuilderTest, SameSeedSameRoadAndSeedZeroIsSeedOne) {
    for (bool game2 : {false, true}) {
        EXPECT_EQ(HashRoad(*Build(game2, 77, 4, 1)), HashRoad(*Build(game2, 77, 4, 1)));
        EXPECT_EQ(HashRoad(*Build(game2, 0, 4, 1)), HashRoad(*Build(game2, 1, 4, 1)));
        // Neighbouring seeds must differ, otherwise the equalities above would also hold for a
        // builder that ignored its seed.
        EXPECT_NE(HashRoad(*Build(game2, 77, 4, 1)), HashRoad(*Build(game2, 78, 4, 1)));
    }
}

// The variant wraps modulo 10 into a row from 0 to 9, negative values included: -13 leaves -3,
// which becomes 7, and 21 becomes 1.
TEST_F(CourseBuilderTest, NegativeVariantPicksRowNine) {
    for (bool game2 : {false, true}) {
        EXPECT_EQ(HashRoad(*Build(game2, 5, -1, 1)), HashRoad(*Build(game2, 5, 9, 1)));
        EXPECT_EQ(HashRoad(*Build(game2, 5, -13, 1)), HashRoad(*Build(game2, 5, 7, 1)));
        EXPECT_EQ(HashRoad(*Build(game2, 5, 21, 1)), HashRoad(*Build(game2, 5, 1, 1)));
    }
}

TEST_F(CourseBuilderTest, Game1TailPastTheBuilderLimitStaysStraight) {
    for (int variant = 0; variant < 10; ++variant) {
        SCOPED_TRACE(variant);
        const auto roads = Build(false, 3, variant, 1);
        // The descriptors are compared by address: building must select that very object, not an
        // equal copy.
        EXPECT_EQ(&GetCurrentCourseDescriptor(), &GetCourseDescriptor(false));
        for (int s = 1090; s < 1120; ++s)
            ASSERT_EQ(roads->curve[s], 0) << s;
        bool curved = false;
        // At least one curve before 1090 is required, so that a course with no curves at all
        // cannot pass the straight tail check.
        for (int s = 390; s < 1090; ++s)
            curved = curved || roads->curve[s] != 0;
        EXPECT_TRUE(curved);
        for (int s = 0; s < 1120; ++s)
            ASSERT_EQ(roads->hazard[s] | roads->leftBank[s] | roads->rightBank[s], 0)
                << "game 1 has no banks";
    }
}

// The cleared segments are 15 to 17. Bit 0x40 stands on the right at 13, just before them, and by
// itself on the left at 17. The mask 0x0FFF leaves the top four flag bits out of the comparison,
// and the objects are ORed together so that a single stray bit in any of them fails.
TEST_F(CourseBuilderTest, TownCrossingClearsThreeSegments) {
    const auto roads = Build(false, 42, 0, 1);
    EXPECT_TRUE(roads->flags[14] & RoadFlag::side);
    EXPECT_EQ(roads->flags[15] & 0x0FFF, RoadFlag::city | RoadFlag::side);
    EXPECT_EQ(roads->flags[16] & 0x0FFF, RoadFlag::city | RoadFlag::side);
    EXPECT_EQ(roads->flags[17] & 0x0FFF, RoadFlag::city);
    EXPECT_TRUE(roads->rightObjects[13] & 0x40);
    EXPECT_EQ(roads->leftObjects[15] | roads->leftObjects[16] | roads->rightObjects[15] |
                  roads->rightObjects[16] | roads->rightObjects[17],
              0);
    EXPECT_EQ(roads->leftObjects[17], 0x40);
    EXPECT_TRUE(roads->flags[18] & RoadFlag::city);
    for (int s = 0; s < 180; ++s)
        ASSERT_TRUE(roads->flags[s] & RoadFlag::city) << s;
}

TEST_F(CourseBuilderTest, FinishMarksHumpsAndGame1TownObjects) {
    const auto roads = Build(false, 9, 2, 1);
    // Comparing with the whole mask demands both bits, where a plain truth test would accept
    // either one.
    EXPECT_EQ(roads->flags[379] & 0x1010, 0x1010);
    EXPECT_EQ(roads->flags[1019] & 0x2010, 0x2010);
    EXPECT_TRUE(roads->flags[385] & RoadFlag::spr5);
    EXPECT_EQ(roads->elevation[222], 3);
    EXPECT_EQ(roads->elevation[259], -3);
    for (int s : {24, 82, 130})
        EXPECT_TRUE(roads->leftObjects[s] & 0x800) << s;
    // Each 0x1000 object follows its 0x800 partner five segments later: 24 and 29, 82 and 87, 130
    // and 135.
    for (int s : {29, 87, 135})
        EXPECT_TRUE(roads->leftObjects[s] & 0x1000) << s;
}

TEST_F(CourseBuilderTest, Game2BanksElevationAndHazards) {
    const auto roads = Build(true, 11, 0, 1);
    EXPECT_EQ(&GetCurrentCourseDescriptor(), &GetCourseDescriptor(true));
    // The two banks mirror each other: equal size, opposite sign, and 0 on level road. The tilt at
    // 519 is the reverse of the one at 399 and 989.
    EXPECT_EQ(roads->leftBank[399], 4000);
    EXPECT_EQ(roads->rightBank[399], -4000);
    EXPECT_TRUE(static_cast<uint16_t>(roads->rightObjects[399]) & 0x8000) << "a drop on the right";
    EXPECT_EQ(roads->leftBank[450], 0);
    EXPECT_EQ(roads->leftBank[519], -4000);
    EXPECT_EQ(roads->rightBank[519], 4000);
    EXPECT_EQ(roads->leftBank[989], 4000);
    EXPECT_EQ(roads->rightBank[989], -4000);
    // The elevation runs the slope table from 380, flat on 920..969.
    EXPECT_EQ(roads->elevation[389] - roads->elevation[379], 10 * GetCourseElevationTable()[0]);
    for (int s = 920; s < 970; ++s)
        ASSERT_EQ(roads->elevation[s], roads->elevation[919]) << s;
    int rocks = 0, deflectors = 0;
    for (int s = 0; s < 1120; ++s) {
        if (roads->hazard[s] == 0)
            continue;
        ASSERT_GT(s, 400);
        ASSERT_LE(roads->hazard[s], 16);
        (roads->flags[s] & RoadFlag::side) ? ++rocks : ++deflectors;
    }
    EXPECT_GT(rocks + deflectors, 0);
}

TEST_F(CourseBuilderTest, Game2NarrowingNeedsUnequalBanks) {
    RaceExeWriter w(true);
    CoursePieceTable table = GetCoursePieceTable(true);
    // A both-sides narrowing takes the cursor from 390 to 420, where both banks are 0 again.
    table[0] = {9, 7, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    w.PutPieceTable(table);
    // The game 2 loader checks the slopes too and refuses the whole image if they are bad, so the
    // built-in ones are written along with the changed pieces.
    w.PutElevationTable(GetCourseElevationTable());
    ASSERT_TRUE(LoadTrackVariantTable(w.bytes, true));
    const auto roads = Build(true, 5, 0, 1);
    for (int s = 400; s < 420; ++s)
        ASSERT_TRUE(roads->flags[s] & RoadFlag::narrowB) << s;
    for (int s = 420; s < 430; ++s)
        ASSERT_FALSE(roads->flags[s] & RoadFlag::narrowB) << s;
    for (int s = 430; s < 450; ++s)
        ASSERT_TRUE(roads->flags[s] & RoadFlag::narrowB) << "the next piece starts at 420: " << s;
    for (int s = 0; s < 1120; ++s)
        ASSERT_FALSE(roads->flags[s] & (RoadFlag::narrowL | RoadFlag::narrowR)) << s;
}

TEST_F(CourseBuilderTest, Game2NarrowingOnUnequalBanks) {
    RaceExeWriter w(true);
    CoursePieceTable table = GetCoursePieceTable(true);
    // Placed first in the row, the same piece 7 does take effect: objects 0x800 at 393 and 0x1000
    // five segments on, then narrowR for five segments, 399 to 403.
    table[0] = {7, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    w.PutPieceTable(table);
    w.PutElevationTable(GetCourseElevationTable());
    ASSERT_TRUE(LoadTrackVariantTable(w.bytes, true));
    const auto roads = Build(true, 5, 0, 1);
    EXPECT_TRUE(roads->rightObjects[393] & 0x800);
    EXPECT_TRUE(roads->rightObjects[398] & 0x1000);
    for (int s = 399; s < 404; ++s)
        EXPECT_TRUE(roads->flags[s] & RoadFlag::narrowR) << s;
    EXPECT_FALSE(roads->flags[404] & RoadFlag::narrowR);
}

TEST_F(CourseBuilderTest, TrackTableLoaderKeepsBuiltInsOnBadTables) {
    for (bool game2 : {false, true}) {
        SCOPED_TRACE(game2);
        ResetCourseTables();
        RaceExeWriter good(game2);
        CoursePieceTable table = GetCoursePieceTable(game2);
        // 11 is the highest piece number accepted, as the broken cases refuse 0 and 12. Likewise
        // -2 is the lowest slope, with -3 and 3 refused.
        table[4][2] = 11;
        good.PutPieceTable(table);
        CourseElevationTable elevation = GetCourseElevationTable();
        elevation[60] = -2;
        if (game2)
            good.PutElevationTable(elevation);
        ASSERT_TRUE(LoadTrackVariantTable(good.bytes, game2));
        EXPECT_EQ(GetCoursePieceTable(game2), table);
        EXPECT_EQ(GetCourseElevationTable()[60], game2 ? -2 : 1);

        // The table is 10 rows of 16-bit words, so it takes columns x 20 bytes: 240 in game 1 and
        // 260 in game 2. The piece 12 case damages the very last word, which proves the check
        // reaches the end of the table.
        const int columns = game2 ? 13 : 12;
        const struct {
            const char* name;
            bool elevationOnly; // game 1 has no elevation table and loads
            std::function<void(RaceExeWriter&)> breakIt;
        } broken[] = {
            {"one byte short", false,
             [&](RaceExeWriter& w) { w.bytes.resize(w.PieceTableOffset() + columns * 20 - 1); }},
            {"piece 0", false,
             [&](RaceExeWriter& w) { w.PutWord(w.PieceTableOffset() + 2 * (3 * columns + 5), 0); }},
            {"piece 12", false,
             [&](RaceExeWriter& w) { w.PutWord(w.PieceTableOffset() + 2 * (columns * 10 - 1), 12); }},
            {"slope 3", true, [&](RaceExeWriter& w) { w.PutWord(w.ElevationOffset() + 10, 3); }},
            {"slope -3", true, [&](RaceExeWriter& w) { w.PutWord(w.ElevationOffset(), -3); }},
            {"elevation cut off", true, [&](RaceExeWriter& w) { w.bytes.resize(262271); }},
        };
        for (const auto& b : broken) {
            SCOPED_TRACE(b.name);
            // Without this reset the good table loaded earlier would still be installed, and a
            // refused load could not be told from an accepted one.
            ResetCourseTables();
            RaceExeWriter w(game2);
            w.PutPieceTable(table);
            if (game2)
                w.PutElevationTable(elevation);
            // The damage comes after both tables are written, so that no later write repairs it.
            b.breakIt(w);
            const bool gameOneIgnoresElevation = !game2 && b.elevationOnly;
            EXPECT_EQ(LoadTrackVariantTable(w.bytes, game2), gameOneIgnoresElevation);
            if (!gameOneIgnoresElevation) {
                // Loading is all or nothing: a bad slope also keeps the valid piece table out, and
                // a bad piece keeps the valid slopes out.
                EXPECT_NE(GetCoursePieceTable(game2), table);
                EXPECT_EQ(GetCourseElevationTable()[60], 1);
            }
        }
    }
}

TEST_F(CourseBuilderTest, HazardShapesLoadOrFallBack) {
    EXPECT_EQ(HazardShapePicture(0), 283);
    EXPECT_EQ(HazardShapePicture(1), 296);
    EXPECT_EQ(HazardShapePicture(2), 284);
    // Kinds run from 0 to 2 and levels from 0 to 10; outside them the lookups return 0 or an empty
    // rectangle.
    EXPECT_EQ(HazardShapePicture(3), 0);
    EXPECT_EQ(HazardShapePicture(-1), 0);
    EXPECT_EQ(HazardShapeRect(1, 0), (HazardRect{0, 0, 40, 10}));
    EXPECT_EQ(HazardShapeRect(2, 10), (HazardRect{9, 22, 2, 1}));
    EXPECT_EQ(HazardShapeRect(0, 11), HazardRect{});
    EXPECT_EQ(HazardShapeRect(3, 0), HazardRect{});

    HazardShape shapes[3];
    for (int k = 0; k < 3; ++k) {
        // The stored id is the picture number plus one: 284, 297 and 285. The 286 written further
        // down is therefore wrong for the third shape.
        shapes[k].id = static_cast<uint16_t>(HazardShapePicture(k) + 1);
        for (int level = 0; level < 11; ++level)
            shapes[k].rects[level] = HazardShapeRect(k, level);
    }
    shapes[1].rects[4] = {1, 2, 3, 4};
    RaceExeWriter good(true);
    good.PutHazardShapes(shapes);
    ASSERT_TRUE(LoadHazardShapes(good.bytes));
    EXPECT_EQ(HazardShapeRect(1, 4), (HazardRect{1, 2, 3, 4}));

    // A bad table keeps what is installed.
    RaceExeWriter wrongId(true);
    wrongId.PutHazardShapes(shapes);
    wrongId.PutWord(RaceExeWriter::HazardShapeOffset(2), 286);
    EXPECT_FALSE(LoadHazardShapes(wrongId.bytes));
    EXPECT_EQ(HazardShapeRect(1, 4), (HazardRect{1, 2, 3, 4}));

    // With nothing installed a bad table installs the built-in one.
    ResetCourseTables();
    RaceExeWriter zeroWidth(true);
    shapes[0].rects[7].w = 0;
    zeroWidth.PutHazardShapes(shapes);
    EXPECT_FALSE(LoadHazardShapes(zeroWidth.bytes));
    // The refused table still holds 1, 2, 3, 4 here, so the built-in rectangle shows that nothing
    // was taken from it, although just one width was 0.
    EXPECT_EQ(HazardShapeRect(1, 4), (HazardRect{25, 13, 9, 2}));
    EXPECT_FALSE(LoadHazardShapes(std::vector<unsigned char>(1000)));
}

TEST_F(CourseBuilderTest, GrudgeStripCopiesTheTownAheadAndClearsTheRest) {
    const auto source = Build(false, 21, 0, 1);
    // BuildGrudgeStrip rewrites the road in place, so it works on a copy and the source stays
    // available for comparison.
    RoadArrays strip = *source;
    BuildGrudgeStrip(strip);
    // Strip segments 0 to 116 come from 191 to 307 of the source. The strip sets dash on each of
    // them, and dashW as well at 88 (source 279), so those bits are masked out on both sides
    // before the flags are compared.
    for (int i = 0; i <= 116; ++i) {
        ASSERT_EQ(strip.curve[i], source->curve[i + 191]);
        ASSERT_EQ(strip.leftObjects[i], source->leftObjects[i + 191]);
        ASSERT_EQ(strip.flags[i] & ~RoadFlag::dash & ~(i == 88 ? RoadFlag::dashW : 0),
                  source->flags[i + 191] & ~RoadFlag::dash & ~(i == 88 ? RoadFlag::dashW : 0));
        ASSERT_TRUE(strip.flags[i] & RoadFlag::dash);
    }
    EXPECT_TRUE(strip.flags[88] & RoadFlag::dashW);
    for (const RoadArray* a : strip.All())
        for (int s = 117; s < 1120; ++s)
            ASSERT_EQ((*a)[s], 0);
}

} // namespace
