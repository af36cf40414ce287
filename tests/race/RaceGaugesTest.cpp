// Needle ends of the four gauge forms, the door-mirror copy, the gear text and the frame
// choice of animated roadside objects.
#include "race/RaceGauges.h"

#include "gfx/AnimatedBitmap.h"
#include "support/DrawFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// sin(a) * 256 for a = 0..90, capped at 255 as a byte table holds it.
std::vector<uint8_t> SineTable() {
    std::vector<uint8_t> t;
    // Both ends are included, which gives 91 entries, so t[90] exists. That last entry would be
    // 256 and wrap to 0 in a byte without the cap at 255.
    for (int a = 0; a <= 90; ++a)
        t.push_back(static_cast<uint8_t>(std::min(255L, std::lround(std::sin(a * M_PI / 180.0) * 256))));
    return t;
}

// Stores a 16-bit value low byte first. Offsets count from 7178 and the variants of one word lie 2
// bytes apart, so offset 7220 for variant 2 lands on bytes 46 and 47, the end of a 48-byte block.
// Nothing is range-checked here, so callers must keep within the block.
void PutWord(std::vector<uint8_t>& block, int offset, int variant, int value) {
    const auto at = static_cast<std::size_t>(offset - 7178 + 2 * variant);
    block[at] = static_cast<uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

TEST(RaceGauges, NeedleEntries) {
    struct Case {
        int value, entry;
    };
    // The integer division 5700 / 43 gives 132, which already reaches the last entry, 81. Larger
    // values stay there and negative ones stop at 0.
    const Case cases[] = {{5700 / 43, 81}, {0, 0}, {100, 63}, {140, 81}, {200, 81}, {-5, 0}, {50, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(NeedleEntryForValue(c.value), c.entry) << c.value;
}

TEST(RaceGauges, DosSineAndScale) {
    const auto t = SineTable();
    struct Case {
        int angle, expected;
    };
    // Angles beyond the table are folded back into 0..90 with the sign of their quadrant: 120
    // reads t[60], 200 reads -t[20], and 450 is a full turn plus 90, so it reads t[90].
    const Case cases[] = {{0, 0},        {30, t[30]},   {-30, -t[30]}, {90, t[90]},  {120, t[60]},
                          {200, -t[20]}, {270, -t[90]}, {300, -t[60]}, {450, t[90]}, {-450, -t[90]},
                          {-200, t[20]}, {359, -t[1]},  {-50, -t[50]}};
    for (const Case& c : cases)
        EXPECT_EQ(DosSin(t, c.angle), c.expected) << c.angle;
    // A table of 90 entries has no value for 90 degrees and is refused as a whole, even though
    // entry 30 is there.
    EXPECT_EQ(DosSin(std::vector<uint8_t>(90, 1), 30), 0);

    // The product is divided by 256 and cut towards zero. An arithmetic shift would give -1 here
    // and -2 for -300 * 1.
    EXPECT_EQ(ScaleBy256(-1, 255), 0);
    EXPECT_EQ(ScaleBy256(255, 256), 255);
    EXPECT_EQ(ScaleBy256(-256, 3), -3);
    EXPECT_EQ(ScaleBy256(-300, 1), -1);
    EXPECT_EQ(ScaleBy256(300, 1), 1);
}

TEST(RaceGauges, DosGaugeWordsPerVariant) {
    // Eight words with three variants of 2 bytes each make the 48 bytes.
    std::vector<uint8_t> block(48, 0);
    PutWord(block, 7178, 0, 145);
    // A negative value shows that the word is read as signed; 0x1234 below shows the byte order.
    PutWord(block, 7178, 2, -3);
    PutWord(block, 7220, 2, 0x1234);
    EXPECT_EQ(DosGaugeWord(block, 7178, 0), 145);
    EXPECT_EQ(DosGaugeWord(block, 7178, 2), -3);
    EXPECT_EQ(DosGaugeWord(block, 7220, 2), 0x1234);
    EXPECT_EQ(DosGaugeWord(block, 7224, 2), 0); // past the end of the block
    // This offset lies 8 bytes before the start of the block and reads as 0 too.
    EXPECT_EQ(DosGaugeWord(block, 7170, 0), 0);
}

TEST(RaceGauges, DosNeedleLines) {
    const auto sine = SineTable();
    std::vector<uint8_t> blockB(48, 0);
    // Four words per dial, the tachometer's first: centre x, centre y counted from y 100, outer
    // radius and inner radius. Just the tachometer's x differs between the variants, so reading
    // the wrong variant shows up as a shifted line.
    for (int v = 0; v < 3; ++v) {
        PutWord(blockB, 7178, v, 140 + v);
        PutWord(blockB, 7184, v, 30);
        PutWord(blockB, 7190, v, 20);
        PutWord(blockB, 7196, v, 5);
        PutWord(blockB, 7202, v, 200);
        PutWord(blockB, 7208, v, 32);
        PutWord(blockB, 7214, v, 18);
        PutWord(blockB, 7220, v, 4);
    }
    GaugeLine line;
    // Variant 0's speedometer is a straight bar.
    ASSERT_TRUE(Game2DosSpeedometerLine(blockB, sine, 0, 60, line));
    // At 60 the bar is vertical. At 200 its top has moved 42 pixels and its foot 14, so it leans
    // as it travels.
    EXPECT_EQ(line, (GaugeLine{200, 124, 200, 132}));
    ASSERT_TRUE(Game2DosSpeedometerLine(blockB, sine, 0, 200, line));
    EXPECT_EQ(line, (GaugeLine{200 + 42, 124, 200 + 14, 132}));
    // Variant 2 at 130 mph points at -50 degrees.
    ASSERT_TRUE(Game2DosSpeedometerLine(blockB, sine, 2, 130, line));
    // The cosine is taken as the sine of 40, since cos(-50) = sin(90 - 50). With the table values
    // 196 and 165 the line runs from (202, 135) to (211, 145); s is negative, so subtracting it
    // moves the end down the screen.
    const int s = DosSin(sine, -50), c = DosSin(sine, 40);
    EXPECT_EQ(line, (GaugeLine{200 + ScaleBy256(c, 4), 132 - ScaleBy256(s, 4), 200 + ScaleBy256(c, 18),
                               132 - ScaleBy256(s, 18)}));
    EXPECT_GT(line.y2, line.y1); // pointing down and right
    // Variant 1 at 70 mph stands upright.
    ASSERT_TRUE(Game2DosSpeedometerLine(blockB, sine, 1, 70, line));
    EXPECT_EQ(line.x1, line.x2);
    // The capped sine of 255 costs a pixel: radius 4 becomes 3 and radius 18 becomes 17, so the
    // needle spans y 129 to 115.
    EXPECT_EQ(line, (GaugeLine{200, 132 - ScaleBy256(255, 4), 200, 132 - ScaleBy256(255, 18)}));
    // The tachometer stands upright at 3000 rpm, and is capped at 5700.
    ASSERT_TRUE(Game2DosTachometerLine(blockB, sine, 1, 3000, line));
    EXPECT_EQ(line, (GaugeLine{141, 130 - ScaleBy256(255, 5), 141, 130 - ScaleBy256(255, 20)}));
    GaugeLine capped;
    ASSERT_TRUE(Game2DosTachometerLine(blockB, sine, 1, 5700, line));
    ASSERT_TRUE(Game2DosTachometerLine(blockB, sine, 1, 9000, capped));
    EXPECT_EQ(line, capped);
    // One byte or one sine entry too few makes the call report false instead of giving a line.
    EXPECT_FALSE(Game2DosTachometerLine(std::vector<uint8_t>(47), sine, 0, 0, line));
    EXPECT_FALSE(Game2DosSpeedometerLine(blockB, std::vector<uint8_t>(90), 0, 0, line));

    // Two halves of 262 bytes, each with 131 pairs of signed bytes for the values 0 to 130. The
    // first half gives x1 and the second x2, as offsets from the centre: 145 - 3 = 142 and 145 + 9
    // = 154.
    std::vector<uint8_t> blockA(524, 0);
    blockA[2 * 100] = static_cast<uint8_t>(-3);
    blockA[2 * 100 + 1] = 4;
    blockA[262 + 2 * 100] = 9;
    blockA[262 + 2 * 100 + 1] = static_cast<uint8_t>(-2);
    blockA[2 * 130] = 1;
    ASSERT_TRUE(Game1DosGaugeLine(blockA, 145, 100, line));
    EXPECT_EQ(line, (GaugeLine{142, 138, 154, 144}));
    // A value of 300 is held at the last pair, 130, whose x offset of 1 gives 146.
    ASSERT_TRUE(Game1DosGaugeLine(blockA, 145, 300, line));
    EXPECT_EQ(line.x1, 146);
    EXPECT_FALSE(Game1DosGaugeLine(std::vector<uint8_t>(523), 145, 0, line));
}

TEST(RaceGauges, NeedleDrawnOnACanvas) {
    testsupport::SoftwareCanvas canvas;
    canvas.Clear(0, 0, 0);
    DrawGaugeLine(canvas.Renderer(), GaugeLine{140, 120, 150, 125}, SDL_Color{96, 64, 0, 255});
    // Both end points belong to the line, while a pixel off it keeps the background. The colour
    // reads back as alpha, red, green, blue, so 96 and 64 appear as 0x60 and 0x40.
    EXPECT_EQ(canvas.Pixel(140, 120), 0xFF604000u);
    EXPECT_EQ(canvas.Pixel(150, 125), 0xFF604000u);
    EXPECT_EQ(canvas.Pixel(150, 120), 0xFF000000u);
    // Without a renderer the call has to return quietly.
    DrawGaugeLine(nullptr, GaugeLine{}, SDL_Color{});
}

TEST(RaceGauges, GearTexts) {
    struct Case {
        bool automatic;
        int gear;
        const char* text;
    };
    // Gear 0 reads N for both gearboxes. An automatic shows D for a forward gear, where a manual
    // shows the number.
    const Case cases[] = {{true, 0, "Gear: N"},
                          {true, 2, "Gear: D"},
                          {false, 0, "Gear: N"},
                          {false, 3, "Gear: 3"},
                          {false, 1, "Gear: 1"}};
    for (const Case& c : cases)
        EXPECT_EQ(GearText(c.automatic, c.gear), c.text);
}

TEST(RaceGauges, AnimationFrameTakesTheLargestForStepZero) {
    // The same four sizes in opposite order, so the choice must follow from the sizes and not from
    // the index.
    AnimationDef growing{1, 4, 0, 0, {{0, 0, 2, 2}, {0, 0, 4, 4}, {0, 0, 6, 6}, {0, 0, 8, 8}}};
    AnimationDef shrinking{2, 4, 0, 0, {{0, 0, 8, 8}, {0, 0, 6, 6}, {0, 0, 4, 4}, {0, 0, 2, 2}}};
    struct Case {
        int step, growing, shrinking;
    };
    // Higher steps move on to smaller frames and stay at the smallest, as step 10 shows. A
    // negative step counts as 0.
    const Case cases[] = {{0, 3, 0}, {1, 2, 1}, {3, 0, 3}, {10, 0, 3}, {-2, 3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(AnimationFrameForStep(&growing, c.step), c.growing) << c.step;
        EXPECT_EQ(AnimationFrameForStep(&shrinking, c.step), c.shrinking) << c.step;
    }
    EXPECT_EQ(AnimationFrameForStep(nullptr, 0), -1);
    // A definition without frames gives -1, just like a null pointer.
    AnimationDef none{3, 0, 0, 0, {}};
    EXPECT_EQ(AnimationFrameForStep(&none, 0), -1);
}

TEST(RaceGauges, MirrorCopiedIntoTheDoorGlass) {
    SDL_Surface* s = SDL_CreateRGBSurface(0, 320, 120, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    // The pitch is in bytes, so it is divided by 4 to step over rows of 32-bit pixels.
    auto px = [&](int x, int y) -> uint32_t& {
        return static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
    };
    // Each source pixel holds its own coordinates, y in the upper half and x in the lower, so a
    // copied pixel tells where it came from.
    for (int y = 8; y < 30; ++y)
        for (int x = 242; x < 318; ++x)
            px(x, y) = static_cast<uint32_t>(y << 16 | x);
    CopyMirrorToDoorSpans(s);
    // The copy shifts by 235 columns and 74 rows: (242, 13) arrives at (7, 87). The right edge
    // varies by row, ending at x 34 on row 87 and x 32 on row 102.
    EXPECT_EQ(px(7, 87), static_cast<uint32_t>(13 << 16 | 242));
    EXPECT_EQ(px(34, 87), static_cast<uint32_t>(13 << 16 | 269));
    EXPECT_EQ(px(35, 87), 0u);
    EXPECT_EQ(px(35, 88), static_cast<uint32_t>(14 << 16 | 270));
    EXPECT_EQ(px(32, 102), static_cast<uint32_t>(28 << 16 | 267));
    EXPECT_EQ(px(33, 102), 0u);
    EXPECT_EQ(px(6, 90), 0u);
    // Row 103 would take its pixel from row 29, which is filled, so a zero here proves that the
    // copy stopped at row 102.
    EXPECT_EQ(px(7, 103), 0u);
    SDL_FreeSurface(s);
    CopyMirrorToDoorSpans(nullptr);
}

} // namespace
