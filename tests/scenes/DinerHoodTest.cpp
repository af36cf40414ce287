// "Pop the hood" at the diner: the opponent's engine view opens, closes by itself or on a
// click, costs time by the DOS rules, and a second look gets a taunt.
#include "scenes/Diner.h"

#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/State.h"
#include "garage/EngineBayView.h"
#include "support/SceneHarness.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::SceneHarness;

class DinerHood : public ::testing::Test {
  protected:
    // `king`: the King is the first to arrive, and stands to be challenged.
    void Start(int game, bool dos, bool king = false) {
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        state.GetCurrentCar()->SetFuelTenths(100);
        if (king) {
            // A name that will not challenge him yet: he only drives past a player who would.
            state.GetReputation().drag_rep = 4;
            ASSERT_FALSE(state.OpponentWillChallenge());
            Opponent* opponent = state.MakeKingOpponent();
            ASSERT_NE(opponent, nullptr);
            state.SetCurrentOpponent(opponent);
        }
        harness->Enter(SCENE_DINER);
        diner = dynamic_cast<Diner*>(harness->CurrentScene());
        ASSERT_NE(diner, nullptr);
        ASSERT_TRUE(StepUntil([this] { return diner->IsOpponentReady(); }, 20.0));
    }
    template <class F> bool StepUntil(F done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 1000 / SceneHarness::kFrameMs); ++i) {
            if (done())
                return true;
            harness->Step();
        }
        return done();
    }
    void ClickZone(const std::string& id) {
        const SDL_Rect r = diner->GetZone(id).GetRect();
        harness->Click(r.x + r.w / 2, r.y + r.h / 2);
    }

    std::unique_ptr<SceneHarness> harness;
    Diner* diner = nullptr;
};

TEST_F(DinerHood, TheViewOpensClosesAfterItsTimeAndASecondLookTaunts) {
    struct Case {
        int game;
        bool dos;
        double seconds;
        int ticks;
    };
    for (const Case& c : {Case{1, false, 5.0, 0}, Case{2, true, 10.989011, 150}}) {
        SCOPED_TRACE(c.game * 10 + c.dos);
        Start(c.game, c.dos);
        State& state = harness->GetState();
        const int before = state.GetElapsedTicks();
        ClickZone("pop_hood");
        ASSERT_TRUE(diner->IsHoodViewOpen());
        EXPECT_EQ(state.GetElapsedTicks() - before, c.ticks);
        EXPECT_EQ(diner->GetDialog(), diner->GetHoodView()->GetDialog());
        EXPECT_FALSE(diner->CanInteractWithCar());
        EXPECT_FALSE(diner->GetChallenge().IsTaunting());
        // The opponent waits while its engine is shown.
        const Opponent* opponent = diner->GetCurrentOpponent();
        const int frames = static_cast<int>(c.seconds * 1000 / SceneHarness::kFrameMs);
        harness->Step(frames - 2);
        EXPECT_TRUE(diner->IsHoodViewOpen());
        harness->Step(3);
        EXPECT_FALSE(diner->IsHoodViewOpen());
        EXPECT_EQ(diner->GetDialog(), nullptr);
        EXPECT_EQ(diner->GetCurrentOpponent(), opponent);
        ASSERT_TRUE(diner->IsOpponentReady());
        ClickZone("pop_hood");
        EXPECT_FALSE(diner->IsHoodViewOpen());
        EXPECT_TRUE(diner->GetChallenge().IsTaunting());
    }
}

TEST_F(DinerHood, ByTheDosRulesTheKingShowsNobodyHisEngine) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        Start(1, dos, true);
        State& state = harness->GetState();
        ASSERT_TRUE(state.IsKing(diner->GetCurrentOpponent()));
        const int before = state.GetElapsedTicks();
        ClickZone("pop_hood");
        EXPECT_EQ(diner->IsHoodViewOpen(), !dos);
        EXPECT_EQ(diner->GetChallenge().IsTaunting(), dos);
        // A refused look costs no time.
        if (dos) {
            EXPECT_EQ(state.GetElapsedTicks() - before, 0);
        }
    }
}

TEST_F(DinerHood, AClickClosesTheViewAndReachesNothingBelow) {
    Start(1, false);
    ClickZone("pop_hood");
    ASSERT_TRUE(diner->IsHoodViewOpen());
    // On the car itself: the view closes and no challenge opens.
    ClickZone("challenge_opponent");
    EXPECT_FALSE(diner->IsHoodViewOpen());
    EXPECT_FALSE(diner->GetChallenge().IsBusy());
    EXPECT_TRUE(diner->CanInteractWithCar());
    // Leaving the scene drops the view.
    ClickZone("pop_hood");
    harness->GetState().SetScene(SCENE_GARAGE);
    harness->Step(2);
    EXPECT_EQ(diner->GetHoodView(), nullptr);
}

} // namespace
