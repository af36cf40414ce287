// The paint dialog and the garage's paint can: the can's two templates, the DOS art's can cut
// out of the garage picture, stepping through the colours and paying for a new paint.
#include "WorkshopFixture.h"

#include "data/VlLibColor.h"
#include "game/CarBitmap.h"
#include "game/PaintRamps.h"
#include "garage/PaintCan.h"
#include "garage/WorkshopRules.h"
#include "gfx/Bitmap.h"
#include "support/DosFolderWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LogCapture;
using workshoptest::Workshop;

// Checks paint can pixels against colours worked out from the paint ramps, first on the bare
// template surfaces and then in a running garage driven by clicks and keys. PixelOf reads a pixel,
// Shade17 and Expected give the wanted colour, and CanColor picks a sample point that suits the
// art in use. Reading assumes four bytes a pixel. A missing surface or a point outside it reads as
// clear black, which would pass a check for a clear pixel, so the tests that look for clear pixels
// assert the surface first.
SDL_Color PixelOf(const Bitmap& bitmap, int x, int y) {
    SDL_Surface* s = bitmap.GetSurface();
    SDL_Color c{0, 0, 0, 0};
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h)
        return c;
    const Uint32 p =
        *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
    SDL_GetRGBA(p, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// Shade `shade` of paint `paint` as the template can draws it (each channel times 17).
SDL_Color Shade17(int paint, int shade) {
    // A ramp entry packs red, green and blue in four bits each, red highest. Times 17 stretches 0
    // to 15 over the full 0 to 255: 10 becomes 170.
    const Rgb12 e = GetPaintRamp(paint)[static_cast<std::size_t>(shade)];
    return {static_cast<Uint8>(((e >> 8) & 15) * 17), static_cast<Uint8>(((e >> 4) & 15) * 17),
            static_cast<Uint8>((e & 15) * 17), 255};
}

// Alpha counts too, so a clear pixel never matches a paint shade, whose alpha is 255.
bool Same(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(PaintCan, TemplatesInTheShadesOfThePaint) {
    struct Dot {
        bool game2;
        int x, y;
        int shade; // -1: clear
    };
    // Game 1's row 9 holds a single shade-2 dot between two body rows.
    const Dot dots[] = {
        {false, 2, 0, 0},  {false, 0, 0, -1}, {false, 2, 9, 2},  {false, 0, 9, -1},  {false, 3, 9, -1},
        {false, 9, 9, -1}, {false, 0, 10, 2}, {false, 6, 11, 0}, {false, 9, 11, -1}, {true, 7, 0, 0},
        {true, 0, 0, -1},  {true, 8, 1, 2},   {true, 3, 1, -1},  {true, 7, 4, 2},    {true, 9, 8, -1},
    };
    // 13 is one past the last colour the Amiga dialog steps to; the can must still match the ramp
    // that GetPaintRamp returns for it.
    for (int paint : {0, 5, 13}) {
        for (bool game2 : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "paint " << paint << " game2 " << game2);
            Bitmap can;
            CreatePaintCanSurface(can, paint, game2);
            ASSERT_NE(can.GetSurface(), nullptr);
            EXPECT_EQ(can.GetSurface()->w, 10);
            EXPECT_EQ(can.GetSurface()->h, game2 ? 9 : 12);
            EXPECT_EQ(can.GetRect().x, game2 ? 208 : 233);
            EXPECT_EQ(can.GetRect().y, game2 ? 174 : 166);
            for (const Dot& d : dots) {
                if (d.game2 != game2)
                    continue;
                SCOPED_TRACE(::testing::Message() << d.x << "," << d.y);
                const SDL_Color got = PixelOf(can, d.x, d.y);
                if (d.shade < 0)
                    EXPECT_EQ(got.a, 0);
                else
                    EXPECT_TRUE(Same(got, Shade17(paint, d.shade)));
            }
        }
    }
}

class Paint : public Workshop {
  protected:
    // The sticker is set along with the colour so that a test can tell whether painting took it
    // off or left it on.
    void StartWithColor(int game, bool dos, int color) {
        Start(game, dos, [color](State& state) {
            state.GetCurrentCar()->SetColor(color);
            state.GetCurrentCar()->SetDecal(3);
        });
    }
    // The can's colour at a point of its block (DOS) or its shade-2 dot (Amiga).
    SDL_Color CanColor(bool dos, int game) {
        const Bitmap* can = garage->GetPaintCan();
        // The Amiga points are shade-2 dots from the template test above: 2,9 for game 1 and 8,1
        // for game 2. Another point could be clear or hold a different shade.
        if (!dos)
            return PixelOf(*can, game == 2 ? 8 : 2, game == 2 ? 1 : 9);
        const testsupport::GeneratedBlock b = testsupport::kGeneratedDosPaintCan[game == 2 ? 1 : 0];
        // One pixel in from the corner, so the block must be at least two pixels wide and high.
        return PixelOf(*can, b.x + 1, b.y + 1);
    }
    // Both kinds of art take entry 2 of the ramp, but the DOS colour goes through Rgb12ToColor
    // instead of the times 17 of the templates.
    SDL_Color Expected(bool dos, int paint) {
        if (!dos)
            return Shade17(paint, 2);
        const VlLibColor c = Rgb12ToColor(GetPaintRamp(paint)[2]);
        return {c.r, c.g, c.b, 255};
    }
};

TEST_F(Paint, DosCanIsTheGaragePicturesColourTwelve) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        StartWithColor(game, true, 1);
        garage->ShowPaintDialog();
        const Bitmap* can = garage->GetPaintCan();
        ASSERT_NE(can->GetSurface(), nullptr);
        EXPECT_TRUE(can->IsVisible());
        EXPECT_EQ(can->GetSurface()->w, 320);
        EXPECT_EQ(can->GetSurface()->h, 190);
        EXPECT_EQ(can->GetRect().x, 0);
        const testsupport::GeneratedBlock b = testsupport::kGeneratedDosPaintCan[game - 1];
        // The count and the else branch work together. Paint outside the block, or a wrong opaque
        // colour inside it, fails the alpha check; a clear hole inside passes that check but
        // leaves the count short of the block's area.
        int painted = 0;
        for (int y = 0; y < 190; ++y)
            for (int x = 0; x < 320; ++x) {
                const SDL_Color c = PixelOf(*can, x, y);
                const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
                if (inside && Same(c, Expected(true, 1)))
                    ++painted;
                else
                    EXPECT_EQ(c.a, 0) << x << "," << y;
            }
        EXPECT_EQ(painted, b.w * b.h);

        // Game 1's DOS garage shows the can only while the dialog is open; game 2's follows
        // the car.
        harness->Key(SDLK_ESCAPE);
        harness->Step();
        EXPECT_EQ(garage->GetPaintCan()->IsVisible(), game == 2);
    }
}

