// The scene harness itself: the real State on a generated folder, a driven clock, recorded
// sound calls and input through the frame loop's routing.
#include "support/SceneHarness.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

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

} // namespace
