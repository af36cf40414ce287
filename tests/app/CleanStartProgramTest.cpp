// A start of the whole program on a generated folder, as a player meets it: every scene is set
// up, a new game opens the paper, and nothing on the way is reported as an error.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const std::string& output, const char* prefix) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// The folder is the saved one: the search through the other candidate folders, each of which
// says it holds no game, is not part of these starts.
void SaveFolder(const testsupport::TempDir& home, const testsupport::TempDir& folder) {
    const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << "game_path=" << folder.path().string() << "\nskip_intro=1\n";
}

TEST(CleanStartProgram, ANewGameOpensThePaperWithoutAnError) {
    const struct {
        int game;
        bool dos;
    } forms[] = {{1, false}, {1, true}, {2, false}, {2, true}};
    for (const auto& form : forms) {
        SCOPED_TRACE(::testing::Message() << "game " << form.game << (form.dos ? " DOS" : " Amiga"));
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {form.game, form.dos});
        SaveFolder(home, folder);

        const std::string script =
            "wait 2\nready\ntype Ada\nkey Return\nwait 2\nready\nwait 30\nprint\nquit\n";
        // The disk driver opens every device the players ask for, as a real sound card does.
        const auto r = testsupport::RunGameScript(home, folder, form.game, form.dos, script,
                                                  testsupport::kHangLimit, true);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_FALSE(prints.empty()) << r.output;
        EXPECT_EQ(prints[0].at("state.scene"), "5") << "a new game without a car opens the paper";
        EXPECT_EQ(LinesOf(r.output, "ERROR:"), std::vector<std::string>{}) << r.output;
    }
}

// Game 2's Amiga art shows some of game 1's pictures. Without game 1's disks the start says so
// once, with what they would have given, and nothing asks for those pictures aloud.
TEST(CleanStartProgram, Game2WithoutGame1sDisksTellsThemOnce) {
    const std::string told =
        "WARN: AssetManager: Vorlance's disks are not in the game folder (vl1amiga.zip, or ";
    const std::string costs =
        "); no Vorlance car set or Vorlance's pictures of the new-game screen, speech "
        "bubbles, cruise signs, garage calendar, transmission view, save screen and hall "
        "of fame";
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> game1; // game 1's files, if any
        std::string line;                                        // "": no line
    } cases[] = {
        {"game 2 alone", [](const std::filesystem::path&) {},
         told + "VL1AMIGA_DISK1.adf and VL1AMIGA_DISK2.adf" + costs},
        {"beside game 1's disk 1 alone",
         [](const std::filesystem::path& folder) {
             testsupport::WriteGameFolder(folder, {1, false, true});
             std::filesystem::remove(folder / "VL1AMIGA_DISK2.adf");
         },
         told + "VL1AMIGA_DISK2.adf beside VL1AMIGA_DISK1.adf" + costs},
        {"beside game 1's zip",
         [](const std::filesystem::path& folder) {
             testsupport::WriteGameFolder(folder, {1, false});
         },
         ""},
        {"beside game 1's loose disks",
         [](const std::filesystem::path& folder) {
             testsupport::WriteGameFolder(folder, {1, false, true});
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {2, false});
        c.game1(folder.path());
        SaveFolder(home, folder);
        // The new-game screen, whose picture is game 1's, and the paper after it.
        const std::string script = "wait 2\nready\nprint\ntype Ada\nkey Return\nwait 2\nready\nprint\nquit\n";
        const auto r =
            testsupport::RunGameScript(home, folder, 2, false, script, testsupport::kHangLimit, true);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 2u) << r.output;
        EXPECT_EQ(prints[0].at("state.scene"), "7") << "the new-game screen";
        EXPECT_EQ(prints[1].at("state.scene"), "5") << "the paper";
        EXPECT_EQ(LinesOf(r.output, "ERROR:"), std::vector<std::string>{}) << r.output;
        EXPECT_EQ(LinesOf(r.output, "WARN:"),
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
            << r.output;
    }
}

} // namespace
