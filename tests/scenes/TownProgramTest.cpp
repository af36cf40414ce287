// The diner and the gas station in the whole program: the script runner drives from the garage
// to the diner, challenges the first opponent to a drag race just for kicks and sees the race
// start, then fills up at the gas station and comes home with more fuel and less money.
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

TEST(TownProgram, ChallengeAtTheDinerThenFillUpAtTheGasStation) {
    struct Case {
        int game;
        bool dos;
        // The race-type dialog's "Drag race" and the bet dialog's "Just for kicks".
        const char* dragRace;
        const char* justForKicks;
    };
    for (const Case& c : {Case{1, false, "79 100", "79 76"}, Case{2, true, "94 76", "87 76"}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {c.game, c.dos, false, 375});
        const std::string script =
            std::string("money 1000\ncar 0\ncomplete\nfuel 60\nscene 0\nready\n") +
            // Hit the street; a key ends the cruise at the diner.
            "clickzone goto_diner\nwait 5\nkey space\nwait 5\nprint\n" +
            // The first opponent drives up and stands.
            "ready\nwait 130\nready\nprint\n" + "clickzone challenge_opponent\nwait 2\nclick " + c.dragRace +
            "\nwait 2\nclick " + c.justForKicks + "\nwait 80\nprint\nwait 20\nprint\n" +
            // Home, and to the gas station.
            "scene 0\nready\nclickzone gas_can\nwait 5\nkey space\nwait 5\nready\n" +
            "wait 140\nready\nprint\nclickzone pump\nwait 2\nclickzone gas_cap\n" +
            "wait 1200\nkey space\nwait 10\nprint\nquit\n";
        const auto r = testsupport::RunGameScript(home, folder, c.game, c.dos, script);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 6u) << r.output;
        const auto& atDiner = prints[0];
        const auto& standing = prints[1];
        const auto& accepted = prints[2];
        const auto& racing = prints[3];
        const auto& atStation = prints[4];
        const auto& home2 = prints[5];
        EXPECT_EQ(atDiner.at("state.scene"), "1");
        EXPECT_EQ(standing.at("scene.driving"), "0");
        EXPECT_GT(std::stoi(standing.at("scene.car_x")), 0);
        // 1.5 s after the acceptance the race scene runs the pending race for nothing.
        EXPECT_EQ(accepted.at("state.scene"), "1");
        EXPECT_EQ(accepted.at("state.pending_race"), "0");
        EXPECT_EQ(accepted.at("state.pending_bet"), "0");
        EXPECT_EQ(racing.at("state.scene"), "4");
        EXPECT_EQ(racing.at("state.pending_race"), "0");

        EXPECT_EQ(atStation.at("state.scene"), "2");
        EXPECT_EQ(atStation.at("scene.driving"), "0");
        EXPECT_EQ(home2.at("state.scene"), "0");
        EXPECT_GT(std::stoi(home2.at("state.car_fuel")), std::stoi(atStation.at("state.car_fuel")));
        EXPECT_LT(std::stoi(home2.at("state.bankroll")), std::stoi(atStation.at("state.bankroll")));
    }
}

} // namespace
