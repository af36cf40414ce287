// Whole games through the real program: the script runner plays a script of this folder on a
// generated game folder with the sound system playing into the disk driver, and fails the run
// on an unexpected warning or error, a scene not reached in time or a race that never ends.
// The prints along the way must show the game the player made: the car and the part bought,
// the rating the fitted part changed, the race won, the fuel filled, the save loaded back.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Print = std::map<std::string, std::string>;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 8;
#else
constexpr int kSlowdown = 1;
#endif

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
                       bool diskAudio) {
    testsupport::TempDir folder("quill-game");
    testsupport::WriteGameFolder(folder.path(), {game, dos});
    // The folder is the saved one, so the start does not search the other candidates.
    const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << "game_path=" << folder.path().string() << "\n";
    WholeRun run;
    run.result = testsupport::RunGameScript(home, folder, game, dos, ReadScript(scriptName),
                                            std::chrono::milliseconds(240000 * kSlowdown), diskAudio);
    run.prints = testsupport::ScriptPrints(run.result.output);
    // The figures of the run, for the test's log.
    for (const char* key : {"run.scenes", "run.wall_s", "run.frames", "run.fps", "run.peak_rss_mb"})
        std::printf("%s=%s\n", key, Line(run.result.output, key).c_str());
    return run;
}

// The path every game-1 run must take.
const char* const kGame1Scenes = "intro,name_entry,newspaper,garage,newspaper,garage,cruise,diner,race,diner,"
                                      "race,diner,cruise,garage,cruise,gas_station,cruise,garage,save_load,garage,"
                                      "save_load,garage";

// The prints of game1_amiga.txt and game1_dos.txt: the paper, the car home, the part home, the
// part fitted, the drag race for `dragBet`, the road race, the gas station, the save and the load.
void CheckGame1(const WholeRun& run, int dragBet) {
    const std::string& out = run.result.output;
    ASSERT_TRUE(run.result.exited) << out;
    EXPECT_EQ(run.result.exitStatus, 0) << out;
    EXPECT_EQ(out.find("FAIL:"), std::string::npos) << out;
    EXPECT_EQ(Line(out, "exit"), "0") << "the game menu's Quit ends the program";
    EXPECT_EQ(Line(out, "run.scenes"), kGame1Scenes) << out;
    // The last print is the runner's own at exit.
    ASSERT_EQ(run.prints.size(), 10u) << out;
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
    ASSERT_EQ(won.size(), 2u) << out;
    EXPECT_EQ(won[0], "1") << "the drag race is won";
    EXPECT_EQ(won[1], "1") << "the road race is won";
    EXPECT_EQ(Int(drag, "state.bankroll") - Int(fitted, "state.bankroll"), dragBet);
    EXPECT_EQ(Int(drag, "state.drag_rep"), 1);
    EXPECT_EQ(Int(road, "state.races"), 2);
    EXPECT_EQ(Int(road, "state.bankroll") - Int(drag, "state.bankroll"), 25);

    EXPECT_GT(Int(filled, "state.car_fuel"), Int(road, "state.car_fuel")) << "filled up";
    EXPECT_LT(Int(filled, "state.bankroll"), Int(road, "state.bankroll")) << "the gas is paid";

    EXPECT_EQ(saving.at("state.save_name"), "Ada's Coupe");
    for (const char* key :
         {"state.player", "state.save_name", "state.bankroll", "state.ticks", "state.owned_cars", "state.spares",
          "state.car", "state.car_model", "state.car_fuel", "state.car_color", "state.car_complete",
          "state.car_rating", "state.car_value", "state.drag_rep", "state.road_rep", "state.races"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(loaded.at(key), saving.at(key));
    }
}

TEST(WholeGame, Game1Amiga) {
    testsupport::TempDir home("quill-home");
    CheckGame1(PlayWholeGame(home, 1, false, "game1_amiga.txt", true), 25);
}

TEST(WholeGame, Game1Dos) {
    testsupport::TempDir home("quill-home");
    CheckGame1(PlayWholeGame(home, 1, true, "game1_dos.txt", true), 10);
}

// Without a sound device the game plays the same path.
TEST(WholeGame, Game1AmigaWithoutSound) {
    testsupport::TempDir home("quill-home");
    CheckGame1(PlayWholeGame(home, 1, false, "game1_amiga.txt", false), 25);
}

} // namespace
