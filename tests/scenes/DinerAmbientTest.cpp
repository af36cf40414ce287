// The diner's small life on the scene harness's clock and seed: who may start when, the
// pedestrian's pause, and his pixels where his path puts him.
#include "scenes/Diner.h"

#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/AnimatedBitmap.h"
#include "scenes/DinerAmbientRules.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::SceneHarness;

// Runs the diner frame by frame and watches its pedestrian and window figure through the scene's
// getters. Start builds a fresh harness and enters the diner; a test then either waits for a
// random start or forces one, and steps until the step number falls back to -1, which means that
// nothing runs. Positions and frames are compared with the script functions, times with the step
// counts, and one test also looks at the drawn pixels.
class DinerAmbientTest : public ::testing::Test {
  protected:
    void Start(int game, bool dos, bool jailed = false) {
        // The old harness goes before the new one is built, so two never exist at once when a test
        // calls Start in a loop.
        harness.reset();
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        State& state = harness->GetState();
        if (state.GetCurrentCar())
            state.GetCurrentCar()->SetFuelTenths(100);
        // Set before the diner is entered, so that jail already holds in its first frame.
        state.SetJailed(jailed);
        harness->Enter(SCENE_DINER);
        diner = dynamic_cast<Diner*>(harness->CurrentScene());
        ASSERT_NE(diner, nullptr);
    }
    struct Seen {
        bool walker = false;
        bool window = false;
    };
    Seen Watch(double seconds) {
        Seen seen;
        for (int i = 0; i < static_cast<int>(seconds * 1000 / SceneHarness::kFrameMs); ++i) {
            harness->Step();
            // The flags stick: one frame with a running step is enough, even if the animation ends
            // before the watch does.
            seen.walker = seen.walker || diner->GetWalkerStep() >= 0;
            seen.window = seen.window || diner->GetWindowStep() >= 0;
        }
        return seen;
    }
    // Milliseconds of play until the running walk ends.
    std::uint64_t WalkLength() {
        const std::uint64_t start = harness->Now();
        // The cap of 2000 frames turns a walk that never ends into a failed length check instead
        // of a hang.
        for (int i = 0; i < 2000 && diner->GetWalkerStep() >= 0; ++i)
            harness->Step();
        return harness->Now() - start;
    }

    std::unique_ptr<SceneHarness> harness;
    Diner* diner = nullptr;
};

TEST_F(DinerAmbientTest, WhoMayStart) {
    struct Case {
        int game;
        bool dos;
        bool jailed;
        bool walker;
        bool window;
    };
    const Case cases[] = {
        {1, false, true, false, true},   // jailed in game 1: the window only
        {1, false, false, true, true},   //
        {1, true, true, false, true},    //
        {2, true, true, false, false},   // jailed in game 2's DOS art: nothing
        {2, true, false, true, false},   // the DOS pedestrian, no window
        {2, false, false, false, false}, // game 2's Amiga art has none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.game) + (c.dos ? " dos" : " amiga") + (c.jailed ? " jailed" : ""));
        Start(c.game, c.dos, c.jailed);
        // Starts hang on a roll, so the watch is long; where nothing may start, all 150 seconds
        // must stay quiet.
        const Seen seen = Watch(150.0);
        EXPECT_EQ(seen.walker, c.walker);
        EXPECT_EQ(seen.window, c.window);
    }
}

TEST_F(DinerAmbientTest, NoRollWhileAnAnimationRuns) {
    Start(1, false);
    diner->StartWindowAnimation();
    // The roll clock must stand still while the window figure moves, so every later reading has to
    // equal this one.
    const double rolled = diner->GetRollSeconds();
    for (int i = 0; i < 60 && diner->GetWindowStep() >= 0; ++i) {
        harness->Step();
        EXPECT_DOUBLE_EQ(diner->GetRollSeconds(), rolled);
        EXPECT_EQ(diner->GetWalkerStep(), -1);
    }
    // Still running after the loop, which shows that all 60 frames were checked and the loop did
    // not stop early.
    EXPECT_GE(diner->GetWindowStep(), 0);
}

