/*
 * Opens the quit dialog, sends it a key and reads the answer from the two flags whose addresses it
 * was given. A second test renders the pause banner to a surface and measures where its texts and
 * its button picture land.
 */
#include "app/Overlays.h"

#include "support/DrawFixtures.h"
#include "support/Events.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::Key;

TEST(QuitDialog, AnswersThroughTheFrameLoopFlags) {
    testsupport::SoftwareCanvas canvas;
    bool open = false, quit = false;
    // The test doesn't reset quit between the rounds, so Escape goes first, while the flag still
    // has its initial false.
    struct Case {
        SDL_Keycode key;
        bool quit;
    } cases[] = {{SDLK_ESCAPE, false}, {SDLK_RETURN, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        OpenQuitDialog(&open, &quit);
        EXPECT_TRUE(open);
        EXPECT_TRUE(QuitConfirmDialog(nullptr, nullptr)->IsOpen());
        DrawQuitDialog();
        EXPECT_EQ(canvas.Pixel(160, 80), 0xFF909090u);
        QuitDialogHandleEvent(Key(c.key));
        EXPECT_FALSE(open);
        EXPECT_EQ(quit, c.quit);
    }
}

TEST(PauseBanner, TwoLinesCentredIn320WithTheMenuButtonPicture) {
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 3), 4);
    SDL_Surface* banner = RenderPauseBanner(font);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->w, 320);
    // The second line is as tall as the 16-pixel button picture.
    EXPECT_EQ(banner->h, 4 + 16 + 6);
    // "PAUSED" is 18 wide: it starts at (320 - 18) / 2.
    EXPECT_EQ(testsupport::AlphaAt(banner, 150, 0), 0);
    EXPECT_EQ(testsupport::AlphaAt(banner, 151, 0), 255);
    EXPECT_EQ(testsupport::AlphaAt(banner, 168, 0), 255);
    EXPECT_EQ(testsupport::AlphaAt(banner, 169, 0), 0);

    // The picture sits between the two texts, white on black wherever the cell is opaque.
    const int before = SFont_TextWidth(font, "Press P or ");
    // The second line is centred as a whole, text, picture and text, so the picture starts one
    // text width in. It covers rows 10 to 25: 4 for the first line, a gap of 6, then 16 for the
    // picture.
    const int x0 = (320 - (before + 16 + SFont_TextWidth(font, " to unpause"))) / 2 + before;
    int white = 0, black = 0;
    for (int y = 10; y < 26; ++y) {
        for (int x = x0; x < x0 + 16; ++x) {
            const SDL_Color c = testsupport::ColorAt(banner, x, y);
            if (c.a == 0)
                continue;
            EXPECT_EQ(c.a, 255);
            EXPECT_TRUE((c.r == 255 && c.g == 255 && c.b == 255) || (c.r == 0 && c.g == 0 && c.b == 0));
            (c.r ? white : black)++;
        }
    }
    // Loose lower bounds out of 16 * 16 = 256 pixels: they show that both colours are there
    // without fixing the exact drawing.
    EXPECT_GT(white, 20);
    EXPECT_GT(black, 20);
    SDL_FreeSurface(banner);
    SFont_FreeFont(font);
}

} // namespace
