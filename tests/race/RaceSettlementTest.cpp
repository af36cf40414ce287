// What a race leaves behind on the real State: the car that raced, the prize of a pink-slip
// race, the end of the game after beating the King, and the way out of the result.
#include "race/Driving.h"

#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/Opponent.h"
#include "game/RacerPool.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/CarState.h"
#include "race/RaceResult.h"
#include "race/RaceSim.h"
#include "race/Racing.h"
#include "scenes/GrudgeNight.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

namespace F = vlrace::RaceEndFlags;
using testsupport::SceneHarness;

// The pointer is dereferenced without a check, so the tests call this only after the harness has
// entered SCENE_DRIVING.
Driving& TheDriving() {
    return *GetState().GetDriving();
}

// One car, current, fuelled and on fresh tyres; no spares.
std::shared_ptr<Car> OneCar(State& state) {
    auto& owned = state.GetOwnedCars();
    EXPECT_GE(owned.size(), 1u);
    // Exactly one car remains, so an owned count of 2 after a race can only mean that one car was
    // won.
    owned.resize(1);
    owned[0]->SetFuelTenths(100);
    // Refitting the class the car already has takes the wear off without changing what it drives
    // on.
    owned[0]->FitNewTires(owned[0]->GetTireClass());
    state.SetCurrentCar(owned[0]);
    // With no spare to fall back on, blown tyres have to be paid for, which the busted cases count
    // on.
    state.GetSpareTires().clear();
    return owned[0];
}

// Makes `opponent` the one the next race is against.
void RaceAgainst(State& state, Opponent* opponent) {
    ASSERT_NE(opponent, nullptr);
    state.SetCurrentOpponent(opponent);
    state.GetRoster().NextOpponent();
    ASSERT_EQ(state.GetCurrentOpponent(), opponent);
}

// Lets the start be given, then puts the player past the finish line ahead of the opponent,
// stopped, with `engineStress` more engine wear, and runs the frames until the race is over.
void WinRace(SceneHarness& harness, int segment, int engineStress = 0) {
    vlrace::RaceSim& sim = TheDriving().GetRacing()->GetMutableSim();
    // The frame limit turns a start that never comes into a failed test instead of an endless
    // loop. The simulation must be past staging before the cars are moved, because the race is
    // decided only once it runs.
    for (int i = 0; i < 2000 && sim.IsStaging(); ++i)
        harness.Step();
    ASSERT_FALSE(sim.IsStaging());
    vlrace::CarState& player = sim.MutablePlayer();
    player.engineStress = static_cast<decltype(player.engineStress)>(player.engineStress + engineStress);
    // A segment short of the finish is raised to one past it, so callers pass 0 when the exact
    // place does not matter.
    player.segment = std::max(segment, sim.FinishSegment() + 1);
    // A loser is named only when the player has stopped after the finish; a rolling car would
    // delay the end of the race.
    player.speed = 0;
    sim.MutableOpponent().segment = player.segment - 20;
    for (int i = 0; i < 200 && !TheDriving().IsRaceOver(); ++i)
        harness.Step();
    ASSERT_TRUE(TheDriving().IsRaceOver());
    ASSERT_TRUE(TheDriving().GetEndContext().won);
}

// Lets the result come up, waits out the 4 s in which keys are swallowed and presses a key.
void LeaveResult(SceneHarness& harness) {
    // The result screen is first given time to appear, within a limit of 150 frames, because the
    // wait that follows has to cover the whole time in which it ignores keys.
    for (int i = 0; i < 150 && TheDriving().IsEndScreenPending(); ++i)
        harness.Step();
    harness.Step(260);
    harness.Key(SDLK_SPACE);
}

