// The race view's perspective and drawing primitives on plain surfaces.
#include "race/RaceColors.h"
#include "race/RacePixels.h"
#include "race/RowProjection.h"

#include "data/DosArtMode.h"
#include "gfx/Bitmap.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the arithmetic that turns a car and a road into screen rows, then the primitives that
// paint on a surface. The projection tests feed a car from CarAt and a road in RoadArrays to
// ProjectRows, and compare the rows with the formula functions or with worked numbers. The drawing
// tests paint on a fresh Surface, read single pixels back and count the matching ones, so a stray
// pixel shows up as well as a missing one. The colour test switches the global art mode and has to
// put it back.
struct Surface {
    SDL_Surface* s;
    // The masks put red in the low byte and alpha in the high one, which lets the tests compare
    // raw pixels with PackRaceColor values directly. SDL clears a new surface to zero, so 0 serves
    // as the mark of an unpainted pixel.
    Surface(int w = 320, int h = 120)
        : s(SDL_CreateRGBSurface(0, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000)) {}
    ~Surface() { SDL_FreeSurface(s); }
    // The pitch is a row's length in bytes, hence the division by 4 to step in 32-bit pixels. x
    // and y must lie inside the surface.
    RaceColor At(int x, int y) const {
        return static_cast<const uint32_t*>(s->pixels)[static_cast<std::size_t>(y) * s->pitch / 4 + x];
    }
    // Compares whole 32-bit values, so a pixel of the right colour but another alpha is not
    // counted.
    int CountOf(RaceColor c) const {
        int n = 0;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                n += At(x, y) == c;
        return n;
    }
};

// Three different channel values make a swap of red and blue visible.
constexpr RaceColor kRed = PackRaceColor(200, 10, 20);

RoadArrays FlatRoad() {
    return RoadArrays{};
}

// The default lateral of 2400 is the road position that a car standing there sees at the screen
// centre, x 160.
vlrace::CarState CarAt(int segment, int eighth, int lateral = 2400) {
    vlrace::CarState car;
    car.segment = segment;
    car.eighth = static_cast<int16_t>(eighth);
    car.lateral = static_cast<int16_t>(lateral);
    return car;
}

TEST(RowProjection, FormulasPlaceTheRoad) {
    EXPECT_EQ(ProjectX(2400, 4, 0, 2400), 160);
    EXPECT_GT(ProjectX(2400, 12, 0, 3300), 160);
    EXPECT_LT(ProjectX(2400, 12, 0, 1500), 160);
    EXPECT_EQ(ProjectYGame1(4, 0, 100), 146);
    // 400 / 12 is 33 in whole numbers and the elevation adds 4 * 2 = 8, so y is 87.
    EXPECT_EQ(ProjectYGame1(12, 2, 100), 46 + 400 / 12 + 8);
    // Game 2 counts the elevation at half weight and drops the view while falling.
    EXPECT_EQ(ProjectYGame2(12, 2, 100, 0), 46 + (4 * (100 + 12)) / 12);
    // The last argument joins the 100 before the division: 4 * 106 / 4 puts the row at 152, six
    // lines lower than without it.
    EXPECT_EQ(ProjectYGame2(4, 0, 100, 6), 46 + 4 * 106 / 4);
    // 16-bit wraps: e * z and 4 * (c + s) overflow as the game's words did.
    EXPECT_EQ(ProjectYGame2(12, 5000, 100, 0), int16_t(4 * (100 + (int16_t(60000) >> 1))) / 12 + 46);
    // 4 * 10000 = 40000 does not fit a signed 16-bit word and becomes 40000 - 65536 = -25536.
    EXPECT_EQ(ProjectYGame2(4, 0, 10000, 0), -25536 / 4 + 46);
    // With 0 as its first argument ProjectY follows game 1, where the same 40000 does not wrap:
    // 40000 / 4 + 46.
    EXPECT_EQ(ProjectY(0, 4, 0, 10000, 0), 10046);
}

