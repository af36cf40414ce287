/*
 * Sends hand-made SDL events through RouteEvent and checks who gets them: the pause switch, the
 * quit dialog, the screenshot flag or the current scene. The fixture ties together a fake scene
 * that records what arrives, one loop state shared by the whole run, and a clock that stands still
 * until a test moves now_. Pause, clock, cursor and controller are reached through global
 * functions, so their state can outlive a test; the tests that pause therefore end unpaused. One
 * test also drives the mouse cursor after the routing, since a press can come both as an event and
 * as a polled button.
 */
#include "app/FrameLoop.h"

#include "app/Gamepad.h"
#include "app/MouseCursor.h"
#include "app/PlayClock.h"
#include "scene/Scene.h"

#include "support/Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records what reaches it; consumes the keys and controller presses it is told to.
class FakeScene : public Scene {
  public:
    // Records before answering, so seen also holds the events the scene consumes. A true answer
    // tells RouteEvent that the event is used up: Escape then opens no quit dialog. A key is
    // consumed on press and release alike.
    bool HandleEvent(const SDL_Event& event) override {
        seen.push_back(event.type);
        if (event.type == SDL_CONTROLLERBUTTONDOWN)
            return consumePad;
        return (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.keysym.sym == consumeKey;
    }
    int Count(Uint32 type) const { return static_cast<int>(std::count(seen.begin(), seen.end(), type)); }
    std::vector<Uint32> seen;
    SDL_Keycode consumeKey = SDLK_UNKNOWN;
    bool consumePad = false;
};

using testsupport::Key;

// The quit dialog is built once and answers through the flags it was first given, so the
// tests share one loop state that lives for the whole run, as the program's does.
FrameLoopState& SharedLoop() {
    static FrameLoopState loop;
    return loop;
}

class FrameLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Assigned in place, not made anew, so the flags keep the addresses the quit dialog holds.
        loop_ = FrameLoopState{};
        SetTickSourceForTesting([this] { return now_; });
        SDL_StopTextInput();
    }
    void TearDown() override {
        // The source captures this fixture, so it has to go before the fixture does.
        SetTickSourceForTesting({});
        SDL_StopTextInput();
    }
    // Takes a copy, so what RouteEvent changes in the event is lost to the caller; the test of
    // dropped strings calls RouteEvent itself for that reason.
    void Send(SDL_Event e) { RouteEvent(e, loop_, &scene_, nullptr); }

    std::uint64_t now_ = 1000;
    FrameLoopState& loop_ = SharedLoop();
    FakeScene scene_;
};

TEST_F(FrameLoopTest, PlayClockStandsStillWhilePaused) {
    EXPECT_EQ(GetGameTicks(), 1000u);
    SetPaused(true);
    now_ += 5000;
    EXPECT_EQ(GetGameTicks(), 1000u);
    SetPaused(false);
    EXPECT_EQ(GetGameTicks(), 1000u);
    now_ += 20;
    EXPECT_EQ(GetGameTicks(), 1020u);
    // The clock source now reads 6020 and the game 1020; the gap of 5000 is the time spent paused.
    EXPECT_EQ(now_ - GetGameTicks(), 5000u);
}

TEST_F(FrameLoopTest, HoldingPPausesOnce) {
    Send(Key(SDL_KEYDOWN, SDLK_p));
    EXPECT_TRUE(IsPaused());
    Send(Key(SDL_KEYDOWN, SDLK_p, true));
    Send(Key(SDL_KEYUP, SDLK_p));
    EXPECT_TRUE(IsPaused()) << "repeats and the release do not toggle";
    EXPECT_TRUE(scene_.seen.empty()) << "the pause key never reaches the scene";

    Send(Key(SDL_KEYDOWN, SDLK_a));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    Send(motion);
    EXPECT_TRUE(scene_.seen.empty()) << "everything but quit is dropped while paused";

    // Quit gets through the pause and leaves it on; the P after it is what ends the pause.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Send(quit);
    EXPECT_TRUE(loop_.quitRequested);
    Send(Key(SDL_KEYDOWN, SDLK_p));
    EXPECT_FALSE(IsPaused());
}

// With text input on, P is a letter for the scene; once paused, it ends the pause even though text
// input is still on.
TEST_F(FrameLoopTest, TypingPDoesNotPauseButPausedAlwaysUnpauses) {
    SDL_StartTextInput();
    Send(Key(SDL_KEYDOWN, SDLK_p));
    EXPECT_FALSE(IsPaused());
    ASSERT_EQ(scene_.seen.size(), 1u);

    SetPaused(true);
    Send(Key(SDL_KEYDOWN, SDLK_p));
    EXPECT_FALSE(IsPaused());
}

