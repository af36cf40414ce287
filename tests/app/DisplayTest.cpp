/*
 * Tests the window scale, 4:3 correction, fullscreen switch, mouse mapping and screenshots. The
 * display code keeps its state outside the test objects, so the fixtures replace its surroundings
 * (desktop size, settings folder, clock, current folder) in SetUp and put them back in TearDown.
 * The display tests compare computed values and, with a real software renderer, what SDL reports
 * before and after fullscreen. The screenshot tests draw a known picture, save it and examine the
 * files, log lines and message that result.
 */
#include "app/Display.h"

#include "app/PlayClock.h"
#include "app/Toast.h"
#include "data/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Gives a test a fixed desktop and a settings folder of its own, so results depend neither on the
// machine's screen nor on the user's settings.
class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetConfigDirectoryOverride(config_.path());
        // A 1920x1080 desktop with a 40-pixel task bar and a 30-pixel title bar.
        SetDisplayBoundsForTesting(SDL_Rect{0, 0, 1920, 1040}, 30);
        SetAspectCorrected(false);
    }
    // These values outlive the test object; one left set would carry over into the next test.
    void TearDown() override {
        SetDisplayBoundsForTesting(std::nullopt);
        SetConfigDirectoryOverride(std::nullopt);
        SetAspectCorrected(false);
        SetFullscreen(false);
    }
    testsupport::TempDir config_{"quill-display"};
};

TEST_F(DisplayTest, MaxScaleFollowsUsableDesktopAndLogicalHeight) {
    // The smaller of the two whole quotients counts: 1920 / 320 is 6, but (1040 - 30) / 200 is 5.
    // With 240 lines the height allows only 1010 / 240, which is 4.
    EXPECT_EQ(ComputeMaxWindowScale(1920, 1040, 30, 200), 5);
    EXPECT_EQ(ComputeMaxWindowScale(1920, 1040, 30, 240), 4);
    EXPECT_EQ(ComputeMaxWindowScale(300, 150, 32, 200), 1) << "never below 1";
    EXPECT_EQ(GetMaxWindowScale(), 5);

    // A request beyond the limit is cut to it, and one below 1 is raised to 1, as the last check
    // shows.
    SetWindowScale(9);
    EXPECT_EQ(GetWindowScale(), 5);
    SetAspectCorrected(true);
    EXPECT_EQ(GetLogicalHeight(), 240);
    EXPECT_EQ(GetWindowScale(), 4) << "the correction shrinks the window to what fits";
    SetWindowScale(0);
    EXPECT_EQ(GetWindowScale(), 1);
}

TEST_F(DisplayTest, MouseMappingIntoThePicture) {
    SDL_Event e{};
    // The rectangle is 240 high and the picture 200, so y shrinks by 200/240: 239 becomes 199, the
    // last picture row, and 120 becomes 100. The width is already 320, so x stays.
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.x = 319;
    e.button.y = 239;
    MapMouseToLogical(e, SDL_Rect{0, 0, 320, 240});
    EXPECT_EQ(e.button.x, 319);
    EXPECT_EQ(e.button.y, 199);

    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 160;
    e.motion.y = 120;
    MapMouseToLogical(e, SDL_Rect{0, 0, 320, 240});
    EXPECT_EQ(e.motion.y, 100);

    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_a;
    MapMouseToLogical(e, SDL_Rect{0, 0, 320, 240});
    EXPECT_EQ(e.key.keysym.sym, SDLK_a) << "other events untouched";

    e = {};
    // Dividing by a height of 0 has to be avoided, so the event must come back unchanged.
    e.type = SDL_MOUSEMOTION;
    e.motion.y = 50;
    MapMouseToLogical(e, SDL_Rect{0, 0, 320, 0});
    EXPECT_EQ(e.motion.y, 50) << "an empty rectangle maps nothing";
}

TEST_F(DisplayTest, SettingsAreWrittenForTheVersionPlayed) {
    // The two versions start with opposite values, so reading the wrong key would show in the
    // first load.
    SetConfigValue("aspect_ratio_4_3_amiga", "1");
    SetConfigValue("aspect_ratio_4_3_dos", "0");
    SetConfigValue("window_scale", "3");
    EXPECT_EQ(LoadWindowScaleSetting(), 3);

    // True selects the DOS key, which holds 0; false, further down, selects the Amiga one.
    LoadAspectSetting(true);
    EXPECT_FALSE(IsAspectCorrected());
    SetAspectCorrected(true);
    // With the correction on, the fixture's desktop allows up to 4, so 3 is kept and not cut.
    SetWindowScale(3);
    ToggleFullscreen();
    EXPECT_EQ(GetConfigValue("fullscreen"), "1");
    EXPECT_EQ(GetConfigValue("window_scale"), "3");
    EXPECT_EQ(GetConfigValue("aspect_ratio_4_3_dos"), "1");
    EXPECT_EQ(GetConfigValue("aspect_ratio_4_3_amiga"), "1") << "the Amiga value stays as it was";
    EXPECT_TRUE(LoadFullscreenSetting());

    LoadAspectSetting(false);
    EXPECT_TRUE(IsAspectCorrected());
    // Text that is not a number loads as 0, which no valid scale can be.
    SetConfigValue("window_scale", "huge");
    EXPECT_EQ(LoadWindowScaleSetting(), 0);
}

