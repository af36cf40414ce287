// The end of a game in the whole program: game 1's finale into the hall of fame, where the
// typed name is written to the hall file, then the game-over menu; and the hall reached from
// jail at the diner, which only shows the table.
#include "game/HallOfFame.h"
#include "support/ProgramRun.h"
#include "support/ProgramShot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(EndingProgram, Game1FinaleLeadsToTheHallWhereTheTypedNameIsKept) {
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS art" : "Amiga art");
        const std::string script = "scene 11\nready\nwait 3\nshot title\nprint\n"
                                   "key space\nwait 2\nprint\n"
                                   // drive-in, 19 walk frames, 9 finale frames and the speech
                                   "wait 900\nprint\nkey space\nwait 60\nprint\n"
                                   "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                                   "type Ace\nkey Return\nprint\n"
                                   "key space\nwait 30\nprint\nclick 160 96\nwait 30\nprint\nquit\n";
        const testsupport::ProgramRun run(1, dos, script);
        ASSERT_TRUE(run.result.exited) << run.result.output;
        const auto& prints = run.prints;
        ASSERT_GE(prints.size(), 7u) << run.result.output;
        EXPECT_EQ(prints[0].at("state.scene"), "11");
        EXPECT_EQ(prints[1].at("state.scene"), "11");
        EXPECT_EQ(prints[2].at("state.scene"), "11") << "the speech waits for a key";
        ASSERT_EQ(prints[3].at("state.scene"), "6") << run.result.output;
        EXPECT_EQ(prints[3].at("scene.hall_new_row"), "0");
        EXPECT_EQ(prints[3].at("scene.hall_typing"), "1");
        EXPECT_EQ(prints[4].at("scene.hall_typing"), "0");
        EXPECT_EQ(prints[5].at("state.scene"), "10");
        EXPECT_EQ(prints[6].at("state.scene"), "7") << "the menu's New Game";

        const auto hall = ReadFile(run.home.path() / "halvetra" / "quillvane" / "hall_dat");
        const auto table = ParseHallDat(hall.data(), hall.size());
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0].name, "Ace");

        // The title's own colour shows right of the picture, the DOS art's grey around it (left
        // of it, away from the pointer in the corner).
        const testsupport::ProgramShot shot(run.home.path() / "title.png");
        ASSERT_TRUE(shot.Loaded()) << run.result.output;
        if (dos) {
            EXPECT_EQ(shot.At(3, 150), 0x555555u);
        } else {
            EXPECT_NE(shot.At(315, 185), shot.At(100, 100));
        }
    }
}

TEST(EndingProgram, FromJailTheHallOnlyShowsItsTable) {
    for (const bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "game 2 DOS art" : "game 2 Amiga art");
        const std::string script = "scene 1\nwait 30\njailed 1\nkey space\nwait 30\nprint\n"
                                   "key space\nwait 30\nprint\nquit\n";
        const testsupport::ProgramRun run(2, dos, script);
        ASSERT_TRUE(run.result.exited) << run.result.output;
        const auto& prints = run.prints;
        ASSERT_GE(prints.size(), 2u) << run.result.output;
        ASSERT_EQ(prints[0].at("state.scene"), "6") << run.result.output;
        EXPECT_EQ(prints[0].at("scene.hall_new_row"), "-1");
        EXPECT_EQ(prints[0].at("scene.hall_rows"), "0");
        EXPECT_EQ(prints[1].at("state.scene"), "10");
        EXPECT_FALSE(std::filesystem::exists(run.home.path() / "halvetra" / "quillvane" / "hall_dat"));
    }
}
