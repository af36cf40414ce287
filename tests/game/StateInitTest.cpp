// The one global State set up on generated game folders of both games.
#include "game/State.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "data/LibPRules.h"
#include "data/Settings.h"
#include "game/Car.h"
#include "game/PaintRamps.h"
#include "game/PartTables.h"
#include "gfx/Bitmap.h"
#include "race/CarScore.h"
#include "race/Driving.h"
#include "race/RaceSettings.h"
#include "scenes/Intro.h"
#include "scenes/NameEntry.h"
#include "scenes/Newspaper.h"
#include "support/DosFolderWriter.h"
#include "support/Events.h"
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "ui/Dialog.h"
#include "ui/SettingsDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// The tests share the one State from GetState, which outlives the fixture and keeps what an
// earlier test left in it. Each test therefore starts it anew on a generated folder before relying
// on its contents.
class StateInit : public ::testing::Test {
  protected:
    void SetUp() override {
        // Points the data and home directories at the temporary folder, so paths built from them
        // stay out of the user's own files. The last argument overwrites a value already set.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
    }
    // Writing the folder and starting are separate steps, so a test can alter or add files in
    // between and then call StartGame itself.
    void InitGame(int game, bool dos = false) {
        testsupport::WriteGameFolder(folder.path(), {game, dos, false, 300});
        StartGame(game, dos);
    }
    void StartGame(int game, bool dos = false) {
        // Games are numbered 1 and 2 in the tests, while Init takes an index from 0, so game 2 is
        // passed as 1.
        GetState().Init(false, folder.path().string(), true, game == 2 ? 1 : 0, dos);
    }
    void WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
        // Binary mode keeps the bytes as given. The stream does not create folders, so a subfolder
        // in the name must exist already.
        std::ofstream out(folder.path() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    testsupport::TempDir home{"quill-home"};
    testsupport::TempDir folder{"quill-game"};
};

// The event starts zeroed and at most size - 1 bytes are copied, so the text stays terminated even
// when it is too long.
SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

TEST_F(StateInit, FirstScenesOfBothGames) {
    // Both games run on the same State, so the second start also has to replace the cars, pool and
    // roster of the first.
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        InitGame(game);
        State& state = GetState();
        // One owned car per model that a merged car spec names, the first one current.
        const auto& ids = state.GetCarSpecModelIds();
        // Negative ids are specs without a model; they give no owned car and are left out of the
        // count.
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
    // The starting money depends on both settings: 1200 for game 2 with DOS art, 750 for the other
    // three.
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

        // A press ends the intro (in the DOS art, the third); its fade-out opens name entry.
        std::uint64_t now = 1000;
        // The clock is read through a reference to the local variable, so it has to be put back
        // before that variable goes away. Without the reset, later scene code would read a dead
        // one.
        SetTickSourceForTesting([&now] { return now; });
        state.SetScene(SCENE_INTRO);
        // Stops as soon as the scene changes, so an intro that needs one press gets no further
        // ones. Moving the clock by 1000 before Update lets the fade-out finish.
        for (int press = 0; press < 3 && state.GetSceneId() == SCENE_INTRO; ++press) {
            state.GetCurrentScene()->HandleEvent(testsupport::Key(SDLK_SPACE));
            now += 1000;
            state.GetCurrentScene()->Update(16);
        }
        SetTickSourceForTesting({});
        // Asserted, since the typing below makes sense in name entry alone.
        ASSERT_EQ(state.GetSceneId(), SCENE_NAME_ENTRY);
        Scene* entry = state.GetCurrentScene();
        entry->HandleEvent(Text("Anz"));
        // Takes the z off "Anz"; with the n typed next the name is "Ann".
        entry->HandleEvent(testsupport::Key(SDLK_BACKSPACE));
        entry->HandleEvent(Text("n"));
        entry->HandleEvent(testsupport::Key(SDLK_RETURN));

        EXPECT_EQ(state.GetSceneId(), SCENE_NEWSPAPER);
        EXPECT_EQ(state.GetPlayerName(), "Ann");
        // The old slot name was cleared, so the save name follows the new player's name.
        EXPECT_EQ(state.GetSaveName(), "Ann");
        EXPECT_EQ(state.GetBankroll(), c.bankroll);
        // Compares the whole record, so the drag_rep and king_stage set above must both be back at
        // their defaults.
        EXPECT_EQ(state.GetReputation(), Reputation{});
        EXPECT_EQ(state.GetElapsedTicks(), 0);
        EXPECT_EQ(state.GetLastChallenger(), -1);
        EXPECT_FALSE(state.IsJailed());
        EXPECT_GE(state.GetTrackVariant(), 0);
        EXPECT_LE(state.GetTrackVariant(), 9);
        EXPECT_NE(state.GetGameSeed(), 0u);
        // Init gives the player one car per model, but a new game takes them away: he starts with
        // money and no car.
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
        // Set to zero after entering, so the ticks charged for the race start do not count below.
        state.SetElapsedTicks(0);
        state.AdvanceClock(250);
        // Rate 30 with DOS art: 7500 units, 2 ticks and 1500 over.
        EXPECT_EQ(state.GetElapsedTicks(), dos ? 2 : 0);
        state.AdvanceClock(250);
        // The 1500 units left over and 7500 more make 9000, exactly 3 ticks of 3000, hence 5 in
        // all. A clock that dropped the remainder would show 4.
        EXPECT_EQ(state.GetElapsedTicks(), dos ? 5 : 0);
        state.SetSceneDirect(SCENE_INTRO);
    }
}

