// Whole frames of the race view: scripted races on generated game folders, each frame kept
// as a checksum of the 320 x 120 picture. A frame that differs is saved as a PNG next to the
// build for a look.
#include "race/Racing.h"

#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/CarCatalog.h"
#include "game/CarSets.h"
#include "game/Opponent.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "race/CourseBuilder.h"
#include "race/RaceSettings.h"
#include "support/GameFolderWriter.h"
#include "support/GoldenFile.h"
#include "support/TempDir.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

using namespace vlrace;

namespace {

// Draws scripted scenes of the race view and compares a checksum of each finished picture with a
// stored one. The fixture writes a generated folder for either game and opens the stored checksums
// once for the suite; Start then builds a repeatable race from fixed seeds, a chosen opponent and
// idle keys. A test picks the kind of race, may edit the live road arrays and place the cars,
// draws with Frame or Tick, and hands the picture to Check under a name. Within a test, positions
// and road edits carry over from scene to scene, so the order of scenes matters.
const char* kGoldenPath = QUILL_SOURCE_DIR "/tests/race/RaceFrameGolden.txt";

class RaceFrameTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home = new testsupport::TempDir("quill-home");
        // Both variables are replaced before the first Start, so code that finds the user's
        // folders through them lands in the temporary one.
        setenv("XDG_DATA_HOME", home->path().c_str(), 1);
        setenv("HOME", home->path().c_str(), 1);
        for (int game : {1, 2}) {
            // Game 1 sits at index 0 and game 2 at index 1, the same game - 1 that Start passes to
            // Init.
            folders[game - 1] = new testsupport::TempDir("quill-game");
            testsupport::WriteGameFolder(folders[game - 1]->path(), {game, true, false, 391});
        }
        golden = new testsupport::GoldenFile(
            kGoldenPath, "# Checksums of race view frames (QUILL_UPDATE_GOLDEN=1 rewrites)\n");
    }
    static void TearDownTestSuite() {
        // Finish has to come before the delete, once the last test has handed in its checksums.
        golden->Finish();
        delete golden;
        for (auto*& f : folders)
            delete f;
        delete home;
    }

    // Builds the race up to the point where a test chooses its kind. The ASSERT lines leave just
    // this function when they fail, so callers wrap it in ASSERT_NO_FATAL_FAILURE; without that a
    // test would go on with a null racing.
    void Start(int game, int raceType = 1, bool dos = false) {
        // The game seed, the roster and the paints all come from the program's engine.
        SeedRandomEngine(7);
        // The course tables are the program's own; each case starts from the built-in ones.
        ResetCourseTables();
        GetState().Init(false, folders[game - 1]->path().string(), true, game - 1, dos);
        ResetRaceSettings();
        // Both settings are switched off after Init, so a case begins with the same values
        // whatever an earlier one changed.
        GetState().GetAssetManager()->HillOcclusion() = false;
        GetState().GetAssetManager()->SmoothRacing() = false;
        GetState().SetPendingRace(raceType, 50, false);
        // An opponent of our own, in the first car of the game's own set and a paint of our
        // choosing. (Another game's car would be drawn from that game's pictures when they are
        // loaded, which depends on the cases run before.)
        const CarModel* model = nullptr;
        // Takes the first model in the catalogue's order whose set belongs to this game. The index
        // is checked against the size of the set table before it is used, so a negative or too
        // large car_set is passed over.
        for (const auto& [id, m] : GetState().GetCarCatalog().GetModels())
            if (!model && m.car_set >= 0 && static_cast<std::size_t>(m.car_set) < GetCarSetDefs().size() &&
                GetCarSetDefs()[static_cast<std::size_t>(m.car_set)].game == game - 1)
                model = &m;
        ASSERT_NE(model, nullptr);
        opponent.name = "TESTER";
        opponent.driver_index = -1;
        opponent.car = std::make_shared<Car>(*model);
        opponent.car->SetColor(3);
        GetState().SetCurrentOpponent(&opponent);
        // Makes sure the race will meet this opponent and not one drawn from the roster, whose car
        // would change the picture.
        ASSERT_EQ(GetState().GetRoster().NextOpponent(), &opponent);
        racing = std::make_unique<Racing>(nullptr);
        // Fixed answers replace the seed and random sources, since a varying number could change a
        // picture and with it the checksum.
        racing->SetSeedSourceForTesting([] { return 1234u; });
        racing->SetRandomSourceForTesting([] { return 3; });
        // Racing gets a pointer into the fixture's own array, which stays all zero, so no key
        // counts as held. The array has to outlive racing.
        racing->SetKeyboardStateForTesting(keys.data());
        racing->SetupOpponent();
    }
    void TearDown() override {
        // Racing goes first, while the keys and the opponent it was set up with still exist. The
        // state is then told to drop its pointer to the opponent, which is a member of this
        // fixture and dies with it.
        racing.reset();
        GetState().SetCurrentOpponent(nullptr);
        ResetRaceSettings();
    }

    // Hands out the road in use, so an edit shows in the next frame. The tests start their race
    // first and edit afterwards.
    RoadArrays& Road() { return racing->MutableRoadForTesting(); }
    void Place(int segment, int lateral = 2400, int heading = 0, int elevation = 0) {
        // PlacePlayer takes the heading before the lateral, the other way round from Place.
        racing->GetMutableSim().PlacePlayer(segment, 0, heading, lateral, elevation);
    }
    // Draws one frame without a simulation step.
    void Frame() { racing->Tick(0.0f); }

    // Chains the rows into one FNV-1a hash, checks it against the stored value for this name and
    // saves the picture when the two differ. Names must be unique, as they key both the stored
    // value and the PNG.
    void Check(const std::string& name) {
        SDL_Surface* s = racing->GetSurface();
        ASSERT_NE(s, nullptr);
        // The usual 64-bit FNV starting value; the result of each row is then the start of the
        // next.
        uint64_t hash = 0xcbf29ce484222325ull;
        std::set<uint32_t> colours;
        for (int y = 0; y < s->h; ++y) {
            const auto* row =
                static_cast<const uint32_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch / 4;
            // Hashes the visible width and not the pitch, so padding bytes at the end of a row
            // cannot alter the checksum.
            hash = testsupport::Fnv1a64(row, static_cast<std::size_t>(s->w) * 4, hash);
            colours.insert(row, row + s->w);
        }
        // A checksum alone would accept a blank picture once it had been stored; asking for three
        // colours catches that.
        EXPECT_GE(colours.size(), 3u) << name << ": the view is nearly empty";
        const std::string value = testsupport::HexOf(hash);
        // Compared before golden->Check runs, so the answer rests on the value stored until now,
        // whatever Check does with the new one.
        const bool differs = golden->Stored(name) != value;
        golden->Check(name, value);
        // With QUILL_SAVE_FRAMES set, even to an empty value, matching frames are saved too.
        if (differs || std::getenv("QUILL_SAVE_FRAMES")) {
            const std::string png = std::string(QUILL_BUILD_DIR) + "/race_frame_" + name + ".png";
            IMG_SavePNG(s, png.c_str());
        }
    }

    // Shared by the tests of the suite: made in SetUpTestSuite and deleted in TearDownTestSuite.
    static testsupport::TempDir* home;
    static std::array<testsupport::TempDir*, 2> folders;
    static testsupport::GoldenFile* golden;
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    std::unique_ptr<Racing> racing;
    Opponent opponent;
};