// What decides where and how large the picture lands in the window.
struct Presentation {
    float scaleX = 0, scaleY = 0;
    SDL_Rect viewport{};
    int logicalW = 0, logicalH = 0;
    int windowW = 0, windowH = 0;
};

// Empties the event queue before reading, because SDL adjusts a renderer's viewport and scale as
// window size changes come through. Without this the values could still be those from before a
// switch.
Presentation Present(SDL_Window* window, SDL_Renderer* renderer) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    Presentation p;
    SDL_RenderGetScale(renderer, &p.scaleX, &p.scaleY);
    SDL_RenderGetViewport(renderer, &p.viewport);
    SDL_RenderGetLogicalSize(renderer, &p.logicalW, &p.logicalH);
    SDL_GetWindowSize(window, &p.windowW, &p.windowH);
    return p;
}

TEST_F(DisplayTest, FullscreenTwiceGivesThePictureBackAsItWas) {
    // The software renderer's window picture stays in memory: otherwise SDL loads the system's
    // GL driver to back it and unloads it with the window, and the driver loses allocations
    // of its own on the way out.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    for (const bool corrected : {false, true}) {
        SCOPED_TRACE(corrected ? "4:3" : "plain");
        SetAspectCorrected(corrected);
        // Exactly three times the logical size, 960x600 plain or 960x720 corrected, so the picture
        // fills the window without bars.
        SDL_Window* window = SDL_CreateWindow("t", 0, 0, 960, GetLogicalHeight() * 3, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, 320, GetLogicalHeight());
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
        SetWindow(window);
        SetWindowScale(3);
        const Presentation before = Present(window, renderer);
        // Stops unless the start is the expected exact fit; otherwise the comparisons below could
        // agree on a wrong picture.
        ASSERT_EQ(before.viewport.x, 0);
        ASSERT_EQ(before.scaleX, 3.0f);

        ToggleFullscreen();
        EXPECT_TRUE(IsFullscreen());
        const Presentation full = Present(window, renderer);
        EXPECT_EQ(full.logicalH, GetLogicalHeight());
        ToggleFullscreen();
        EXPECT_FALSE(IsFullscreen());
        const Presentation after = Present(window, renderer);

        EXPECT_EQ(after.scaleX, before.scaleX);
        EXPECT_EQ(after.scaleY, before.scaleY);
        EXPECT_EQ(after.viewport.x, before.viewport.x);
        EXPECT_EQ(after.viewport.y, before.viewport.y);
        EXPECT_EQ(after.viewport.w, before.viewport.w);
        EXPECT_EQ(after.viewport.h, before.viewport.h);
        EXPECT_EQ(after.logicalW, before.logicalW);
        EXPECT_EQ(after.logicalH, before.logicalH);
        EXPECT_EQ(after.windowW, before.windowW);
        EXPECT_EQ(after.windowH, before.windowH);
        EXPECT_EQ(GetWindowScale(), 3);

        // The display code must let go of the window before it is destroyed, or it would keep a
        // dangling pointer into the next round.
        SetWindow(nullptr);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
}

// Screenshots go to the current folder; each test runs in a fresh one.
class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // IMG_Init returns a set of format bits, which may include others, so only the PNG bit is
        // compared.
        ASSERT_EQ(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, IMG_INIT_PNG);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        surface_ = SDL_CreateRGBSurface(0, 320, 200, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
        // The clock stands still until a test moves now_. The function holds this object's
        // address, so TearDown has to remove it before the fixture goes away.
        SetTickSourceForTesting([this] { return now_; });
        ResetScreenshotStateForTesting();
    }
    void TearDown() override {
        SetTickSourceForTesting({});
        // The renderer draws into the surface, so it is destroyed first.
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
        std::filesystem::current_path(old_);
    }
    // The block covers x 5 to 15 and y 7 to 9. Being off centre, not square and of unequal colour
    // parts, it would reveal a shifted, flipped or channel-swapped picture.
    void Draw() {
        SDL_SetRenderDrawColor(renderer_, 10, 20, 30, 255);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, 250, 128, 0, 255);
        SDL_Rect r{5, 7, 11, 3};
        SDL_RenderFillRect(renderer_, &r);
    }

    testsupport::TempDir dir_{"quill-shots"};
    std::filesystem::path old_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::uint64_t now_ = 10000;
};