TEST(RowProjection, DepthsAndSegments) {
    const RoadArrays road = FlatRoad();
    RaceRows rows;
    for (int eighth : {0, 3, 7}) {
        ProjectRows(rows, CarAt(300, eighth), road, vlrace::kSimRoadGame1, 0, 0);
        EXPECT_EQ(rows[0].depth, 4) << eighth;
    }
    ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimRoadGame1, 0, 0);
    EXPECT_EQ(rows[1].depth, 12);
    // Rows lie 8 depth units apart: 4 + 14 * 8 = 116.
    EXPECT_EQ(rows[14].depth, 116);
    // Row i shows the car's segment + 1 + i, so row 0 is already the segment ahead.
    EXPECT_EQ(rows[0].segment, 301);
    ProjectRows(rows, CarAt(300, 7), road, vlrace::kSimRoadGame1, 0, 0);
    // The 7 eighths the car has covered come off row 1's depth of 12, while row 0 stays at 4.
    EXPECT_EQ(rows[1].depth, 5);

    // At the end of the road the far rows share the last segment.
    ProjectRows(rows, CarAt(1110, 0), road, vlrace::kSimRoadGame1, 0, 0);
    // 1110 + 1 + 8 = 1119. Row 14 would be segment 1125 and is held at 1119 instead.
    EXPECT_EQ(rows[8].segment, 1119);
    EXPECT_EQ(rows[14].segment, 1119);
    EXPECT_EQ(rows[7].segment, 1118);
}

TEST(RowProjection, LevelRoadRowsAndFields) {
    const RoadArrays road = FlatRoad();
    RaceRows rows;
    const int top = ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimRoadGame1, 0, 0);
    // Rows 13 and 14 both lie at 46 + 3: the nearer one is the top row.
    EXPECT_EQ(rows[13].y, rows[14].y);
    // Depths 108 and 116 both divide 400 to 3, while row 12 at depth 100 still gives 4.
    EXPECT_EQ(top, 13);
    EXPECT_EQ(rows[0].rawY, 146);
    // y is held inside the view at 115, while rawY keeps the projected 146.
    EXPECT_EQ(rows[0].y, 115);
    EXPECT_EQ(rows[1].y, 46 + 400 / 12);
    // Unlike y, yTop is not held to the view: 79 - 133 = -54.
    EXPECT_EQ(rows[1].yTop, rows[1].y - 1600 / 12);
    EXPECT_EQ(rows[1].xCentre, 160);
    EXPECT_EQ(rows[1].xOuterLeft, ProjectX(2400, 12, 0, 1100));
    // Game-2 fields stay zero outside the game-2 road view.
    EXPECT_EQ(rows[1].bankXLeft, 0);
    EXPECT_EQ(rows[1].yEye, 0);

    RoadArrays banks;
    banks.leftBank.fill(40);
    banks.rightBank.fill(-30);
    ProjectRows(rows, CarAt(300, 0), banks, vlrace::kSimRoadGame2, 1, 0);
    // A bank's height is taken off the 100. 100 - 40 = 60 gives y 58, above the level road's 66,
    // and 100 + 30 = 130 gives y 72, below it: a positive bank rises beside the road and a
    // negative one drops away.
    EXPECT_EQ(rows[2].bankYLeft, ProjectYGame2(20, 0, 60, 0));
    EXPECT_EQ(rows[2].bankYRight, ProjectYGame2(20, 0, 130, 0));
    EXPECT_EQ(rows[2].bankXLeft, ProjectX(2400, 20, 0, 1300));
    EXPECT_EQ(rows[2].bankXRight, ProjectX(2400, 20, 0, 3500));
    // Game 2 has its outer left edge at 1300, where game 1 has it at 1100.
    EXPECT_EQ(rows[2].xOuterLeft, ProjectX(2400, 20, 0, 1300));
    EXPECT_EQ(rows[2].yEye, 46);
}