TEST_F(DinerAmbientTest, TheInboundPedestrianPausesOnlyWithExtraAnimations) {
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra);
        Start(1, false);
        harness->Assets().ExtraAnimations() = extra;
        diner->StartWalker(0);
        bool paused = false;
        const std::uint64_t start = harness->Now();
        for (int i = 0; i < 2000 && diner->GetWalkerStep() >= 0; ++i) {
            harness->Step();
            if (diner->IsWalkerPausing()) {
                paused = true;
                // During the pause the other direction's sprite stands in for the walker, at the x
                // of step 56, which is 128, while the walking sprite is hidden.
                const AnimatedBitmap* standing = diner->GetWalkerSprite(1);
                ASSERT_NE(standing, nullptr);
                EXPECT_TRUE(standing->IsVisible());
                EXPECT_EQ(standing->GetFrame(), 10);
                EXPECT_EQ(standing->GetRect().x, WalkerPathX(0, 56));
                EXPECT_FALSE(diner->GetWalkerSprite(0)->IsVisible());
            }
        }
        const double length = static_cast<double>(harness->Now() - start);
        // Also proves that the checks inside the loop ran when the pause was due.
        EXPECT_EQ(paused, extra);
        EXPECT_NEAR(length, kWalkerSteps * kWalkerStepMs + (extra ? kWalkerPauseMs : 0.0), 40.0);
        // Who went in stays at the door until he comes out.
        EXPECT_TRUE(diner->IsSomeoneInside());
        EXPECT_TRUE(diner->GetWalkerSprite(0)->IsVisible());
        // An outbound walk never pauses.
        diner->StartWalker(1);
        // In the second pass extra animations are still on, so the plain length ties the pause to
        // the inbound direction.
        EXPECT_NEAR(static_cast<double>(WalkLength()), kWalkerSteps * kWalkerStepMs, 40.0);
        EXPECT_FALSE(diner->IsSomeoneInside());
    }
}

TEST_F(DinerAmbientTest, ThePedestrianIsDrawnWherePathPutsHim) {
    Start(1, false);
    // Below the diner's front, which hides his upper part.
    const int y = 115;
    harness->Step();
    // Taken with nobody there. At step 20 the walker's x is -40 + 20 * 3 = 20, so x + 16 is this
    // same pixel 36, now covered, while x - 4 = 16 lies just left of him and must still show this
    // colour.
    const Uint32 before = harness->Pixel(36, y);
    diner->StartWalker(0);
    while (diner->GetWalkerStep() < 20)
        harness->Step();
    const int x = WalkerPathX(0, diner->GetWalkerStep());
    const AnimatedBitmap* walker = diner->GetWalkerSprite(0);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->GetRect().x, x);
    EXPECT_EQ(walker->GetRect().y, 68);
    EXPECT_EQ(walker->GetFrame(), WalkerFrame(diner->GetWalkerStep()));
    EXPECT_NE(harness->Pixel(x + 16, y), before);
    EXPECT_EQ(harness->Pixel(x - 4, y), before);

    // Leaving resets everything.
    harness->Enter(SCENE_GARAGE);
    // The scene object outlives the visit, so it can still be read from the garage.
    EXPECT_EQ(diner->GetWalkerStep(), -1);
    EXPECT_EQ(diner->GetWindowStep(), -1);
    EXPECT_FALSE(diner->IsSomeoneInside());
    EXPECT_DOUBLE_EQ(diner->GetRollSeconds(), 0.0);
}

TEST_F(DinerAmbientTest, TheDosPedestrianWalksItsOwnScript) {
    Start(2, true);
    diner->StartWalker(1);
    harness->Step(10);
    const int step = diner->GetWalkerStep();
    ASSERT_GE(step, 0);
    const AnimatedBitmap* walker = diner->GetWalkerSprite(1);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->GetRect().x, DosWalkerPathX(1, step));
    EXPECT_EQ(walker->GetRect().y, 82);
    EXPECT_EQ(walker->GetFrame(), DosWalkerFrame(1, step));
    // WalkLength starts counting after the ten frames stepped above; the 160 ms adds them back, 16
    // ms each.
    EXPECT_NEAR(static_cast<double>(WalkLength()) + 160.0, kDosWalkerSteps * kDosWalkerStepMs, 40.0);
}

} // namespace
