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

TEST(PauseBanner, TwoLinesCentredIn320) {
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 3), 4);
    SDL_Surface* banner = RenderPauseBanner(font);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->w, 320);
    EXPECT_EQ(banner->h, 4 + 4 + 6);
    // "PAUSED" is 18 wide: it starts at (320 - 18) / 2.
    EXPECT_EQ(testsupport::AlphaAt(banner, 150, 0), 0);
    EXPECT_EQ(testsupport::AlphaAt(banner, 151, 0), 255);
    EXPECT_EQ(testsupport::AlphaAt(banner, 168, 0), 255);
    EXPECT_EQ(testsupport::AlphaAt(banner, 169, 0), 0);
    SDL_FreeSurface(banner);
    SFont_FreeFont(font);
}

} // namespace