testsupport::TempDir* RaceFrameTest::home = nullptr;
std::array<testsupport::TempDir*, 2> RaceFrameTest::folders{};
testsupport::GoldenFile* RaceFrameTest::golden = nullptr;

TEST_F(RaceFrameTest, Game1RoadRace) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    // This number is separate from the race type given to Start: a road race is type 1 there and
    // kind 0 here, the drag race type 0 and kind 1.
    racing->SetRaceKindAndReset(0);
    Frame();
    Check("game1_road_staging");

    // The opponent a little way ahead, on a bend.
    Place(300, 2200, 40);
    racing->GetMutableSim().PlaceOpponent(304, 2600);
    racing->GetMutableSim().SetOpponentViewForTesting(4, 4);
    Frame();
    Check("game1_road_opponent_ahead");

    // A town row and an arch over the road.
    for (int s = 303; s < 312; ++s) {
        Road().flags[static_cast<std::size_t>(s)] = static_cast<int16_t>(RoadFlag::city | RoadFlag::dash);
        Road().leftObjects[static_cast<std::size_t>(s)] = 0x0040;
    }
    // Added with OR, so segment 306 keeps its town flags. 0x8000 is the sign bit of the 16-bit
    // field, hence the cast.
    Road().flags[306] = static_cast<int16_t>(Road().flags[306] | 0x8000);
    Place(300);
    Frame();
    Check("game1_city_arch");

    // A crest with scenery beyond it, drawn whole and cut at the crest.
    for (int s = 301; s < 320; ++s) {
        // Climbs by 3 a segment to 12 at segment 304, then falls by 2 a segment: 10 at 305, down
        // to -18 at 319.
        Road().elevation[static_cast<std::size_t>(s)] =
            static_cast<int16_t>(s < 305 ? 3 * (s - 300) : 12 - 2 * (s - 304));
        Road().rightObjects[static_cast<std::size_t>(s)] = 0x0040;
    }
    Place(300);
    Frame();
    Check("game1_hill_occlusion_off");
    // The scene stays as it was and the setting alone changes, so the two checksums differ by the
    // cut at the crest.
    GetState().GetAssetManager()->HillOcclusion() = true;
    Frame();
    Check("game1_hill_occlusion_on");
}

