// The diner on the scene harness's clock: opponents arrive after the fade-in, stand, start
// their engine and leave when left alone, the next one comes 2 s later; the call list and its
// cost; a challenge that ends in a race; jail.
#include "scenes/Diner.h"

#include "data/AssetManager.h"
#include "game/Bets.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/State.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::SceneHarness;

// Plays whole visits to the diner through clicks, keys and frame steps, and measures them on the
// harness's clock. The fixture enters the scene with a fuelled car and 1000 in the bank, then
// tests step until a condition holds and compare the time passed with the expected wait. Sounds
// are read from the harness's recorded audio calls, which a test clears before it counts. The bet
// tables are replaced through a global setter, so the challenge test does not depend on the game's
// own stakes.
void AcceptEveryBet() {
    BetTables tables;
    tables.stake.fill(1000);
    SetBetTablesForTesting(tables);
}

class DinerTest : public ::testing::Test {
  protected:
    // Returns void because the ASSERT macros need it. Each call replaces the harness and with it
    // the diner pointer, so nothing taken from an earlier visit may be used afterwards.
    void Start(int game = 1, bool dos = false) {
        harness.reset();
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        state.GetCurrentCar()->SetFuelTenths(100);
        state.SetBankroll(1000);
        harness->Enter(SCENE_DINER);
        // Enter has run the fade-in by the time it returns; the first arrival is timed from here.
        fadedInAt = harness->Now();
        diner = dynamic_cast<Diner*>(harness->CurrentScene());
        ASSERT_NE(diner, nullptr);
    }
    // Steps until `done` holds (at most `seconds`); false when it never did.
    template <class F> bool StepUntil(F done, double seconds = 20.0) {
        // The condition is tested before each step and once more after the last, so one that
        // already holds costs no time and one met by the final frame still counts.
        for (int i = 0; i < static_cast<int>(seconds * 1000 / SceneHarness::kFrameMs); ++i) {
            if (done())
                return true;
            harness->Step();
        }
        return done();
    }
    bool WaitForReadyOpponent() {
        return StepUntil([this] { return diner->IsOpponentReady(); });
    }
    void ClickZone(const std::string& id) {
        // Clicks the middle of the zone. Where zones overlap, one listed earlier takes the click,
        // so this suits only zones whose middle is free.
        const SDL_Rect r = diner->GetZone(id).GetRect();
        harness->Click(r.x + r.w / 2, r.y + r.h / 2);
    }
    // Counts every matching call since the record was last cleared, not just those of the latest
    // frame.
    int CountSound(int id) {
        int n = 0;
        for (const auto& call : harness->AudioCallsNamed("PlaySound"))
            if (call.id == id)
                ++n;
        return n;
    }

    std::unique_ptr<SceneHarness> harness;
    // Not owned: it points into the harness and is set again by each Start.
    Diner* diner = nullptr;
    std::uint64_t fadedInAt = 0;
};

// The occluder (and the gas station's foreground) are cut out of the backgrounds through masks
// as large as the regions: a start of the program and a visit log no error about the cuts.
TEST(DinerMasks, AGame1AmigaStartCutsTheOccluderWithoutAnError) {
    // Must exist before the harness, since the cuts made while the harness starts are part of what
    // is checked.
    testsupport::LogCapture log;
    SceneHarness harness({1, false});
    harness.Enter(SCENE_DINER);
    harness.Step(2);
    harness.Enter(SCENE_GAS_STATION);
    harness.Step(2);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "Mask"), 0) << testing::PrintToString(log.Texts());
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "Rectangle"), 0) << testing::PrintToString(log.Texts());
}

TEST_F(DinerTest, FirstOpponentArrivesWithin2sOfTheFadeIn) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            Start(game, dos);
            ASSERT_TRUE(StepUntil([this] { return diner->IsAnimatingCar(); }, 3.0));
            // The 3 seconds above only limit the wait; the real bound is the arrival wait plus one
            // frame, as the state is seen only between frames.
            EXPECT_LE(harness->Now(), fadedInAt + Diner::kArrivalWaitMs + SceneHarness::kFrameMs);
            ASSERT_NE(diner->GetCurrentOpponent(), nullptr);
            // The car is first seen beyond the left edge and drives in from there.
            EXPECT_LT(diner->GetCarX(), 0);
            // The caption names the driver and the car.
            const Opponent& opponent = *diner->GetCurrentOpponent();
            EXPECT_EQ(diner->GetZone("background").GetText(),
                      opponent.name + "    " + opponent.car->GetModelRef().name);
            ASSERT_TRUE(WaitForReadyOpponent());
            EXPECT_EQ(std::pair(diner->GetCarX(), diner->GetCarY()), diner->GetIdlePosition());
            EXPECT_TRUE(diner->GetZone("challenge_opponent").IsEnabled());
            if (dos) {
                // The hood zone never overlaps the challenge zone.
                const SDL_Rect c = diner->GetZone("challenge_opponent").GetRect();
                const SDL_Rect h = diner->GetZone("pop_hood").GetRect();
                // The hood zone begins at or after the challenge zone's right edge. Its width may
                // shrink to 0 for a long car but must not go negative, and the same holds for the
                // call zone's height.
                EXPECT_GE(h.x, c.x + c.w);
                EXPECT_GE(h.w, 0);
                EXPECT_GE(diner->GetZone("call").GetRect().h, 0);
            }
        }
}

