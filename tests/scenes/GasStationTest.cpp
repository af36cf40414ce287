// The gas station on the scene harness's clock: the car drives in 2 s after the fade-in, the
// player or the attendant fills it step by step for money, the messages of a full tank, an
// empty wallet and an empty tank, and the drive home.
#include "scenes/GasStation.h"

#include "data/AssetManager.h"
#include "data/GameTexts.h"
#include "game/Car.h"
#include "game/State.h"
#include "scenes/PumpRules.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;

// Checks the pump's arithmetic first as plain functions and then as it plays out in the running
// station. The table feeds single steps to PumpStep and Vl2PumpStep and compares fuel, money and
// both flags. The fixture below starts a station with a given tank and wallet, steps the harness's
// clock until a condition holds and clicks zones by their id. The tests then read the car, the
// bankroll and the station's own state, so the same step sizes and caps appear in both halves.
TEST(PumpRules, StepsNeverPassTheCapOrTakeMoreThanIsLeft) {
    struct Case {
        const char* name;
        bool game2;
        // The last number depends on the game: in game 1 it is the dollars a step costs, in game 2
        // the tenths of fuel one dollar buys.
        int fuel, money, priceOrUnits;
        // In the order fuel, money, stepped, done. A step can be paid and also be the last, so
        // both flags may be true, while a refused step leaves fuel and money as they were.
        PumpStepResult expected;
    };
    // Game 1 cuts the last step at the cap but still charges it in full: 150 + 30 would be 180, so
    // the tank stops at 170 for $1. Game 2 sells whole steps only: 180 + 40 would pass 200, so
    // nothing is sold, and the step from 140 to 180 is already marked done. A price of 2 with $1
    // left takes that dollar and gives the whole step, ending at 0 and not at -1.
    const Case cases[] = {
        {"game 1 self-service", false, 80, 10, 1, {110, 9, true, false}},
        {"game 1 reaches the cap", false, 140, 8, 1, {170, 7, true, true}},
        {"game 1 capped part step", false, 150, 8, 1, {170, 7, true, true}},
        {"game 1 attendant, last dollar", false, 80, 1, 2, {110, 0, true, true}},
        {"game 1 full", false, 170, 8, 1, {170, 8, false, true}},
        {"game 1 broke", false, 80, 0, 1, {80, 0, false, true}},
        {"game 1 in debt", false, 80, -5, 1, {80, -5, false, true}},
        {"game 2 premium", true, 100, 10, 40, {140, 9, true, false}},
        {"game 2 premium, last whole step", true, 140, 9, 40, {180, 8, true, true}},
        {"game 2 no whole step left", true, 180, 9, 40, {180, 9, false, true}},
        {"game 2 regular to the brim", true, 170, 5, 30, {200, 4, true, true}},
        {"game 2 last dollar", true, 100, 1, 16, {116, 0, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Game 2 gets its step size from the case and fills up to 200; game 1 has a fixed step of
        // 30 and a cap of 170.
        const PumpStepResult r = c.game2 ? Vl2PumpStep(c.fuel, c.money, c.priceOrUnits, 200)
                                         : PumpStep(c.fuel, c.money, c.priceOrUnits, 30, 170);
        EXPECT_EQ(r, c.expected) << r.fuel << " " << r.money << " " << r.stepped << " " << r.done;
    }
}

// Holds one station at a time. A test may call Start repeatedly to begin again with another car
// and wallet, and after that the station pointer refers to the newest harness's scene.
class GasStationTest : public ::testing::Test {
  protected:
    void Start(int game, bool dos, int fuel, int bankroll) {
        // The old harness goes first; with the assignment alone the new one would be built while
        // the old one still exists.
        harness.reset();
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        // Fuel and money are set before the scene is entered, so the station begins with them.
        state.GetCurrentCar()->SetFuelTenths(fuel);
        state.SetBankroll(bankroll);
        harness->Enter(SCENE_GAS_STATION);
        // Taken as soon as Enter returns; the drive-in wait is measured from here.
        fadedInAt = harness->Now();
        station = dynamic_cast<GasStation*>(harness->CurrentScene());
        ASSERT_NE(station, nullptr);
    }
    template <class F> bool StepUntil(F done, double seconds = 20.0) {
        // The limit is turned into a number of frames. The condition is tested before each step,
        // so one that already holds costs no time, and once more after the last step.
        for (int i = 0; i < static_cast<int>(seconds * 1000 / SceneHarness::kFrameMs); ++i) {
            if (done())
                return true;
            harness->Step();
        }
        return done();
    }
    bool WaitForCar() {
        return StepUntil([this] { return station->GetCarBitmap() && station->IsReady(); });
    }
    void ClickZone(const std::string& id) {
        // A zone that is not on offer has an empty rectangle, so the width check catches a click
        // on something the station does not show at the moment.
        const SDL_Rect r = station->GetZone(id).GetRect();
        ASSERT_GT(r.w, 0) << id;
        // A zone listed earlier takes the click where it overlaps: the click must reach this one.
        ASSERT_EQ(station->HoverZoneAt(r.x + r.w / 2, r.y + r.h / 2), &station->GetZone(id)) << id;
        harness->Click(r.x + r.w / 2, r.y + r.h / 2);
    }
    int Fuel() { return harness->GetState().GetCurrentCar()->GetFuelTenths(); }
    int Bankroll() { return harness->GetState().GetBankroll(); }
    // The fuel after each paid step until the pump stops.
    std::vector<int> PumpSteps() {
        std::vector<int> fuels;
        int last = Fuel();
        StepUntil(
            [&] {
                // Stores the new level and remembers it in one go, so a level is listed once
                // however many frames it lasts. This comes before the stop check so that a last
                // step falling in the same frame as the stop is still listed.
                if (Fuel() != last)
                    fuels.push_back(last = Fuel());
                // An exit timer of zero or more means the drive-off is being counted down; below
                // zero it is not running.
                return station->GetExitTimer() >= 0.0 || station->IsExiting();
            },
            60.0);
        return fuels;
    }
    // The car drives off and the scene leaves for home.
    bool DrivesHome() {
        return StepUntil([this] { return harness->GetState().GetSceneId() != SCENE_GAS_STATION; }, 20.0);
    }

    std::unique_ptr<SceneHarness> harness;
    GasStation* station = nullptr;
    // In the harness's milliseconds, as Now() returns them.
    std::uint64_t fadedInAt = 0;
};

TEST_F(GasStationTest, CarDrivesInOnly2sAfterTheFadeIn) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            Start(game, dos, 100, 100);
            ASSERT_TRUE(StepUntil([this] { return station->IsAnimatingCar(); }, 3.0));
            // The car may not start early, and it may be at most two frames late, since the
            // condition is only looked at between frames.
            EXPECT_GE(harness->Now(), fadedInAt + GasStation::kDriveInWaitMs);
            EXPECT_LE(harness->Now(), fadedInAt + GasStation::kDriveInWaitMs + 2 * SceneHarness::kFrameMs);
            ASSERT_TRUE(WaitForCar());
            EXPECT_EQ(std::pair(station->GetCarX(), station->GetCarY()), station->GetIdlePosition());
            // Game 1's DOS art offers the gas cap only with the hose in hand.
            EXPECT_EQ(station->GetZone("gas_cap").GetRect().w > 0, !(game == 1 && dos));
        }
}

