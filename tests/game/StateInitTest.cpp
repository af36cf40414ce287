// The one global State set up on generated game folders of both games.
#include "game/State.h"

#include "data/AssetManager.h"
#include "data/LibPRules.h"
#include "game/PaintRamps.h"
#include "gfx/Bitmap.h"
#include "race/Driving.h"
#include "scenes/Intro.h"
#include "scenes/NameEntry.h"
#include "scenes/Newspaper.h"
#include "support/Events.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

class StateInit : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
    }
    void InitGame(int game, bool dos = false) {
        testsupport::WriteGameFolder(folder.path(), {game, dos, false, 300});
        GetState().Init(false, folder.path().string(), true, game == 2 ? 1 : 0, dos);
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir folder{"quill-game"};
};

SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

TEST_F(StateInit, FirstScenesOfBothGames) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        InitGame(game);
        State& state = GetState();
        // One owned car per model that a merged car spec names, the first one current.
        const auto& ids = state.GetCarSpecModelIds();
        const auto models = std::count_if(ids.begin(), ids.end(), [](std::int32_t id) { return id >= 0; });
        EXPECT_GT(models, 0);
        EXPECT_EQ(static_cast<long>(state.GetOwnedCars().size()), models);
        ASSERT_FALSE(state.GetOwnedCars().empty());
        EXPECT_EQ(state.GetCurrentCar(), state.GetOwnedCars().front().get());
        EXPECT_EQ(state.GetRacerPool().GetEntries().size(), 21u);
        EXPECT_EQ(state.GetRoster().GetOpponentCount(), 21);
        state.SetScene(SCENE_INTRO);
        EXPECT_NE(dynamic_cast<Intro*>(state.GetCurrentScene()), nullptr);
        state.SetScene(SCENE_NAME_ENTRY);
        EXPECT_NE(dynamic_cast<NameEntry*>(state.GetCurrentScene()), nullptr);
    }
}

// From the intro through name entry into a new game, as a player starts one.
TEST_F(StateInit, IntroAndNameEntryStartANewGame) {
    struct Case {
        int game;
        bool dos;
        int bankroll;
    };
    for (const Case c : {Case{1, false, 750}, Case{2, false, 750}, Case{2, true, 1200}, Case{1, true, 750}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        InitGame(c.game, c.dos);
        State& state = GetState();
        // Left over from a game before: a new game starts from a fresh calendar and record.
        state.GetReputation().drag_rep = 4;
        state.GetReputation().king_stage = 2;
        state.SetElapsedTicks(5000);
        state.SetSaveName("old slot");
        state.SetJailed(true);

        state.SetScene(SCENE_INTRO);
        state.GetCurrentScene()->HandleEvent(testsupport::Key(SDLK_SPACE));
        ASSERT_EQ(state.GetSceneId(), SCENE_NAME_ENTRY);
        Scene* entry = state.GetCurrentScene();
        entry->HandleEvent(Text("Anz"));
        entry->HandleEvent(testsupport::Key(SDLK_BACKSPACE));
        entry->HandleEvent(Text("n"));
        entry->HandleEvent(testsupport::Key(SDLK_RETURN));

        EXPECT_EQ(state.GetSceneId(), SCENE_NEWSPAPER);
        EXPECT_EQ(state.GetPlayerName(), "Ann");
        EXPECT_EQ(state.GetSaveName(), "Ann");
        EXPECT_EQ(state.GetBankroll(), c.bankroll);
        EXPECT_EQ(state.GetReputation(), Reputation{});
        EXPECT_EQ(state.GetElapsedTicks(), 0);
        EXPECT_EQ(state.GetLastChallenger(), -1);
        EXPECT_FALSE(state.IsJailed());
        EXPECT_GE(state.GetTrackVariant(), 0);
        EXPECT_LE(state.GetTrackVariant(), 9);
        EXPECT_NE(state.GetGameSeed(), 0u);
        EXPECT_EQ(state.GetCurrentCar(), nullptr);
        EXPECT_TRUE(state.GetOwnedCars().empty());
    }
}

TEST_F(StateInit, ClockRunsInTheCruiseOnlyWithDosArt) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        InitGame(1, dos);
        State& state = GetState();
        state.SetSceneDirect(SCENE_CRUISE); // starts the pending race, which takes its time
        state.SetElapsedTicks(0);
        state.AdvanceClock(250);
        // Rate 30 with DOS art: 7500 units, 2 ticks and 1500 over.
        EXPECT_EQ(state.GetElapsedTicks(), dos ? 2 : 0);
        state.AdvanceClock(250);
        EXPECT_EQ(state.GetElapsedTicks(), dos ? 5 : 0);
        state.SetSceneDirect(SCENE_INTRO);
    }
}

