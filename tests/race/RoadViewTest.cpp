// The road view's painters on hand-made rows: road spans, backdrop, roadside objects,
// arches, the opponent and the start lights.
#include "race/RaceFrame.h"

#include "gfx/Bitmap.h"
#include "race/RaceColors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr RaceColor kBlack = PackRaceColor(0, 0, 0);
constexpr RaceColor kGreen = PackRaceColor(0, 112, 0);
constexpr RaceColor kYellow = PackRaceColor(235, 215, 40);
constexpr RaceColor kWhite = PackRaceColor(235, 235, 235);

std::unique_ptr<Bitmap> Solid(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    std::vector<BitmapColor> colours(static_cast<std::size_t>(w) * h, BitmapColor{r, g, b, 255});
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->LoadFromColors(colours, w, h, true, false, false);
    return bitmap;
}

// Pixel (x, y) of the picture has red x, green y.
std::unique_ptr<Bitmap> Gradient(int w, int h) {
    std::vector<BitmapColor> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            colours.push_back(BitmapColor{static_cast<Uint8>(x), static_cast<Uint8>(y), 1, 255});
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->LoadFromColors(colours, w, h, true, false, false);
    return bitmap;
}

struct View {
    SDL_Surface* surface = SDL_CreateRGBSurface(0, 320, 120, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    RaceRows rows{};
    RoadArrays road{};
    RacePictures pictures;
    RaceDrawState state;
    RaceFrame frame;
    std::array<std::array<SpriteRect, kRoadsideSizes>, kRoadsideKinds> rects{};
    std::vector<std::unique_ptr<Bitmap>> owned;

    View() {
        frame.target.surface = surface;
        frame.rows = &rows;
        frame.road = &road;
        frame.pictures = &pictures;
        frame.state = &state;
        frame.simState = 1;
        pictures.roadsideRects = &rects;
        // An evenly receding straight road: row i at y 100 - 6 i, edges closing in.
        for (int i = 0; i < kRaceRows; ++i) {
            RowProjection& r = rows[static_cast<std::size_t>(i)];
            r.y = r.rawY = 100 - 6 * i;
            r.depth = 4 + 8 * i;
            r.xLeft = 40 + 8 * i;
            r.xRight = 280 - 8 * i;
            r.xCentre = 160;
            r.xOuterLeft = r.xLeft - 20;
            r.xOuterRight = r.xRight + 20;
            r.yTop = r.y - 40 + 2 * i;
            r.segment = 300 + i + 1;
        }
    }
    ~View() { SDL_FreeSurface(surface); }
    RaceColor At(int x, int y) const {
        return static_cast<const uint32_t*>(
            surface->pixels)[static_cast<std::size_t>(y) * surface->pitch / 4 + x];
    }
    int Count(RaceColor c, int y0 = 0, int y1 = 119) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < 320; ++x)
                n += At(x, y) == c;
        return n;
    }
    // Gives roadside kind `kind` a solid sheet whose every size is w x h.
    void Kind(int kind, int w, int h, Uint8 red) {
        owned.push_back(Solid(w, h, red, 0, 0));
        pictures.roadside[static_cast<std::size_t>(kind)] = owned.back().get();
        pictures.roadsideCount = std::max(pictures.roadsideCount, kind + 1);
        for (SpriteRect& r : rects[static_cast<std::size_t>(kind)])
            r = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    }
};

TEST(RoadView, SpansFillTheRoadBetweenRows) {
    View v;
    v.road.flags.fill(RoadFlag::dash);
    DrawRoadRows(v.frame, 14, -1);
    // Sky above the top row, ground beside the road, road between the edges, the centre line.
    EXPECT_EQ(v.At(10, 10), kBlack);
    EXPECT_EQ(v.At(5, 95), kGreen);
    EXPECT_EQ(v.At(100, 95), kBlack);
    EXPECT_EQ(v.At(159, 95), kYellow);
    EXPECT_EQ(v.At(162, 95), kYellow);
    EXPECT_EQ(v.At(163, 95), kBlack);
    // Below row 0 the road widens on to the bottom of the view.
    EXPECT_EQ(v.At(36, 110), kBlack);
    EXPECT_EQ(v.At(20, 110), kGreen);

    // Game 2 and the grudge run swap the two line colours.
    View g2;
    g2.road.flags.fill(RoadFlag::dash);
    g2.frame.game = 1;
    DrawRoadRows(g2.frame, 14, -1);
    EXPECT_EQ(g2.At(160, 95), kWhite);

    // A dashW row is one colour across, without a centre line.
    View wide;
    wide.road.flags.fill(RoadFlag::dashW | RoadFlag::dash);
    DrawRoadRows(wide.frame, 14, -1);
    EXPECT_EQ(wide.At(60, 95), kWhite);
    EXPECT_EQ(wide.At(160, 95), kWhite);

    // City rows have two kerb pixels at each end.
    View city;
    city.road.flags.fill(RoadFlag::city);
    DrawRoadRows(city.frame, 14, -1);
    const int y = 95; // between rows 0 and 1: t = 5, n = 6; edges 40 + 8 * 5 / 6 = 46
    EXPECT_EQ(city.At(46, y), PackRaceColor(170, 170, 170));
    EXPECT_EQ(city.At(47, y), PackRaceColor(170, 170, 170));
    EXPECT_EQ(city.At(48, y), kBlack);
}