TEST(RowProjection, HeadingElevationAndTies) {
    RoadArrays road;
    road.curve.fill(100);
    road.elevation.fill(-5);
    RaceRows rows;
    // Game 2's nearest row turns at most 48 either way; farther rows and game 1 do not.
    ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimRoadGame2, 1, 0);
    // relHeading is the car's heading less the road's curve, here 0 - 100, held to -48 on this
    // row.
    EXPECT_EQ(rows[0].relHeading, -48);
    EXPECT_EQ(rows[1].relHeading, -100);
    road.curve.fill(-100);
    ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimRoadGame2, 1, 0);
    EXPECT_EQ(rows[0].relHeading, 48);
    ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimRoadGame1, 0, 0);
    EXPECT_EQ(rows[0].relHeading, 100);

    // A grudge run is projected flat whatever the elevation.
    ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimGrudge, 1, 0);
    EXPECT_EQ(rows[3].rawY, ProjectYGame2(rows[3].depth, 0, 100, 0));
    ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimRoadGame1, 0, 0);
    // The car's elevation 0 less the road's -5 gives 5. At depth 28 that is 46 + 14 + 20 = 80,
    // against 60 for the flat run above.
    EXPECT_EQ(rows[3].rawY, ProjectYGame1(rows[3].depth, 5, 100));

    // Far rows raised above the view all clamp to y 4: the nearest of them is the top row.
    RoadArrays hill;
    // Segment 310 is row 9 for a car at 300. Its depth is 76 and its relative elevation -100, so y
    // would be 46 + 5 - 400 = -349 before it is held at 4.
    for (int s = 310; s < kRoadSegments; ++s)
        hill.elevation[static_cast<std::size_t>(s)] = 100;
    EXPECT_EQ(ProjectRows(rows, CarAt(300, 0), hill, vlrace::kSimRoadGame1, 0, 0), 9);
    EXPECT_EQ(rows[9].y, 4);
    EXPECT_EQ(rows[14].y, 4);
}

TEST(RowProjection, NarrowingsMoveTheEdges) {
    RoadArrays road;
    road.flags[301] = RoadFlag::narrowB;
    road.flags[302] = RoadFlag::narrowL;
    RaceRows rows;
    ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimRoadGame1, 0, 0);
    // narrowB brings both edges to 400 either side of 2400.
    EXPECT_EQ(rows[0].xLeft, ProjectX(2400, 4, 0, 2000));
    EXPECT_EQ(rows[0].xRight, ProjectX(2400, 4, 0, 2800));
    EXPECT_EQ(rows[1].xLeft, ProjectX(2400, 12, 0, 2000));
    ProjectRows(rows, CarAt(300, 0), road, vlrace::kSimRoadGame2, 1, 0);
    // The road view's game-2 form closes a one-sided narrowing to a line.
    EXPECT_EQ(rows[1].xLeft, rows[1].xRight);
    // The banks keep the standard edges.
    EXPECT_EQ(rows[0].bankXLeft, ProjectX(2400, 4, 0, 1300));
}

TEST(ViewStates, FallInterpolationAndFlyby) {
    ViewStateInput in;
    in.player = CarAt(310, 4, 2400);
    in.player.heading = 20;
    in.player.elevation = 10;
    in.opponent = CarAt(320, 0, 2000);
    in.prevPlayer = CarAt(309, 0, 2200);
    in.prevOpponent = CarAt(319, 6, 2000);
    in.hasPrevious = true;
    in.interpolate = true;
    in.tickFraction = 0.5f;
    vlrace::CarState p, o;
    ComputeViewStates(in, p, o);
    // Position is blended as one number in eighths: 2472 before and 2484 now give 2478, which
    // splits back into segment 309, eighth 6. Blending segment and eighth apart would go wrong
    // across the segment border.
    EXPECT_EQ(p.segment * 8 + p.eighth, 309 * 8 + 6);
    EXPECT_EQ(p.lateral, 2300);
    // prevPlayer keeps its default heading, so 10 is halfway from 0 to 20.
    EXPECT_EQ(p.heading, 10);
    EXPECT_EQ(o.segment * 8 + o.eighth, 319 * 8 + 7);

    in.tickFraction = 3.0f; // clamped to 1: the current state
    ComputeViewStates(in, p, o);
    EXPECT_EQ(p.segment, 310);
    EXPECT_EQ(p.lateral, 2400);

    in.tickFraction = 0.5f;
    in.interpolate = false;
    ComputeViewStates(in, p, o);
    EXPECT_EQ(p.lateral, 2400);

    in.interpolate = true;
    in.fallCounter = 3;
    in.fallSide = 1;
    ComputeViewStates(in, p, o);
    // A running fall starts from the current state even with interpolation on: 2400 + 300, not the
    // blended 2300 + 300. The sign of fallSide picks the direction.
    EXPECT_EQ(p.lateral, 2700);
    EXPECT_EQ(p.elevation, 4);
    EXPECT_EQ(p.segment, 310);
    in.fallSide = -1;
    ComputeViewStates(in, p, o);
    EXPECT_EQ(p.lateral, 2100);
}

