// The garage in the whole program: the script runner starts the real program on a generated
// folder, brings a complete car into the garage and plays clicks through the frame loop.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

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
            const auto r = testsupport::RunGameScript(home, folder, game, dos,
                                                      std::string(kCarArrives) + "click 15 80\nprint\nquit\n",
                                                      std::chrono::milliseconds(60000));
            ASSERT_TRUE(r.exited) << r.output;
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            const auto prints = testsupport::ScriptPrints(r.output);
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

TEST(GarageProgram, TimeInTheGaragePassesOnTheGameClock) {
    // 375 frames of 16 ms are 6 s of play: 50 ticks at the Amiga's rate, 60 at the DOS one.
    for (bool dos : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "dos " << dos);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {1, dos, false, 375});
        const auto r = testsupport::RunGameScript(home, folder, 1, dos,
                                                  std::string(kCarArrives) + "wait 375\nprint\nquit\n",
                                                  std::chrono::milliseconds(60000));
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 3u) << r.output;
        EXPECT_EQ(prints[2].at("state.scene"), "0");
        EXPECT_EQ(std::stoi(prints[2].at("state.ticks")) - std::stoi(prints[1].at("state.ticks")), dos ? 60 : 50);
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
            const auto r = testsupport::RunGameScript(home, folder, game, dos,
                                                      std::string(kCarArrives) +
                                                          "click 165 68\nwait 2\nclick 197 120\nwait 600\n",
                                                      std::chrono::milliseconds(60000));
            ASSERT_TRUE(r.exited) << r.output;
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            ASSERT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
            const auto prints = testsupport::ScriptPrints(r.output);
            ASSERT_EQ(prints.size(), 3u) << r.output;
            EXPECT_EQ(prints.back().at("state.scene"), "0");
        }
}

} // namespace