TEST_F(DinerTest, OpponentLeftAloneStartsItsEngineLeavesAndTheNextComes2sLater) {
    Start();
    ASSERT_TRUE(WaitForReadyOpponent());
    const std::uint64_t stood = harness->Now();
    // Drops the sounds of the arrival, so the first sound 1 counted below belongs to the
    // departure.
    harness->AudioCalls().clear();
    ASSERT_TRUE(StepUntil([this] { return CountSound(1) > 0; }, 4.0));
    const std::uint64_t sounded = harness->Now();
    EXPECT_NEAR(static_cast<double>(sounded - stood), 3000.0, 40.0);
    EXPECT_FLOAT_EQ(harness->AudioCallsNamed("PlaySound").back().volume, 0.6f);
    // From the engine start on, the opponent can no longer be challenged, although its car has not
    // moved yet.
    EXPECT_FALSE(diner->IsOpponentReady());
    EXPECT_FALSE(diner->GetZone("challenge_opponent").IsEnabled());
    // The engine loop follows the start sound's length.
    ASSERT_TRUE(StepUntil([this] { return diner->IsLeaving(); }, 2.0));
    // 7827 / 11025 * 1000 is about 710 ms, so the departure must come between 670 and 750 ms after
    // the sound.
    EXPECT_NEAR(static_cast<double>(harness->Now() - sounded), 7827.0 / 11025.0 * 1000, 40.0);
    bool loop = false;
    // Other loops may start as well, so the whole record is searched for loop 0 at volume 0.8.
    for (const auto& call : harness->AudioCallsNamed("StartLoop"))
        loop = loop || (call.id == 0 && call.volume == 0.8f);
    EXPECT_TRUE(loop);

    // A null car bitmap means that the car is gone; the wait for the next one is counted from this
    // frame.
    ASSERT_TRUE(StepUntil([this] { return diner->GetCarBitmap() == nullptr; }, 10.0));
    const std::uint64_t gone = harness->Now();
    EXPECT_EQ(diner->GetZone("background").GetText(), "");
    ASSERT_TRUE(StepUntil([this] { return diner->IsAnimatingCar(); }, 3.0));
    EXPECT_NEAR(static_cast<double>(harness->Now() - gone), 2000.0, 40.0);
    // The first car's picture waits in the cache for its next visit.
    EXPECT_GE(diner->GetCachedPictureCount(), 1u);
}

TEST_F(DinerTest, TheKingWhoWillChallengeOnlyDrivesPast) {
    Start();
    State& state = harness->GetState();
    ASSERT_TRUE(state.OpponentWillChallenge());
    Opponent* king = state.MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    // Set while the diner still waits for its first car, so that the King is the one who arrives.
    state.SetCurrentOpponent(king);
    ASSERT_TRUE(StepUntil([this] { return diner->IsAnimatingCar(); }, 3.0));
    ASSERT_EQ(diner->GetCurrentOpponent(), king);
    harness->AudioCalls().clear();
    bool everReady = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            // Sampled in the condition itself, and so on every frame: a ready state lasting a
            // single frame would be caught too.
            everReady = everReady || diner->IsOpponentReady();
            return diner->GetCarBitmap() == nullptr;
        },
        15.0));
    EXPECT_FALSE(everReady);
    // Sound 1 is the engine start of a car that has stood, so none may be heard from one that
    // drives past.
    EXPECT_EQ(CountSound(1), 0);
}

TEST_F(DinerTest, CallWithNobodyKnownShowsText42) {
    Start();
    harness->GetState().GetKnownOpponents().clear();
    // No car has come yet, so the click meets the list just emptied.
    ASSERT_TRUE(diner->IsWaiting());
    ClickZone("call");
    ASSERT_NE(diner->GetNobodyBubble(), nullptr);
    EXPECT_TRUE(diner->GetNobodyBubble()->IsVisible());
    EXPECT_EQ(diner->GetDialog(), nullptr);
}