TEST(RacePixels, PutPixelClipsAndKeepsTheRowLimit) {
    Surface canvas;
    // The 50 is the last row that may be painted, not a number of rows.
    RaceTarget target{canvas.s, 50};
    PutRacePixel(target, 10, 50, kRed);
    PutRacePixel(target, 10, 51, kRed);
    PutRacePixel(target, -1, 10, kRed);
    PutRacePixel(target, 320, 10, kRed);
    PutRacePixel(target, 5, -1, kRed);
    PutRacePixel(RaceTarget{nullptr}, 5, 5, kRed);
    EXPECT_EQ(canvas.At(10, 50), kRed);
    EXPECT_EQ(canvas.At(10, 51), 0u);
    EXPECT_EQ(canvas.CountOf(kRed), 1);
    // The span is cut to columns 0..319. The pixel already red at (10, 50) lies on this row, so
    // the total is 320 and not 321.
    FillRaceSpan(target, -10, 400, 50, kRed);
    FillRaceSpan(target, 0, 10, 60, kRed);
    EXPECT_EQ(canvas.CountOf(kRed), 320);

    // Channel order comes from the surface's format, not from the colour's packing.
    SDL_Surface* bgra = SDL_CreateRGBSurface(0, 4, 4, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    PutRacePixel(RaceTarget{bgra}, 1, 1, kRed);
    Uint8 r, g, b, a;
    SDL_GetRGBA(static_cast<uint32_t*>(bgra->pixels)[bgra->pitch / 4 + 1], bgra->format, &r, &g, &b, &a);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 10);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(a, 255);
    SDL_FreeSurface(bgra);
}

// A pixel's colour tells where it came from: red is 10 + column, green 100 + row. The top-left
// pixel is fully transparent, so a whole 6 x 4 sprite paints 23 pixels.
std::unique_ptr<Bitmap> Sprite(int w, int h, uint8_t alpha = 255) {
    std::vector<BitmapColor> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            colours.push_back(BitmapColor{static_cast<Uint8>(10 + x), static_cast<Uint8>(100 + y), 7,
                                          static_cast<Uint8>(x == 0 && y == 0 ? 0 : alpha)});
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->LoadFromColors(colours, w, h, false, false, true);
    return bitmap;
}

