// The games' own save files, made by the test writer, read into the global State.
#include "game/save_loader.h"

#include "game/Car.h"
#include "game/PartTables.h"
#include "game/SaveSelfTest.h"
#include "game/State.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/OwnSaveWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;
using testsupport::LogCapture;
using testsupport::OwnSave;
using testsupport::OwnSaveCar;
using testsupport::OwnSavePart;

namespace {

// Part codes: engines 0-8, transmissions 9-21, carburettors 22-24, manifolds 25-39, tires 40-42.
constexpr int kEngineCode = 4;        // engine type 7
// The code is an index into the save's part numbering, not the kind; the tests get the kind from
// the same conversion function the expectations name.
constexpr int kTransmissionCode = 18; // kind 12... see SaveCodeToTransmission
constexpr int kCarburetorCode = 23;   // kind 1
// The kind is not simply the distance from the first manifold code: 31 - 25 is 6, but the kind is
// 3.
constexpr int kManifoldCode = 31;     // kind 3
// The last known code. 43 and above name no part, which the spare part test relies on.
constexpr int kTireCode = 42;         // kind 2

// Writes the bytes of a save to disk and loads them into the global State. SetUp starts a fresh
// game 1 for each test; a test can call InitGame again to change to game 2.
class SaveLoader : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
        InitGame(1);
    }
    // The folder is written first because Init reads the game from it. The folder writer counts
    // the games from 1, Init from 0.
    void InitGame(int game) {
        testsupport::WriteGameFolder(folder.path(), {game, false, false, 300});
        GetState().Init(false, folder.path().string(), true, game == 2 ? 1 : 0, false);
    }
    bool Load(const std::vector<std::uint8_t>& bytes) {
        const fs::path path = saves / "SAVE1";
        // The temporary stream is closed at the end of this statement, so the load sees the
        // complete file. The file is overwritten on each call.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Messages of Init and of earlier loads are dropped, so a check on the log sees just this
        // load.
        log.clear();
        return LoadSaveGame(GetState(), path);
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir folder{"quill-game"};
    testsupport::TempDir saves{"quill-saves"};
    LogCapture log;
};

// A car with most part slots filled with values that differ from each other, so that a mixed-up
// field shows in the checks.
OwnSaveCar FullCar(int spec) {
    OwnSaveCar car;
    car.value = 4321;
    car.specIndex = spec;
    car.paint = 7;
    car.tune = 3;
    car.fuel = 120;
    car.flags = 0x37; // decal tier 3 (decal 2), roof chopped, bumpers stripped
    // A part record is cost, wear, code: this gearbox costs 300 and has 1200 wear.
    car.parts[0] = {{300, 1200, kTransmissionCode}};
    // The two extra records carry valid engine codes, 1 and 2, so a reader that took the last
    // record instead of the first would fit another engine.
    car.parts[1] = {{900, 2500, kEngineCode}, {1, 1, 1}, {2, 2, 2}};
    car.parts[2] = {{70, 5, kManifoldCode}};
    car.parts[3] = {{40, 0, kCarburetorCode}};
    // Slot 4 is left empty between two filled ones, so a reader has to keep the positions apart.
    car.parts[5] = {{41, 0, 22}};
    car.parts[6] = {{150, 800, kTireCode}};
    return car;
}

