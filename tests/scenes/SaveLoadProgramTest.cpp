// Saving and loading in the whole program: one run plays a new game, buys a car and saves it
// under a typed name; a second run on the same game folder and settings loads that save and
// must find the game exactly as it was saved.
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

// Points that fall inside the same control in all four garage layouts and both list layouts:
// the garage's "Time to quit" zone, the game menu's "Save Game", the new-game screen's
// "Old Game", the first row of the save list and its "Load it".
constexpr const char* kOpenMenu = "click 168 70\n";
constexpr const char* kSaveGame = "click 125 102\n";
constexpr const char* kOldGame = "click 183 170\n";
constexpr const char* kFirstRow = "click 100 39\n";
constexpr const char* kLoadIt = "click 268 120\n";

} // namespace

TEST(SaveLoadProgram, ASavedGameLoadsBackInAFreshRun) {
    struct Case {
        int game;
        bool dos;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {c.game, c.dos, false, 375});

        std::string first = "scene 7\nready\ntype Rex\nkey Return\nwait 2\n"
                            "money 2345\ncar 2\ncomplete\nfuel 55\nscene 0\nready\n";
        first += std::string(kOpenMenu) + kSaveGame + "ready\n";
        first += "key Backspace\nkey Backspace\nkey Backspace\ntype Rex's Racer\nkey Return\nprint\nquit\n";
        const auto saved = testsupport::RunGameScript(home, folder, c.game, c.dos, first);
        ASSERT_TRUE(saved.exited) << saved.output;
        const auto before = testsupport::ScriptPrints(saved.output);
        ASSERT_GE(before.size(), 1u) << saved.output;
        const auto& atSave = before.front();
        EXPECT_EQ(atSave.at("state.scene"), "0") << saved.output;
        EXPECT_EQ(atSave.at("state.save_name"), "Rex's Racer");
        EXPECT_EQ(atSave.at("state.owned_cars"), "1");

        std::string second = "scene 7\nready\n";
        second += std::string(kOldGame) + "ready\n" + kFirstRow + kLoadIt + "print\nquit\n";
        const auto loaded = testsupport::RunGameScript(home, folder, c.game, c.dos, second);
        ASSERT_TRUE(loaded.exited) << loaded.output;
        const auto after = testsupport::ScriptPrints(loaded.output);
        ASSERT_GE(after.size(), 1u) << loaded.output;
        const auto& atLoad = after.front();
        for (const char* key :
             {"state.player", "state.save_name", "state.bankroll", "state.ticks", "state.owned_cars",
              "state.spares", "state.car", "state.car_model", "state.car_fuel", "state.car_color",
              "state.car_complete", "state.drag_rep", "state.road_rep", "state.races"}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(atSave.count(key)) << saved.output;
            ASSERT_TRUE(atLoad.count(key)) << loaded.output;
            EXPECT_EQ(atLoad.at(key), atSave.at(key));
        }
        EXPECT_EQ(atLoad.at("state.scene"), "0");
    }
}
