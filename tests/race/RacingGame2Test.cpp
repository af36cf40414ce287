// The race engine object on a generated folder of game 2: its dials, its roadside table and
// hazard pictures, and the aqueduct race.
#include "race/Racing.h"

#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/State.h"
#include "race/CourseBuilder.h"
#include "race/RaceSettings.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

using namespace vlrace;

namespace {

// Drives the race engine on a generated game 2 folder and checks the race data it loads and how
// the aqueduct's drawn picture acts on the simulation. Writing the folder and starting the global
// state happen once for the suite; each test then gets its own Racing object, with a fixed seed
// and an array of keys in place of the keyboard. A Tick with a full tick length runs a step, while
// a Tick with zero time makes a frame without adding one.
class RacingGame2Test : public ::testing::Test {
  protected:
    // The home folders are redirected before Init runs, so that whatever it looks up or writes
    // under them lands in the temporary folder and not in the user's own.
    static void SetUpTestSuite() {
        home = new testsupport::TempDir("quill-home");
        folder = new testsupport::TempDir("quill-game");
        setenv("XDG_DATA_HOME", home->path().c_str(), 1);
        setenv("HOME", home->path().c_str(), 1);
        testsupport::WriteGameFolder(folder->path(), {2, false, false, 391});
        GetState().Init(false, folder->path().string(), true, 1, false);
    }
    static void TearDownTestSuite() {
        delete folder;
        delete home;
    }
    void SetUp() override {
        ResetRaceSettings();
        // The pending race has to be set before the engine object is made: its bet of 100 and the
        // pink slip are read back from that object in the first test.
        GetState().SetPendingRace(2, 100, true);
        racing = std::make_unique<Racing>(nullptr);
        racing->SetSeedSourceForTesting([] { return 99u; });
        racing->SetKeyboardStateForTesting(keys.data());
        // Starts the race again now that the seed source is in place, so the course and the
        // opponent come from seed 99.
        racing->ResetFlyby();
    }
    void TearDown() override {
        racing.reset();
        ResetRaceSettings();
    }

    static testsupport::TempDir* home;
    static testsupport::TempDir* folder;
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    std::unique_ptr<Racing> racing;
};

testsupport::TempDir* RacingGame2Test::home = nullptr;
testsupport::TempDir* RacingGame2Test::folder = nullptr;

TEST_F(RacingGame2Test, DialsRoadsideAndHazardPictures) {
    EXPECT_TRUE(racing->GetVl2Gauges().IsLoaded());
    EXPECT_TRUE(racing->GetNeedleTable().empty()) << "game 2 has no needle table";
    const Car* car = GetState().GetCurrentCar();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(racing->GetGaugeVariant(), std::clamp(car->GetModelRef().interior_style, 0, 2));
    EXPECT_EQ(racing->GetRoadsideCount(), 23);
    EXPECT_EQ(racing->GetRoadsideGame(), 1);
    // The generated folder needn't hold all the hazard pictures. The check is that a sprite exists
    // exactly when its picture does.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(racing->GetHazardSprite(i) != nullptr,
                  racing->GetGame2Picture(HazardShapePicture(i)) != nullptr);
    EXPECT_EQ(racing->GetStartLightPicture(), nullptr) << "game 1 only";
    EXPECT_EQ(racing->GetSim().GetSimRaceType(), kSimRoadGame2);
    EXPECT_TRUE(racing->IsPinkSlip());
    EXPECT_EQ(racing->GetBet(), 100);
}

TEST_F(RacingGame2Test, AqueductRace) {
    testsupport::LogCapture log;
    // Setting this only notes the wish; the race is rebuilt on the next Tick, which is why one
    // follows before the checks.
    racing->SetAqueduct(true);
    racing->Tick(TickLength());
    EXPECT_FALSE(log.Contains("This race needs")) << "game 2's own library is there";
    EXPECT_EQ(racing->GetSim().GetSimRaceType(), kSimAqueduct);
    EXPECT_TRUE(racing->MakeRaceEndContext().aqueduct);
    EXPECT_TRUE(racing->MakeRaceEndContext().game2);
    // The opponent drives the channel once the race is on.
    RaceSim& sim = racing->GetMutableSim();
    sim.StartCruiseAt(20);
    keys[SDL_SCANCODE_UP] = 1;
    for (int i = 0; i < 60; ++i)
        racing->Tick(TickLength());
    EXPECT_GT(sim.Opponent().segment, 20);
    // The limits lie 1320 to either side of the middle at 2400, so the opponent may climb the
    // walls but must not leave the channel.
    EXPECT_GE(sim.Opponent().lateral, 1080);
    EXPECT_LE(sim.Opponent().lateral, 3720);
}

TEST_F(RacingGame2Test, ABlockAcrossTheViewsBottomLineCrashesTheNextStep) {
    racing->SetAqueduct(true);
    // No time passes, so the aqueduct is set up and drawn without a simulation step.
    racing->Tick(0.0f);
    RaceSim& sim = racing->GetMutableSim();
    // A clear channel ahead after a frame with the block: the clear frame wins.
    sim.StartCruiseAt(74);
    sim.PlacePlayer(75, 0, 0, 2400, 0); // the block of segment 76 right ahead
    racing->Tick(0.0f);
    sim.PlacePlayer(84, 0, 0, 2400, 0);
    racing->Tick(0.0f);
    // The car is only put back in place and no frame is drawn, so the step below still works from
    // the clear frame drawn before.
    sim.PlacePlayer(84, 0, 0, 2400, 0);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Player().endFlags & RaceEndFlags::Crashed, 0);

    sim.PlacePlayer(75, 0, 0, 2400, 0);
    racing->Tick(0.0f);
    // The crash comes from the picture: the frame drawn just above found the block, and the next
    // step acts on it. Calling Step directly leaves no frame in between to change that.
    sim.Step(0, 1.0f);
    EXPECT_NE(sim.Player().endFlags & RaceEndFlags::Crashed, 0);
}

} // namespace