TEST_F(SaveLoader, ASaveWithThreeCarsAndItsStatistics) {
    OwnSave save;
    // The trailing blanks are padding and must be gone from the player name.
    save.name = "ABCD  ";
    save.bankroll = 123456;
    save.cars = {FullCar(2), OwnSaveCar{}, FullCar(24)};
    save.cars[1].specIndex = 5;
    save.racesCompleted = 12;
    // The field is 16 bits wide and signed once read: 0xFFFF becomes -1.
    save.roadRep = 0xFFFF;
    save.dragRep = 7;
    save.kingFlag = 1;
    save.poolSpecs[0] = 9;
    save.poolSpecs[4] = 3;
    save.known[4] = true;
    save.known[21] = true; // the 22nd entry is not a pool driver
    save.ticks = 7300;
    save.trackVariant = -3;
    State& state = GetState();
    // Leftovers from a game in progress. The load must clear all three: the pool entry's state,
    // the grudge and the save name.
    state.GetRacerPool().GetEntries()[6].state = 1;
    state.GetReputation().grudge_won = 5;
    state.SetSaveName("old");

    ASSERT_TRUE(Load(testsupport::MakeOwnSave(save))) << testing::PrintToString(log.Texts());
    EXPECT_EQ(state.GetPlayerName(), "ABCD");
    // With no save name of its own, the State answers with the player name, so ABCD instead of old
    // shows that the name was cleared.
    EXPECT_EQ(state.GetSaveName(), "ABCD") << "the save name is cleared";
    EXPECT_EQ(state.GetBankroll(), 123456);
    EXPECT_EQ(state.GetElapsedTicks(), 7300);
    // The stored -3 does not survive as a negative number; the load turns it into 7.
    EXPECT_EQ(state.GetTrackVariant(), 7);
    Reputation rep;
    rep.races_completed = 12;
    rep.road_rep = -1;
    rep.drag_rep = 7;
    rep.last_race_won = true;
    // The whole record is compared, so the fields not set above must have their defaults; the
    // grudge_won of 5 from before the load would fail here.
    EXPECT_EQ(state.GetReputation(), rep);
    EXPECT_TRUE(state.IsKingQualified());

    const auto& cars = state.GetOwnedCars();
    ASSERT_EQ(cars.size(), 3u);
    // The first car of the save becomes the current one, and it is the same object as in the list,
    // not a copy.
    EXPECT_EQ(state.GetCurrentCar(), cars[0].get());
    EXPECT_EQ(cars[0]->GetModelRef().model_index, kGame1BodyPictures[2]);
    EXPECT_EQ(cars[1]->GetModelRef().model_index, kGame1BodyPictures[5]);
    EXPECT_EQ(cars[2]->GetModelRef().model_index, kGame1BodyPictures[24]);

    const Car& car = *cars[0];
    // The weight class comes from the game's own car spec with the index in the save, here index
    // 2.
    EXPECT_EQ(car.GetWeightClass(), state.GetOwnCarSpecs()[2].raw[2]);
    EXPECT_EQ(car.GetColor(), 7);
    EXPECT_EQ(car.GetDecal(), 2);
    EXPECT_TRUE(car.IsRoofChopped());
    EXPECT_TRUE(car.AreBumpersStripped());
    // The level is 8 above the number in the file: 3 becomes 11.
    EXPECT_EQ(car.GetTuneLevel(), 11);
    EXPECT_EQ(car.GetFuelTenths(), 120);
    int kind = 0;
    // The expected kind comes from the code table itself, so this checks that the loader uses the
    // table, not what the table holds.
    ASSERT_TRUE(SaveCodeToTransmission(kTransmissionCode, kind));
    EXPECT_EQ(car.GetGearbox().type, kind);
    EXPECT_EQ(car.GetGearbox().wear, 1200);
    EXPECT_EQ(car.GetGearbox().cost, 300);
    int type = 0;
    int picture = 0;
    ASSERT_TRUE(SaveCodeToEngine(kEngineCode, type, picture));
    // The constructor takes type, wear, cost, while the file has cost before wear. The file names
    // no maker, so a fitted engine takes that of its car.
    EXPECT_EQ(car.GetEngine(), EnginePart(type, 2500, 900, car.GetModelRef().maker, picture))
        << "only the first record of a list counts";
    EXPECT_EQ(car.GetManifold().type, 3);
    EXPECT_EQ(car.GetManifold().cost, 70);
    EXPECT_EQ(car.GetCarburetorAt(0).type, 1);
    EXPECT_EQ(car.GetCarburetorAt(2).type, 0);
    EXPECT_EQ(car.GetTires().type, 2);
    EXPECT_EQ(car.GetTires().wear, 800);
    EXPECT_EQ(car.GetValue(), 4321);

    // Empty slot words leave what the model's car comes with.
    const CarModel model = state.FindModel(kGame1BodyPictures[5]);
    // A car made straight from the model is the yardstick, so the test does not depend on which
    // parts the model has.
    const std::shared_ptr<Car> plain = MakeCarFromModel(model);
    EXPECT_EQ(cars[1]->GetEngine(), plain->GetEngine());
    EXPECT_EQ(cars[1]->GetGearbox(), plain->GetGearbox());
    EXPECT_EQ(cars[1]->GetTuneLevel(), 8);

    const auto& pool = state.GetRacerPool().GetEntries();
    EXPECT_EQ(pool[0].car_spec, 9);
    EXPECT_EQ(pool[4].car_spec, 3);
    EXPECT_EQ(pool[6].state, 0);
    // Two known flags were set but one name is expected: flag 4 leads through pool entry 4 to its
    // opponent, and flag 21 is skipped.
    ASSERT_EQ(state.GetKnownOpponents().size(), 1u);
    EXPECT_EQ(state.GetKnownOpponents()[0], state.GetOpponentForPoolEntry(pool[4])->name);
}