TEST_F(StateInit, RaceStartChargesItsTimeAndCruiseArrives) {
    InitGame(1);
    State& state = GetState();
    testsupport::LogCapture capture;
    state.SetElapsedTicks(0);
    struct Case {
        int type;
        int ticks;
        const char* line;
    };
    const Case cases[] = {
        {RACE_DRAG, 600, "Driving::OnSceneEnter - race starting: type=Drag bet=100 pinkSlip=1"},
        {RACE_ROAD, 1050, "Driving::OnSceneEnter - race starting: type=Road bet=100 pinkSlip=1"},
        {RACE_AQUEDUCT, 750, "Driving::OnSceneEnter - race starting: type=Aqueduct bet=100 pinkSlip=1"},
        {RACE_GRUDGE, 0, "Driving::OnSceneEnter - race starting: type=Grudge bet=100 pinkSlip=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        state.SetSceneDirect(SCENE_NEWSPAPER);
        const int before = state.GetElapsedTicks();
        state.SetPendingRace(c.type, 100, true);
        state.SetScene(SCENE_DRIVING);
        EXPECT_EQ(state.GetElapsedTicks() - before, c.ticks);
        EXPECT_TRUE(capture.Contains(c.line));
    }

    state.SetSceneDirect(SCENE_GARAGE);
    state.SetScene(SCENE_GAS_STATION);
    EXPECT_EQ(state.GetSceneId(), SCENE_CRUISE);
    EXPECT_TRUE(capture.Contains("Driving::OnSceneEnter - cruising to scene 2"));
    EXPECT_TRUE(state.GetDriving()->IsCruising());
    state.GetCurrentScene()->Update(16);
    EXPECT_EQ(state.GetSceneId(), SCENE_GAS_STATION);
    state.SetSceneDirect(SCENE_INTRO);
}

TEST_F(StateInit, PaintedOpponentPicturesStayOutOfThePlainCache) {
    InitGame(1);
    AssetManager& assets = *GetState().GetAssetManager();
    const std::size_t plain = assets.AssetCacheSize();
    Bitmap* before = assets.GetAsset(Asset{LibPAssetKind(1, 200, kGame1), 1, 200, kGame1});
    for (int paint = 0; paint < 13; ++paint)
        assets.UpdateAssetPainted(assets.GetLibP(kGame1), 200, paint, kGame1);
    EXPECT_EQ(assets.AssetCacheSize(), plain);
    EXPECT_EQ(assets.GetAsset(Asset{LibPAssetKind(1, 200, kGame1), 1, 200, kGame1}), before)
        << "the plain picture is still the one found";
    Bitmap* painted = assets.GetPaintedAsset(
        assets.GetLibP(kGame1), Asset{LibPAssetKind(1, 200, kGame1), 1, 200, kGame1}, GetPaintRamp(5));
    ASSERT_NE(painted, nullptr);
    EXPECT_NE(painted, before);
    // Asked again, the prepared copy is handed out, not decoded once more.
    assets.UpdateAssetPainted(assets.GetLibP(kGame1), 200, 5, kGame1);
    EXPECT_EQ(assets.GetPaintedAsset(assets.GetLibP(kGame1),
                                     Asset{LibPAssetKind(1, 200, kGame1), 1, 200, kGame1}, GetPaintRamp(5)),
              painted);
}

} // namespace
