// Whole games through the real program: the script runner plays a script of this folder on a
// generated game folder with the sound system playing into the disk driver, and fails the run
// on an unexpected warning or error, a scene not reached in time or a race that never ends.
// The prints along the way must show the game the player made: the car and the part bought,
// the rating the fitted part changed, the race won, the fuel filled, the save loaded back, the
// King beaten for his pink slip, the ending played through and the typed name in the hall of
// fame's file.
#include "game/HallOfFame.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Print = std::map<std::string, std::string>;

std::string ReadScript(const std::string& name) {
    std::ifstream in(std::string(QUILL_SOURCE_DIR) + "/tests/wholegame/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of the runner's "KEY=VALUE" line, or "" without one.
std::string Line(const std::string& output, const std::string& key) {
    std::istringstream in(output);
    std::string found;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            found = line.substr(key.size() + 1);
    return found;
}

// Every value of the runner's "KEY=VALUE" lines, in order.
std::vector<std::string> Lines(const std::string& output, const std::string& key) {
    std::istringstream in(output);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            found.push_back(line.substr(key.size() + 1));
    return found;
}

int Int(const Print& print, const std::string& key) {
    return std::stoi(print.at(key));
}

struct WholeRun {
    testsupport::ProcessResult result;
    std::vector<Print> prints;
};

WholeRun PlayWholeGame(const testsupport::TempDir& home, int game, bool dos, const std::string& scriptName,
                       bool diskAudio, int timeoutSeconds = 240, bool bothGames = false) {
    testsupport::TempDir folder("quill-game");
    // A player who owns both games keeps them in one folder; game 2's Amiga art borrows some of
    // game 1's pictures.
    if (bothGames)
        testsupport::WriteGameFolder(folder.path(), {game == 2 ? 1 : 2, dos});
    testsupport::WriteGameFolder(folder.path(), {game, dos});
    // The folder is the saved one, so the start does not search the other candidates.
    const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << "game_path=" << folder.path().string() << "\n";
    WholeRun run;
    run.result = testsupport::RunGameScript(home, folder, game, dos, ReadScript(scriptName),
                                            std::chrono::milliseconds(timeoutSeconds * 1000), diskAudio);
    run.prints = testsupport::ScriptPrints(run.result.output);
    // The figures of the run, for the test's log.
    for (const char* key : {"run.scenes", "run.wall_s", "run.frames", "run.fps", "run.peak_rss_mb"})
        std::printf("%s=%s\n", key, Line(run.result.output, key).c_str());
    return run;
}

// The path every game-1 run takes up to the load, and on to the end of the game.
const char* const kGame1Scenes = "intro,name_entry,newspaper,garage,newspaper,garage,cruise,diner,race,diner,"
                                 "race,diner,cruise,garage,cruise,gas_station,cruise,garage,save_load,garage,"
                                 "save_load,garage";
const char* const kGame1EndScenes = ",newspaper,garage,cruise,diner,race,ending,hall_of_fame,game_over";

// The hall of fame's file in the test's HOME, as the game reads it.
std::vector<State::HallEntry> HallFile(const testsupport::TempDir& home) {
    std::ifstream in(home.path() / "halvetra" / "quillvane" / "hall_dat", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseHallDat(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The hall of fame after a won game, in either game: typing on the only row of an empty hall,
// the typed name in the hall's file in `home`, then the game-over menu.
void CheckHallAndMenu(const Print& typing, const Print& named, const Print& menu, const testsupport::TempDir& home) {
    EXPECT_EQ(typing.at("state.scene"), "6");
    EXPECT_EQ(typing.at("scene.hall_typing"), "1");
    EXPECT_EQ(typing.at("scene.hall_new_row"), "0") << "the only row of an empty hall";
    EXPECT_EQ(named.at("scene.hall_typing"), "0");
    const std::vector<State::HallEntry> hall = HallFile(home);
    ASSERT_EQ(hall.size(), 1u) << "the hall's file holds the new row";
    EXPECT_EQ(hall[0].name, "Ada Queen");
    EXPECT_EQ(hall[0].score, Int(named, "state.ticks") / 150) << "hours of game time";

    EXPECT_EQ(menu.at("state.scene"), "10");
}

// The prints after the load: a stronger car bought, the King beaten on the road for his pink
// slip, the ending from its title to the King's words, the typed name in the hall of fame and
// its file, and the game-over menu.
void CheckGame1End(const WholeRun& run, const testsupport::TempDir& home) {
    const std::string& out = run.result.output;
    const Print& loaded = run.prints[8];
    const Print& offer = run.prints[9];
    const Print& newCar = run.prints[10];
    const Print& title = run.prints[11];
    const Print& speech = run.prints[12];
    const Print& typing = run.prints[13];
    const Print& named = run.prints[14];
    const Print& menu = run.prints[15];

    EXPECT_EQ(Lines(out, "set.king_qualified"), std::vector<std::string>{"1"});
    EXPECT_EQ(offer.at("scene.dialog_texts"), "1964 COUPE 15|You want to buy it for $2200 ?");
    EXPECT_EQ(Int(newCar, "state.bankroll"), 5000 - 2200);
    EXPECT_EQ(Int(newCar, "state.owned_cars"), Int(loaded, "state.owned_cars") + 1);
    EXPECT_GT(Int(newCar, "state.car_rating"), Int(loaded, "state.car_rating")) << "a stronger car";

    const std::vector<std::string> won = Lines(out, "race.won");
    ASSERT_EQ(won.size(), 3u) << out;
    EXPECT_EQ(won[2], "1") << "the King is beaten";
    EXPECT_EQ(Int(title, "state.owned_cars"), Int(newCar, "state.owned_cars") + 1) << "the King's car won";
    EXPECT_EQ(Int(title, "state.bankroll"), Int(newCar, "state.bankroll")) << "a race for the car alone";

    EXPECT_EQ(title.at("state.scene"), "11");
    EXPECT_EQ(title.at("scene.ending_state"), "0") << "the title waits for a key";
    EXPECT_EQ(speech.at("scene.ending_state"), "4");
    EXPECT_EQ(speech.at("scene.ending_king"), "1") << "the King's car drove in";
    EXPECT_NE(speech.at("scene.ending_speech"), "") << "the King speaks";

    CheckHallAndMenu(typing, named, menu, home);
}

// The prints of game1_amiga.txt and game1_dos.txt: the paper, the car home, the part home, the
// part fitted, the drag race for `dragBet`, the road race, the gas station, the save and the load;
// then the King, the ending, the hall of fame and the game-over menu.
void CheckGame1(const WholeRun& run, int dragBet, const testsupport::TempDir& home) {
    const std::string& out = run.result.output;
    ASSERT_TRUE(run.result.exited) << out;
    EXPECT_EQ(run.result.exitStatus, 0) << out;
    EXPECT_EQ(out.find("FAIL:"), std::string::npos) << out;
    EXPECT_EQ(Line(out, "exit"), "0") << "the game's Quit ends the program";
    EXPECT_EQ(Line(out, "run.scenes"), std::string(kGame1Scenes) + kGame1EndScenes) << out;
    // The last print is the runner's own at exit.
    ASSERT_EQ(run.prints.size(), 17u) << out;
    const Print& paper = run.prints[0];
    const Print& carHome = run.prints[1];
    const Print& partHome = run.prints[2];
    const Print& fitted = run.prints[3];
    const Print& drag = run.prints[4];
    const Print& road = run.prints[5];
    const Print& filled = run.prints[6];
    const Print& saving = run.prints[7];
    const Print& loaded = run.prints[8];

    EXPECT_EQ(paper.at("state.player"), "Ada");
    EXPECT_EQ(paper.at("state.owned_cars"), "0");
    EXPECT_EQ(carHome.at("state.owned_cars"), "1");
    EXPECT_EQ(Int(paper, "state.bankroll") - Int(carHome, "state.bankroll"), 700) << "the first car's price";
    EXPECT_EQ(partHome.at("state.spares"), "0/1/0/0/0") << "a gearbox among the spares";
    EXPECT_EQ(fitted.at("state.spares"), "0/1/0/0/0") << "the old gearbox took its place";
    EXPECT_NE(fitted.at("state.car_rating"), partHome.at("state.car_rating")) << "the fitted gearbox rates";

    const std::vector<std::string> won = Lines(out, "race.won");
    ASSERT_GE(won.size(), 2u) << out;
    EXPECT_EQ(won[0], "1") << "the drag race is won";
    EXPECT_EQ(won[1], "1") << "the road race is won";
    EXPECT_EQ(Int(drag, "state.bankroll") - Int(fitted, "state.bankroll"), dragBet);
    EXPECT_EQ(Int(drag, "state.drag_rep"), 1);
    EXPECT_EQ(Int(road, "state.races"), 2);
    EXPECT_EQ(Int(road, "state.bankroll") - Int(drag, "state.bankroll"), 25);

    EXPECT_GT(Int(filled, "state.car_fuel"), Int(road, "state.car_fuel")) << "filled up";
    EXPECT_LT(Int(filled, "state.bankroll"), Int(road, "state.bankroll")) << "the gas is paid";

    EXPECT_EQ(saving.at("state.save_name"), "Ada's Coupe");
    // The gearbox's money, the money between the save and the load, the King's car's money.
    EXPECT_EQ(Lines(out, "set.bankroll"), (std::vector<std::string>{"2000", "9999", "5000"}));
    EXPECT_NE(saving.at("state.bankroll"), "9999");
    for (const char* key :
         {"state.player", "state.save_name", "state.bankroll", "state.ticks", "state.owned_cars", "state.spares",
          "state.car", "state.car_model", "state.car_fuel", "state.car_color", "state.car_complete",
          "state.car_rating", "state.car_value", "state.drag_rep", "state.road_rep", "state.races"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(loaded.at(key), saving.at(key));
    }
    CheckGame1End(run, home);
}

// A whole game enters every scene through the game's own zones, keys and dialogs and drives its
// races: none of the runner's lines that switch scenes, start or end races or set the game's
// state without printing what they set.
TEST(WholeGame, ScriptsTakeNoShortcuts) {
    const char* const shortcuts[] = {"scene", "race",  "endrace", "car",   "complete",
                                     "fuel",  "value", "spare",   "ticks", "jailed"};
    int scripts = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUILL_SOURCE_DIR) + "/tests/wholegame")) {
        if (entry.path().extension() != ".txt")
            continue;
        ++scripts;
        SCOPED_TRACE(entry.path().filename().string());
        std::istringstream in(ReadScript(entry.path().filename().string()));
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::string command;
            std::istringstream(line) >> command;
            for (const char* shortcut : shortcuts)
                EXPECT_NE(command, shortcut) << "line " << number << ": " << line;
        }
    }
    EXPECT_GE(scripts, 4);
}

TEST(WholeGame, Game1Amiga) {
    testsupport::TempDir home("quill-home");
    CheckGame1(PlayWholeGame(home, 1, false, "game1_amiga.txt", true, 2400), 25, home);
}

TEST(WholeGame, Game1Dos) {
    testsupport::TempDir home("quill-home");
    CheckGame1(PlayWholeGame(home, 1, true, "game1_dos.txt", true, 2400), 10, home);
}

// Without a sound device the game plays the same path.
TEST(WholeGame, Game1AmigaWithoutSound) {
    testsupport::TempDir home("quill-home");
    CheckGame1(PlayWholeGame(home, 1, false, "game1_amiga.txt", false, 2400), 25, home);
}

// The path game 2's runs take: the paper for the car, for a gearbox, for an engine, a
// manifold and a carburettor; two diner races, the gas station, a whole grudge night, a save
// and a load.
const char* const kGame2Scenes =
    "intro,name_entry,newspaper,garage,newspaper,garage,newspaper,garage,cruise,diner,race,diner,race,diner,cruise,"
    "garage,cruise,gas_station,cruise,garage,grudge_night,race,grudge_night,race,grudge_night,race,grudge_night,"
    "race,grudge_night,race,grudge_night,garage,save_load,garage,save_load,garage";

// After the load: to the diner, where the King's aqueduct race is run, the ending, the hall of
// fame and the game-over menu.
const char* const kGame2EndScenes = ",cruise,diner,race,ending,hall_of_fame,game_over";

// The prints after the load (from `at`): the King standing at the diner, his words naming the
// aqueduct for pink slips, the race won for his car, the ending from its title to its frames,
// the typed name in the hall of fame and its file, and the game-over menu.
void CheckGame2End(const WholeRun& run, const testsupport::TempDir& home, std::size_t at) {
    const std::string& out = run.result.output;
    const Print& king = run.prints[at];
    const Print& words = run.prints[at + 1];
    const Print& title = run.prints[at + 2];
    const Print& frames = run.prints[at + 3];
    const Print& typing = run.prints[at + 4];
    const Print& named = run.prints[at + 5];
    const Print& menu = run.prints[at + 6];

    EXPECT_EQ(Lines(out, "set.king_stage"), std::vector<std::string>{"2"});
    EXPECT_EQ(king.at("state.scene"), "1");
    EXPECT_EQ(king.at("scene.diner_king"), "1") << king.at("scene.diner_opponent");
    EXPECT_EQ(words.at("scene.diner_text"), "63") << "the King's words for a race for pink slips";
    EXPECT_EQ(words.at("state.pending_race"), "2") << "on the aqueduct";
    EXPECT_EQ(words.at("state.pink_slips"), "1");
    EXPECT_EQ(words.at("state.pending_bet"), "0");

    EXPECT_EQ(Lines(out, "race.won").back(), "1") << "the King is beaten";
    EXPECT_EQ(Lines(out, "race.end_flags").back(), "0") << "no block, panel or wall stopped the car";
    EXPECT_EQ(Int(title, "state.owned_cars"), Int(words, "state.owned_cars") + 1) << "the King's car won";
    EXPECT_EQ(Int(title, "state.bankroll"), Int(words, "state.bankroll")) << "a race for the car alone";

    EXPECT_EQ(title.at("state.scene"), "11");
    EXPECT_EQ(title.at("scene.ending_ready"), "1");
    EXPECT_EQ(title.at("scene.ending_state"), "0") << "the title waits for a key";
    EXPECT_EQ(frames.at("scene.ending_state"), "1") << "the key starts the frames";

    CheckHallAndMenu(typing, named, menu, home);
}

// The prints of game2_dos.txt and game2_amiga.txt: the paper, the car home, the gearbox home
// and fitted, the engine parts home, the bay emptied, the bay built up and closed, the drag and
// road races, the gas station, the grudge night's field and its end, the save and the load;
// then, for a run that plays on to the King (`home`, its HOME, given), the King, the ending,
// the hall of fame and the game-over menu.
void CheckGame2(const WholeRun& run, const testsupport::TempDir* home = nullptr) {
    const std::string& out = run.result.output;
    const bool king = home != nullptr;
    ASSERT_TRUE(run.result.exited) << out;
    EXPECT_EQ(run.result.exitStatus, 0) << out;
    EXPECT_EQ(out.find("FAIL:"), std::string::npos) << out;
    EXPECT_EQ(Line(out, "exit"), "0") << "the Quit of the game menu or the game-over menu ends the program";
    EXPECT_EQ(Line(out, "run.scenes"), std::string(kGame2Scenes) + (king ? kGame2EndScenes : "")) << out;
    // The last print is the runner's own at exit.
    ASSERT_EQ(run.prints.size(), king ? 23u : 16u) << out;
    const Print& paper = run.prints[0];
    const Print& carHome = run.prints[1];
    const Print& gearboxHome = run.prints[2];
    const Print& gearboxIn = run.prints[3];
    const Print& partsHome = run.prints[4];
    const Print& emptied = run.prints[5];
    const Print& built = run.prints[6];
    const Print& closed = run.prints[7];
    const Print& drag = run.prints[8];
    const Print& road = run.prints[9];
    const Print& filled = run.prints[10];
    const Print& field = run.prints[11];
    const Print& night = run.prints[12];
    const Print& saving = run.prints[13];
    const Print& loaded = run.prints[14];

    EXPECT_EQ(paper.at("state.player"), "Ada");
    EXPECT_EQ(paper.at("state.owned_cars"), "0");
    EXPECT_EQ(carHome.at("state.owned_cars"), "1");
    EXPECT_LT(Int(carHome, "state.bankroll"), Int(paper, "state.bankroll")) << "the car is paid";
    EXPECT_NE(gearboxHome.at("state.spare_transmissions"), "") << "the gearbox among the spares";
    EXPECT_NE(gearboxIn.at("state.car_rating"), gearboxHome.at("state.car_rating")) << "the fitted gearbox rates";
    EXPECT_EQ(gearboxIn.at("state.spare_transmissions").substr(0, 1), carHome.at("state.car_gearbox").substr(0, 1))
        << "the old gearbox took the spare's place";

    // The bay: everything off, then the bought engine, manifold and carburettor on.
    EXPECT_EQ(emptied.at("scene.vl2_bay"), "2,2,2,2,2");
    EXPECT_EQ(emptied.at("state.car_carbs"), "-;-;-");
    const std::string engine = partsHome.at("state.spare_engines");
    const std::string carburetor = partsHome.at("state.spare_carbs");
    const std::string manifold = partsHome.at("state.spare_manifolds");
    ASSERT_FALSE(engine.empty());
    ASSERT_FALSE(carburetor.empty());
    ASSERT_FALSE(manifold.empty());
    EXPECT_EQ(built.at("state.car_engine"), engine + "/1");
    EXPECT_EQ(built.at("state.car_manifold"), manifold + "/1");
    EXPECT_EQ(built.at("state.car_carbs").substr(0, carburetor.size()), carburetor);
    EXPECT_GT(Int(closed, "state.car_rating"), Int(gearboxIn, "state.car_rating")) << "the new engine rates";
    EXPECT_EQ(closed.at("state.bankroll"), partsHome.at("state.bankroll")) << "the bay's work costs nothing";

    const std::vector<std::string> won = Lines(out, "race.won");
    ASSERT_EQ(won.size(), king ? 8u : 7u) << out;
    EXPECT_EQ(won[0], "1") << "the drag race is won";
    EXPECT_EQ(won[1], "1") << "the road race is won";
    EXPECT_EQ(Int(drag, "state.bankroll") - Int(closed, "state.bankroll"), 10);
    EXPECT_EQ(Int(road, "state.bankroll") - Int(drag, "state.bankroll"), 25);
    // Game 2 counts the staked races other than drag races, and the road race's win.
    EXPECT_EQ(Int(road, "state.races"), 1);
    EXPECT_EQ(Int(road, "state.road_rep"), 1);

    EXPECT_GT(Int(filled, "state.car_fuel"), Int(road, "state.car_fuel")) << "filled up";
    EXPECT_LT(Int(filled, "state.bankroll"), Int(road, "state.bankroll")) << "the gas is paid";

    // The night: its fee and field on day 3, every race driven, then home with the prize.
    EXPECT_EQ(field.at("state.day"), "3");
    EXPECT_EQ(field.at("state.scene"), "13");
    EXPECT_EQ(Int(filled, "state.bankroll") - Int(field, "state.bankroll"), 30);
    EXPECT_NE(field.at("scene.grudge_names").find(" Ada"), std::string::npos) << field.at("scene.grudge_names");
    EXPECT_EQ(night.at("state.scene"), "0");
    EXPECT_EQ(night.at("state.grudge_status"), "2") << "the night finished";
    const int place = Int(night, "state.grudge_place");
    const int prizes[] = {150, 100, 50};
    EXPECT_EQ(Int(night, "state.bankroll") - Int(field, "state.bankroll"), place >= 0 && place < 3 ? prizes[place] : 0);
    EXPECT_EQ(night.at("state.grudge_won"), place == 0 ? "1" : "0");

    EXPECT_EQ(saving.at("state.save_name"), "Ada's Coupe");
    // The money for the parts, then the money between the save and the load.
    EXPECT_EQ(Lines(out, "set.bankroll"), (std::vector<std::string>{"5000", "9999"}));
    EXPECT_NE(saving.at("state.bankroll"), "9999");
    for (const char* key : {"state.player", "state.save_name", "state.bankroll", "state.ticks", "state.owned_cars",
                            "state.spares", "state.car", "state.car_model", "state.car_fuel", "state.car_engine",
                            "state.car_manifold", "state.car_carbs", "state.car_gearbox", "state.car_rating",
                            "state.car_value", "state.drag_rep", "state.road_rep", "state.races",
                            "state.grudge_won"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(loaded.at(key), saving.at(key));
    }
    if (king)
        CheckGame2End(run, *home, 15);
}

TEST(WholeGame, Game2Dos) {
    testsupport::TempDir home("quill-home");
    CheckGame2(PlayWholeGame(home, 2, true, "game2_dos.txt", true, 2400), &home);
}

TEST(WholeGame, Game2Amiga) {
    testsupport::TempDir home("quill-home");
    CheckGame2(PlayWholeGame(home, 2, false, "game2_amiga.txt", true, 2400, true), &home);
}

} // namespace