TEST_F(SaveLoader, SmallestSavesNamesAndPlaceholders) {
    State& state = GetState();
    state.SetPlayerName("Kept");
    OwnSave empty;
    empty.name = "    ";
    empty.ticks = 99;
    const std::vector<std::uint8_t> bytes = testsupport::MakeOwnSave(empty);
    // With no cars and no spares this is the smallest save: 46 bytes before the statistics and 190
    // from there on. One byte less is refused, as the test of broken files shows.
    ASSERT_EQ(bytes.size(), 236u);
    ASSERT_TRUE(Load(bytes));
    EXPECT_TRUE(state.GetOwnedCars().empty());
    EXPECT_EQ(state.GetCurrentCar(), nullptr);
    EXPECT_EQ(state.GetElapsedTicks(), 99) << "the statistics block starts at byte 46";
    EXPECT_EQ(state.GetPlayerName(), "Kept") << "a name of blanks keeps the old one";

    // The King's car (index 25) and anything beyond the 25 bodies take the first body.
    OwnSave odd;
    // Only the first 14 characters are kept, which cuts the name inside its fourth word.
    odd.name = "A long name beyond fourteen";
    odd.cars = {OwnSaveCar{}, OwnSaveCar{}};
    odd.cars[0].specIndex = 25;
    odd.cars[1].specIndex = 200;
    ASSERT_TRUE(Load(testsupport::MakeOwnSave(odd)));
    EXPECT_EQ(state.GetPlayerName(), "A long name be");
    for (const auto& car : state.GetOwnedCars())
        EXPECT_EQ(car->GetModelRef().model_index, kGame1BodyPictures[0]);
    // An unknown body is reported as information and the load goes on. The count of 1 also makes
    // sure that the message is not repeated.
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO,
                        "LoadSaveGame: car spec index 25 has no known lib.p asset (King's car "
                        "or out of range), using a placeholder model"),
              1);
    EXPECT_TRUE(log.Contains("car spec index 200 "));

    // A slot holding a code of another part kind takes the reader's fallbacks.
    OwnSave wrong;
    wrong.cars = {OwnSaveCar{}};
    // Tire code 40 sits in the gearbox and engine slots, and engine code 0 in the manifold,
    // carburettor and tire slots.
    wrong.cars[0].parts = {
        std::vector<OwnSavePart>{{5, 6, 40}}, {{7, 8, 40}}, {{9, 0, 0}}, {{1, 0, 0}}, {}, {}, {{2, 3, 0}}};
    ASSERT_TRUE(Load(testsupport::MakeOwnSave(wrong)));
    const Car& car = *state.GetCurrentCar();
    EXPECT_EQ(car.GetGearbox().type, 12);
    // Only the kind falls back; the record's own numbers stay. From 7, 8, 40 the engine keeps wear
    // 8 and cost 7.
    EXPECT_EQ(car.GetEngine(), EnginePartFromPart(Part(8, 7, car.GetModelRef().maker, 290, 12)));
    EXPECT_EQ(car.GetManifold().type, 0);
    // The carburettor falls back to type 1, unlike the manifold and the tires, which fall back to
    // 0.
    EXPECT_EQ(car.GetCarburetorAt(0).type, 1);
    EXPECT_EQ(car.GetTires().type, 0);
}

