// The command lines of the test support's tools: "--help" prints the usage and does nothing
// else, and an option a tool does not know is refused, with a line that names it, before
// anything is written.
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(TestTools, HelpPrintsTheUsageAndAWrongCommandLineIsRefused) {
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        int status;
        const char* firstLine; // the start of the output's first line
    };
    const Case cases[] = {
        {"make_game_folder", {"--help"}, 0, "usage: make_game_folder DIR"},
        {"make_game_folder", {"out", "--game", "2", "-h"}, 0, "usage: make_game_folder DIR"},
        {"make_game_folder", {"--bogus"}, 2, "make_game_folder: unknown option --bogus\n"},
        {"make_game_folder", {"out", "--dos", "--bogus"}, 2, "make_game_folder: unknown option --bogus\n"},
        {"make_game_folder", {"out", "--game"}, 2, "make_game_folder: --game takes 1 or 2\n"},
        {"make_game_folder", {"out", "other"}, 2, "make_game_folder: one folder only, not also other\n"},
        {"make_game_folder", {"--game", "2"}, 2, "make_game_folder: no folder given\n"},
        {"make_game_folder", {"out", "--both", "--loose", "--game", "2", "--dos"}, 2,
         "make_game_folder: --both --dos --loose would write both games' loose DOS files"},
        {"run_game_script", {"--help"}, 0, "usage: run_game_script [--settings DIR] FOLDER SCRIPT"},
        {"run_game_script", {"--vl2", "out", "script.txt"}, 2, "run_game_script: unknown option --vl2\n"},
        {"run_game_script", {"out"}, 2, "usage: run_game_script [--settings DIR] FOLDER SCRIPT"},
        {"run_game_script", {"out", "--settings"}, 2, "run_game_script: --settings takes a folder\n"},
        {"run_game_script", {"out", "missing.txt"}, 2, "run_game_script: cannot read missing.txt\n"},
        {"time_first_frame", {"--help"}, 0, "usage: time_first_frame"},
        {"time_first_frame", {"--bogus"}, 2, "time_first_frame: unknown option --bogus\n"},
        {"time_first_frame", {"--runs", "many"}, 2, "time_first_frame: --runs takes a number"},
        {"time_first_frame", {"--runs"}, 2, "time_first_frame: --runs takes a number"},
        {"time_first_frame", {"--scale", "0"}, 2, "time_first_frame: --scale takes a number"},
        {"time_first_frame", {"out"}, 2, "time_first_frame: unexpected argument out\n"},
    };
    for (const Case& c : cases) {
        std::string line = c.tool;
        for (const std::string& arg : c.args)
            line += " " + arg;
        SCOPED_TRACE(line);
        // The working folder is the temporary folder too, so whatever a tool writes lands there.
        testsupport::TempDir work("quill-tool");
        testsupport::ProcessOptions options;
        options.args = c.args;
        options.workingDir = work.path().string();
        options.env["TMPDIR"] = work.path().string();
        const auto r = testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/" + c.tool, options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, c.status) << r.output;
        EXPECT_EQ(r.output.rfind(c.firstLine, 0), 0u) << r.output;
        EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "nothing is written";
    }
}

} // namespace
