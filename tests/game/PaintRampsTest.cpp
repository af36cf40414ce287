/*
 * Checks the colour ramps and swatches of the car paints. GetPaintRamp follows the global
 * DosArtChosen flag, while BuildPaintRamp gives the plain ramp whatever the flag says. Paint
 * numbers outside the table must still give a colour, that of paint 0.
 */
#include "game/PaintRamps.h"

#include <gtest/gtest.h>

#include "data/DosArtMode.h"

namespace {

class PaintRampsTest : public ::testing::Test {
  protected:
    // The flag is global, so a test that leaves it on would change the ramps seen by later tests.
    void TearDown() override { DosArtChosen = false; }
};

TEST_F(PaintRampsTest, RampsWithAndWithoutDosArt) {
    struct Case {
        int paint;
        bool dos;
        Palette12 ramp;
    };
    // In paints 0, 3 and 5 the DOS colours replace just shades 2 and 6: paint 3 goes from 0xB2B to
    // 0xA0A and from 0xF6F to 0xF5F.
    const Case cases[] = {
        {3, false, {0x818, 0x919, 0xB2B, 0xD2D, 0xF3F, 0xF4F, 0xF6F, 0xF8F, 0xF9F}},
        {3, true, {0x818, 0x919, 0xA0A, 0xD2D, 0xF3F, 0xF4F, 0xF5F, 0xF8F, 0xF9F}},
        {0, true, {0x810, 0x911, 0xA00, 0xD22, 0xF32, 0xF44, 0xF55, 0xF87, 0xF98}},
        {5, true, {0x666, 0x777, 0xAAA, 0x999, 0xAAA, 0xBBB, 0xFFF, 0xDDD, 0xEEE}},
        {7, true, {0x066, 0x066, 0x088, 0x099, 0x0BB, 0x0CC, 0x0EE, 0x0FF, 0x9FF}},
        {13, false, {0x023, 0x034, 0x245, 0x256, 0x267, 0x389, 0x6BC, 0x7DD, 0x9FF}},
        // Unknown paints fall back to paint 0 without the DOS colours.
        {14, true, {0x810, 0x911, 0xB21, 0xD22, 0xF32, 0xF44, 0xF65, 0xF87, 0xF98}},
        {-1, true, {0x810, 0x911, 0xB21, 0xD22, 0xF32, 0xF44, 0xF65, 0xF87, 0xF98}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "paint " << c.paint << " dos " << c.dos);
        DosArtChosen = c.dos;
        EXPECT_EQ(GetPaintRamp(c.paint), c.ramp);
    }
    // With the flag on, shade 2 is still the plain 0xB2B, not the 0xA0A of GetPaintRamp.
    DosArtChosen = true;
    EXPECT_EQ(BuildPaintRamp(3)[2], 0xB2B);
}

TEST_F(PaintRampsTest, GreyRampAndSwatches) {
    for (int shade = 0; shade < kPaintRampShades; ++shade)
        EXPECT_EQ(BuildPaintRamp(5)[static_cast<std::size_t>(shade)], 0x666 + shade * 0x111);
    // A swatch has no fixed place in its ramp: paint 5 shows shade 2, paint 13 shade 0, and paint
    // 3 a colour its ramp lacks.
    EXPECT_EQ(PaintSwatchColor(3), 0xF0F);
    EXPECT_EQ(PaintSwatchColor(5), 0x888);
    EXPECT_EQ(PaintSwatchColor(13), 0x023);
    EXPECT_EQ(PaintSwatchColor(14), 0x810);
    EXPECT_EQ(PaintSwatchColor(-1), 0x810);
}

} // namespace