TEST_F(RaceFrameTest, Game1Drag) {
    ASSERT_NO_FATAL_FAILURE(Start(1, 0));
    racing->SetRaceKindAndReset(1);
    Frame();
    Check("game1_drag");
}

TEST_F(RaceFrameTest, Game1Cruise) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    // Takes the place of SetRaceKindAndReset here.
    racing->StartCruise(300, 15);
    // Segments 301 to 315 are the ones that rows 0 to 14 of the projection show for a car at 300.
    for (int s = 301; s < 316; ++s) {
        Road().flags[static_cast<std::size_t>(s)] = 0;
        // Segments divisible by three get one object value and the rest another, so both kinds
        // stand along the left side; the right side alternates between an object and 0.
        Road().leftObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 3 == 0 ? 0x0014 : 0x000C);
        Road().rightObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 2 ? 0x0010 : 0x0000);
    }
    Road().flags[305] = RoadFlag::side;
    Frame();
    Check("game1_cruise_town_blocks");
}

TEST_F(RaceFrameTest, Game2RoadRace) {
    ASSERT_NO_FATAL_FAILURE(Start(2));
    racing->SetRaceKindAndReset(0);
    for (int s = 300; s < 330; ++s) {
        Road().leftBank[static_cast<std::size_t>(s)] = 60;
        // The right bank ends at segment 306 while the left one runs on, so the view holds both a
        // two-sided and a one-sided stretch.
        Road().rightBank[static_cast<std::size_t>(s)] = static_cast<int16_t>(s < 306 ? 40 : 0);
        Road().flags[static_cast<std::size_t>(s)] = RoadFlag::dash;
    }
    // Assigned and not added, so these three segments lose the dash flag set above. The loop has
    // to come after the general one.
    for (int s = 309; s < 312; ++s)
        Road().flags[static_cast<std::size_t>(s)] = RoadFlag::narrowB;
    for (int s = 305; s < 309; ++s)
        Road().rightObjects[static_cast<std::size_t>(s)] = -1;
    Place(300);
    racing->GetMutableSim().PlaceOpponent(303, 2600);
    racing->GetMutableSim().SetOpponentViewForTesting(4, 4);
    Frame();
    Check("game2_road_banks_bridge_rail");

    // Racing away: the start panel slides out 8 pixels a frame.
    racing->GetMutableSim().StartCruiseAt(300);
    racing->GetMutableSim().MutablePlayer().speed = 20;
    // Frame passes no time, so the panel moves with the frames drawn: 6 * 8 = 48 pixels, the
    // number in the name.
    for (int i = 0; i < 6; ++i)
        Frame();
    Check("game2_panel_slide_48");
}

TEST_F(RaceFrameTest, Game2GrudgeLightPost) {
    ASSERT_NO_FATAL_FAILURE(Start(2, 3));
    // The grudge run is set up through the flyby and not through SetRaceKindAndReset.
    racing->ResetFlyby();
    Frame();
    Check("game2_grudge_light_post");
}

