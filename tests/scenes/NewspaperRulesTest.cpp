// The newspaper's rules over plain values: the part catalogue, the front page of a visit, the
// page buttons and the layout of the classified ads.
#include "scenes/NewspaperRules.h"

#include "game/Part.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(PartCatalogue, EveryAdOfBothGamesHasARowInCategoryOrder) {
    struct Case {
        GameId game;
        std::size_t size;
        std::vector<int> perCategory; // rows of categories 0..7
    };
    for (const Case& c :
         {Case{kGame1, 40, {6, 13, 3, 15, 3, 0, 0, 0}}, Case{kGame2, 64, {9, 12, 3, 26, 3, 6, 2, 3}}}) {
        SCOPED_TRACE(c.game);
        const auto& rows = PartCatalogueOf(c.game);
        ASSERT_EQ(rows.size(), c.size);
        std::vector<int> counts(8, 0);
        int last = 0;
        for (const PartCatalogueRow& row : rows) {
            // As last starts at 0, this also rules out a negative category before it is used as an
            // index below.
            ASSERT_GE(row.category, last) << "rows are grouped by category";
            last = row.category;
            ++counts[static_cast<std::size_t>(row.category)];
        }
        EXPECT_EQ(counts, c.perCategory);
    }
}

TEST(PartCatalogue, RowsMatchByCategoryKindAndMaker) {
    struct Case {
        const char* name;
        GameId game;
        int category, maker, kind;
        int row; // the first matching row, -1 none
    };
    // Adding up the counts above, game 1's categories begin at rows 0, 6, 19, 22 and 37, and game
    // 2's at 0, 9, 21, 24, 50, 53, 59 and 61. Tires count from kind 0, so tires 2 of game 1 is row
    // 37 + 2 = 39.
    const Case cases[] = {
        {"game 1 Ford manifold 2", kGame1, kPartManifold, kMakerFord, 2, 29},
        {"game 1 fits-all transmission 12", kGame1, kPartTransmission, kMakerGm, 12, 15},
        {"game 2 has no transmission 12", kGame2, kPartTransmission, kMakerGm, 12, -1},
        {"carburettor of any maker", kGame2, kPartCarburetor, kMakerChrysler, 1, 22},
        {"game 2 has no Ford manifold 8", kGame2, kPartManifold, kMakerFord, 8, -1},
        {"game 2 Chrysler manifold 8", kGame2, kPartManifold, kMakerChrysler, 8, 49},
        {"game 2 GM exhaust 1", kGame2, kPartExhaust, kMakerGm, 1, 56},
        {"a muffler fits everyone", kGame2, kPartMuffler, kMakerFord, 1, 60},
        {"game 2 Ford engine 6", kGame2, kPartEngine, kMakerFord, 6, 1},
        {"an engine of the wrong maker", kGame1, kPartEngine, kMakerFord, 4, -1},
        {"game 1 tires 2", kGame1, kPartTires, kMakerAny, 2, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& rows = PartCatalogueOf(c.game);
        int found = -1;
        // The search ends at the first match, so the order of the rows decides when several would
        // fit. With no match found stays -1.
        for (std::size_t i = 0; i < rows.size() && found < 0; ++i)
            if (PartRowMatches(rows[i], c.category, c.maker, c.kind))
                found = static_cast<int>(i);
        EXPECT_EQ(found, c.row);
    }
}

TEST(FrontPage, Game2FollowsTheWeekAndGame1HasFivePages) {
    struct Case {
        int day;
        int picture;
    };
    // Days 0 to 6 share the first picture and day 7 begins the second week. Day 77 is 11 full
    // weeks in, and day 200 still shows the same picture, so the index stops rising with the
    // weeks.
    for (const Case& c :
         {Case{0, 152}, Case{6, 152}, Case{7, 33}, Case{13, 33}, Case{77, 158}, Case{200, 158}}) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(FrontPagePicture(kGame2, Game2FrontPageIndex(c.day)), c.picture);
    }
    EXPECT_EQ(FrontPageCount(kGame1), 5);
    EXPECT_EQ(FrontPagePicture(kGame1, 0), 6);
    EXPECT_EQ(FrontPagePicture(kGame1, 4), 10);
}

TEST(FrontPage, Game1DosDrawsOnceMoreOnlyWhenTheFirstDrawRepeatsThePage) {
    int repeats = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
        for (int current = 0; current < 5; ++current) {
            // Two engines with the same seed give the same numbers, so the reference foretells
            // both draws while the other engine is left for the function under test.
            std::mt19937 engine(seed);
            std::mt19937 reference(seed);
            const int first = static_cast<int>(reference() % 5u);
            const int second = static_cast<int>(reference() % 5u);
            const int drawn = DrawGame1DosFrontPage(current, engine);
            if (first == current) {
                ++repeats;
                EXPECT_EQ(drawn, second) << "the second draw stands, even when it repeats";
                std::mt19937 after(seed);
                after.discard(2);
                // Equal next numbers show how far the engine was moved. Drawing too many or too
                // few would change every later random result of a game with this seed.
                EXPECT_EQ(engine(), after()) << "two numbers taken";
            } else {
                EXPECT_EQ(drawn, first);
                std::mt19937 after(seed);
                after.discard(1);
                EXPECT_EQ(engine(), after()) << "one number taken";
            }
        }
    // Guards against a loop that never reaches the repeat branch. The first draw equals exactly
    // one of the five pages, so each of the 60 seeds should reach it once.
    EXPECT_GT(repeats, 0);
}