TEST_F(StateInit, RaceStartChargesItsTimeAndCruiseEndsOnAKey) {
    InitGame(1);
    State& state = GetState();
    testsupport::LogCapture capture;
    state.SetElapsedTicks(0);
    struct Case {
        int type;
        int ticks;
        const char* line;
    };
    // The charges are multiples of the 150-tick unit: 4 for drag, 7 for road, 5 for the aqueduct
    // and none for a grudge race.
    const Case cases[] = {
        {RACE_DRAG, 600, "Driving::OnSceneEnter - race starting: type=Drag bet=100 pinkSlip=1"},
        {RACE_ROAD, 1050, "Driving::OnSceneEnter - race starting: type=Road bet=100 pinkSlip=1"},
        {RACE_AQUEDUCT, 750, "Driving::OnSceneEnter - race starting: type=Aqueduct bet=100 pinkSlip=1"},
        {RACE_GRUDGE, 0, "Driving::OnSceneEnter - race starting: type=Grudge bet=100 pinkSlip=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Going by way of the newspaper makes each race a new entry to the driving scene, and no
        // cruise starts from there.
        state.SetSceneDirect(SCENE_NEWSPAPER);
        const int before = state.GetElapsedTicks();
        state.SetPendingRace(c.type, 100, true);
        state.SetScene(SCENE_DRIVING);
        // The ticks add up over the cases, so the difference is compared, not the total.
        EXPECT_EQ(state.GetElapsedTicks() - before, c.ticks);
        // The capture keeps the lines of earlier cases, but the type in the text differs, so an
        // old line cannot pass for a new one.
        EXPECT_TRUE(capture.Contains(c.line));
    }

    state.SetSceneDirect(SCENE_GARAGE);
    state.SetScene(SCENE_GAS_STATION);
    EXPECT_EQ(state.GetSceneId(), SCENE_CRUISE);
    EXPECT_TRUE(capture.Contains("Driving::OnSceneEnter - cruising to scene 2"));
    // The cruise uses the driving scene object as well; IsCruising tells it from a race.
    EXPECT_TRUE(state.GetDriving()->IsCruising());
    // Any key arrives at once.
    state.GetCurrentScene()->HandleEvent(testsupport::Key(SDLK_SPACE));
    EXPECT_EQ(state.GetSceneId(), SCENE_GAS_STATION);
    state.SetSceneDirect(SCENE_INTRO);
}

TEST_F(StateInit, PaintedOpponentPicturesStayOutOfThePlainCache) {
    InitGame(1);
    AssetManager& assets = *GetState().GetAssetManager();
    // Counted before the lookup below, so neither that lookup nor the painted copies may add an
    // entry.
    const std::size_t plain = assets.AssetCacheSize();
    Bitmap* before = assets.GetAsset(Asset{LibPAssetKind(1, 200, kGame1), 1, 200, kGame1});
    // Prepares one picture in 13 paints, each of which could take the plain picture's place if
    // both were stored under the same key.
    for (int paint = 0; paint < 13; ++paint)
        assets.UpdateAssetPainted(assets.GetLibP(kGame1), 200, paint, kGame1);
    EXPECT_EQ(assets.AssetCacheSize(), plain);
    EXPECT_EQ(assets.GetAsset(Asset{LibPAssetKind(1, 200, kGame1), 1, 200, kGame1}), before)
        << "the plain picture is still the one found";
    // The paint ramp is part of the request, so the same asset gives another bitmap than the plain
    // lookup.
    Bitmap* painted = assets.GetPaintedAsset(
        assets.GetLibP(kGame1), Asset{LibPAssetKind(1, 200, kGame1), 1, 200, kGame1}, GetPaintRamp(5));
    ASSERT_NE(painted, nullptr);
    EXPECT_NE(painted, before);
    // Asked again, the prepared copy is handed out, not decoded once more.
    assets.UpdateAssetPainted(assets.GetLibP(kGame1), 200, 5, kGame1);
    // Compared by address, which shows that the stored copy comes back and no equal new one was
    // made.
    EXPECT_EQ(assets.GetPaintedAsset(assets.GetLibP(kGame1),
                                     Asset{LibPAssetKind(1, 200, kGame1), 1, 200, kGame1}, GetPaintRamp(5)),
              painted);
}

TEST_F(StateInit, MergedSpecsWithoutAModelAndTheKingsDriver) {
    State& state = GetState();
    // Read before the start, as the shared State may carry a count from earlier tests; the checks
    // use the difference.
    const std::int32_t startEdition = state.GetClassifiedsEdition();
    InitGame(1);
    EXPECT_EQ(state.GetClassifiedsEdition(), startEdition + 1)
        << "the classifieds are made once at the start";

    // Game 1's 26th spec is the King's car: it keeps its place without a model, and makes no
    // owned car, no classified car and no pool opponent's car.
    const auto& ids = state.GetCarSpecModelIds();
    ASSERT_EQ(state.GetCarSpecs().size(), 26u);
    ASSERT_EQ(ids.size(), 26u);
    EXPECT_EQ(ids[25], -1);
    EXPECT_EQ(ids[0], testsupport::GeneratedCarBody(1, 0));
    // 26 specs less the one without a model make 25 cars, both for the player and in the
    // classifieds.
    EXPECT_EQ(state.GetOwnedCars().size(), 25u);
    EXPECT_EQ(state.GetClassifiedCars().size(), 25u);
    // The pool may draw the King's spec; its driver keeps the car he has.
    for (const RacerEntry& e : state.GetRacerPool().GetEntries()) {
        const Opponent* o = state.GetOpponentForPoolEntry(e);
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o->car, nullptr) << "spec " << e.car_spec;
    }
    const Opponent* king = state.MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    EXPECT_EQ(king->driver_index, 21);
    EXPECT_EQ(king->name, testsupport::GeneratedDriverName(21));

    // Game 2 with game 1's cars taking part: game 1's specs follow game 2's own, and of
    // game 1's drivers all but its King join.
    testsupport::WriteGameFolder(folder.path(), {2, false, false, 300});
    StartGame(2);
    const std::int32_t edition = state.GetClassifiedsEdition();
    // Switching a set on does not change the tables by itself; NewGame below merges them again
    // with game 1's cars included.
    state.GetAssetManager()->SetCarSetEnabled(0, true);
    state.NewGame();
    EXPECT_EQ(state.GetClassifiedsEdition(), edition + 1);
    // The order decides every index: 0 to 21 are game 2's specs and 22 to 47 game 1's.
    ASSERT_EQ(state.GetCarSpecs().size(), 22u + 26u);
    // Model ids tell the sets apart by an offset: game 2's start at 2000, while game 1's keep
    // their plain numbers.
    EXPECT_EQ(state.GetCarSpecModelIds()[0], 2000 + testsupport::GeneratedCarBody(2, 0));
    EXPECT_EQ(state.GetCarSpecModelIds()[22], testsupport::GeneratedCarBody(1, 0));
    // Index 47 is game 1's King, who still holds his place without a model after the merge.
    EXPECT_EQ(state.GetCarSpecModelIds()[22 + 25], -1);
    Roster& roster = state.GetRoster();
    // The drivers follow the same order, so 42 is the last of game 1 to join and 43 is empty.
    EXPECT_NE(roster.GetDriverData(22 + 20), nullptr);
    EXPECT_EQ(roster.GetDriverData(22 + 21), nullptr) << "game 1's King stays out";
    // 22 drivers of game 2 and 21 of game 1 make 43; game 2's own King is not an opponent, which
    // leaves 42.
    EXPECT_EQ(roster.GetOpponentCount(), 22 + 21 - 1);
    for (int i = 0; i < roster.GetOpponentCount(); ++i)
        EXPECT_NE(roster.GetOpponent(i)->driver_index, 21);
    king = state.MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    EXPECT_EQ(king->driver_index, 21);
    EXPECT_EQ(king->car_set, 2) << "game 2's own King";
    EXPECT_EQ(king->model_id, 2000 + testsupport::kGeneratedKingBodyGame2);
}