TEST_F(SaveLoader, SparePartsAreFiledByTheirCodes) {
    OwnSave save;
    // One spare of each kind, then two codes past 42. Each cost and wear is different, so a spare
    // filed in the wrong list can be recognised.
    save.spares = {{10, 1, kEngineCode},
                   {11, 2, kTransmissionCode},
                   {12, 3, kCarburetorCode},
                   {13, 4, kManifoldCode},
                   {14, 5, kTireCode},
                   {15, 6, 43},
                   {16, 7, 255}};
    State& state = GetState();
    ASSERT_TRUE(Load(testsupport::MakeOwnSave(save)));
    int type = 0;
    int picture = 0;
    SaveCodeToEngine(kEngineCode, type, picture);
    ASSERT_EQ(state.GetSpareEngines().size(), 1u);
    EnginePart engine(type, 1, 10, 0, picture);
    // A spare has no car to take a maker from, so the expected vendor is the one the engine part
    // works out for itself.
    engine.vendor = engine.GetVendor();
    EXPECT_EQ(state.GetSpareEngines()[0], engine);
    ASSERT_EQ(state.GetSpareTransmissions().size(), 1u);
    EXPECT_EQ(state.GetSpareTransmissions()[0].cost, 11);
    ASSERT_EQ(state.GetSpareCarburetors().size(), 1u);
    EXPECT_EQ(state.GetSpareCarburetors()[0].type, 1);
    ASSERT_EQ(state.GetSpareManifolds().size(), 1u);
    EXPECT_EQ(state.GetSpareManifolds()[0].type, 3);
    EXPECT_EQ(state.GetSpareManifolds()[0].vendor, kMakerAny) << "the file names no maker";
    EXPECT_EQ(state.GetSpareManifolds()[0].wear, 4);
    ASSERT_EQ(state.GetSpareTires().size(), 1u);
    EXPECT_EQ(state.GetSpareTires()[0], Part(5, 14, kMakerAny, TirePictureId(2), 2));
    // The count of 7 is what the file holds: the five spares that were filed and the two dropped
    // ones.
    EXPECT_TRUE(
        log.Contains("LoadSaveGame: loaded '', bankroll=0, 0 owned car(s), 7 spare part(s), 2 with an "
                     "unknown part code dropped"));
}