TEST_F(GasStationTest, Game1SelfServiceFillsInStepsAndDrivesOff1sLater) {
    Start(1, false, 80, 10);
    ASSERT_TRUE(WaitForCar());
    ClickZone("pump");
    EXPECT_EQ(station->GetPumpState(), GasStation::kHoseInHand);
    ClickZone("gas_cap");
    EXPECT_EQ(station->GetPumpState(), GasStation::kPumping);
    // From 80 in steps of 30 to the cap of 170: three steps at $1, so $10 becomes $7.
    EXPECT_EQ(PumpSteps(), std::vector<int>({110, 140, 170}));
    EXPECT_EQ(Bankroll(), 7);
    EXPECT_EQ(station->GetPumpState(), GasStation::kPumpIdle);
    // The moment the pump stopped. The drive-off has to begin a second after it, give or take 40
    // ms for the frames.
    const std::uint64_t done = harness->Now();
    ASSERT_TRUE(StepUntil([this] { return station->IsExiting(); }, 2.0));
    EXPECT_NEAR(static_cast<double>(harness->Now() - done), 1000.0, 40.0);
    ASSERT_TRUE(DrivesHome());
    // Game 1 keeps its fuel; the way home costs its 2 tenths.
    EXPECT_EQ(Fuel(), 168);
}

