// The garage in the whole program: the script runner starts the real program on a generated
// folder, brings a complete car into the garage and plays clicks through the frame loop.
#include "game/PartTables.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Inside the "Hit the street" and "Time to quit" zones of all four layouts.
constexpr const char* kCarArrives =
    "money 1000\ncar 0\ncomplete\nfuel 60\nscene 0\nwait 2\nprint\nready\nprint\n";

// Three prints are compared: while the car drives in, once it is parked, and after the click that
// leaves for the street. Each pairing of game and art runs as a program of its own with fresh
// folders, so a click point that misses the zone in one layout fails under that pairing's trace.
TEST(GarageProgram, CarDrivesInAndTheStreetCostsAnHourAndFuel) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            testsupport::TempDir home("quill-home");
            testsupport::TempDir folder("quill-game");
            testsupport::WriteGameFolder(folder.path(), {game, dos, false, 375});
            const auto r = testsupport::RunGameScript(home, folder, game, dos,
                                                      std::string(kCarArrives) + "click 15 80\nprint\nquit\n",
                                                      testsupport::kHangLimit);
            // This comes before the exit status and the prints, as neither can be relied on if the
            // program did not end by itself. The output is streamed along because it is the main
            // clue to what the run did.
            ASSERT_TRUE(r.exited) << r.output;
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            const auto prints = testsupport::ScriptPrints(r.output);
            ASSERT_GE(prints.size(), 3u) << r.output;
            const auto& driving = prints[0];
            const auto& parked = prints[1];
            const auto& left = prints[2];
            EXPECT_EQ(driving.at("state.scene"), "0");
            EXPECT_EQ(driving.at("scene.driving"), "1");
            // A negative x puts the car's left edge beyond the left side of the screen, so the
            // first print has to come early in the drive.
            EXPECT_LT(std::stoi(driving.at("scene.car_x")), 0);
            EXPECT_EQ(parked.at("scene.driving"), "0");
            EXPECT_GT(std::stoi(parked.at("scene.car_x")), 0);
            EXPECT_EQ(parked.at("state.car_complete"), "1");

            EXPECT_EQ(left.at("state.scene"), "3");
            // Measured from the parked print, so the time spent driving in does not count towards
            // the 300.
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
                                                  testsupport::kHangLimit);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 3u) << r.output;
        EXPECT_EQ(prints[2].at("state.scene"), "0");
        // The difference starts at the second print, taken after the car has parked, so only the
        // 375 waited frames lie between the two.
        EXPECT_EQ(std::stoi(prints[2].at("state.ticks")) - std::stoi(prints[1].at("state.ticks")), dos ? 60 : 50);
    }
}

// The first click opens the menu and the second hits its quit button. The long wait after them
// gives the program frames in which to end; the script has no other way out, so a button that did
// nothing would show up in the checks below.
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
                                                      testsupport::kHangLimit);
            ASSERT_TRUE(r.exited) << r.output;
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            ASSERT_NE(r.output.find("exit=0"), std::string::npos) << r.output;
            const auto prints = testsupport::ScriptPrints(r.output);
            // Two prints come from the script and the third from the end of the run, so the count
            // is exact here. That last block still shows scene 0, as quitting must not leave the
            // garage first.
            ASSERT_EQ(prints.size(), 3u) << r.output;
            EXPECT_EQ(prints.back().at("state.scene"), "0");
        }
}

// A missing key throws from at() and text that is not a number throws from stoi; either fails the
// running test instead of passing as 0.
int Int(const std::map<std::string, std::string>& print, const std::string& key) {
    return std::stoi(print.at(key));
}