// An enabled extra car set brings its cars after the game's own, with its own model ids,
// but no drivers: the roster and the King stay the game's.
TEST_F(StateInit, ExtraCarSetJoinsWithoutDrivers) {
    testsupport::WriteGameFolder(folder.path(), {1, false, false, 300});
    std::vector<int> bodies;
    // Gives 12, 16 and so on up to 108, all different, so each id checked below points to one car
    // of the extra set.
    for (int i = 0; i < 25; ++i)
        bodies.push_back(12 + 4 * i);
    // Made before the two files, since WriteFile needs the folder to be there.
    std::filesystem::create_directories(folder.path() / "VLSE");
    WriteFile("VLSE/LIB2", testsupport::MakeDosLibrary(1, 1, 120));
    WriteFile("VLSE/HOT_DATA", testsupport::MakeDosGame1Data(bodies));
    StartGame(1);
    State& state = GetState();
    ASSERT_EQ(state.GetCarSpecs().size(), 26u) << "the extra set takes part only when enabled";

    state.GetAssetManager()->SetCarSetEnabled(1, true);
    state.NewGame();
    const auto& specs = state.GetCarSpecs();
    const auto& ids = state.GetCarSpecModelIds();
    // The asserted minimum is 51 specs, which keeps the index 26 + 24 in the loop below within the
    // list.
    ASSERT_GT(specs.size(), 26u + 24u);
    ASSERT_EQ(ids.size(), specs.size());
    EXPECT_EQ(ids[0], testsupport::GeneratedCarBody(1, 0)) << "the game's own cars come first";
    // The extra set's cars start after the 26 of the game and carry ids from 1000: the first is
    // 1000 + 12 = 1012.
    for (std::size_t k = 0; k < 25; ++k)
        EXPECT_EQ(ids[26 + k], 1000 + bodies[k]) << k;
    // 21 is the last of the game's own drivers, and the next index stays empty.
    EXPECT_NE(state.GetRoster().GetDriverData(21), nullptr);
    EXPECT_EQ(state.GetRoster().GetDriverData(22), nullptr) << "no drivers from the extra set";
    EXPECT_EQ(state.GetRoster().GetOpponentCount(), 21);
    const Opponent* king = state.MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    EXPECT_EQ(king->car_set, 0);
    EXPECT_EQ(king->driver_index, 21);
}

