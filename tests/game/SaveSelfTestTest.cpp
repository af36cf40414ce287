// The save round trip of "--selftest-save" and the state dump it compares.
#include "game/SaveSelfTest.h"

#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Points TMPDIR at an empty folder of its own, so the tests can see whether the self test removes
// the files it makes.
class SaveSelfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
        // The value is copied at once, because the setenv below can make the pointer from getenv
        // invalid.
        if (const char* tmp = std::getenv("TMPDIR"))
            oldTmp = tmp;
        setenv("TMPDIR", temp.path().c_str(), 1);
    }
    // The temporary folder is deleted with the fixture, so TMPDIR must not keep naming it. A
    // variable that was not set before is removed, not set to an empty text.
    void TearDown() override {
        if (oldTmp)
            setenv("TMPDIR", oldTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    void InitGame(int game) {
        testsupport::WriteGameFolder(folder.path(), {game, false, false, 300});
        GetState().Init(false, folder.path().string(), true, game == 2 ? 1 : 0, false);
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir folder{"quill-game"};
    testsupport::TempDir temp{"quill-tmp"};
    std::optional<std::string> oldTmp;
};

TEST_F(SaveSelfTest, PassesForBothGamesAndLeavesTheTemporaryFolderEmpty) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        InitGame(game);
        // Counted before the run, because the self test replaces the game in the State; its
        // message has to name the same number.
        const int cars = static_cast<int>(GetState().GetOwnedCars().size());
        // Made anew for each game, so the count of 1 below covers one run.
        testsupport::LogCapture log;
        EXPECT_TRUE(RunSaveSelfTest());
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO,
                            "selftest: save/load round trip OK (" + std::to_string(cars) + " cars)"),
                  1);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR), 0);
        EXPECT_TRUE(fs::is_empty(temp.path()));
        // The test game is what was loaded back.
        State& state = GetState();
        // The self test does not put the earlier game back.
        EXPECT_EQ(state.GetPlayerName(), "SELFTEST");
        EXPECT_EQ(state.GetKnownOpponents().size(), 2u);
        EXPECT_EQ(state.GetCurrentCar()->GetGearbox().name, "Trnsmsn 4-spd. Ford.");
    }
}

TEST_F(SaveSelfTest, PassesWithoutACurrentCar) {
    InitGame(1);
    // Cleared before the list, so the State does not name a car that it no longer owns.
    GetState().SetCurrentCar(nullptr);
    GetState().GetOwnedCars().clear();
    EXPECT_TRUE(RunSaveSelfTest());
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

// Pins the dump's exact text. Other tests compare two dumps to show that a failed load changed
// nothing, so a field missing from the dump is one they cannot watch.
TEST_F(SaveSelfTest, DumpFormat) {
    InitGame(1);
    State& state = GetState();
    state.SetPlayerName("Ann");
    state.SetBankroll(-5);
    state.SetElapsedTicks(7200);
    // The State is shared between tests, so each part of it that the dump prints is set here or
    // comes from Init.
    state.GetReputation() = Reputation{};
    state.GetReputation().drag_rep = -1;
    state.GetReputation().road_wins = 4;
    auto car = std::make_shared<Car>(state.FindModel(183));
    // A custom decal is printed as its number, 18, with the path in a field of its own.
    car->SetDecal(kCustomDecal);
    car->SetCustomDecalPath("s/flame.png");
    car->SetFuelTenths(33);
    car->FitTires(1, 20, 80);
    Part gearbox = MakeTransmissionPart(4);
    // Printed as type, wear, cost: 4,9,100.
    gearbox.wear = 9;
    gearbox.cost = 100;
    car->SetGearbox(gearbox);
    car->SetEngine(EnginePart(2, 11, 450, 0, 291));
    state.GetOwnedCars() = {car};
    // The dump prints the current car as its place in the list, and -1 when there is none.
    state.SetCurrentCar(nullptr);
    state.GetSpareTires() = {Part(1, 2, 0, 290, 0)};
    state.GetSpareTransmissions() = {};
    // Spares are printed as type, wear, cost, name. The first has no name and ends in a bare
    // comma, 5,3,4, while the second gives 1,0,0,Hi-riser.
    state.GetSpareManifolds() = {Part(3, 4, 0, 290, 5), Part(0, 0, 0, 290, 1)};
    state.GetSpareManifolds()[1].name = "Hi-riser";
    state.GetSpareCarburetors() = {};
    state.GetSpareEngines() = {EnginePart(7, 1, 2, 0, 291)};
    // The list is emptied first, so the opponent marked next is the only one and sits at index 0.
    state.RestoreKnownOpponents({});
    state.MarkOpponentKnown(*state.GetRoster().GetOpponent(0));
    const std::string known = state.GetKnownOpponents()[0];
    // In the third field 255 is printed as -1, while the 200 further on stays 200; 0x21 comes out
    // in decimal as 33.
    state.GetRacerPool().GetEntries() = {RacerEntry{3, 14, 255, 6, 0x21, 1, 200, 9}, RacerEntry{}};

    // The rating and the opponent's name are taken from the objects, since they follow from the
    // prepared game data and are not what this test fixes.
    const std::string expected =
        "name=Ann bankroll=-5 ticks=7200 date=June 18, 1963 rep=-1/0/0/0/4"
        "\n  car model=183 color=0 decal=18 tune=8 fuel=33 weight=4 specE=-1 specM=-1 roof=0 bumpers=0"
        " decalpath=s/flame.png top=" +
        std::to_string(car->GetRating()) +
        " eng=2,11,450,0 trans=4,9,100 manif=12 carb=0 tires=1,20,80 name="
        "\n  current=-1"
        "\n  tires=0,1,2,;"
        "\n  trans="
        "\n  manif=5,3,4,;1,0,0,Hi-riser;"
        "\n  carbs="
        "\n  engines=7,1,2,;"
        "\n  known=" +
        known +
        ";"
        "\n  pool=3/14/-1/6/33/1/200/9;0/0/0/0/0/0/0/0;";
    EXPECT_EQ(DumpStateText(), expected);
}

} // namespace