TEST(RoadView, CrestsFarRowsAndClampedEdges) {
    // A crest: row 2 is not above row 1, so that span draws nothing (the ground shows).
    View crest;
    crest.rows[2].y = crest.rows[1].y;
    DrawRoadRows(crest.frame, 14, 1);
    EXPECT_EQ(crest.Count(kBlack, 16, 119), 0);
    View plain;
    DrawRoadRows(plain.frame, 14, 1);
    EXPECT_EQ(plain.At(160, 91), kBlack);

    // A far row below y 85 is filled from the near row up to 85 only.
    View low;
    for (int i = 0; i < kRaceRows; ++i)
        low.rows[static_cast<std::size_t>(i)].y = 115 - i;
    DrawRoadRows(low.frame, 14, 0);
    EXPECT_EQ(low.At(160, 114), kBlack);
    EXPECT_EQ(low.At(160, 86), kBlack);
    EXPECT_EQ(low.At(160, 85), kBlack);
    EXPECT_EQ(low.At(160, 84), kBlack); // the sky fill above the top row
    EXPECT_EQ(low.Count(kGreen), 0);

    // Edges far outside the view are clamped before filling.
    View wideRoad;
    wideRoad.rows[0].xLeft = -100000;
    wideRoad.rows[0].xRight = 100000;
    DrawRoadRows(wideRoad.frame, 14, -1);
    EXPECT_EQ(wideRoad.At(0, 99), kBlack);
    EXPECT_EQ(wideRoad.At(319, 99), kBlack);
}

TEST(RoadView, BackdropScrollsWithTheHeading) {
    View v;
    auto backdrop = Gradient(100, 10);
    auto strip = Gradient(50, 30);
    v.pictures.backdrop = backdrop.get();
    v.pictures.horizon = strip.get();
    v.frame.player.heading = 0;
    DrawBackdrop(v.frame, 40);
    EXPECT_EQ(v.state.backdropBottomRow, 9);
    EXPECT_EQ(v.At(0, 39), PackRaceColor(0, 9, 1));
    EXPECT_EQ(v.At(0, 30), PackRaceColor(0, 0, 1));
    EXPECT_EQ(v.At(0, 29), PackRaceColor(0, 29, 1)); // the strip above it
    EXPECT_EQ(v.At(150, 35), PackRaceColor(50, 5, 1));

    View back;
    back.pictures.backdrop = backdrop.get();
    back.pictures.horizon = strip.get();
    back.frame.player.heading = -1;
    DrawBackdrop(back.frame, 40);
    EXPECT_EQ(back.At(0, 39), PackRaceColor(98, 9, 1));
    EXPECT_EQ(back.At(0, 5), PackRaceColor(49, 5, 1));

    // A backdrop of nothing but ground colour has its last row as bottom row.
    View plain;
    auto ground = Solid(20, 7, 0, 112, 0);
    plain.pictures.backdrop = ground.get();
    DrawBackdrop(plain.frame, 40);
    EXPECT_EQ(plain.state.backdropBottomRow, 6);

    // In DOS art the ground below the hills is the DOS green, and that is what is skipped.
    std::vector<BitmapColor> hills(20 * 7, BitmapColor{0, 170, 0, 255});
    for (int i = 0; i < 20 * 3; ++i)
        hills[static_cast<std::size_t>(i)] = BitmapColor{85, 85, 255, 255};
    Bitmap dosBackdrop;
    dosBackdrop.LoadFromColors(hills, 20, 7, true, false, false);
    for (int dosArt : {0, 2}) {
        SCOPED_TRACE(dosArt);
        View dos;
        dos.frame.dosArt = dosArt;
        dos.pictures.backdrop = &dosBackdrop;
        DrawBackdrop(dos.frame, 40);
        EXPECT_EQ(dos.state.backdropBottomRow, dosArt ? 2 : 6);
    }
}

