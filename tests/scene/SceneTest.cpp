/*
 * Drives the scene base class through its fades, rendering, named drawables, zone hover, click
 * timing and dialogs. Time comes from a clock the fixture moves by hand, while clicks carry their
 * own timestamps. Input enters through HandleEvent, whose result tells whether the scene consumed
 * it: an open dialog gets it first, then the zones. The font, the tick source and the cursor are
 * global, so what a test installs there is taken out again.
 */
#include "scene/Scene.h"

#include "app/MouseCursor.h"
#include "app/PlayClock.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/SFont/SFont.h"
#include "scene/SceneLayout.h"
#include "support/DrawFixtures.h"
#include "support/LogCapture.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A scene that counts what the base class calls back.
class ProbeScene : public Scene {
  public:
    int fadeCompletions = 0;
    // The fade test loads a cursor picture under this same number; the two must agree.
    int cursorType = 3;
    bool showsCursor = false;
    // Counts first and then passes on to the base class, so the scene's own handling still runs.
    void OnFadeComplete() override {
        ++fadeCompletions;
        Scene::OnFadeComplete();
    }
    int GetCursorType() override { return cursorType; }
    bool ShowsCursor() override { return showsCursor; }
    void Draw() override {
        Scene::Draw();
        // Puts the bitmaps registered with AddDrawable on the canvas, which the render test reads
        // back.
        DrawDrawables();
    }
};

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock reads the member on each call, so a test moves time by assigning to now.
        // TearDown removes the function, which would otherwise keep a pointer to a dead fixture.
        SetTickSourceForTesting([this] { return now; });
        font = testsupport::MakeBlockFont(std::vector<int>(94, 3), 6);
        SetMainFontForTesting(font);
    }
    void TearDown() override {
        // The global font is cleared before the font is freed, so nothing can look up a dangling
        // pointer.
        SetMainFontForTesting(nullptr);
        SFont_FreeFont(font);
        SetTickSourceForTesting({});
    }

    SDL_Event Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // The timestamp t is what the click rule measures; it is independent of now.
    SDL_Event Click(Uint32 type, int x, int y, Uint32 t, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.timestamp = t;
        return e;
    }

    std::uint64_t now = 1000;
    SFont_Font* font = nullptr;
    testsupport::SoftwareCanvas canvas;
};

TEST_F(SceneTest, FadeInStepsEvery35MsAndCompletesOnce) {
    // The cursor only takes a type it has a picture for.
    std::map<int, std::unique_ptr<Bitmap>> pictures;
    pictures[3] = std::make_unique<Bitmap>(2, 2, 32);
    GetMouseCursor().LoadCursorTextures(pictures);
    // Declared after the pictures and so destroyed before them: the cursor lets go of its textures
    // while the bitmaps still exist.
    struct ReleaseCursor {
        ~ReleaseCursor() { GetMouseCursor().ReleaseTextures(); }
    } releaseCursor;
    ProbeScene scene;
    scene.Init(false);
    EXPECT_FALSE(GetMouseCursor().IsVisible());
    EXPECT_EQ(GetMouseCursor().GetCursorType(), 3);
    // One level per 35 ms: 250 / 35 gives 7, 524 / 35 gives 14, and 525 reaches 15. Completion
    // comes one step later, at 16 * 35 = 560, and the row at 900 shows that it does not come
    // twice.
    struct Step {
        std::uint64_t at;
        int level;
        int completions;
        int state;
    } steps[] = {{0, 0, 0, Scene::FADE_IN},      {250, 7, 0, Scene::FADE_IN},
                 {524, 14, 0, Scene::FADE_IN},   {525, 15, 0, Scene::FADE_IN},
                 {559, 15, 0, Scene::FADE_IN},   {560, 15, 1, Scene::FADE_SHOWN},
                 {900, 15, 1, Scene::FADE_SHOWN}};
    const std::uint64_t start = now;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        now = start + s.at;
        // The delta stays 16 while the clock jumps by up to 340 ms, so the level has to follow the
        // clock and not the deltas or the number of calls.
        scene.Update(16);
        EXPECT_EQ(scene.GetFadeLevel(), s.level);
        EXPECT_EQ(scene.fadeCompletions, s.completions);
        EXPECT_EQ(scene.GetFadeState(), s.state);
    }
}