TEST_F(RaceFrameTest, Game2Falling) {
    ASSERT_NO_FATAL_FAILURE(Start(2));
    racing->SetRaceKindAndReset(0);
    Place(400);
    racing->GetMutableSim().StartCruiseAt(400);
    racing->GetMutableSim().SetFallSideForTesting(1);
    racing->GetMutableSim().MutablePlayer().endFlags = RaceEndFlags::Crashed;
    // Whole ticks are needed here, since the fall advances with the simulation: three ticks bring
    // the counter to 3, checked before the picture.
    for (int i = 0; i < 3; ++i)
        racing->Tick(TickLength());
    EXPECT_EQ(racing->GetFallCounter(), 3);
    Check("game2_falling");
}

TEST_F(RaceFrameTest, Game1DoorMirror) {
    ASSERT_NO_FATAL_FAILURE(Start(1));
    racing->SetRaceKindAndReset(0);
    // Behind the car: a town stretch under an arch, then open road with its scenery, and the
    // opponent three segments back.
    for (int s = 290; s < 300; ++s) {
        Road().flags[static_cast<std::size_t>(s)] = static_cast<int16_t>(RoadFlag::dash);
        Road().leftObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 2 ? 0x0020 : 0x0004);
        Road().rightObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 2 ? 0x0040 : 0x0080);
    }
    // Replaces the loop's flags, so segment 296 has no dash, while 297 gets it back along with the
    // town.
    Road().flags[296] = static_cast<int16_t>(RoadFlag::city | 0x4000);
    Road().flags[297] = static_cast<int16_t>(RoadFlag::city | RoadFlag::dash);
    Place(300, 2400, 0);
    racing->GetMutableSim().PlaceOpponent(297, 2600);
    // The scenes with the opponent behind use 10 here, those with it ahead 3 or 4.
    racing->GetMutableSim().SetOpponentViewForTesting(10, 10);
    Frame();
    Check("game1_mirror_arch_opponent_behind");
}

TEST_F(RaceFrameTest, Game2DoorMirror) {
    ASSERT_NO_FATAL_FAILURE(Start(2));
    racing->SetRaceKindAndReset(0);
    // Behind the car: walls on both sides, a tunnel and a drop on the right.
    for (int s = 285; s < 302; ++s) {
        Road().leftBank[static_cast<std::size_t>(s)] = 60;
        Road().rightBank[static_cast<std::size_t>(s)] = 40;
        Road().flags[static_cast<std::size_t>(s)] = RoadFlag::dash;
    }
    // The later loops overwrite parts of the first, so their order matters: 291..294 swap dash for
    // narrowB, and 295..298 turn the right bank from 40 to -40, from a wall to a drop.
    for (int s = 291; s < 295; ++s)
        Road().flags[static_cast<std::size_t>(s)] = RoadFlag::narrowB;
    for (int s = 295; s < 299; ++s) {
        Road().rightBank[static_cast<std::size_t>(s)] = -40;
        Road().rightObjects[static_cast<std::size_t>(s)] = -1;
    }
    Place(300);
    Frame();
    Check("game2_mirror_walls_tunnel_drop");
}

TEST_F(RaceFrameTest, Game2Aqueduct) {
    ASSERT_NO_FATAL_FAILURE(Start(2, 2));
    // Set before the reset, here and in the other aqueduct scenes, so the race is built with the
    // aqueduct already chosen.
    racing->SetAqueduct(true);
    racing->SetRaceKindAndReset(0);
    // The channel's offsets follow the car one frame late: each view is drawn twice.
    Place(9);
    Frame();
    Frame();
    Check("game2_aqueduct_start");

    // Up the left wall, rolled, with a block four segments ahead.
    Place(72, 1300, 6);
    Frame();
    Frame();
    Check("game2_aqueduct_left_wall_block");

    // The opponent ahead, leaning on the right wall.
    Place(100, 2400);
    racing->GetMutableSim().PlaceOpponent(104, 3330);
    racing->GetMutableSim().SetOpponentViewForTesting(3, 3);
    Frame();
    Frame();
    Check("game2_aqueduct_opponent_tilted");

    // Fallen behind: the opponent in the door mirror.
    racing->GetMutableSim().PlaceOpponent(97, 2600);
    racing->GetMutableSim().SetOpponentViewForTesting(10, 10);
    Frame();
    Check("game2_aqueduct_opponent_in_mirror");
}

