/*
 * Checks where a standing car's picture goes and how the art mode decides it. The art mode is
 * state shared by the whole program: SetDosArtMode writes it and CarIdleX and CarIdleY answer by
 * it, so each table row sets its mode before asking. The traces carry values from the row, so a
 * failure shows which one it came from.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/CarIdle.h"
#include "data/DosArtMode.h"

namespace {

// Leaves the art mode as it found it, whatever the test does.
class CarIdle : public testing::Test {
  protected:
    void TearDown() override { SetDosArtMode(kAmigaArt); }
};

TEST_F(CarIdle, ArtModeFlags) {
    const struct {
        int mode;
        bool game1, game2;
    } cases[] = {{kAmigaArt, false, false}, {kGame1DosArt, true, false}, {kGame2DosArt, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetDosArtMode(c.mode);
        EXPECT_EQ(GetDosArtMode(), c.mode);
        EXPECT_EQ(IsGame1DosArt(), c.game1);
        EXPECT_EQ(IsGame2DosArt(), c.game2);
    }
}

// In Amiga art the scene picks a fixed x, and scene 7 gets the same 35 as scene 0. The DOS rows
// agree with centring in 320 and going up to a multiple of 8: width 100 leaves 220, half is 110,
// which gives 112; width 80 gives 120.
TEST_F(CarIdle, StandingX) {
    const struct {
        int mode, scene, width, x;
    } cases[] = {
        {kAmigaArt, 0, 100, 35},     {kAmigaArt, 1, 100, 82},     {kAmigaArt, 2, 100, 40},
        {kAmigaArt, 3, 100, 0},      {kAmigaArt, 4, 100, 0},      {kAmigaArt, 7, 100, 35},
        {kGame1DosArt, 0, 100, 112}, {kGame2DosArt, 1, 100, 112}, {kGame2DosArt, 2, 101, 112},
        {kGame1DosArt, 0, 96, 112},  {kGame1DosArt, 0, 80, 120},  {kGame1DosArt, 0, 320, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " scene " + std::to_string(c.scene) + " width " +
                     std::to_string(c.width));
        SetDosArtMode(c.mode);
        EXPECT_EQ(CarIdleX(c.scene, c.width), c.x);
    }
}

// The game counts from 0 here: game 1's DOS places go with game 0, game 2's with game 1. The y
// values hold for a height of 40.
TEST_F(CarIdle, StandingY) {
    const struct {
        int mode, scene, height, game, y;
    } cases[] = {
        {kGame2DosArt, 2, 40, 1, 146},
        {kGame2DosArt, 1, 40, 1, 129},
        {kGame2DosArt, 0, 40, 1, 119},
        {kGame1DosArt, 1, 40, 0, 124},
        {kGame1DosArt, 2, 40, 0, 130},
        {kGame1DosArt, 0, 40, 0, 113},
        // A DOS art mode that does not belong to the game falls back to the Amiga places.
        {kGame1DosArt, 1, 40, 1, 132},
        {kGame2DosArt, 1, 40, 0, 122},
        {kAmigaArt, 1, 40, 1, 132},
        {kAmigaArt, 1, 40, 0, 122},
        {kAmigaArt, 2, 40, 1, 144},
        {kAmigaArt, 2, 40, 0, 141},
        {kAmigaArt, 0, 40, 1, 111},
        {kAmigaArt, 5, 40, 0, 111},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " scene " + std::to_string(c.scene) + " game " +
                     std::to_string(c.game));
        SetDosArtMode(c.mode);
        EXPECT_EQ(CarIdleY(c.scene, c.height, c.game), c.y);
    }
}

} // namespace