TEST(RaceSettlement, WonPinkSlipSettlesOnTheCarThatRaced) {
    SceneHarness harness;
    State& state = harness.GetState();
    const std::shared_ptr<Car> mine = OneCar(state);
    Opponent* loser = state.GetOpponentForPoolEntry(state.GetRacerPool().GetEntries().at(0));
    RaceAgainst(state, loser);
    ASSERT_NE(loser->car, nullptr);
    // Settling the race clears loser->car, so this shared pointer keeps the prize within reach for
    // the checks below.
    const std::shared_ptr<Car> prize = loser->car;
    // 60 differs from the 100 in the player's car, so fuel burnt from the wrong car would show up
    // in either number.
    prize->SetFuelTenths(60);
    const int prizeEngineWear = prize->GetEngine().wear;

    state.SetPendingRace(RACE_DRAG, 0, true);
    harness.Enter(SCENE_DRIVING);
    // Read after the scene is entered and before the race, so the later comparison covers only the
    // wear of the race itself. The 150 of extra stress given to WinRace is there to make that wear
    // rise.
    const int myEngineWear = mine->GetEngine().wear;
    WinRace(harness, 260, 150);

    ASSERT_EQ(state.GetOwnedCars().size(), 2u) << "the prize joins the garage";
    EXPECT_EQ(loser->car, nullptr);
    // The tank started at 100 tenths, so the race costs 5.
    EXPECT_EQ(mine->GetFuelTenths(), 95) << "the car that raced burns the race's fuel";
    EXPECT_EQ(prize->GetFuelTenths(), 60) << "the prize did not race";
    EXPECT_GT(mine->GetEngine().wear, myEngineWear);
    EXPECT_EQ(prize->GetEngine().wear, prizeEngineWear);
    EXPECT_TRUE(TheDriving().CarNeedsTheGarage()) << "a pink-slip race ends in the garage";
    EXPECT_EQ(TheDriving().GetResultMessage().textId, 77);
}

