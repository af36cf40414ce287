/*
 * Drives State's scene switching and its game clock and checks what each leaves behind. The
 * fixture creates the real scenes, puts recorders in place of most of them and gives these one
 * shared log, so a test can compare the order of exit and enter hooks. A switch test mostly places
 * the State with SetSceneDirect, calls SetScene and then reads the id, the scene object, the log
 * or the pending target. The clock and value tests use a State of their own without scenes, so
 * ticks come from their own calls alone.
 */
#include "game/State.h"

#include "scene/Scene.h"
#include "scenes/KingOfCounty.h"
#include "scenes/Newspaper.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the hooks State calls, in order, into a shared log.
class RecordingScene : public Scene {
  public:
    // The log is held by reference: all recorders write into one sequence, and the vector must
    // outlive them.
    RecordingScene(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void OnSceneEnter() override { log_.push_back("enter " + name_); }
    void OnSceneExit() override { log_.push_back("exit " + name_); }

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

class SceneSwitch : public ::testing::Test {
  protected:
    void SetUp() override {
        state.CreateScenes();
        for (int id = 0; id < 14; ++id) {
            // SCENE_KING_OF_COUNTY stays real because one test needs its actual type, and
            // SCENE_CAR_DEBUG is tested as a refused switch. Both slots in fakes stay null.
            if (id == SCENE_KING_OF_COUNTY || id == SCENE_CAR_DEBUG)
                continue;
            // The name is the decimal id, so entering SCENE_INTRO logs "enter 12". State gets a
            // raw pointer; ownership stays in fakes.
            fakes[id] = std::make_unique<RecordingScene>(std::to_string(id), log);
            state.SetSceneObjectForTesting(id, fakes[id].get());
        }
    }

    State state;
    // Declared before fakes: members are destroyed in reverse order, so the recorders go before
    // the log they refer to.
    std::vector<std::string> log;
    std::array<std::unique_ptr<RecordingScene>, 14> fakes;
};

TEST_F(SceneSwitch, FirstSwitchCallsNoExitHook) {
    // A State starts with the id SCENE_GARAGE but without a scene object, so the first switch has
    // nothing to leave.
    EXPECT_EQ(state.GetCurrentScene(), nullptr);
    state.SetScene(SCENE_INTRO);
    EXPECT_EQ(state.GetSceneId(), SCENE_INTRO);
    EXPECT_EQ(state.GetCurrentScene(), fakes[SCENE_INTRO].get());
    EXPECT_EQ(log, (std::vector<std::string>{"enter 12"}));
    EXPECT_EQ(state.GetCurrentScene()->GetFadeState(), Scene::FADE_IN);
}

TEST_F(SceneSwitch, MovesBetweenTownPlacesCruise) {
    struct Case {
        int from;
        int to;
        int sceneAfter;    // id the switch lands on
        int pendingTarget; // -1: no cruise pending
    };
    // Moves among garage, diner and gas station go through the cruise; those to or from the
    // newspaper, to the drive or to the same place do not. Garage to diner thus lands on
    // SCENE_CRUISE with SCENE_DINER pending.
    const Case cases[] = {
        {SCENE_GARAGE, SCENE_DINER, SCENE_CRUISE, SCENE_DINER},
        {SCENE_DINER, SCENE_GAS_STATION, SCENE_CRUISE, SCENE_GAS_STATION},
        {SCENE_GARAGE, SCENE_NEWSPAPER, SCENE_NEWSPAPER, -1},
        {SCENE_DINER, SCENE_DRIVING, SCENE_DRIVING, -1},
        {SCENE_NEWSPAPER, SCENE_GARAGE, SCENE_GARAGE, -1},
        {SCENE_GARAGE, SCENE_GARAGE, SCENE_GARAGE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // Placed without a cruise; clearing the log afterwards drops the hooks of this setup step.
        state.SetSceneDirect(c.from);
        log.clear();
        state.SetScene(c.to);
        EXPECT_EQ(state.GetSceneId(), c.sceneAfter);
        EXPECT_EQ(state.GetCurrentScene(), fakes[c.sceneAfter].get());
        // Exit comes before enter, and a switch to the scene already shown still runs both.
        EXPECT_EQ(log, (std::vector<std::string>{"exit " + std::to_string(c.from),
                                                 "enter " + std::to_string(c.sceneAfter)}));
        // Preset to -1, so a call that returns false and leaves the value alone matches the -1 in
        // the table.
        int target = -1;
        EXPECT_EQ(state.TakePendingScene(target), c.pendingTarget >= 0);
        EXPECT_EQ(target, c.pendingTarget);
        // Taken once only; the out value is left alone afterwards.
        target = 99;
        EXPECT_FALSE(state.TakePendingScene(target));
        EXPECT_EQ(target, 99);
    }
}

TEST_F(SceneSwitch, DirectSwitchSkipsTheCruiseOnce) {
    state.SetSceneDirect(SCENE_GARAGE);
    state.SetScene(SCENE_DINER); // into the cruise
    int target = 0;
    ASSERT_TRUE(state.TakePendingScene(target));
    // The taken target is handed on as the arrival: the switch lands on the diner and leaves no
    // new target pending.
    state.SetSceneDirect(target);
    EXPECT_EQ(state.GetSceneId(), SCENE_DINER);
    EXPECT_EQ(state.GetCurrentScene(), fakes[SCENE_DINER].get());
    EXPECT_FALSE(state.TakePendingScene(target));
    // The direct flag lasts one switch.
    state.SetScene(SCENE_GARAGE);
    EXPECT_EQ(state.GetSceneId(), SCENE_CRUISE);
}

TEST_F(SceneSwitch, WithoutTheDrivingSceneNoCruise) {
    // CreateScenes is not called, so there is no driving scene to cruise in and SetScene goes
    // straight to the diner. The id changes even without scene objects.
    State bare;
    bare.SetSceneDirect(SCENE_GARAGE);
    bare.SetScene(SCENE_DINER);
    EXPECT_EQ(bare.GetSceneId(), SCENE_DINER);
    int target = 0;
    EXPECT_FALSE(bare.TakePendingScene(target));
}

TEST_F(SceneSwitch, DebugScenesAreRefusedAndTheOldSceneStays) {
    // Set up before the refused switches so that it sees their messages. The texts checked below
    // belong to a build without debug_ui.
    testsupport::LogCapture capture;
    state.SetSceneDirect(SCENE_DINER);
    log.clear();
    state.SetScene(SCENE_CAR_DEBUG);
    state.SetScene(SCENE_SFX_DEBUG);
    // Refused as well: 15 lies beyond the fixture's 14 slots and -1 below them.
    state.SetScene(15);
    state.SetScene(-1);
    EXPECT_EQ(state.GetSceneId(), SCENE_DINER);
    EXPECT_EQ(state.GetCurrentScene(), fakes[SCENE_DINER].get());
    EXPECT_TRUE(log.empty()) << "neither an exit nor an enter hook runs";
    EXPECT_EQ(capture.Count(SDL_LOG_PRIORITY_INFO, "SCENE_CAR_DEBUG is only available in debug_ui builds"),
              1);
    EXPECT_EQ(capture.Count(SDL_LOG_PRIORITY_INFO, "SCENE_SFX_DEBUG is only available in debug_ui builds"),
              1);
}

TEST_F(SceneSwitch, KingOfCountyIsBuiltAfreshOnEveryEntry) {
    state.SetScene(SCENE_KING_OF_COUNTY);
    // The cast works because the fixture left this scene real. The pointer is read only before the
    // next switch, since a later entry builds another object.
    auto* first = dynamic_cast<KingOfCounty*>(state.GetCurrentScene());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->InsertsPlayer());
    state.SetScene(SCENE_DINER);
    // Set between the two visits, so the second object has to pick up the flag at its own entry.
    state.SetJailed(true);
    state.SetScene(SCENE_KING_OF_COUNTY);
    auto* second = dynamic_cast<KingOfCounty*>(state.GetCurrentScene());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->InsertsPlayer()) << "a jailed player is not put in the hall of fame";
}

TEST_F(SceneSwitch, EndingFollowsTheGameAndNewspaperPicksItsFrontPage) {
    state.SetScene(SCENE_ENDING);
    EXPECT_EQ(state.GetCurrentScene(), fakes[SCENE_ENDING].get());
    // Without a game the paper turns one front page a visit, as game 1's Amiga paper does.
    EXPECT_EQ(state.GetNewspaper()->GetFrontPageIndex(), 0);
    // The scene slot holds a recorder, so the page is turned by State and not by the newspaper's
    // own enter hook: from 0 to 2 in two visits.
    state.SetScene(SCENE_NEWSPAPER);
    state.SetScene(SCENE_NEWSPAPER);
    EXPECT_EQ(state.GetNewspaper()->GetFrontPageIndex(), 2);
}

TEST(GameClock, RunsInTownScenesOnly) {
    struct Case {
        int scene;
        std::int32_t ticks;
        std::int32_t ticksAfterTwo; // a second 250 ms carries the remainder
    };
    // Rate 25: 250 ms give 6250 units, 2 ticks and 250 left over; twice gives 4 ticks + 500.
    const Case cases[] = {{SCENE_GARAGE, 2, 4},        {SCENE_DINER, 2, 4},        {SCENE_GAS_STATION, 2, 4},
                          {SCENE_NEWSPAPER, 2, 4},     {SCENE_GRUDGE_NIGHT, 2, 4}, {SCENE_CRUISE, 0, 0},
                          {SCENE_DRIVING, 0, 0},       {SCENE_INTRO, 0, 0},        {SCENE_NAME_ENTRY, 0, 0},
                          {SCENE_KING_OF_COUNTY, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // New for each case, so no remainder is carried over. Without scenes, entering the cruise
        // or the drive charges no race time.
        State state;
        state.SetSceneDirect(c.scene);
        state.AdvanceClock(250);
        EXPECT_EQ(state.GetElapsedTicks(), c.ticks);
        state.AdvanceClock(250);
        EXPECT_EQ(state.GetElapsedTicks(), c.ticksAfterTwo);
    }
    // 120 ms make one tick; 119 ms make none until the next frame adds to them.
    State state;
    // 119 ms at rate 25 are 2975 units, 25 short of the 3000 a tick takes; one more millisecond
    // fills it. A new State stands in the garage, where the clock runs.
    state.AdvanceClock(119);
    EXPECT_EQ(state.GetElapsedTicks(), 0);
    state.AdvanceClock(1);
    EXPECT_EQ(state.GetElapsedTicks(), 1);
}

TEST(GameClock, TicksHalfHoursAndTexts) {
    State state;
    state.AddTicks(600);
    // A unit adds 150 ticks: 600 + 3 * 150 = 1050, and 1050 / 150 is the 7 that both getters below
    // return.
    state.AddTicksForUnits(3);
    EXPECT_EQ(state.GetElapsedTicks(), 1050);
    EXPECT_EQ(state.GetHoursElapsed(), 7);
    EXPECT_EQ(state.GetHallScore(), 7);
    // With 300 ticks to an hour and 5 to a minute, the 750 ticks past 3600 read as 02:30.
    state.SetElapsedTicks(3600 + 300 * 2 + 5 * 30);
    EXPECT_EQ(state.GetDateString(), "June 17, 1963");
    EXPECT_EQ(state.GetClockString(), "02:30");
}

TEST(StateValues, ConstructionAndAccessors) {
    State state;
    EXPECT_EQ(state.GetBankroll(), 5750);
    EXPECT_EQ(state.GetPlayerName(), "Player");
    EXPECT_EQ(state.GetSaveName(), "Player") << "the player's name stands in for an empty save name";
    EXPECT_EQ(state.GetLastChallenger(), -1);
    EXPECT_EQ(state.GetPendingRaceType(), RACE_ROAD);
    EXPECT_EQ(state.GetPendingBet(), 50);
    EXPECT_FALSE(state.IsPinkSlipRace());
    EXPECT_EQ(state.GetSceneId(), SCENE_GARAGE);
    EXPECT_EQ(state.GetAssetManager(), nullptr);

    state.SetPlayerName("Ann");
    EXPECT_EQ(state.GetSaveName(), "Ann");
    // A save name of its own takes over from the player's name.
    state.SetSaveName("slot");
    EXPECT_EQ(state.GetSaveName(), "slot");
    state.SetPlayerName("");
    EXPECT_EQ(state.GetPlayerName(), "Player");

    // The variant wraps into 0 to 9 for negative input too: -3 % 10 is -3 in C++, and 10 more
    // gives 7; -2147483647 leaves -7 and ends at 3.
    const std::pair<int, int> variants[] = {{-3, 7}, {25, 5}, {0, 0}, {9, 9}, {-10, 0}, {-2147483647, 3}};
    for (auto [in, out] : variants) {
        state.SetTrackVariant(in);
        EXPECT_EQ(state.GetTrackVariant(), out) << in;
    }
}

} // namespace
