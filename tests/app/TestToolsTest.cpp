// The command lines of the test support's tools: "--help" prints the usage and does nothing
// else, and an option a tool does not know is refused, with a line that names it, before
// anything is written. make_game_folder writes nothing over a file already there: a player's
// own, in any case (the program reads "VL1AMIGA.ZIP" as vl1amiga.zip), is named and nothing
// is written.
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(TestTools, HelpPrintsTheUsageAndAWrongCommandLineIsRefused) {
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        int status;
        const char* firstLine; // the start of the output's first line
        // Files in the working folder before the run, a player's own; they stay as they are.
        std::vector<std::string> there = {};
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
        {"make_game_folder", {"out"}, 2,
         "make_game_folder: out/VL1AMIGA.ZIP is already there (the program reads it as vl1amiga.zip); "
         "nothing was written\n",
         {"out/VL1AMIGA.ZIP", "out/notes.txt"}},
        // The file the write would land on comes first.
        {"make_game_folder", {"out"}, 2, "make_game_folder: out/vl1amiga.zip is already there; nothing was written\n",
         {"out/VL1AMIGA.ZIP", "out/vl1amiga.zip"}},
        {"make_game_folder", {"out", "--game", "2", "--loose", "--dos", "--c64"}, 2,
         "make_game_folder: out/vl2amiga_disk2.ADF is already there (the program reads it as "
         "VL2AMIGA_DISK2.adf); nothing was written\n",
         {"out/vl2amiga_disk2.ADF", "out/VORLANC1.D64"}},
        {"make_game_folder", {"out", "--loose", "--dos"}, 2,
         "make_game_folder: out/hot_data is already there (the program reads it as HOT_DATA); nothing was "
         "written\n",
         {"out/hot_data"}},
        {"make_game_folder", {"out", "--both", "--dos", "--c64"}, 2,
         "make_game_folder: out/vl2pc.zip is already there; nothing was written\n",
         {"out/vl1commodore.zip", "out/vl2pc.zip"}},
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
        std::set<std::filesystem::path> held;
        for (const std::string& name : c.there) {
            const std::filesystem::path path = work.path() / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "a player's " << name;
            for (std::filesystem::path p = path; p != work.path(); p = p.parent_path())
                held.insert(p);
        }
        testsupport::ProcessOptions options;
        options.args = c.args;
        options.workingDir = work.path().string();
        options.env["TMPDIR"] = work.path().string();
        const auto r = testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/" + c.tool, options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, c.status) << r.output;
        EXPECT_EQ(r.output.rfind(c.firstLine, 0), 0u) << r.output;
        std::set<std::filesystem::path> after;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work.path()))
            after.insert(entry.path());
        EXPECT_EQ(after, held) << "nothing is written";
        for (const std::string& name : c.there) {
            std::ifstream in(work.path() / name);
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, "a player's " + name);
        }
    }
}

} // namespace
