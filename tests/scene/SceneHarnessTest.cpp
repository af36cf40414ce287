// The scene harness itself: the real State on a generated folder, a driven clock, recorded
// sound calls and input through the frame loop's routing.
#include "support/SceneHarness.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "game/Roster.h"
#include "game/State.h"
#include "scene/Scene.h"
#include "support/FrameHash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;

TEST(SceneHarness, RunsEveryGameAndArtOnTheRealState) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            SceneHarness harness({game, dos});
            EXPECT_EQ(harness.Assets().GetGame(), game == 2 ? kGame2 : kGame1);
            EXPECT_EQ(harness.Assets().UsesDosArt(), dos);
            ASSERT_NE(harness.Assets().GetAudio(), nullptr);
            harness.Enter(SCENE_GARAGE);
            ASSERT_NE(harness.CurrentScene(), nullptr);
            EXPECT_EQ(harness.CurrentScene()->GetFadeState(), Scene::FADE_SHOWN);
            const std::uint64_t before = harness.Now();
            harness.Step(10);
            EXPECT_EQ(harness.Now() - before, 160u);
            EXPECT_EQ(GetGameTicks(), harness.Now());
        }
}

TEST(SceneHarness, RecordsSoundCallsAndKeepsSettingsApart) {
    SceneHarness harness;
    AudioManager* audio = harness.Assets().GetAudio();
    ASSERT_NE(audio, nullptr);
    // An Amiga sticker sound is played as the bash sound; only the outer call is reported.
    audio->PlaySound(24, 1.0f, 0);
    audio->StartLoop(0, 0.5f);
    audio->StopLoop(0);
    ASSERT_EQ(harness.AudioCalls().size(), 3u);
    EXPECT_STREQ(harness.AudioCalls()[0].call, "PlaySound");
    EXPECT_EQ(harness.AudioCalls()[0].id, 24);
    EXPECT_FLOAT_EQ(harness.AudioCallsNamed("StartLoop").at(0).volume, 0.5f);
    EXPECT_EQ(harness.AudioCallsNamed("StopLoop").size(), 1u);

    harness.Assets().SaveSettings();
    EXPECT_TRUE(std::filesystem::exists(harness.SettingsFolder() / "config.txt"));
}

TEST(SceneHarness, QueuedQuitReachesTheFrameLoop) {
    SceneHarness harness;
    harness.Enter(SCENE_GARAGE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(harness.QuitRequested());
    harness.Step();
    EXPECT_TRUE(harness.QuitRequested());
}

// The program loads the game on a thread that has no renderer while its window opens. What the
// scenes build then is drawn from the first frame on as if it had been built on the drawing
// thread: the title and ending frames, the bubbles, the strips drawn again over the car.
TEST(SceneHarness, ScenesLoadedOffTheDrawingThreadDrawTheSameFrames) {
    struct Case {
        int game;
        bool dos;
        std::vector<int> scenes;
    };
    const Case cases[] = {
        {1, false, {SCENE_INTRO, SCENE_GAS_STATION, SCENE_DINER, SCENE_GARAGE, SCENE_NEWSPAPER}},
        {1, true, {SCENE_GAS_STATION, SCENE_DINER, SCENE_GARAGE}},
        {2, false, {SCENE_INTRO, SCENE_GAS_STATION, SCENE_DINER, SCENE_ENDING}},
        {2, true, {SCENE_GAS_STATION, SCENE_DINER, SCENE_ENDING}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        std::vector<std::string> frames[2];
        for (bool offThread : {false, true}) {
            SceneHarnessOptions options;
            options.game = c.game;
            options.dos = c.dos;
            options.loadOffThread = offThread;
            SceneHarness harness(options);
            for (int scene : c.scenes) {
                // Who drives up to the diner depends on the last opponent, whom the game before
                // left in the global State: both runs get the same one.
                if (scene == SCENE_DINER)
                    harness.GetState().SetCurrentOpponent(harness.GetState().GetRoster().GetOpponent(0));
                harness.Enter(scene);
                // The first frame shown, then one 3.2 s on, with the car driving in.
                for (int steps : {1, 200}) {
                    harness.Step(steps);
                    frames[offThread].push_back("scene " + std::to_string(scene) + " at " +
                                                std::to_string(harness.Now()) + ": " +
                                                testsupport::FrameHash(harness, {0, 0, 320, 200}));
                }
            }
        }
        ASSERT_EQ(frames[0].size(), frames[1].size());
        for (std::size_t i = 0; i < frames[0].size(); ++i)
            EXPECT_EQ(frames[1][i], frames[0][i]);
    }
}

} // namespace
