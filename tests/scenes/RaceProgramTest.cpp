// Races in the whole program: each art's road race and game 2's aqueduct race start from the
// script runner, run a second and save a screenshot; the door glass or the DOS mirror shows the
// mirror window, the aqueduct's channel is drawn and game 1's DOS horizon is there.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/ProgramShot.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

TEST(RaceProgram, EachArtDrawsItsMirrorAndScenery) {
    struct Case {
        int game;
        bool dos;
        int raceType; // 1 road, 2 aqueduct
    };
    for (const Case& c :
         {Case{1, false, 1}, Case{1, true, 1}, Case{2, false, 2}, Case{2, true, 2}, Case{2, true, 1}}) {
        SCOPED_TRACE(::testing::Message()
                     << "game " << c.game << (c.dos ? " DOS" : " Amiga") << " race " << c.raceType);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {c.game, c.dos, false, 375});
        const std::string script = "money 1000\ncar 0\ncomplete\nfuel 60\nrace " +
                                   std::to_string(c.raceType) +
                                   " 0\nscene 4\nwait 60\nshot race\nprint\nquit\n";
        const auto r = testsupport::RunGameScript(home, folder, c.game, c.dos, script);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(r.output.find("door mirror glass"), std::string::npos) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 1u) << r.output;
        EXPECT_EQ(prints[0].at("state.scene"), "4");
        const auto png = home.path() / "race.png";
        ASSERT_TRUE(std::filesystem::exists(png)) << r.output;
        const testsupport::ProgramShot shot(png);
        ASSERT_TRUE(shot.Loaded());
        if (c.raceType == 2) {
            // The channel's floor below the horizon (the race view starts at screen row 14).
            EXPECT_NE(shot.At(160, 14 + 75), 0u) << "the channel is drawn";
        }
        if (c.dos) {
            // The DOS mirror: the window's middle copied under its frame.
            EXPECT_GE(shot.Colours(8, 103, 32, 21).size(), 2u) << "the DOS mirror shows the road behind";
        } else if (c.game == 1) {
            // The glass cut out of game 1's dashboard shows the mirror rows: the road behind and
            // the grass beside it (the view ahead shows only grass there).
            const std::set<Uint32> glass = shot.Colours(8, 101, 24, 16);
            EXPECT_EQ(glass.count(0x000000u), 1u) << "the door glass shows the road behind";
            EXPECT_EQ(glass.count(0x007000u), 1u) << "the door glass shows the grass behind";
        }
        if (c.game == 1 && c.dos) {
            EXPECT_NE(shot.At(160, 14 + 5), 0u) << "game 1's DOS horizon";
        }
    }
}

} // namespace