// A part bought in the paper sells back at its resale; the current car sells to the buyer at
// 75 % of its value; a second car asked 65536 is not sold.
TEST(GarageProgram, SellingAPartAndCars) {
    // Two runs are enough to have both games and both kinds of art once each.
    const std::pair<int, bool> runs[] = {{1, false}, {2, true}};
    for (const auto& [game, dos] : runs) {
        SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {game, dos, false, 375});
        // The script's eight prints, in order: part bought, back in the garage, price asked for
        // the part, part sold, list shown again, price asked for the car, car sold, second car
        // refused. The value commands come right before each car sale, since the expected price
        // depends on them.
        const std::string script = "money 5000\ncar 0\ncomplete\nfuel 60\nscene 5\nwait 2\nready\n"
                                   "buyad 0\nwait 2\nprint\n"
                                   // A differential stays behind, so the list comes back.
                                   "spare 7 1 1 0\nscene 0\nwait 2\nready\nprint\n"
                                   "clickzone sell_parts\nwait 1\nclickrow 0\nclickbutton Sell it\nwait 1\nprint\n"
                                   "clickbutton Yeah\nprint\nwait 2\nprint\n"
                                   "clickbutton Close\nwait 1\nvalue 2000\n"
                                   "clickzone select_car\nwait 1\nclickrow car\nclickbutton Sell it\nwait 1\nprint\n"
                                   "type 1500\nkey Return\nprint\n"
                                   "car 1\nvalue 3000\nclickzone select_car\nwait 1\nclickrow car\n"
                                   "clickbutton Sell it\nwait 1\ntype 65536\nkey Return\nwait 1\nprint\nquit\n";
        const auto r = testsupport::RunGameScript(home, folder, game, dos, script, testsupport::kHangLimit);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        // The script has eight print lines of its own, and one more block is expected after them.
        ASSERT_GE(prints.size(), 9u) << r.output;
        const auto& bought = prints[0];
        const auto& home0 = prints[1];
        const auto& pricing = prints[2];
        const auto& sold = prints[3];
        const auto& back = prints[4];
        const auto& asking = prints[5];
        const auto& carSold = prints[6];
        const auto& refused = prints[7];
        EXPECT_LT(Int(bought, "state.bankroll"), 5000) << "the paper sold a part";
        // Taken before any sale, as the base for both counts of cars below.
        const int owned = Int(home0, "state.owned_cars");

        // The bought part is row 0; the other row the differential.
        const std::string refs = home0.at("scene.spare_refs");
        int category = 0, index = 0, cost = 0, wear = 0;
        // The entries are separated by semicolons and their numbers by slashes. The format stops
        // after four numbers, so it reads just the first entry, the row that the script clicks.
        ASSERT_EQ(std::sscanf(refs.c_str(), "%d/%d/%d/%d", &category, &index, &cost, &wear), 4) << refs;
        // If the differential came first, the script would have sold the wrong part and the checks
        // below would mean nothing, so this one is fatal.
        ASSERT_NE(category, kPartDifferential);
        EXPECT_EQ(pricing.at("scene.dialog"), "sell_spare");
        const int gain = Int(sold, "state.bankroll") - Int(home0, "state.bankroll");
        bool resale = false;
        // The resale value also depends on a draw that the test cannot see, so the gain only has
        // to equal the value for one of the draws 0 to 19.
        for (int draw = 0; draw < 20; ++draw)
            resale = resale || gain == SparePartResaleValue(category, cost, wear, draw);
        EXPECT_TRUE(resale) << "gain " << gain << " for " << refs;
        EXPECT_EQ(Int(sold, "state.ticks") - Int(pricing, "state.ticks"), 600);
        // Everything after the first semicolon, which is the list without its first row. With no
        // semicolon, npos + 1 wraps to 0 and the whole list is kept, so the comparison would fail
        // once the part is gone.
        const std::string rest = home0.at("scene.spare_refs").substr(refs.find(';') + 1);
        EXPECT_EQ(sold.at("scene.spare_refs"), rest);
        EXPECT_EQ(back.at("scene.dialog"), "spare_parts");

        EXPECT_EQ(asking.at("scene.dialog"), "sale");
        // 2000 * 75 / 100 is 1500, the very amount typed, so the buyer pays what was asked. The
        // base is the later print, which already includes the money for the part.
        EXPECT_EQ(Int(carSold, "state.bankroll") - Int(back, "state.bankroll"), 2000 * 75 / 100);
        EXPECT_EQ(Int(carSold, "state.ticks") - Int(asking, "state.ticks"), 1200);
        EXPECT_EQ(Int(carSold, "state.owned_cars"), owned - 1);
        // The car sold was the current one, so no car may be left selected.
        EXPECT_EQ(carSold.at("state.car"), "");
        EXPECT_EQ(carSold.at("scene.dialog"), "");
        EXPECT_EQ(carSold.at("scene.bubbles"), "14");

        // The sale brought the count to one less and the script's second car brought it back, so
        // the full number shows that this car was kept.
        EXPECT_EQ(Int(refused, "state.owned_cars"), owned);
        EXPECT_EQ(refused.at("state.bankroll"), carSold.at("state.bankroll"));
        // Only the frames of the script pass: no sale's 1200 ticks.
        EXPECT_LT(Int(refused, "state.ticks") - Int(carSold, "state.ticks"), 1200);
        // The same bubble number as after the sale, so the bubble alone cannot tell the two apart;
        // the count, the money and the ticks do.
        EXPECT_EQ(refused.at("scene.bubbles"), "14");
        EXPECT_EQ(refused.at("scene.dialog"), "");
    }
}

} // namespace
