// The garage in the whole program: the script runner starts the real program on a generated
// folder, brings a complete car into the garage and plays clicks through the frame loop.
#include "support/GameFolderWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRunner = std::string(QUILL_BUILD_DIR) + "/run_game_script";

// The "key=value" lines of each "print", in order.
std::vector<std::map<std::string, std::string>> Prints(const std::string& output) {
    std::vector<std::map<std::string, std::string>> prints;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("state.scene=", 0) == 0)
            prints.emplace_back();
        const auto eq = line.find('=');
        if (!prints.empty() && eq != std::string::npos &&
            (line.rfind("state.", 0) == 0 || line.rfind("scene.", 0) == 0))
            prints.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return prints;
}

testsupport::ProcessResult RunScript(const testsupport::TempDir& home, const testsupport::TempDir& folder,
                                     int game, bool dos, const std::string& script) {
    const auto path = home.path() / "script.txt";
    std::ofstream(path) << script;
    testsupport::ProcessOptions options =
        testsupport::HeadlessGameOptions(home.path().string(), folder.path().string());
    options.args = {folder.path().string(), path.string(), game == 2 ? "--vl2" : "--vl1"};
    if (dos)
        options.args.push_back("--dos");
    options.timeout = std::chrono::milliseconds(60000);
    return testsupport::RunProcess(kRunner, options);
}

// Inside the "Hit the street" and "Time to quit" zones of all four layouts.
constexpr const char* kCarArrives =
    "money 1000\ncar 0\ncomplete\nfuel 60\nscene 0\nwait 2\nprint\nready\nprint\n";

TEST(GarageProgram, CarDrivesInAndTheStreetCostsAnHourAndFuel) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            testsupport::TempDir home("quill-home");
            testsupport::TempDir folder("quill-game");
            testsupport::WriteGameFolder(folder.path(), {game, dos, false, 375});
            const auto r =
                RunScript(home, folder, game, dos, std::string(kCarArrives) + "click 15 80\nprint\nquit\n");
            ASSERT_TRUE(r.exited) << r.output;
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            const auto prints = Prints(r.output);
            ASSERT_GE(prints.size(), 3u) << r.output;
            const auto& driving = prints[0];
            const auto& parked = prints[1];
            const auto& left = prints[2];
            EXPECT_EQ(driving.at("state.scene"), "0");
            EXPECT_EQ(driving.at("scene.driving"), "1");
            EXPECT_LT(std::stoi(driving.at("scene.car_x")), 0);
            EXPECT_EQ(parked.at("scene.driving"), "0");
            EXPECT_GT(std::stoi(parked.at("scene.car_x")), 0);
            EXPECT_EQ(parked.at("state.car_complete"), "1");

            EXPECT_EQ(left.at("state.scene"), "3");
            EXPECT_EQ(std::stoi(left.at("state.ticks")) - std::stoi(parked.at("state.ticks")), 300);
            EXPECT_EQ(std::stoi(parked.at("state.car_fuel")) - std::stoi(left.at("state.car_fuel")), 2);
            EXPECT_EQ(left.at("state.bankroll"), "1000");
        }
}

TEST(GarageProgram, MenuQuitEndsTheProgram) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            testsupport::TempDir home("quill-home");
            testsupport::TempDir folder("quill-game");
            testsupport::WriteGameFolder(folder.path(), {game, dos, false, 375});
            // No "quit" of the script's own: the menu's button must end the program.
            const auto r =
                RunScript(home, folder, game, dos,
                          std::string(kCarArrives) + "click 165 68\nwait 2\nclick 197 120\nwait 600\n");
            ASSERT_TRUE(r.exited) << r.output;
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            ASSERT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
            const auto prints = Prints(r.output);
            ASSERT_EQ(prints.size(), 3u) << r.output;
            EXPECT_EQ(prints.back().at("state.scene"), "0");
        }
}

} // namespace