TEST_F(RaceFrameTest, Game2AqueductTumble) {
    ASSERT_NO_FATAL_FAILURE(Start(2, 2));
    racing->SetAqueduct(true);
    racing->SetRaceKindAndReset(0);
    RaceSim& sim = racing->GetMutableSim();
    sim.StartCruiseAt(43);
    // A lateral of 1150 lies further left than the 1300 of the wall scene above, and with speed
    // 120 the car is over the rim within four ticks.
    Place(43, 1150);
    sim.MutablePlayer().speed = 120;
    for (int i = 0; i < 4; ++i)
        racing->Tick(TickLength());
    // Asserted before Check, so that a run where the car stays upright fails here and its picture
    // is not taken for the tumble.
    ASSERT_NE(sim.TumbleRoll(), 0) << "the car goes over the left rim";
    Check("game2_aqueduct_tumble");
}

TEST_F(RaceFrameTest, Game1DosRoadAndCruise) {
    // The third argument selects the DOS pictures; the tests that leave it out get false.
    ASSERT_NO_FATAL_FAILURE(Start(1, 1, true));
    racing->SetRaceKindAndReset(0);
    // Scenery on both sides ahead and behind, an arch with its sign and a town row with signs.
    for (int s = 290; s < 315; ++s) {
        Road().flags[static_cast<std::size_t>(s)] = static_cast<int16_t>(RoadFlag::dash | RoadFlag::sign);
        Road().leftObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 2 ? 0x0020 : 0x0004);
        Road().rightObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 2 ? 0x0040 : 0x0080);
    }
    // The single segments and the town row are written after the general loop and replace its
    // flags, so 296, 304 and 306..308 lose the sign flag.
    Road().flags[304] = static_cast<int16_t>(RoadFlag::dash | 0x2000);
    Road().flags[296] = static_cast<int16_t>(RoadFlag::dash | 0x1000);
    for (int s = 306; s < 309; ++s) {
        Road().flags[static_cast<std::size_t>(s)] = RoadFlag::city;
        Road().leftObjects[static_cast<std::size_t>(s)] = 0x0041;
    }
    Place(300, 2400, 30, 2);
    racing->GetMutableSim().PlaceOpponent(297, 2600);
    racing->GetMutableSim().SetOpponentViewForTesting(10, 10);
    Frame();
    Check("game1_dos_road");

    // Goes on with the same Racing object, with no new edits to the road between the two pictures.
    racing->StartCruise(300, 15);
    Frame();
    Check("game1_dos_cruise");
}

TEST_F(RaceFrameTest, Game2DosRoadAndAqueduct) {
    ASSERT_NO_FATAL_FAILURE(Start(2, 1, true));
    racing->SetRaceKindAndReset(0);
    for (int s = 285; s < 315; ++s) {
        Road().leftBank[static_cast<std::size_t>(s)] = 60;
        Road().rightBank[static_cast<std::size_t>(s)] = 40;
        Road().flags[static_cast<std::size_t>(s)] = static_cast<int16_t>(RoadFlag::dash | RoadFlag::sign);
        Road().leftObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 2 ? 0x0100 : 0x0040);
        Road().rightObjects[static_cast<std::size_t>(s)] = static_cast<int16_t>(s % 2 ? 0x0010 : 0x0080);
    }
    // The tunnel stretch lies behind the car at 300, so it belongs to the mirror's part of the
    // picture.
    for (int s = 291; s < 295; ++s)
        Road().flags[static_cast<std::size_t>(s)] = RoadFlag::narrowB;
    Place(300);
    racing->GetMutableSim().PlaceOpponent(303, 2600);
    racing->GetMutableSim().SetOpponentViewForTesting(4, 4);
    Frame();
    Check("game2_dos_road");

    // Switches the same race over to the aqueduct; the reset has to follow, and the car is placed
    // anew after it.
    racing->SetAqueduct(true);
    racing->SetRaceKindAndReset(0);
    Place(100, 2000);
    racing->GetMutableSim().PlaceOpponent(102, 2600);
    racing->GetMutableSim().SetOpponentViewForTesting(3, 3);
    // Drawn twice for the same reason as in Game2Aqueduct: the first frame still has the offsets
    // from before the move.
    Frame();
    Frame();
    Check("game2_dos_aqueduct");
}

} // namespace
