// The gas station's attendant and the zones of a car that is not standing yet: what the player
// pays when the attendant is waved off and comes back, and which clicks do nothing while the car
// rolls in.
#include "scenes/GasStation.h"

#include "game/Car.h"
#include "game/State.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::SceneHarness;

class GasStationAttendantTest : public ::testing::Test {
  protected:
    void Start(int game, bool dos, int fuel, int bankroll) {
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        state.GetCurrentCar()->SetFuelTenths(fuel);
        state.SetBankroll(bankroll);
        harness->Enter(SCENE_GAS_STATION);
        station = dynamic_cast<GasStation*>(harness->CurrentScene());
        ASSERT_NE(station, nullptr);
    }
    template <class F> bool StepUntil(F done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 1000 / SceneHarness::kFrameMs); ++i) {
            if (done())
                return true;
            harness->Step();
        }
        return done();
    }
    bool AttendantPumps() {
        return StepUntil([this] { return station->GetPumpState() == GasStation::kPumping; }, 16.0);
    }
    void ClickZone(const std::string& id) {
        const SDL_Rect r = station->GetZone(id).GetRect();
        ASSERT_GT(r.w, 0) << id;
        // A zone listed earlier takes the click where it overlaps: the click must reach this one.
        ASSERT_EQ(station->HoverZoneAt(r.x + r.w / 2, r.y + r.h / 2), &station->GetZone(id)) << id;
        harness->Click(r.x + r.w / 2, r.y + r.h / 2);
    }
    int Fuel() { return harness->GetState().GetCurrentCar()->GetFuelTenths(); }
    int Bankroll() { return harness->GetState().GetBankroll(); }

    std::unique_ptr<SceneHarness> harness;
    GasStation* station = nullptr;
};

// The attendant charges twice the self-service price, however often he is sent back before
// pumping anything.
TEST_F(GasStationAttendantTest, WavedOffAttendantComesBackAtTheSamePrice) {
    Start(1, false, 80, 20);
    ASSERT_TRUE(StepUntil([this] { return station->GetCarBitmap() && station->IsReady(); }, 20.0));
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        ASSERT_TRUE(AttendantPumps());
        EXPECT_EQ(station->GetPrice(), 2);
        if (visit < 2) {
            // Stopped before his first step: nothing is paid, and he comes again later.
            ClickZone("gas_cap");
            ASSERT_EQ(station->GetPumpState(), GasStation::kPumpIdle);
            EXPECT_EQ(Bankroll(), 20);
            EXPECT_EQ(Fuel(), 80);
        }
    }
    ASSERT_TRUE(StepUntil([this] { return Fuel() != 80; }, 5.0));
    EXPECT_EQ(Fuel(), 110);
    EXPECT_EQ(Bankroll(), 18);
}

// Clicks on the attendant, the rag or a window do nothing while the car is still rolling in.
TEST_F(GasStationAttendantTest, NoZoneActsWhileTheCarRollsIn) {
    Start(1, false, 80, 20);
    ASSERT_TRUE(StepUntil([this] { return station->IsAnimatingCar(); }, 3.0));
    const int cursor = station->GetCursorType();
    ClickZone("attendant");
    ClickZone("rag");
    EXPECT_TRUE(station->IsAnimatingCar());
    EXPECT_EQ(station->GetLastMessage(), "");
    EXPECT_EQ(station->GetCursorType(), cursor);
}

} // namespace