// Faces in the game folder's "drivers" folder join the roster; only the two exact spellings
// of the extension count.
TEST_F(StateInit, CustomFacesFromTheDriversFolder) {
    testsupport::WriteGameFolder(folder.path(), {1, false, false, 300});
    // A folder with a fitting name must not be taken for a picture.
    std::filesystem::create_directories(folder.path() / "drivers" / "NOT_A_FACE.png");
    for (const char* name : {"drivers/ACE.PNG", "drivers/ace.Png", "drivers/BOB_SMITH.png", "drivers/x.jpg"})
        WriteFile(name, {0});
    testsupport::LogCapture capture;
    StartGame(1);
    Roster& roster = GetState().GetRoster();
    const std::string ace = (folder.path() / "drivers" / "ACE.PNG").string();
    const std::string bob = (folder.path() / "drivers" / "BOB_SMITH.png").string();
    // The comparison includes the order, so the list has to be the same whichever way the file
    // system returns its entries.
    EXPECT_EQ(roster.GetCustomFaces(), (std::vector<std::string>{ace, bob}));
    EXPECT_TRUE(capture.Contains("Loaded 2 custom driver faces from drivers/"));
    ASSERT_EQ(roster.GetOpponentCount(), 21 + 2);
    int ownFace = 0;
    for (int i = 0; i < roster.GetOpponentCount(); ++i) {
        const Opponent* o = roster.GetOpponent(i);
        EXPECT_EQ(o->custom_face_path.find("ace.Png"), std::string::npos);
        // Opponents from the driver table have an index; those made from a custom face do not.
        if (o->driver_index >= 0)
            continue;
        ++ownFace;
        // The name comes from the file name without its extension: the first letter stays a
        // capital, the rest turn small and the underscore is kept, so BOB_SMITH becomes Bob_smith.
        EXPECT_TRUE((o->name == "Ace" && o->custom_face_path == ace) ||
                    (o->name == "Bob_smith" && o->custom_face_path == bob))
            << o->name;
        EXPECT_NE(o->car, nullptr);
    }
    EXPECT_EQ(ownFace, 2);
}