TEST_F(Paint, ColoursCycleWithinTheArtsSet) {
    struct Case {
        const char* name;
        bool dos;
        int color;
        const char* button;
        int expected;
    };
    // DOS art cycles through 0 to 5 and Amiga art through 0 to 12. A saved colour outside the
    // range is first wrapped into it, negatives included: with 13 colours -3 becomes 10, so next
    // is 11 and previous 9, and 50 becomes 11, so next is 12. With the 6 DOS colours 50 becomes 2,
    // so previous is 1.
    const Case cases[] = {
        {"DOS back from 0", true, 0, "Previous color", 5},
        {"DOS on from 5", true, 5, "Next color", 0},
        {"Amiga back from 0", false, 0, "Previous color", 12},
        {"Amiga on from 12", false, 12, "Next color", 0},
        {"a saved -3 steps into the cycle", false, -3, "Next color", 11},
        {"a saved -3 back", false, -3, "Previous color", 9},
        {"a saved 50", false, 50, "Next color", 12},
        {"DOS saved 50", true, 50, "Previous color", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(1, c.dos, [&c](State& state) { state.GetCurrentCar()->SetColor(c.color); });
        garage->ShowPaintDialog();
        ClickButton(c.button);
        EXPECT_EQ(garage->GetPaintColor(), c.expected);
        EXPECT_TRUE(Same(CanColor(c.dos, 1), Expected(c.dos, c.expected)));
        EXPECT_EQ(car().GetColor(), c.color) << "stepping only recolours the can";
    }
}

TEST_F(Paint, GoAheadPaysRepaintsAndTakesTheStickerOff) {
    struct Case {
        int game;
        bool dos;
        int color;
        int expected; // the car's colour as the art maps it
    };
    for (const Case& c : {Case{1, false, 4, 5}, Case{2, true, 2, 3}, Case{1, false, 12, 0}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        StartWithColor(c.game, c.dos, c.color);
        // Exactly the price, so having just enough must do and nothing may be left over.
        state().SetBankroll(20);
        const int ticks = state().GetElapsedTicks();
        LogCapture log;
        ClickZone("paint_job");
        ASSERT_EQ(garage->GetDialog(), garage->GetPaintDialog());
        ClickButton("Next color");
        // Return stands in for the "Go ahead" button, which the next test clicks.
        harness->Key(SDLK_RETURN);
        EXPECT_EQ(state().GetBankroll(), 0);
        EXPECT_EQ(car().GetColor(), c.expected);
        EXPECT_EQ(car().GetDecal(), kNoDecal);
        EXPECT_EQ(state().GetElapsedTicks() - ticks, 1200);
        EXPECT_EQ(SoundCount(garage::kPaintSound), 1);
        EXPECT_TRUE(log.Contains("Car painted for $20"));
        EXPECT_EQ(garage->GetDialog(), nullptr);
        // The car's bitmap must already have the new paint here, before another frame runs; the
        // can is compared only after the Step below.
        EXPECT_EQ(garage->GetCarBitmap()->GetPaint(), c.expected);
        EXPECT_FALSE(garage->GetCarBitmap()->GetDecalSheet().IsVisible());
        harness->Step();
        // Game 1's DOS can is left out because it is hidden once the dialog has closed.
        if (c.game == 2 || !c.dos) {
            EXPECT_TRUE(Same(CanColor(c.dos, c.game), Expected(c.dos, car().GetColor())));
        }
    }
}

TEST_F(Paint, ShortOfMoneyOrForgetItLeavesTheCar) {
    StartWithColor(1, false, 4);
    // One short of the price. The refusal must keep the dialog open with the colour chosen so far.
    state().SetBankroll(19);
    LogCapture log;
    garage->ShowPaintDialog();
    ClickButton("Next color");
    ClickButton("Next color");
    ClickButton("Go ahead");
    EXPECT_TRUE(log.Contains("Not enough money! Need $20"));
    EXPECT_TRUE(Shown(garage::kBubblePaintNoMoney));
    EXPECT_EQ(garage->GetDialog(), garage->GetPaintDialog());
    EXPECT_EQ(state().GetBankroll(), 19);
    // A further step takes the money bubble away and goes on from the refused choice: two steps
    // from 4 gave 6, this one gives 7.
    ClickButton("Next color");
    EXPECT_FALSE(Shown(garage::kBubblePaintNoMoney));
    EXPECT_EQ(garage->GetPaintColor(), 7);
    ClickButton("Forget it");
    // Cancelling puts the chosen colour and the can back to the car's own 4, so no trial colour
    // stays on show.
    EXPECT_EQ(garage->GetPaintColor(), 4);
    EXPECT_TRUE(Same(CanColor(false, 1), Expected(false, 4)));
    EXPECT_EQ(car().GetColor(), 4);
    EXPECT_EQ(car().GetDecal(), 3);
    EXPECT_EQ(garage->GetDialog(), nullptr);
    EXPECT_EQ(SoundCount(garage::kPaintSound), 0);
}

} // namespace