TEST(RoadView, Game2BackdropSlidesAwayWhileFalling) {
    View v;
    auto picture = Gradient(320, 100);
    v.pictures.game2Backdrop = picture.get();
    v.frame.simRaceType = vlrace::kSimRoadGame2;
    v.frame.game = 1;
    v.frame.player.segment = 300;
    DrawGame2Backdrop(v.frame);
    EXPECT_EQ(v.At(0, 4), PackRaceColor(0, 8, 1));
    EXPECT_EQ(v.At(0, 84), PackRaceColor(0, 88, 1));
    EXPECT_EQ(v.At(0, 85), kBlack);

    View falling;
    falling.pictures.game2Backdrop = picture.get();
    falling.frame.simRaceType = vlrace::kSimRoadGame2;
    falling.frame.fallSide = 1;
    falling.frame.player.segment = 300;
    falling.frame.player.elevation = -40; // far below the road: d = -40
    DrawGame2Backdrop(falling.frame);
    EXPECT_EQ(falling.At(0, 4), PackRaceColor(0, 48, 1));
    EXPECT_EQ(falling.At(0, 55), PackRaceColor(0, 99, 1));
    EXPECT_EQ(falling.At(0, 56), PackRaceColor(136, 85, 0)); // bank face below
    EXPECT_EQ(falling.At(0, 85), PackRaceColor(136, 85, 0));
}

TEST(RoadView, Game2BackdropScrollsAndSkipsClearPixels) {
    // 300 columns: column x has red x mod 256, blue 1 + x / 256, green the row; column 10 is
    // clear and column 11 half clear.
    std::vector<BitmapColor> colours;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            colours.push_back(BitmapColor{static_cast<Uint8>(x & 0xFF), static_cast<Uint8>(y),
                                          static_cast<Uint8>(1 + x / 256),
                                          static_cast<Uint8>(x == 10   ? 0
                                                             : x == 11 ? 128
                                                                       : 255)});
    Bitmap picture;
    picture.LoadFromColors(colours, 300, 20, false, false, true);
    View v;
    v.pictures.game2Backdrop = &picture;
    v.frame.simRaceType = vlrace::kSimRoadGame2;
    v.frame.game = 1;
    v.frame.player.segment = 300;
    v.frame.player.heading = 5; // 10 columns to the left
    DrawGame2Backdrop(v.frame);
    struct Case {
        int x, y;
        RaceColor colour;
    };
    const Case cases[] = {
        {0, 4, kBlack},                  // clear source pixel
        {1, 4, PackRaceColor(11, 8, 1)}, // half clear: drawn opaque
        {2, 4, PackRaceColor(12, 8, 1)},
        {245, 15, PackRaceColor(255, 19, 1)},
        {289, 4, PackRaceColor(43, 8, 2)},
        {290, 4, kBlack}, // beyond the picture's width
        {309, 4, kBlack},
        {310, 4, PackRaceColor(0, 8, 1)}, // wrapped round
        {319, 15, PackRaceColor(9, 19, 1)},
        {100, 16, kBlack}, // below the picture's rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(v.At(c.x, c.y), c.colour);
    }
}

