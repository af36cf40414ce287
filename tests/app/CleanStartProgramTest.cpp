// A start of the whole program on a generated folder, as a player meets it: every scene is set
// up, a new game opens the paper, and nothing on the way is reported as an error.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Game 2 without game 1's files: the speech bubbles' backgrounds and the name-entry picture
// are game 1's pictures, so asking for them is reported and the scenes go on without them.
bool ExpectedInGame2(const std::string& line) {
    const std::string prefix = "ERROR: Warning: Asset not found (wrong type of asset?): ";
    if (line.rfind(prefix, 0) != 0)
        return false;
    static const std::set<std::string> game1Pictures = {"0", "1", "2", "318"};
    return game1Pictures.count(line.substr(prefix.size())) > 0;
}

std::vector<std::string> ErrorLines(const std::string& output, int game) {
    std::vector<std::string> errors;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ERROR:", 0) == 0 && !(game == 2 && ExpectedInGame2(line)))
            errors.push_back(line);
    return errors;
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
        // The folder is the saved one: the search through the other candidate folders, each
        // of which says it holds no game, is not part of this start.
        const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
        std::filesystem::create_directories(config.parent_path());
        std::ofstream(config) << "game_path=" << folder.path().string() << "\nskip_intro=1\n";

        const std::string script = "wait 2\nready\ntype Ada\nkey Return\nwait 2\nready\nwait 30\nprint\nquit\n";
        // The disk driver opens every device the players ask for, as a real sound card does.
        const auto r = testsupport::RunGameScript(home, folder, form.game, form.dos, script,
                                                  testsupport::kHangLimit, true);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_FALSE(prints.empty()) << r.output;
        EXPECT_EQ(prints[0].at("state.scene"), "5") << "a new game without a car opens the paper";
        EXPECT_EQ(ErrorLines(r.output, form.game), std::vector<std::string>{}) << r.output;
    }
}

} // namespace