TEST_F(GasStationTest, Game1AttendantServesAtDoubleThePriceAfter14Point4s) {
    Start(1, false, 80, 3);
    ASSERT_TRUE(WaitForCar());
    // The attendant's wait is counted from the car standing, not from the fade-in.
    const std::uint64_t arrived = harness->Now();
    ASSERT_TRUE(StepUntil([this] { return station->GetPumpState() == GasStation::kPumping; }, 16.0));
    EXPECT_NEAR(static_cast<double>(harness->Now() - arrived), 14400.0, 40.0);
    EXPECT_EQ(station->GetPrice(), 2);
    // $2 a step; the last dollar still buys a whole step.
    EXPECT_EQ(PumpSteps(), std::vector<int>({110, 140}));
    EXPECT_EQ(Bankroll(), 0);
    EXPECT_TRUE(DrivesHome());
}

TEST_F(GasStationTest, Game2PremiumStopsWhenNoWholeStepFits) {
    Start(2, false, 100, 10);
    ASSERT_TRUE(WaitForCar());
    ClickZone("pump");
    EXPECT_EQ(station->GetSelectedPump(), 0);
    EXPECT_EQ(station->GetUnits(), 40);
    // The pump counts as taken while its hose is out and is free again once the pumping ends, as
    // checked further down.
    EXPECT_TRUE(station->IsPumpTaken(0));
    ClickZone("gas_cap");
    // From 100 the steps reach 140 and 180. Another 40 would make 220, over the 200 the tank
    // holds, so $2 are spent and 20 tenths stay empty.
    EXPECT_EQ(PumpSteps(), std::vector<int>({140, 180}));
    EXPECT_EQ(Bankroll(), 8);
    EXPECT_FALSE(station->IsPumpTaken(0));
    ASSERT_TRUE(DrivesHome());
}

TEST_F(GasStationTest, Game2LeavesAFullTankAt170) {
    Start(2, false, 190, 10);
    ASSERT_TRUE(WaitForCar());
    // The tank is filled directly, without the pump, once the car stands, so the drop to 170 can
    // only come from leaving.
    harness->GetState().GetCurrentCar()->SetFuelTenths(200);
    ClickZone("back_to_garage");
    ASSERT_TRUE(DrivesHome());
    // 170 on leaving, less the way home's 2 tenths.
    EXPECT_EQ(Fuel(), 168);
}

TEST_F(GasStationTest, Messages) {
    // Game 2's way home needs more than 4 tenths.
    Start(2, true, 4, 10);
    ASSERT_TRUE(WaitForCar());
    ClickZone("back_to_garage");
    EXPECT_EQ(station->GetLastMessage(), GetGameText(105));
    EXPECT_FALSE(station->IsExiting());
    // The same station goes on with one tenth more: 4 is refused and 5 is enough.
    harness->GetState().GetCurrentCar()->SetFuelTenths(5);
    ClickZone("back_to_garage");
    EXPECT_TRUE(station->IsExiting());

    // The hose in hand and no money.
    Start(1, false, 80, 0);
    ASSERT_TRUE(WaitForCar());
    ClickZone("pump");
    ClickZone("gas_cap");
    EXPECT_EQ(station->GetLastMessage(), GetGameText(39));
    // The refusal does not put the hose back, so the player still holds it.
    EXPECT_EQ(station->GetPumpState(), GasStation::kHoseInHand);

    // A full tank.
    Start(1, false, 170, 10);
    ASSERT_TRUE(WaitForCar());
    ClickZone("pump");
    ClickZone("gas_cap");
    EXPECT_EQ(station->GetLastMessage(), GetGameText(38));

    // Stopping early.
    Start(1, false, 80, 10);
    ASSERT_TRUE(WaitForCar());
    ClickZone("pump");
    ClickZone("gas_cap");
    harness->Step(100);
    ClickZone("gas_cap");
    EXPECT_EQ(station->GetLastMessage(), GetGameText(69));
    EXPECT_EQ(station->GetPumpState(), GasStation::kPumpIdle);
    // Unlike a pump that ran to its end, one stopped by the player does not send the car off.
    EXPECT_FALSE(station->IsExiting());
}