// Data naming no car model leaves the player without a car: the start fails with a clear
// error instead of going on.
TEST_F(StateInit, StartWithoutAnyCarFails) {
    testsupport::GameFolderOptions options{1, false, false, 300};
    // The writer passes files by name, and the patch leaves all but VL_Data as they are.
    options.patch = [](const std::string& name, std::vector<unsigned char>& bytes) {
        if (name != "VL_Data")
            return;
        // Records of 14 bytes start at offset 220, with the body picture in bytes 12 and 13. For
        // car 1 that is 246 and 247; all 26 are cleared, the King's too.
        for (std::size_t car = 0; car < 26; ++car) // no spec names a body picture
            bytes[220 + 14 * car + 12] = bytes[220 + 14 * car + 13] = 0;
    };
    testsupport::WriteGameFolder(folder.path(), options);
    // Created before the start, as the failure is logged while Init runs, ahead of the exception
    // reaching the test.
    testsupport::LogCapture capture;
    EXPECT_THROW(StartGame(1), AssetLoadError);
    EXPECT_TRUE(
        capture.Contains("Failed to initialize game state: Vorlance: VL_Data on VL1AMIGA_DISK2.adf in "
                         "vl1amiga.zip cannot be used: none of its 25 cars names a body picture"));
    // This line belongs to a start that went on, so its absence shows that Init stopped at the
    // error.
    EXPECT_FALSE(capture.Contains("Current car tires"));
    State& state = GetState();
    // The shared State may have held cars from an earlier test, so a failed start must also leave
    // it empty.
    EXPECT_TRUE(state.GetOwnedCars().empty());
    EXPECT_EQ(state.GetCurrentCar(), nullptr);
    EXPECT_EQ(state.GetDriving(), nullptr) << "no scene is made";
    EXPECT_EQ(state.GetCurrentScene(), nullptr);
}

// With DOS art the King's car shows the DOS picture the data file's last extra sprite
// reference names.
TEST_F(StateInit, KingDrivesTheDosPicture) {
    std::vector<int> bodies;
    for (int car = 0; car < 25; ++car)
        bodies.push_back(10 + 4 * car);

    testsupport::WriteGameFolder(folder.path(), {1, true, true, 300});
    // Replaces the generated HOT_DATA, so that the King's picture and its layout are known values.
    std::vector<unsigned char> hotData = testsupport::MakeDosGame1Data(bodies);
    constexpr unsigned kKingPicture = 200 + 1000; // stored as picture + 1000
    // Low byte first: 1200 is 0x04B0, so 0xB0 goes to 654 and 0x04 to 655.
    hotData[654] = kKingPicture & 0xFF;
    hotData[655] = kKingPicture >> 8;
    // Four different bytes, so a layout read from a wrong place or in a wrong order shows in the
    // offsets below.
    const unsigned char layout[] = {7, 77, 44, 9};
    std::copy(std::begin(layout), std::end(layout), hotData.begin() + 1216);
    WriteFile("HOT_DATA", hotData);
    StartGame(1, true);
    Opponent* king = GetState().MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    ASSERT_NE(king->car, nullptr);
    // Copied rather than referenced, since the second Init below replaces the State's King and his
    // car.
    CarModel model = king->car->GetModelRef();
    EXPECT_TRUE(model.dos);
    EXPECT_EQ(model.body_sprite, 200);
    EXPECT_EQ(model.body_width, 32);
    EXPECT_EQ(model.body_height, 16);
    EXPECT_EQ(model.sprite_offsets[0], 7);
    EXPECT_EQ(model.sprite_offsets[1], 77);
    EXPECT_EQ(model.sprite_offsets[2], 44);
    EXPECT_EQ(model.sprite_offsets[3], 9);
    EXPECT_EQ(model.sprite_offsets[12], 0) << "a 16-line picture leaves no room below the tires";
    EXPECT_EQ(model.air_scoop_sprite, -1);

    // Game 2: the last reference is the King's own car, with its picture layout.
    testsupport::TempDir second{"quill-game2"};
    testsupport::WriteGameFolder(second.path(), {2, true, true, 300});
    // Game 2 has 22 cars, so the last body is now 10 + 4 * 21 = 94.
    bodies.resize(22);
    const std::vector<unsigned char> vl2Data = testsupport::MakeDosGame2Data(bodies);
    {
        // The block closes the stream, so the data is on disk before Init reads it.
        std::ofstream out(second.path() / "VL2_DATA", std::ios::binary);
        out.write(reinterpret_cast<const char*>(vl2Data.data()),
                  static_cast<std::streamsize>(vl2Data.size()));
    }
    GetState().Init(false, second.path().string(), true, kGame2, true);
    king = GetState().MakeKingOpponent();
    ASSERT_NE(king, nullptr);
    ASSERT_NE(king->car, nullptr);
    model = king->car->GetModelRef();
    EXPECT_TRUE(model.dos);
    EXPECT_EQ(model.body_sprite, bodies.back());
    EXPECT_EQ(model.body_height, 16);
    // Layouts take 12 bytes per car from offset 1056. The last car, 21, starts at 1056 + 252 =
    // 1308, and its first 10 bytes are the sprite offsets.
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_EQ(model.sprite_offsets[k], vl2Data[1056 + 12 * 21 + k]) << k;
    EXPECT_EQ(model.air_scoop_sprite, -1);
    EXPECT_EQ(model.body_style, 0);
}