TEST(PaperPages, NextAndPreviousWrapPastTheFrontPage) {
    // Pages count from 1 here and page 0 is the front page, so wrapping goes from 5 to 1 and never
    // to 0.
    EXPECT_EQ(NextPaperPage(5, 5), 1) << "next on the last car page gives auto-parts page 1";
    EXPECT_EQ(NextPaperPage(2, 5), 3);
    EXPECT_EQ(PreviousPaperPage(1, 5), 5) << "previous on page 1 gives the last car page";
    EXPECT_EQ(PreviousPaperPage(3, 5), 2);
    // A page holds 190 rows. An empty section still has one page, 190 rows just fill one, and row
    // 191 needs a second.
    EXPECT_EQ(PaperPagesFor(0), 1);
    EXPECT_EQ(PaperPagesFor(190), 1);
    EXPECT_EQ(PaperPagesFor(191), 2);
}

// A font of 6 pixels a character, 8 pixels a line.
int Width(const std::string& text) {
    // Handed to LayoutAds as its measure of text, so positions can be worked out by hand without a
    // real font: "CAM" is 18 pixels wide.
    return 6 * static_cast<int>(text.size());
}

TEST(AdsLayout, TabLinesSitBesideTheTitleAndEmptyLinesTakeARow) {
    const std::vector<AdCopy> parts = {{"CAM", "\tNEW\nfast\n\nbuy $40"},
                                       {"A VERY LONG TITLE FOR A PART", "\tX"}};
    const std::vector<AdCopy> cars = {{"FORD", "runs $300"}};
    const AdsLayout layout = LayoutAds(parts, cars, 8, Width);

    // Header at 0, its line at 21, the first ad from 23.
    ASSERT_EQ(layout.header_y, (std::vector<int>{0, layout.parts_height}));
    ASSERT_EQ(layout.ads.size(), 3u);
    EXPECT_EQ(layout.ads[0].top, 23);
    std::vector<std::string> seen;
    for (const AdText& t : layout.texts)
        seen.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " + t.text);
    // The tab line shares the title's row at x 96, the others step down by 8: 31, 39 for the empty
    // line, 47. The ad thus ends at 55.
    const std::vector<std::string> expectedFirst = {"1,23 CAM", "96,23 NEW", "1,31 fast", "1,39 ",
                                                    "1,47 buy $40"};
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5), expectedFirst);
    EXPECT_EQ(layout.ads[0].bottom, 47 + 8);
    // 4 pixels, the line, 2 pixels; a title wider than 91 pixels pushes the tab line right.
    EXPECT_EQ(layout.ads[1].top, 55 + 6);
    // Entry 5 is the second title and entry 6 its tab line. The title has 28 characters, 168
    // pixels, so the tab line starts at 173; the short title before it gave 91 + 5 = 96.
    EXPECT_EQ(seen[6], std::to_string(Width("A VERY LONG TITLE FOR A PART") + 5) + ",61 X");
    EXPECT_EQ(layout.ads[1].bottom, 61 + 8);
    EXPECT_EQ(layout.parts_height, 69) << "no line after the last ad of a section";
    EXPECT_TRUE(layout.ads[2].is_car);
    EXPECT_EQ(layout.ads[2].index, 0);
    // The cars repeat the layout below the parts: their header is at 69 and the first ad 23 rows
    // further, at 92. Its title and one line take 16 rows, so the whole height is 108. The index
    // starts again at 0 for cars.
    EXPECT_EQ(layout.ads[2].top, 69 + 23);
    EXPECT_EQ(layout.total_height, 69 + 23 + 16);
}

TEST(AdsLayout, LongAdsAreMeasuredSoTheSurfaceHoldsThemAll) {
    // Ten lines an ad: far more than the 40 pixels an ad the old estimate allowed.
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "line " + std::to_string(i) + (i < 9 ? "\n" : "");
    const std::vector<AdCopy> parts(12, AdCopy{"PART", text});
    const std::vector<AdCopy> cars(5, AdCopy{"CAR", text});
    const AdsLayout layout = LayoutAds(parts, cars, 8, Width);
    // The estimate comes to 820 rows. With its title each ad has eleven lines of 8 rows, 88 in
    // all, so 17 ads need 1496 rows even before headers and gaps.
    const int estimate = 20 + 40 * 12 + 20 + 40 * 5 + 100;
    EXPECT_GT(layout.total_height, estimate);
    ASSERT_EQ(layout.ads.size(), 17u);
    for (const AdPlacement& ad : layout.ads)
        EXPECT_LE(ad.bottom, layout.total_height);
    // The 8 is the line height given to LayoutAds, so the last row of each text must also lie
    // within the total.
    for (const AdText& t : layout.texts)
        EXPECT_LE(t.y + 8, layout.total_height);
}

} // namespace
