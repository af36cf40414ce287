// A new game in the whole program: the script runner types a name on the new-game screen,
// reads the newspaper, buys the first used car (it drives into the garage) and then a part.
#include "support/GameDataWriter.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A missing key makes at() throw and a value that is no number makes stoi throw, so a bad print
// fails the test instead of passing as zero.
int Int(const std::map<std::string, std::string>& print, const std::string& key) {
    return std::stoi(print.at(key));
}

// The price in a generated car ad of that title.
int PriceOfCar(int game, const std::string& title) {
    // Gives -1 when no ad has the title, which the caller's check for a price above zero turns
    // into a failure.
    for (int car = 0; car < testsupport::GeneratedCarCount(game); ++car)
        if (testsupport::GeneratedAdTitle(game, car) == title) {
            const std::string text = testsupport::GeneratedAdText(game, car);
            // Reads the digits right after the dollar sign and stops at the first other character:
            // "runs $300 OR" gives 300.
            return std::stoi(text.substr(text.find('$') + 1));
        }
    return -1;
}

// The spares line "tires/transmissions/manifolds/carburettors/engines" summed.
int Spares(const std::map<std::string, std::string>& print) {
    // A line of "2/1/0/0/1" gives 4. Only the total is compared, so the test need not know which
    // kind of part the first ad sells.
    std::istringstream in(print.at("state.spares"));
    int total = 0;
    for (std::string n; std::getline(in, n, '/');)
        total += std::stoi(n);
    return total;
}

TEST(NewspaperProgram, ANewGameBuysItsFirstCarAndAPartFromThePaper) {
    struct Case {
        int game;
        bool dos;
        int money;
    };
    for (const Case& c : {Case{1, false, 750}, Case{2, true, 1200}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {c.game, c.dos, false, 375});
        const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
        std::filesystem::create_directories(config.parent_path());
        // The unnamed stream is closed at the end of this statement, so the file is complete on
        // disk before the program starts. The script file below is written the same way.
        std::ofstream(config) << "skip_intro=1\n";

        // Every click of the paper waits for its fade; the purchases print before and after
        // in one frame, so no play time passes between.
        const std::string script =
            "wait 2\nready\nprint\n"
            "type Ada\nkey Return\nwait 2\nready\nprint\n"
            "click 160 50\nwait 2\nclick 160 30\nwait 2\n"
            "print\nclick 160 131\nprint\n"
            "wait 2\nscene 5\nwait 2\nready\nclick 160 16\nwait 2\nclick 160 30\nwait 2\n"
            "print\nclick 121 131\nprint\nquit\n";
        const auto path = home.path() / "script.txt";
        std::ofstream(path) << script;
        testsupport::ProcessOptions options =
            testsupport::HeadlessGameOptions(home.path().string(), folder.path().string());
        options.args = {"--settings", config.parent_path().string(), folder.path().string(), path.string(),
                        c.game == 2 ? "--vl2" : "--vl1"};
        if (c.dos)
            options.args.push_back("--dos");
        const auto r = testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/run_game_script", options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        // The script prints six times: the new-game screen, the fresh paper, the car offer, the
        // garage after buying, the part offer and the paper after buying. The indexes 0 to 5 below
        // follow that order, so a print added to the script shifts them.
        ASSERT_GE(prints.size(), 6u) << r.output;

        EXPECT_EQ(prints[0].at("state.scene"), "7") << "skip_intro opens the new-game screen";
        const auto& paper = prints[1];
        EXPECT_EQ(paper.at("state.scene"), "5");
        EXPECT_EQ(paper.at("state.player"), "Ada");
        EXPECT_EQ(Int(paper, "state.bankroll"), c.money);

        const auto& offer = prints[2];
        const auto& bought = prints[3];
        EXPECT_EQ(offer.at("state.scene"), "5");
        EXPECT_EQ(bought.at("state.scene"), "0") << "a bought car goes to the garage";
        EXPECT_EQ(Int(bought, "state.owned_cars"), Int(offer, "state.owned_cars") + 1);
        // The script clicks the first car ad without knowing what it sells. The price is therefore
        // looked up from the title of the car the player now has, and the money spent must match
        // it.
        const int price = PriceOfCar(c.game, bought.at("state.car"));
        ASSERT_GT(price, 0) << "the current car is the car of an ad: " << bought.at("state.car");
        EXPECT_EQ(Int(offer, "state.bankroll") - Int(bought, "state.bankroll"), price);
        // Two prints in one frame leave the purchase as the sole thing that moves the clock: 600
        // ticks for a car, and 300 for the part below.
        EXPECT_EQ(Int(bought, "state.ticks") - Int(offer, "state.ticks"), 600);

        // The script went back to the paper with "scene 5", since buying the car had left it in
        // the garage. Differences are compared here because the car has already changed the money
        // and the clock.
        const auto& partOffer = prints[4];
        const auto& partBought = prints[5];
        EXPECT_EQ(partBought.at("state.scene"), "5") << "a bought part leaves the player in the paper";
        EXPECT_EQ(Spares(partBought), Spares(partOffer) + 1);
        EXPECT_EQ(Int(partOffer, "state.bankroll") - Int(partBought, "state.bankroll"),
                  testsupport::GeneratedPartAdPrice(c.game, 0));
        EXPECT_EQ(Int(partBought, "state.ticks") - Int(partOffer, "state.ticks"), 300);
    }
}

} // namespace