// The settings page's bug-fix option re-rates the cars the player owns.
TEST_F(StateInit, BugFixOptionReratesOwnedCars) {
    testsupport::TempDir config{"quill-config"};
    // Set before the settings are reset or changed, so the option is not stored in the user's own
    // configuration. The override is global and has to be lifted at the end.
    SetConfigDirectoryOverride(config.path());
    ResetRaceSettings();
    InitGame(2);
    // A car strong enough for the differential the fixes rate differently to show.
    std::shared_ptr<Car> car = GetState().GetOwnedCars().front();
    car->SetAllCarburetors(MakeCarburetorPart(2));
    car->SetTuneLevel(4);
    car->SetGame2Tune(40);
    car->SetRoofChopped(true);
    car->SetBumpersStripped(true);
    // Replaces the differential alone; exhaust and muffler are passed back as they were.
    car->SetUnderCarParts(car->GetExhaust(), car->GetMuffler(), 2);
    // Taken with the fixes off and all the parts fitted, so a later difference comes from the
    // option alone.
    const int before = car->GetRating();

    std::unique_ptr<Dialog> dialog = MakeSettingsDialog(nullptr, [] {});
    dialog->Show();
    // Rows are 18 pixels high from y = 20, so 20 + 6 * 18 + 5 = 133 falls 5 pixels into the row
    // with index 6. The same click switches the option on and off.
    dialog->HandleEvent(testsupport::Mouse(SDL_MOUSEBUTTONDOWN, 50, 20 + 6 * 18 + 5));
    ASSERT_TRUE(GetVl2FixBugs());
    // The expected score is computed after the click, so it already uses the fixes. The car must
    // have been rated again by the click itself.
    EXPECT_EQ(car->GetRating(), ComputeCarScore(BuildCarProfile(*car, false)));
    EXPECT_NE(car->GetRating(), before) << "the rating follows the option";
    dialog->HandleEvent(testsupport::Mouse(SDL_MOUSEBUTTONDOWN, 50, 20 + 6 * 18 + 5));
    EXPECT_FALSE(GetVl2FixBugs());
    // Switching back restores the exact rating, so nothing else about the car was changed.
    EXPECT_EQ(car->GetRating(), before);

    // A state that is gone is left alone.
    {
        // This State is set up like the global one and destroyed at the end of the block, before
        // the next click changes the option.
        State other;
        other.Init(false, folder.path().string(), true, kGame2, false);
    }
    dialog->HandleEvent(testsupport::Mouse(SDL_MOUSEBUTTONDOWN, 50, 20 + 6 * 18 + 5));
    EXPECT_TRUE(GetVl2FixBugs());

    // The dialog goes before the art is freed, as it may still refer to it. The settings are reset
    // while the override is in force, and the override is lifted last, so later tests start from
    // the defaults.
    dialog.reset();
    FreeSettingsDialogArt();
    ResetRaceSettings();
    SetConfigDirectoryOverride(std::nullopt);
}

} // namespace