TEST_F(SceneTest, FadeOutReachesBlackAt525MsAndHoldsDuringAPause) {
    ProbeScene scene;
    scene.Init(false);
    scene.StartFadeOut();
    const std::uint64_t start = now;
    now = start + 245;
    scene.Update(16);
    // The fade out counts down from 15 even though the fade in had not begun to rise: 245 / 35 = 7
    // steps, 15 - 7 = 8.
    EXPECT_EQ(scene.GetFadeLevel(), 8);

    SetPlayClockPaused(true);
    // Ticks go on during the pause, but the fade runs on the play clock, which stands still.
    now += 5000;
    scene.Update(16);
    EXPECT_EQ(scene.GetFadeLevel(), 8);
    SetPlayClockPaused(false);

    // Without the paused 5000 ms this makes 245 + 280 = 525, which is 15 steps and level 0. Unlike
    // the fade in, completion comes together with the last level.
    now += 280;
    scene.Update(16);
    EXPECT_EQ(scene.GetFadeLevel(), 0);
    EXPECT_EQ(scene.fadeCompletions, 1);
    EXPECT_EQ(scene.GetFadeState(), Scene::FADE_HIDDEN);
}

TEST_F(SceneTest, RendersBlackBackdropThenTheVeil) {
    ProbeScene scene;
    scene.Init(false);
    Bitmap white(4, 4, 32);
    SDL_FillRect(white.GetSurface(), nullptr, 0xFFFFFFFF);
    // The fill changed the surface; this brings the new pixels into the texture that is drawn.
    white.UpdateTexture();
    white.SetPosition(10, 10);
    scene.AddDrawable("white", &white);

    // Grey beforehand, so black at the corner proves that the scene painted it.
    canvas.Clear(50, 50, 50);
    scene.Render();
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFF000000u) << "no background: black";
    EXPECT_EQ(canvas.Pixel(11, 11), 0xFF000000u) << "fade level 0 veils everything";

    // Past the 560 ms a fade in takes, so no veil is left.
    now += 600;
    scene.Update(16);
    scene.Render();
    EXPECT_EQ(canvas.Pixel(11, 11), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFF000000u);

    // Half way through a fade the veil darkens without hiding.
    scene.StartFadeIn();
    // 250 ms is level 7 of 15, which would leave white at about 119; the bounds are wide enough
    // for rounding in the veil.
    now += 250;
    scene.Update(16);
    scene.Render();
    const Uint32 grey = canvas.Pixel(11, 11) & 0xFF;
    EXPECT_GT(grey, 60u);
    EXPECT_LT(grey, 200u);
}

TEST_F(SceneTest, DrawablesByName) {
    ProbeScene scene;
    Bitmap a, b, c;
    scene.AddDrawable("car", &a);
    scene.AddDrawable("car", &b);
    EXPECT_EQ(scene.GetDrawable("car"), &a);
    scene.SetDrawable("car", &c);
    EXPECT_EQ(scene.GetDrawable("car"), &c);
    // The other bitmap was added as "car" too, yet the lookup now gives null and does not fall
    // back to it. Setting an unknown name, as with "wheel", adds it.
    scene.SetDrawable("car", nullptr);
    scene.SetDrawable("wheel", &b);
    EXPECT_EQ(scene.GetDrawable("car"), nullptr);
    EXPECT_EQ(scene.GetDrawable("wheel"), &b);
    EXPECT_EQ(scene.GetDrawable("nothing"), nullptr);
}

TEST_F(SceneTest, HoverShowsTheFirstZoneTextAndClearsOffZones) {
    ProbeScene scene;
    scene.Init(false);
    // "small" lies inside "big" and comes first, so at (12, 12) the order in the list decides
    // until "small" is disabled.
    scene.GetZones() =
        SceneLayout::Load("[[zones]]\nid = \"small\"\ntext = \"Small\"\nrect = [10, 10, 10, 10]\n"
                          "[[zones]]\nid = \"big\"\ntext = \"Big\"\nrect = [0, 0, 100, 100]\n"
                          "[[zones]]\nid = \"none\"\ntext = \"None\"\nrect = [0, 0, 0, 0]\n");
    EXPECT_FALSE(scene.HandleEvent(Motion(12, 12)));
    EXPECT_EQ(scene.GetHud()->GetText(), "Small");
    scene.SetZoneEnabled("small", false);
    scene.HandleEvent(Motion(12, 12));
    EXPECT_EQ(scene.GetHud()->GetText(), "Big");

    // Moving off every zone empties the status line.
    auto inkOnLine = [&] {
        // Counts the opaque pixels in one row of the rendered line, so the check covers the
        // picture and not just the stored text.
        int ink = 0;
        SDL_Surface* s = scene.GetHud()->GetTextLine().GetSurface();
        for (int x = 0; x < 320; ++x)
            ink += testsupport::AlphaAt(s, x, 2) ? 1 : 0;
        return ink;
    };
    EXPECT_GT(inkOnLine(), 0);
    scene.HandleEvent(Motion(200, 150));
    EXPECT_EQ(inkOnLine(), 0);

    const std::vector<SDL_Rect> nav = scene.GetNavRects();
    // The disabled "small" is left out, but the empty "none" stays with width 0, so users of this
    // list must cope with empty rectangles.
    ASSERT_EQ(nav.size(), 2u);
    EXPECT_EQ(nav[0].w, 100);
    EXPECT_EQ(nav[1].w, 0);
    testsupport::LogCapture log;
    EXPECT_EQ(scene.GetZone("missing").GetId(), "");
    // Setting a text on an unknown id is ignored without a message: the one warning below comes
    // from GetZone.
    scene.SetZoneText("missing", "x");
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"Scene::GetZone: Zone not found: missing"});
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 1);
}