TEST(RaceSettlement, BeatingTheKingOnTheRoadEndsTheGame) {
    // The same win over the King is settled by race type: on the road it triggers the end of the
    // game, while on the strip the story goes on at the diner.
    struct Case {
        const char* name;
        int type;
        int textId;
        int nextScene;
    };
    const Case cases[] = {{"road race", RACE_ROAD, 79, SCENE_ENDING},
                          {"drag race", RACE_DRAG, 78, SCENE_DINER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A harness built inside the loop gives each case its own state, so an ending triggered by
        // the first case cannot leak into the second.
        SceneHarness harness;
        State& state = harness.GetState();
        OneCar(state);
        state.SetBankroll(500);
        RaceAgainst(state, state.MakeKingOpponent());
        ASSERT_EQ(state.GetLastChallenger(), 21);
        state.SetPendingRace(c.type, 0, false);
        harness.Enter(SCENE_DRIVING);
        WinRace(harness, 0);
        EXPECT_EQ(TheDriving().GetResultMessage().textId, c.textId);
        // The expected flag is derived from the scene column: only the case that leads to
        // SCENE_ENDING may have triggered the end of the game.
        EXPECT_EQ(TheDriving().IsEndGameTriggered(), c.nextScene == SCENE_ENDING);
        LeaveResult(harness);
        EXPECT_EQ(state.GetSceneId(), c.nextScene);
    }
}

TEST(RaceSettlement, BustedPaysTheFineAndTheTiresOrGoesToJail) {
    // Stopped when busted: a $20 fine. Blown tyres without a spare cost $50, taken first.
    struct Case {
        const char* name;
        std::uint16_t flags;
        int bankroll;
        int textId; // -1: the fine's own text, no bubble
        int mood;
        int bankrollAfter;
        bool jailed;
        int nextScene;
    };
    // With $100 the fine leaves 80, and tyres plus fine leave 100 - 50 - 20 = 30. A fine that
    // cannot be paid takes nothing: the $10 stays and the player is jailed.
    const Case cases[] = {
        {"fine paid", F::Busted | F::Lost, 100, -1, 1, 80, false, SCENE_DINER},
        {"fine above the bankroll", F::Busted | F::Lost, 10, 81, 1, 10, true, SCENE_DINER},
        {"tyres and fine paid", F::Busted | F::TiresBlown | F::Lost, 100, -1, 1, 30, false, SCENE_DINER},
        // $30 pays the $20 fine alone, but the tyres take it first and leave $20 owed.
        {"tyres leave the fine unpaid", F::Busted | F::TiresBlown | F::Lost, 30, 81, 1, 0, true, SCENE_DINER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneHarness harness;
        State& state = harness.GetState();
        const std::shared_ptr<Car> car = OneCar(state);
        state.SetBankroll(c.bankroll);
        // The bet of 25 appears in none of the expected bankrolls, so the table also shows that a
        // busted player does not lose the bet.
        state.SetPendingRace(RACE_ROAD, 25, false);
        harness.Enter(SCENE_DRIVING);
        vlrace::CarState& player = TheDriving().GetRacing()->GetMutableSim().MutablePlayer();
        // Writing the end flags directly replaces a police stop. With the car standing, a single
        // frame is enough for the scene to see the end and settle it.
        player.endFlags = c.flags;
        player.speed = 0;
        player.segment = 300;
        harness.Step();
        ASSERT_TRUE(TheDriving().IsRaceOver());
        const RaceResultMessage& message = TheDriving().GetResultMessage();
        EXPECT_EQ(message.textId, c.textId);
        EXPECT_EQ(message.mood, c.mood);
        // A case with -1 has no game text to look up, so only the others compare the wording.
        if (c.textId > 0) {
            EXPECT_EQ(message.text, GetGameText(c.textId));
        }
        EXPECT_EQ(state.GetBankroll(), c.bankrollAfter);
        EXPECT_EQ(state.IsJailed(), c.jailed);
        // This includes the case where the $30 did not cover the full price of the tyres.
        if (c.flags & F::TiresBlown) {
            EXPECT_EQ(car->GetTires().wear, 0) << "new tyres were fitted";
        }
        LeaveResult(harness);
        EXPECT_EQ(state.GetSceneId(), c.nextScene);
    }
}

TEST(RaceSettlement, BlownEngineIsStrippedAndTheCarGoesToTheGarage) {
    SceneHarness harness;
    State& state = harness.GetState();
    const std::shared_ptr<Car> car = OneCar(state);
    state.SetBankroll(500);
    state.SetPendingRace(RACE_DRAG, 10, false);
    harness.Enter(SCENE_DRIVING);
    vlrace::CarState& player = TheDriving().GetRacing()->GetMutableSim().MutablePlayer();
    // The flags are set by hand, and one frame then settles the race: the engine comes out of the
    // car, the bet of 10 is taken from 500, and leaving the result leads to the garage instead of
    // the diner.
    player.endFlags = F::EngineBlown | F::Lost;
    player.segment = 120;
    harness.Step();
    ASSERT_TRUE(TheDriving().IsRaceOver());
    EXPECT_FALSE(car->IsEngineFitted());
    EXPECT_EQ(state.GetBankroll(), 490) << "the bet is lost";
    EXPECT_EQ(TheDriving().GetResultMessage().textId, 87);
    LeaveResult(harness);
    EXPECT_EQ(state.GetSceneId(), SCENE_GARAGE);
}

TEST(RaceSettlement, JumpedStartCountsForNothing) {
    SceneHarness harness;
    State& state = harness.GetState();
    OneCar(state);
    state.SetBankroll(500);
    state.SetPendingRace(RACE_DRAG, 50, false);
    harness.Enter(SCENE_DRIVING);
    vlrace::CarState& player = TheDriving().GetRacing()->GetMutableSim().MutablePlayer();
    // Lost is set here as it is for the blown engine, yet the bet of 50 stays with the player: a
    // jumped start takes precedence over the loss when the money is settled.
    player.endFlags = F::JumpedStart | F::Lost;
    player.segment = 100;
    harness.Step();
    ASSERT_TRUE(TheDriving().IsRaceOver());
    EXPECT_EQ(state.GetBankroll(), 500) << "no bet changes hands";
    EXPECT_EQ(TheDriving().GetResultMessage().textId, 80);
    LeaveResult(harness);
    EXPECT_EQ(state.GetSceneId(), SCENE_DINER);
}

// A grudge race goes into the night's bracket, its status is the result's bubble, and the key
// after it leads back to the night.
TEST(RaceSettlement, AGrudgeRaceIsRecordedInTheNight) {
    SceneHarness harness({2, false});
    State& state = harness.GetState();
    OneCar(state);
    state.SetBankroll(100);
    GrudgeNight* night = state.GetGrudgeNight();
    ASSERT_NE(night, nullptr);
    // The field has to exist before the race, because the result is entered into it and the
    // player's entry is looked up there afterwards.
    night->SetupField();
    state.SetPendingRace(RACE_GRUDGE, 0, false);
    harness.Enter(SCENE_DRIVING);
    WinRace(harness, 0);
    const int time = TheDriving().GetRacing()->GetElapsedTime();
    ASSERT_LE(time, 800);
    EXPECT_EQ(night->GetRun().round, 0);
    // The player's elapsed time from this race becomes the dial-in, while the run is still in
    // round 0.
    EXPECT_EQ(night->GetRun().dialIn, time);
    EXPECT_EQ(FindPlayerEntry(night->GetField()) >= 0, true);
    EXPECT_EQ(TheDriving().GetResultMessage().text, night->StatusText());
    EXPECT_EQ(TheDriving().GetResultMessage().mood, 2);
    // Without this check, the comparison of the bubble with the status would also pass if both
    // were empty.
    EXPECT_FALSE(night->StatusText().empty());
    LeaveResult(harness);
    EXPECT_EQ(state.GetSceneId(), SCENE_GRUDGE_NIGHT);
}

} // namespace