TEST(RacePixels, BlitSpriteCutsAnchorsAndSkipsClearPixels) {
    auto sprite = Sprite(6, 4);
    struct Case {
        const char* name;
        int x, y;
        bool right, bottom;
        // A w and h of 0 draw the whole picture.
        int srcX, srcY, w, h;
        // Where the top-left source pixel lands, which may be off the surface, and how many pixels
        // are painted.
        int firstX, firstY, count;
    };
    // With right and bottom set, the sprite ends just before the point: 10 - 6 = 4 and 10 - 4 = 6.
    // At x -4 two columns of four rows remain, 8 pixels; at y 118 two rows of six remain, less the
    // clear pixel, 11.
    const Case cases[] = {
        {"whole", 10, 10, false, false, 0, 0, 0, 0, 10, 10, 23},
        {"anchored", 10, 10, true, true, 0, 0, 0, 0, 4, 6, 23},
        {"part", 10, 10, false, false, 2, 1, 3, 2, 10, 10, 6},
        {"srcX past the edge is the last column", 10, 10, true, false, 99, 0, 4, 1, 9, 10, 1},
        {"left of the view", -4, 10, false, false, 0, 0, 0, 0, -4, 10, 8},
        {"below the view", 10, 118, false, false, 0, 0, 0, 0, 10, 118, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface canvas;
        BlitRaceSprite(RaceTarget{canvas.s}, sprite.get(), c.x, c.y, c.right, c.bottom, c.srcX, c.srcY, c.w,
                       c.h);
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 320; ++x)
                n += canvas.At(x, y) != 0;
        EXPECT_EQ(n, c.count);
        const int sx = std::clamp(c.srcX, 0, 5), sy = std::clamp(c.srcY, 0, 3);
        // When the source starts at the clear corner, the colour check moves one column to the
        // right.
        const int fx = c.firstX + (sx == 0 && sy == 0 ? 1 : 0);
        if (fx >= 0 && c.firstY < 120) {
            EXPECT_EQ(canvas.At(fx, c.firstY), PackRaceColor(10 + sx + (fx - c.firstX), 100 + sy, 7));
        }
    }

    // A half-transparent pixel is written as read; nothing for a missing picture.
    auto faint = Sprite(2, 1, 128);
    Surface canvas;
    BlitRaceSprite(RaceTarget{canvas.s}, faint.get(), 0, 0, false, false);
    EXPECT_EQ(canvas.At(1, 0), PackRaceColor(11, 100, 7, 128));
    EXPECT_EQ(canvas.At(0, 0), 0u);
    BlitRaceSprite(RaceTarget{canvas.s}, nullptr, 0, 0, false, false);
    Bitmap empty;
    BlitRaceSprite(RaceTarget{canvas.s}, &empty, 0, 0, false, false);

    // The row limit cuts sprites too.
    Surface limited;
    BlitRaceSprite(RaceTarget{limited.s, 11}, sprite.get(), 10, 10, false, false);
    // Rows 10 and 11 are left: 2 * 6 pixels less the clear one.
    EXPECT_EQ(limited.CountOf(0), 320 * 120 - 11);
}

TEST(RacePixels, PolygonsFillBetweenCrossings) {
    Surface canvas;
    RaceTarget target{canvas.s};
    const int xs[] = {10, 20, 20, 10};
    const int ys[] = {10, 10, 20, 20};
    FillRacePolygon(target, xs, ys, 4, kRed);
    // Rows 10..19 (the bottom edge's row belongs to the next shape), x 10..20 inclusive.
    EXPECT_EQ(canvas.CountOf(kRed), 10 * 11);
    EXPECT_EQ(canvas.At(10, 10), kRed);
    EXPECT_EQ(canvas.At(20, 19), kRed);
    EXPECT_EQ(canvas.At(15, 20), 0u);

    // The default clip keeps to the road area, y 4..85.
    Surface big;
    const int bx[] = {-50, 400, 400, -50};
    const int by[] = {-50, -50, 200, 200};
    FillRacePolygon(RaceTarget{big.s}, bx, by, 4, kRed);
    EXPECT_EQ(big.CountOf(kRed), 320 * 82);
    EXPECT_EQ(big.At(0, 3), 0u);
    EXPECT_EQ(big.At(319, 85), kRed);
    EXPECT_EQ(big.At(0, 86), 0u);
    const SDL_Rect clip{100, 0, 10, 120};
    Surface clipped;
    // A clip that is passed in replaces the default one, so rows 0..3 and 86..119 are filled too.
    FillRacePolygon(RaceTarget{clipped.s}, bx, by, 4, kRed, &clip);
    EXPECT_EQ(clipped.CountOf(kRed), 10 * 120);

    // A triangle: the crossings are truncated toward zero.
    Surface tri;
    const int tx[] = {0, 30, 0};
    const int ty[] = {10, 40, 40};
    FillRacePolygon(RaceTarget{tri.s}, tx, ty, 3, kRed);
    EXPECT_EQ(tri.At(0, 10), kRed);
    EXPECT_EQ(tri.At(1, 10), 0u);
    EXPECT_EQ(tri.At(29, 39), kRed);

    // A U whose rows through the arms meet its edges in the order 20, 40, 50, 10: both arms
    // fill, the notch between them stays empty, and the bottom is one run.
    Surface u;
    const int ux[] = {10, 20, 20, 40, 40, 50, 50, 10};
    const int uy[] = {10, 10, 30, 30, 10, 10, 40, 40};
    // The crossings have to be sorted to 10, 20, 40, 50 before they are paired. Paired as met, 20
    // to 40 would fill the notch.
    FillRacePolygon(RaceTarget{u.s}, ux, uy, 8, kRed);
    EXPECT_EQ(u.At(15, 20), kRed);
    EXPECT_EQ(u.At(45, 20), kRed);
    EXPECT_EQ(u.At(30, 20), 0u);
    EXPECT_EQ(u.At(30, 35), kRed);
    EXPECT_EQ(u.CountOf(kRed), 20 * (11 + 11) + 10 * 41);
}