TEST_F(ScreenshotTest, NumbersFilesAndKeepsThePicture) {
    Draw();
    EXPECT_EQ(SaveScreenshot(renderer_).file, "screenshot_1.png");
    now_ += 200;
    EXPECT_EQ(SaveScreenshot(renderer_).file, "") << "within 500 ms of the last one";
    // Now 600 ms after the saved shot but only 400 after the refused one: a refusal neither
    // restarts the wait nor uses up a number.
    now_ += 400;
    EXPECT_EQ(SaveScreenshot(renderer_).file, "screenshot_2.png");

    SDL_Surface* loaded = IMG_Load("screenshot_1.png");
    ASSERT_NE(loaded, nullptr);
    // A fixed pixel format lets each pixel be compared as one 32-bit number, however the file was
    // decoded.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(argb->w, 320);
    ASSERT_EQ(argb->h, 200);
    int mismatches = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // Draw's colours as alpha, red, green, blue: 250, 128, 0 is FA8000 and 10, 20, 30 is
            // 0A141E.
            const Uint32 want = (x >= 5 && x < 16 && y >= 7 && y < 10) ? 0xFFFA8000u : 0xFF0A141Eu;
            // The pitch is in bytes, so it is divided by 4 to step through 32-bit pixels.
            const Uint32 got = static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x];
            mismatches += got != want;
        }
    SDL_FreeSurface(argb);
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ScreenshotTest, SkipsNamesAlreadyTaken) {
    std::ofstream("screenshot_1.png") << "x";
    std::ofstream("screenshot_2.png") << "x";
    Draw();
    EXPECT_EQ(SaveScreenshot(renderer_).file, "screenshot_3.png");
    EXPECT_EQ(std::filesystem::file_size("screenshot_1.png"), 1u) << "an existing file is never overwritten";
}

// On a full disk a screenshot is not saved, however far its file got: none is left, the failure
// is logged as a save's lines are, no "Saved" message shows, and its name is used up as a
// saved one's would be.
TEST_F(ScreenshotTest, OneThatCannotBeWrittenWholeIsNotKept) {
    Draw();
    ResetToastForTesting();
    ASSERT_EQ(SaveScreenshot(renderer_).file, "screenshot_1.png");
    EXPECT_EQ(GetToastTextForTesting(), "Saved screenshot_1.png");
    // The same picture is saved each time, so this size serves to choose the limits below and to
    // check the last file.
    const std::uintmax_t size = std::filesystem::file_size("screenshot_1.png");
    // The signature alone must be less than the file, or the limit of 8 would let it all fit.
    ASSERT_GT(size, 8u);
    std::filesystem::remove("screenshot_1.png");
    // Files may grow only so far: nothing of it fits, its signature only, half of it, all but
    // its last byte.
    int next = 2;
    for (const std::uintmax_t room : {std::uintmax_t{0}, std::uintmax_t{8}, size / 2, size - 1}) {
        SCOPED_TRACE(room);
        // Past the 500 ms wait, so that an empty name can only come from the failed write.
        now_ += 600;
        ResetToastForTesting();
        // The four failures use up numbers 2 to 5, which is why the last shot is number 6.
        const std::string name = "screenshot_" + std::to_string(next++) + ".png";
        testsupport::LogCapture log;
        Screenshot shot;
        {
            // The limit has its own block so that it covers the save alone and not the checks
            // after it.
            const testsupport::FileSizeLimit full(room);
            ASSERT_TRUE(full.Set());
            shot = SaveScreenshot(renderer_);
        }
        EXPECT_EQ(shot.file, "");
        EXPECT_EQ(shot.failure, name + " could not be written whole (File too large)");
        EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << "no part of the file is left";
        EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_INFO),
                  std::vector<std::string>{"Failed to save screenshot: " + shot.failure});
        // Counts lines of every priority, so the one above is the only one logged.
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(GetToastTextForTesting(), "");
    }
    now_ += 600;
    EXPECT_EQ(SaveScreenshot(renderer_).file, "screenshot_6.png") << "with room again";
    EXPECT_EQ(std::filesystem::file_size("screenshot_6.png"), size);
}

} // namespace