TEST_F(GasStationTest, Game2DosRefillAfterPayingCostsTenDollarsAndDrivesOff) {
    Start(2, true, 100, 50);
    ASSERT_TRUE(WaitForCar());
    ClickZone("pump");
    EXPECT_EQ(station->GetUnits(), 20);
    ClickZone("gas_cap");
    // The hose is hung up after a paid step, because the charge below depends on having paid
    // before lifting it again.
    harness->Step(100); // one step paid
    ASSERT_TRUE(station->HasPaid());
    ClickZone("gas_cap");
    ASSERT_EQ(station->GetPumpState(), GasStation::kPumpIdle);
    ClickZone("pump");
    ASSERT_EQ(station->GetPumpState(), GasStation::kHoseInHand);
    // Read once the hose is in hand again, so the dollars of the first filling are not part of the
    // difference. No click on the gas cap follows: the station charges the $10 and drives off by
    // itself.
    const int before = Bankroll();
    ASSERT_TRUE(StepUntil([this] { return station->IsExiting(); }, 6.0));
    EXPECT_EQ(before - Bankroll(), 10);
}

TEST_F(GasStationTest, Game1DosZonesFollowThePumpStateAndTheRag) {
    Start(1, true, 80, 10);
    ASSERT_TRUE(WaitForCar());
    harness->Step();
    // Turned into a plain list so that a failed comparison prints the four numbers.
    auto rect = [this](const char* id) {
        const SDL_Rect r = station->GetZone(id).GetRect();
        return std::vector<int>{r.x, r.y, r.w, r.h};
    };
    const std::vector<int> none{0, 0, 0, 0};
    EXPECT_EQ(rect("pump"), std::vector<int>({63, 100, 12, 23}));
    EXPECT_EQ(rect("rag"), std::vector<int>({84, 168, 31, 15}));
    EXPECT_EQ(rect("gas_cap"), none);
    // The rag in hand: no pump, no gas cap.
    ClickZone("rag");
    harness->Step();
    EXPECT_EQ(station->GetCursorType(), GasStation::kRagCursor);
    // With the rag taken, its zone grows to the left, from x 84 to x 62, and both fuel zones are
    // gone.
    EXPECT_EQ(rect("rag"), std::vector<int>({62, 165, 53, 18}));
    EXPECT_EQ(rect("pump"), none);
    EXPECT_EQ(rect("gas_cap"), none);
    // Any click puts the rag down; then the hose and the cap.
    harness->Click(300, 20);
    harness->Step();
    ClickZone("pump");
    harness->Step();
    EXPECT_EQ(rect("pump"), std::vector<int>({52, 100, 16, 23}));
    ClickZone("gas_cap");
    harness->Step();
    ASSERT_EQ(station->GetPumpState(), GasStation::kPumping);
    // While fuel flows, the gas cap alone stays clickable out of these zones, as the click on it
    // is what stops the pump.
    for (const char* id : {"pump", "rag", "attendant", "car_window_rear", "car_window_front"})
        EXPECT_EQ(rect(id), none) << id;
    EXPECT_GT(rect("gas_cap")[2], 0);
}

TEST_F(GasStationTest, Game1RagSparklesOnTheWindowsOnlyInHand) {
    Start(1, false, 80, 10);
    // Switched on before the first window click, so that the missing sparkle there is due to the
    // empty hand and not to the setting.
    harness->Assets().ExtraAnimations() = true;
    ASSERT_TRUE(WaitForCar());
    ClickZone("car_window_front");
    // A negative timer means that no sparkle is running.
    EXPECT_LT(station->GetSparkleTimer(), 0.0);
    ClickZone("rag");
    EXPECT_EQ(station->GetCursorType(), GasStation::kRagCursor);
    ClickZone("car_window_front");
    EXPECT_GE(station->GetSparkleTimer(), 0.0);
    // A window keeps the rag in hand, so the next one can be wiped without fetching it again.
    EXPECT_EQ(station->GetCursorType(), GasStation::kRagCursor);
    harness->Step(30);
    ClickZone("car_window_rear");
    EXPECT_GE(station->GetSparkleTimer(), 0.0);
    EXPECT_EQ(station->GetCursorType(), GasStation::kRagCursor);
}

TEST_F(GasStationTest, Game2BetterClickboxesWidenThePumps) {
    Start(2, false, 100, 10);
    harness->Assets().BetterClickboxes() = true;
    ASSERT_TRUE(WaitForCar());
    harness->Step();
    const SDL_Rect r = station->GetZone("pump").GetRect();
    // The zone spans x 21 to 64 and y 124 to 185, which takes in the click at (30, 170) below.
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({21, 124, 44, 62}));
    EXPECT_EQ(station->GetZone("pump").GetText(), "High octane gasoline");
    // Over the premium sign the pump, listed first, wins.
    harness->Click(30, 170);
    EXPECT_EQ(station->GetSelectedPump(), 0);
    EXPECT_EQ(station->GetPumpState(), GasStation::kHoseInHand);
}

} // namespace