TEST(RacePixels, LinesWalkAndStopAfter800Points) {
    const SDL_Rect all{0, 0, 320, 120};
    Surface canvas;
    DrawRaceLine(RaceTarget{canvas.s}, {5, 5, 15, 10}, kRed, all);
    EXPECT_EQ(canvas.At(5, 5), kRed);
    EXPECT_EQ(canvas.At(15, 10), kRed);
    // The longer side takes 10 steps, so the line has 11 points, one in each column.
    EXPECT_EQ(canvas.CountOf(kRed), 11);

    Surface clipped;
    DrawRaceLine(RaceTarget{clipped.s}, {0, 50, 319, 50}, kRed, SDL_Rect{100, 0, 20, 120});
    EXPECT_EQ(clipped.CountOf(kRed), 20);

    Surface wide(1000, 4);
    DrawRaceLine(RaceTarget{wide.s}, {0, 1, 999, 1}, kRed, SDL_Rect{0, 0, 1000, 4});
    EXPECT_EQ(wide.CountOf(kRed), 800);
    EXPECT_EQ(wide.At(799, 1), kRed);
    EXPECT_EQ(wide.At(800, 1), 0u);
}

TEST(RaceColors, DosTableAndPalette) {
    SetDosArtMode(kAmigaArt);
    EXPECT_EQ(RaceGreen(), PackRaceColor(0, 112, 0));
    EXPECT_EQ(RaceLightGrey(), PackRaceColor(238, 238, 238));
    SetDosArtMode(kGame2DosArt);
    EXPECT_EQ(RaceGreen(), PackRaceColor(0, 170, 0));
    EXPECT_EQ(RaceDarkGrey(), PackRaceColor(85, 85, 85));
    EXPECT_EQ(DosRaceColor(kRed, 15), PackRaceColor(255, 255, 85));
    // The art mode is global, so it is put back for whatever runs next in this process.
    SetDosArtMode(kAmigaArt);

    const Palette12 palette = {0x000, 0xF80, 0x123};
    // Each 4-bit digit is scaled by 17: F gives 255, 8 gives 136.
    EXPECT_EQ(PaletteRaceColor(palette, 1, kRed), PackRaceColor(255, 136, 0));
    EXPECT_EQ(PaletteRaceColor(palette, 2, kRed), PackRaceColor(17, 34, 51));
    // An index past either end of the palette returns the fallback colour.
    EXPECT_EQ(PaletteRaceColor(palette, 3, kRed), kRed);
    EXPECT_EQ(PaletteRaceColor(palette, -1, kRed), kRed);
}

} // namespace