TEST_F(SceneTest, ClickRuleActsOnThePressOnly) {
    struct Event {
        Uint32 type;
        Uint32 at;
        bool consumed;
    };
    // A press acts at once, and what follows too soon is neither acted on nor consumed. For a
    // release the limit lies between 150 and 250 ms after the press, for a second press between
    // 100 and 300 ms.
    struct Case {
        const char* name;
        std::vector<Event> events;
        int actions;
    } cases[] = {
        {"quick click", {{SDL_MOUSEBUTTONDOWN, 5000, true}, {SDL_MOUSEBUTTONUP, 5150, false}}, 1},
        {"slow click acts once", {{SDL_MOUSEBUTTONDOWN, 5000, true}, {SDL_MOUSEBUTTONUP, 5250, true}}, 1},
        {"two presses 100 ms apart",
         {{SDL_MOUSEBUTTONDOWN, 5000, true}, {SDL_MOUSEBUTTONDOWN, 5100, false}},
         1},
        {"two clicks 300 ms apart",
         {{SDL_MOUSEBUTTONDOWN, 5000, true},
          {SDL_MOUSEBUTTONUP, 5050, false},
          {SDL_MOUSEBUTTONDOWN, 5300, true}},
         2},
        {"a lone release does nothing", {{SDL_MOUSEBUTTONUP, 5000, true}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per case, since the time of the last click would carry over and the cases
        // reuse the same timestamps.
        ProbeScene scene;
        scene.Init(false);
        scene.GetZones().emplace_back("buy", "Buy", 0, 0, 50, 50, true);
        int actions = 0;
        scene.GetZone("buy").onClick = [&] { ++actions; };
        for (const Event& e : c.events)
            EXPECT_EQ(scene.HandleEvent(Click(e.type, 10, 10, e.at)), e.consumed) << e.at;
        EXPECT_EQ(actions, c.actions);
    }

    ProbeScene scene;
    scene.Init(false);
    EXPECT_TRUE(scene.HandleEvent(Click(SDL_MOUSEBUTTONDOWN, 10, 10, 5000))) << "consumed without a zone";
    // Four seconds after the last press, so it is the button and not the timing that leaves this
    // unconsumed.
    EXPECT_FALSE(scene.HandleEvent(Click(SDL_MOUSEBUTTONDOWN, 10, 10, 9000, SDL_BUTTON_RIGHT)));
}

TEST_F(SceneTest, AnOpenDialogTakesEventsBeforeHoverAndClicks) {
    ProbeScene scene;
    scene.Init(false);
    // Covers the whole screen, so an event that slipped past the dialog would show as hover text
    // or a counted click.
    scene.GetZones().emplace_back("buy", "Buy", 0, 0, 320, 200, true);
    int zoneClicks = 0;
    scene.GetZone("buy").onClick = [&] { ++zoneClicks; };
    scene.GetBubbles().push_back(std::make_unique<Bubble>("Hello", 0, true));

    DialogConfig config;
    config.rect = {80, 80, 160, 40};
    int pressed = -1;
    config.onButtonPressed = [&](int id) { pressed = id; };
    ButtonConfig ok;
    ok.rect = {90, 90, 40, 16};
    ok.id = 4;
    config.buttons.push_back(ok);
    Dialog dialog(config);
    scene.ShowDialog(&dialog);
    EXPECT_FALSE(scene.GetBubbles()[0]->IsVisible());

    // Outside the dialog's rectangle and still consumed: the dialog blocks the whole scene.
    EXPECT_TRUE(scene.HandleEvent(Motion(5, 5)));
    EXPECT_EQ(scene.GetHud()->GetText(), "") << "no hover while the dialog is open";
    EXPECT_TRUE(scene.HandleEvent(Click(SDL_MOUSEBUTTONDOWN, 95, 95, 5000)));
    // Just 10 ms after the press, yet consumed: the zones' click timing does not apply to the
    // dialog.
    EXPECT_TRUE(scene.HandleEvent(Click(SDL_MOUSEBUTTONUP, 95, 95, 5010)));
    EXPECT_EQ(pressed, 4);
    EXPECT_EQ(zoneClicks, 0);

    dialog.Hide();
    EXPECT_FALSE(scene.HandleEvent(Motion(5, 5)));
    EXPECT_EQ(scene.GetHud()->GetText(), "Buy");
    EXPECT_TRUE(scene.HandleEvent(Click(SDL_MOUSEBUTTONDOWN, 5, 5, 6000)));
    EXPECT_EQ(zoneClicks, 1);
}

} // namespace