TEST_F(FrameLoopTest, DroppedStringsAreFreedOnEveryPath) {
    for (const bool paused : {false, true}) {
        for (const Uint32 type : {Uint32{SDL_DROPTEXT}, Uint32{SDL_DROPFILE}}) {
            SCOPED_TRACE(std::to_string(type) + (paused ? " paused" : ""));
            SetPaused(paused);
            // Counted before the copy is made, so an equal count afterwards means the string was
            // freed. The copy has to come from SDL_strdup, as the count covers SDL's own
            // allocations.
            const int allocations = SDL_GetNumAllocations();
            SDL_Event e{};
            e.type = type;
            e.drop.file = SDL_strdup("dropped text");
            RouteEvent(e, loop_, &scene_, nullptr);
            EXPECT_EQ(e.drop.file, nullptr);
            EXPECT_EQ(SDL_GetNumAllocations(), allocations);
        }
    }
    SetPaused(false);
    EXPECT_EQ(scene_.seen.size(), 2u) << "the scene still sees the drops it is not paused for";
}

// The frame loop routes the press to the scene, then the cursor reads the controller: a press
// the scene acted on must not click as well.
TEST_F(FrameLoopTest, AControllerPressActsOnce) {
    MouseCursor& cursor = GetMouseCursor();
    Gamepad& pad = GetGamepad();
    for (const bool consumed : {true, false}) {
        SCOPED_TRACE(consumed ? "the scene takes A" : "the scene leaves A");
        cursor.ResetForTesting();
        cursor.SetUsingGamepad(true);
        cursor.SetPosition(100, 100);
        scene_.seen.clear();
        scene_.consumePad = consumed;
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
        Send(e);
        // A fresh state has no previous buttons, so A reads as newly pressed here although the
        // scene may have consumed the same press as an event.
        Gamepad::FakeState state;
        state.buttons = 1u << SDL_CONTROLLER_BUTTON_A;
        pad.SetFakeStateForTesting(state);
        cursor.UpdateGamepad(&scene_, 16);
        EXPECT_EQ(scene_.Count(SDL_MOUSEBUTTONDOWN), consumed ? 0 : 1);

        // The next press is the cursor's again.
        state.previousButtons = state.buttons;
        // A release frame has to come between, or A would count as still held. The second press
        // comes without an event, so the count ends at 1 if the scene took the first press and at
        // 2 if it did not.
        state.buttons = 0;
        pad.SetFakeStateForTesting(state);
        cursor.UpdateGamepad(&scene_, 16);
        state.previousButtons = 0;
        state.buttons = 1u << SDL_CONTROLLER_BUTTON_A;
        pad.SetFakeStateForTesting(state);
        cursor.UpdateGamepad(&scene_, 16);
        EXPECT_EQ(scene_.Count(SDL_MOUSEBUTTONDOWN), consumed ? 1 : 2);
    }
    pad.SetFakeStateForTesting(std::nullopt);
    cursor.ResetForTesting();
}

TEST_F(FrameLoopTest, ControllerStartTogglesOnPressOnly) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    Send(e);
    EXPECT_TRUE(IsPaused());
    e.type = SDL_CONTROLLERBUTTONUP;
    Send(e);
    EXPECT_TRUE(IsPaused());
    e.type = SDL_CONTROLLERBUTTONDOWN;
    Send(e);
    EXPECT_FALSE(IsPaused());
}

TEST_F(FrameLoopTest, EscapeOpensQuitDialogUnlessConsumedOrRepeated) {
    scene_.consumeKey = SDLK_ESCAPE;
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    EXPECT_FALSE(loop_.quitDialogOpen) << "the scene took it";

    scene_.consumeKey = SDLK_UNKNOWN;
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE, true));
    EXPECT_FALSE(loop_.quitDialogOpen) << "a repeat does not open it";

    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    EXPECT_TRUE(loop_.quitDialogOpen);

    const std::size_t before = scene_.seen.size();
    Send(Key(SDL_KEYDOWN, SDLK_a));
    EXPECT_EQ(scene_.seen.size(), before) << "the open dialog takes every event";

    // Escape in the open dialog cancels: it closes and requests no quit. The next Escape opens it
    // again for Return.
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    EXPECT_FALSE(loop_.quitDialogOpen);
    EXPECT_FALSE(loop_.quitRequested);

    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    Send(Key(SDL_KEYDOWN, SDLK_RETURN));
    EXPECT_FALSE(loop_.quitDialogOpen);
    EXPECT_TRUE(loop_.quitRequested) << "Return activates Quit";
}

TEST_F(FrameLoopTest, ClosingTheWindowQuitsEvenWithTheQuitDialogOpen) {
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    ASSERT_TRUE(loop_.quitDialogOpen);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Send(quit);
    EXPECT_TRUE(loop_.quitRequested);
    EXPECT_EQ(scene_.seen.back(), static_cast<Uint32>(SDL_QUIT)) << "the scene hears of the quit too";
    Send(Key(SDL_KEYDOWN, SDLK_ESCAPE));
    EXPECT_FALSE(loop_.quitDialogOpen) << "the dialog still answers after the quit";
}

TEST_F(FrameLoopTest, ScreenshotOnF5Release) {
    Send(Key(SDL_KEYDOWN, SDLK_F5));
    EXPECT_FALSE(loop_.screenshotRequested);
    Send(Key(SDL_KEYUP, SDLK_F5));
    EXPECT_TRUE(loop_.screenshotRequested);
}

} // namespace
