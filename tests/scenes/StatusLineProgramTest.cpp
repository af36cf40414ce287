// The status line in the whole program: the bankroll it shows, read off its pixels, follows the
// game's money after a purchase from the paper and after a race with a bet; a click that leaves
// the garage starts a cruise whose line stays on screen.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/ProgramShot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

int Int(const std::map<std::string, std::string>& print, const std::string& key) {
    return std::stoi(print.at(key));
}

TEST(StatusLineProgram, ShowsTheBankrollAfterAPurchaseAndAfterARace) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "game " << game);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {game, false, false, 375});
        const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
        std::filesystem::create_directories(config.parent_path());
        std::ofstream(config) << "skip_intro=1\n";

        const std::string script =
            // A new game, and the first used car of the paper: it drives into the garage.
            "wait 2\nready\ntype Ada\nkey Return\nwait 2\nready\nprint\n"
            "click 160 50\nwait 2\nclick 160 30\nwait 2\nclick 160 131\nwait 2\nready\n"
            "hoverzone goto_diner\nwait 2\nprint\n"
            // A drag race for $25, lost; the result, a key, and the diner.
            "complete\nfuel 60\nrace 0 25\nscene 4\nwait 2\nready\nendrace 1\nwait 150\nwait 260\n"
            "key space\nwait 5\nready\nhoverzone goto_garage\nwait 2\nprint\nquit\n";
        const auto r = testsupport::RunGameScript(home, folder, game, false, script);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 3u) << r.output;
        const auto& paper = prints[0];
        const auto& bought = prints[1];
        const auto& raced = prints[2];
        EXPECT_EQ(paper.at("state.scene"), "5");
        EXPECT_EQ(bought.at("state.scene"), "0");
        EXPECT_LT(Int(bought, "state.bankroll"), Int(paper, "state.bankroll")) << "the car was paid for";
        EXPECT_EQ(bought.at("scene.status_money"), bought.at("state.bankroll"));
        EXPECT_EQ(raced.at("state.scene"), "1");
        EXPECT_EQ(Int(raced, "state.bankroll"), Int(bought, "state.bankroll") - 25) << "the bet was lost";
        EXPECT_EQ(raced.at("scene.status_money"), raced.at("state.bankroll"));
    }
}

// The click's press starts the cruise and its release reaches the driving scene, which has no
// zone to name: the line "Cruising in town..." must stay, on the line's own pixels and on the
// frame drawn from them.
TEST(StatusLineProgram, TheCruiseLineStaysAfterTheClickThatLeavesTheGarage) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            testsupport::TempDir home("quill-home");
            testsupport::TempDir folder("quill-game");
            testsupport::WriteGameFolder(folder.path(), {game, dos, false, 375});
            const std::string script = "car 12\ncomplete\nfuel 100\nscene 0\nready\nclickzone goto_diner\n"
                                       "wait 30\nshot cruise\nprint\nquit\n";
            const auto r = testsupport::RunGameScript(home, folder, game, dos, script);
            ASSERT_TRUE(r.exited) << r.output;
            EXPECT_EQ(r.exitStatus, 0) << r.output;
            const auto prints = testsupport::ScriptPrints(r.output);
            ASSERT_EQ(prints.size(), 2u) << r.output;
            const auto& cruise = prints[0];
            ASSERT_EQ(cruise.at("scene.cruising"), "1") << r.output;
            EXPECT_EQ(cruise.at("scene.status_cruise"), "1") << "the line's pixels spell the cruise";
            // The letters on the bottom of the frame, in one ink over the line's background (its
            // right end, where the text does not reach).
            const testsupport::ProgramShot shot(home.path() / "cruise.png");
            ASSERT_TRUE(shot.Loaded());
            const Uint32 background = shot.At(319, 195);
            std::set<Uint32> inks;
            int inked = 0;
            for (int y = 191; y < 200; ++y)
                for (int x = 0; x < 160; ++x)
                    if (const Uint32 c = shot.At(x, y); c != background) {
                        inks.insert(c);
                        ++inked;
                    }
            EXPECT_EQ(inks.size(), 1u);
            EXPECT_GT(inked, 40) << "the cruise's letters on the frame";
        }
}

} // namespace