TEST_F(SaveLoader, BrokenFilesChangeNothing) {
    // A filled game is needed first; in an empty one, a failed load that wiped the state could go
    // unnoticed.
    BuildSelfTestState();
    const std::string before = DumpStateText();
    OwnSave three;
    three.cars = {FullCar(1), FullCar(2), FullCar(3)};
    const std::vector<std::uint8_t> good = testsupport::MakeOwnSave(three);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    OwnSave tooMany;
    // The count in the header is set apart from the list of cars, which stays empty here.
    tooMany.carCount = 9; // more cars than the file holds
    tooMany.padding = 60;
    std::vector<std::uint8_t> endless = testsupport::MakeOwnSave(OwnSave{});
    // A spare list whose every link says "more": it runs into the end of the file.
    endless.resize(endless.size() + 10, 0);
    // Records are 10 bytes with the link in the last one. The 236 bytes grow to 246, so 20 records
    // fit exactly from byte 46 on, and the last link points past the end.
    for (std::size_t at = 46; at + 10 <= endless.size(); at += 10)
        endless[at + 9] = 1;
    OwnSave rich;
    // 2 to the power of 31, one more than a signed 32-bit integer holds.
    rich.bankroll = 2147483648u;
    OwnSave crowded;
    // One car over the limit of 100.
    crowded.cars.assign(101, OwnSaveCar{});
    OwnSave huge;
    // A count far over the limit gets the same answer as one just over it, although the file does
    // hold that many cars.
    huge.cars.assign(20000, OwnSaveCar{});
    OwnSave hoard;
    // One over the limit of 64, all of the same kind.
    hoard.spares.assign(65, OwnSavePart{10, 0, kTireCode});
    const Case cases[] = {
        {"a bankroll past the signed 32-bit range", testsupport::MakeOwnSave(rich),
         "bankroll is out of range: 2147483648"},
        {"101 cars", testsupport::MakeOwnSave(crowded), "the save holds 101 cars, more than the 100 a game holds"},
        {"20,000 cars", testsupport::MakeOwnSave(huge), "the save holds 20000 cars, more than the 100 a game holds"},
        {"65 spare tires", testsupport::MakeOwnSave(hoard),
         "the save holds 65 spare tires, more than the 64 a game holds"},
        {"235 bytes", std::vector<std::uint8_t>(235, 0), "file too small to be a valid save"},
        {"empty", {}, "file too small to be a valid save"},
        {"car records past the end", testsupport::MakeOwnSave(tooMany), "car record ran past end of file"},
        {"a part list past the end", endless, "part list ran past end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.bytes));
        EXPECT_TRUE(log.Contains("LoadSaveGame failed: " + c.error)) << testing::PrintToString(log.Texts());
        EXPECT_EQ(DumpStateText(), before);
        // The limit on spares is asked of LoadSaveGame only, so ParseSaveFile is not expected to
        // throw for that case. The car limit and the bankroll must already be refused while
        // parsing.
        if (c.error.find("spare") == std::string::npos) {
            EXPECT_THROW(ParseSaveFile(c.bytes), SaveLoadError);
        }
    }
    // This load does not go through the fixture's Load, which would have cleared the log.
    log.clear();
    EXPECT_FALSE(LoadSaveGame(GetState(), saves / "missing"));
    EXPECT_TRUE(
        log.Contains("LoadSaveGame failed: could not open save file: " + (saves / "missing").string()));

    // Every shorter copy of a good save fails cleanly or reads.
    for (std::size_t n = 0; n < good.size(); ++n) {
        try {
            // The copy is a vector of exactly n bytes, so a read past the cut leaves its buffer,
            // where a memory checker can notice it.
            ParseSaveFile(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
        } catch (const SaveLoadError&) {
        }
    }
}

TEST_F(SaveLoader, Game2SavesPickTheGamesOwnModels) {
    // SetUp has already started game 1; this replaces it in the same folder and the same State.
    InitGame(2);
    State& state = GetState();
    // The model ids of game 2's own car specs are the first merged ones.
    const std::vector<std::int32_t>& ids = state.GetCarSpecModelIds();
    // These two stop the test before ids[3] is used if the prepared game has too few specs or its
    // ids are not the expected ones.
    ASSERT_GT(ids.size(), 3u);
    ASSERT_GE(ids[3], 2000);
    OwnSave save;
    save.cars = {OwnSaveCar{}, OwnSaveCar{}};
    save.cars[0].specIndex = 3;
    // No body belongs to index 60, so the car takes the first model instead of failing the load.
    save.cars[1].specIndex = 60;
    ASSERT_TRUE(Load(testsupport::MakeOwnSave(save)));
    ASSERT_EQ(state.GetOwnedCars().size(), 2u);
    EXPECT_EQ(state.GetOwnedCars()[0]->GetModelRef().model_index, ids[3]);
    EXPECT_EQ(state.GetOwnedCars()[0]->GetWeightClass(), state.GetOwnCarSpecs()[3].raw[2]);
    EXPECT_EQ(state.GetOwnedCars()[1]->GetModelRef().model_index, ids[0]) << "the set's first model";
    EXPECT_TRUE(log.Contains("car spec index 60 has no known lib.p asset"));
}

} // namespace

// The file is good and parses; the failure comes later, while the cars are built. The name,
// bankroll and spare tire also have to stay out of the State, so nothing may be stored before the
// last car is made.
TEST_F(SaveLoader, ACarThatCannotBeMadeChangesNothing) {
    BuildSelfTestState();
    const std::string before = DumpStateText();
    OwnSave three;
    three.name = "Other";
    three.bankroll = 5;
    three.cars = {FullCar(1), FullCar(2), FullCar(3)};
    three.spares = {{10, 20, kTireCode}};
    // The lookup throws a plain runtime_error, not a SaveLoadError, and LoadSaveGame must turn
    // that into a false result too.
    GetState().SetModelLookupForTesting([](int) -> CarModel { throw std::runtime_error("no model"); });
    EXPECT_FALSE(Load(testsupport::MakeOwnSave(three)));
    // The State outlives the test, so the throwing lookup must be taken out again or later tests
    // could not build cars.
    GetState().SetModelLookupForTesting({});
    EXPECT_TRUE(log.Contains("LoadSaveGame failed: no model")) << testing::PrintToString(log.Texts());
    EXPECT_EQ(DumpStateText(), before);
}