TEST_F(DinerTest, CallListCostsTimeAndBringsTheChosenOpponentNext) {
    Start();
    ASSERT_TRUE(WaitForReadyOpponent());
    // A copy of the name, as the current opponent changes before it is compared again.
    const std::string first = diner->GetCurrentOpponent()->name;
    // Meet a second opponent.
    ASSERT_TRUE(StepUntil(
        [&] { return diner->IsOpponentReady() && diner->GetCurrentOpponent()->name != first; }, 30.0));
    ASSERT_GE(harness->GetState().GetKnownOpponents().size(), 2u);
    const int ticks = harness->GetState().GetElapsedTicks();
    ClickZone("call");
    ASSERT_NE(diner->GetCallList(), nullptr);
    ASSERT_TRUE(diner->GetCallList()->IsOpen());
    EXPECT_GE(harness->GetState().GetElapsedTicks() - ticks, Diner::kCallListTicks);
    // At most one tick beyond the list's price is allowed, for the time that passes with the click
    // itself.
    EXPECT_LT(harness->GetState().GetElapsedTicks() - ticks, Diner::kCallListTicks + 2);
    // Choose the first one met, and call.
    const auto& known = harness->GetState().GetKnownOpponents();
    // Rows follow the order of the known opponents, so the name's index is the row to select.
    const int row = static_cast<int>(std::find(known.begin(), known.end(), first) - known.begin());
    diner->GetCallList()->SetSelection(row);
    harness->Click(93 + 32, 140 + 7);
    EXPECT_FALSE(diner->GetCallList()->IsOpen());
    // Calling sends the car now standing there away; the chosen opponent comes only once it is
    // gone.
    EXPECT_TRUE(diner->IsLeaving());
    ASSERT_TRUE(StepUntil([this] { return diner->GetCarBitmap() == nullptr; }, 10.0));
    ASSERT_TRUE(StepUntil([this] { return diner->IsAnimatingCar(); }, 3.0));
    EXPECT_EQ(diner->GetCurrentOpponent()->name, first);
}

TEST_F(DinerTest, AcceptedChallengeStartsTheRace1Point5sLater) {
    Start();
    AcceptEveryBet();
    harness->GetState().SetBankroll(1000);
    // No King here: he would open a race of his own.
    ASSERT_TRUE(StepUntil(
        [this] {
            return diner->IsOpponentReady() && !harness->GetState().IsKing(diner->GetCurrentOpponent());
        },
        40.0));
    // A point of the car that the hood zone, listed first, does not take.
    const SDL_Rect car = diner->GetZone("challenge_opponent").GetRect();
    // -1 means not found yet. Both loops stop as soon as x is set, so the first point that really
    // answers as the challenge zone is kept.
    SDL_Point at{-1, -1};
    for (int y = car.y; y < car.y + car.h && at.x < 0; ++y)
        for (int x = car.x; x < car.x + car.w && at.x < 0; ++x)
            if (Zone* zone = diner->HoverZoneAt(x, y); zone && zone->GetId() == "challenge_opponent")
                at = {x, y};
    ASSERT_GE(at.x, 0);
    harness->Click(at.x, at.y);
    Dialog* dialog = diner->GetChallenge().GetVisibleDialog();
    ASSERT_NE(dialog, nullptr);
    // "Drag Race", then "Just for kicks".
    auto choose = [this](int i) {
        // The visible dialog is looked up on each call, because the first choice replaces it with
        // the bet dialog.
        const SDL_Rect r =
            diner->GetChallenge().GetVisibleDialog()->GetButtons()[static_cast<std::size_t>(i)]->GetRect();
        harness->Click(r.x + r.w / 2, r.y + r.h / 2);
    };
    choose(1);
    ASSERT_EQ(diner->GetChallenge().GetStage(), Challenge::kDragBetDialog);
    choose(0);
    // The countdown to the race starts with the last choice, so the time is taken before any
    // further click.
    const std::uint64_t accepted = harness->Now();
    // Clicks elsewhere are swallowed while the opponent talks.
    ClickZone("goto_garage");
    EXPECT_EQ(harness->GetState().GetSceneId(), SCENE_DINER);
    ASSERT_TRUE(StepUntil([this] { return harness->GetState().GetSceneId() == SCENE_DRIVING; }, 3.0));
    EXPECT_NEAR(static_cast<double>(harness->Now() - accepted), 1500.0, 40.0);
    EXPECT_EQ(harness->GetState().GetPendingRaceType(), RACE_DRAG);
    // "Just for kicks" stakes nothing, though the tables would allow 1000.
    EXPECT_EQ(harness->GetState().GetPendingBet(), 0);
}

TEST_F(DinerTest, JailedOnlyAKeyActsAndEndsTheRun) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            Start(game, dos);
            // Only game 2 without DOS art has no bars: for game 2 with DOS art the inner test is
            // false, so bars are expected.
            EXPECT_EQ(diner->HasJailBars(), !(game == 2 && !dos));
            // Jailed after the scene was entered; the step lets the diner run a frame in that
            // state before the input comes.
            harness->GetState().SetJailed(true);
            harness->Step();
            ClickZone("goto_garage");
            EXPECT_EQ(harness->GetState().GetSceneId(), SCENE_DINER);
            // The key does what the click could not: it leaves the diner for the final scene and
            // clears the jailed state.
            harness->Key(SDLK_SPACE);
            EXPECT_EQ(harness->GetState().GetSceneId(), SCENE_KING_OF_COUNTY);
            EXPECT_FALSE(harness->GetState().IsJailed());
        }
}

TEST_F(DinerTest, BackToTheGarage) {
    Start();
    ClickZone("goto_garage");
    // The way home is a cruise.
    EXPECT_EQ(harness->GetState().GetSceneId(), SCENE_CRUISE);
}

} // namespace