TEST(RoadView, DosArtAndTheChannelHandTheirPartsToTheRacingObject) {
    struct Case {
        const char* name;
        int dosArt;
        bool aqueduct;
        std::vector<int> game1Rows, game2Rows;
    };
    const std::vector<int> rows = {9, 8, 7, 6, 5, 4, 3, 2, 1}; // from the top row T 9 down to 1
    const Case cases[] = {
        {"Amiga art", 0, false, {}, {}},
        {"game 1's DOS art", 1, false, rows, {}},
        {"game 2's DOS art", 2, false, {}, rows},
        {"the aqueduct", 0, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View v;
        v.frame.dosArt = c.dosArt;
        v.frame.aqueduct = c.aqueduct;
        v.frame.hillOcclusion = true;
        std::vector<int> game1Rows, game2Rows, opponentViews, limits;
        RaceFrameHooks hooks;
        hooks.game1DosRoadside = [&](int r) {
            game1Rows.push_back(r);
            limits.push_back(v.frame.target.rowLimit);
        };
        hooks.game2DosRoadside = [&](int r) { game2Rows.push_back(r); };
        hooks.aqueductOpponent = [&](int view) { opponentViews.push_back(view); };
        v.frame.hooks = &hooks;
        DrawRoadsideObjects(v.frame, 9);
        EXPECT_EQ(game1Rows, c.game1Rows);
        EXPECT_EQ(game2Rows, c.game2Rows);
        for (std::size_t i = 0; i < limits.size(); ++i)
            EXPECT_EQ(limits[i], v.rows[static_cast<std::size_t>(game1Rows[i]) - 1].y)
                << "the crest's row limit";
        EXPECT_EQ(v.frame.target.rowLimit, kNoRowLimit);

        auto car = Solid(8, 4, 9, 9, 9);
        v.pictures.opponent[4] = car.get();
        v.frame.opponentPresent = true;
        v.frame.opponentView = 4;
        DrawOpponent(v.frame, 9);
        EXPECT_EQ(opponentViews, c.aqueduct ? std::vector<int>{4} : std::vector<int>{});
    }
}

TEST(RoadView, RoadsideKindsByFlags) {
    struct Case {
        const char* name;
        int road, left, right;
        bool grudge;
        int kindLeft, kindRight, kindCentre;
    };
    const Case cases[] = {
        {"marker on a plain row stands at the edges", 0, 0x0001, 0x0001, false, 1, 1, -1},
        {"marker on a city row stands in the middle", RoadFlag::city, 0x0001, 0, false, -1, -1, 1},
        {"0x0040 is kind 10 outside town", 0, 0x0040, 0x0040, false, 10, 10, -1},
        {"0x0040 is kind 2 in town", RoadFlag::city, 0x0040, 0x0040, false, 2, 2, -1},
        {"0x0080 not drawn in town", RoadFlag::city, 0x0080, 0, false, -1, -1, -1},
        {"0x0080 in town on a grudge run", RoadFlag::city, 0x0080, 0, true, 11, -1, -1},
        {"side and city rows hold nothing", RoadFlag::city | RoadFlag::side, 0x0040, 0x0040, false, -1, -1,
         -1},
        {"road sign on the right", RoadFlag::sign, 0, 0, false, -1, 9, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View v;
        for (int k : {1, 2, 9, 10, 11})
            v.Kind(k, 4, 6, static_cast<Uint8>(100 + k));
        const int s = v.rows[5].segment;
        v.road.flags[static_cast<std::size_t>(s)] = static_cast<int16_t>(c.road);
        v.road.leftObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(c.left);
        v.road.rightObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(c.right);
        if (c.grudge) {
            v.frame.simRaceType = vlrace::kSimGrudge;
            v.frame.startSegment = 9;
        }
        DrawRoadsideObjects(v.frame, 14);
        const RowProjection& row = v.rows[5]; // y 70, edges 80 and 240
        auto kindAt = [&](int x) {
            return v.At(x, row.y - 1) == 0 ? -1 : static_cast<int>(v.At(x, row.y - 1) & 0xFF) - 100;
        };
        EXPECT_EQ(kindAt(row.xLeft - 3), c.kindLeft);
        EXPECT_EQ(kindAt(row.xRight + 3), c.kindRight);
        EXPECT_EQ(kindAt(160), c.kindCentre);
        EXPECT_EQ(v.At(row.xLeft - 3, row.y), 0u); // standing on the row, not below it
    }
}

TEST(RoadView, HillOcclusionCutsObjectsBehindACrest) {
    for (bool occlusion : {false, true}) {
        SCOPED_TRACE(occlusion);
        View v;
        v.Kind(10, 4, 30, 110);
        // Row 1 is a crest at y 60; the object on row 6 stands behind it at y 64.
        v.rows[1].y = 60;
        v.rows[6].y = 64;
        v.road.leftObjects[static_cast<std::size_t>(v.rows[6].segment)] = 0x0040;
        v.frame.hillOcclusion = occlusion;
        DrawRoadsideObjects(v.frame, 14);
        const int x = v.rows[6].xLeft - 3;
        EXPECT_NE(v.At(x, 60), 0u);
        EXPECT_EQ(v.At(x, 61) != 0, !occlusion);
        EXPECT_EQ(v.frame.target.rowLimit, kNoRowLimit);
    }
}

TEST(RoadView, ArchesNeedRoom) {
    struct Case {
        int width;
        bool posts;
    };
    for (const Case& c : {Case{3, false}, Case{4, true}, Case{10, true}}) {
        SCOPED_TRACE(c.width);
        View v;
        v.rows[4].xLeft = 150;
        v.rows[4].xRight = 150 + c.width;
        v.road.flags[static_cast<std::size_t>(v.rows[4].segment)] = static_cast<int16_t>(0x8000);
        DrawRoadsideObjects(v.frame, 14);
        const RaceColor red = PackRaceColor(180, 32, 32);
        EXPECT_EQ(v.At(150, v.rows[4].y - 5) == red, c.posts);
    }
    // Not on a grudge run.
    View grudge;
    grudge.frame.simRaceType = vlrace::kSimGrudge;
    grudge.road.flags[static_cast<std::size_t>(grudge.rows[4].segment)] = static_cast<int16_t>(0x8000);
    DrawRoadsideObjects(grudge.frame, 14);
    EXPECT_EQ(grudge.Count(PackRaceColor(180, 32, 32)), 0);
}

TEST(RoadView, OpponentAlongsideAndAhead) {
    View v;
    auto car = Solid(40, 20, 9, 9, 9);
    v.frame.opponentPresent = true;
    for (auto& p : v.pictures.opponent)
        p = car.get();
    v.frame.player.segment = 300;
    v.frame.player.lateral = 2400;
    v.frame.opponent.segment = 300;
    v.frame.opponent.lateral = 3000;
    v.frame.opponentView = 0;
    DrawOpponent(v.frame, 14);
    // Alongside: always at or left of x 0, however far right the opponent is.
    EXPECT_EQ(v.At(0, 66), PackRaceColor(9, 9, 9));
    EXPECT_EQ(v.At(39, 85), PackRaceColor(9, 9, 9));
    EXPECT_EQ(v.At(40, 66), 0u);

    View ahead;
    for (auto& p : ahead.pictures.opponent)
        p = car.get();
    ahead.frame.opponentPresent = true;
    ahead.frame.player.segment = 300;
    ahead.frame.player.lateral = 2400;
    ahead.frame.opponent.segment = 303;
    ahead.frame.opponent.lateral = 2400;
    ahead.frame.opponentView = 4;
    DrawOpponent(ahead.frame, 14);
    // 24 + 4 eighths ahead on level road: bottom at 46 + 400 / 28 = 60, centred on x 160.
    EXPECT_EQ(ahead.At(140, 59), PackRaceColor(9, 9, 9));
    EXPECT_EQ(ahead.At(179, 40), PackRaceColor(9, 9, 9));
    EXPECT_EQ(ahead.At(180, 40), 0u);
    EXPECT_EQ(ahead.At(160, 60), 0u);

    ahead.frame.opponentHidden = true;
    View hidden;
    hidden.frame = ahead.frame;
    hidden.frame.target.surface = hidden.surface;
    DrawOpponent(hidden.frame, 14);
    EXPECT_EQ(hidden.Count(PackRaceColor(9, 9, 9)), 0);
}

TEST(RoadView, StartPanels) {
    View v;
    auto panel = Gradient(48, 32);
    v.pictures.startPanel = panel.get();
    v.frame.startLightRows = 4;
    v.frame.simState = 1;
    DrawStartLights(v.frame);
    // The bottom 4 rows of the after-start half at y 4..7.
    EXPECT_EQ(v.At(130, 4), PackRaceColor(0, 28, 1));
    EXPECT_EQ(v.At(153, 7), PackRaceColor(23, 31, 1));
    EXPECT_EQ(v.At(130, 8), 0u);
    EXPECT_EQ(v.At(130, 3), 0u);

    // Game 2's panel at slide 48 shows only its lights, from their first column, at x 8.
    View g2;
    auto left = Gradient(48, 82);
    auto lights = Gradient(144, 82);
    g2.pictures.game2Panel = left.get();
    g2.pictures.game2PanelLights = lights.get();
    g2.frame.game = 1;
    g2.frame.simState = 0;
    g2.frame.countdown = 100;
    g2.state.panelSlide = 48;
    DrawStartLights(g2.frame);
    EXPECT_EQ(g2.At(8, 4), PackRaceColor(0, 0, 1));
    EXPECT_EQ(g2.At(55, 4), PackRaceColor(47, 0, 1));
    EXPECT_EQ(g2.At(56, 4), 0u);
    EXPECT_EQ(g2.state.panelSlide, 48); // staging: it does not move yet

    // Racing and moving, the panel slides 8 a frame, showing the green frame.
    g2.frame.simState = 1;
    g2.frame.playerSpeed = 5;
    DrawStartLights(g2.frame);
    EXPECT_EQ(g2.state.panelSlide, 56);
    EXPECT_EQ(g2.At(8, 10), PackRaceColor(104, 6, 1));

    EXPECT_EQ(StartLampState(g2.frame, 1), 2);
    g2.frame.simState = 0;
    g2.frame.countdown = 41;
    EXPECT_EQ(StartLampState(g2.frame, 0), 0);
    EXPECT_EQ(StartLampState(g2.frame, 1), -1);
    g2.frame.countdown = 40;
    EXPECT_EQ(StartLampState(g2.frame, 0), -1);
    EXPECT_EQ(StartLampState(g2.frame, 1), 1);
}

} // namespace
