// The command lines of the test support's tools: "--help" prints the usage and does nothing
// else, and an option a tool does not know is refused, with a line that names it, before
// anything is written. make_game_folder writes nothing over a file already there: a player's
// own, in any case (the program reads "VL1AMIGA.ZIP" as vl1amiga.zip), is named and nothing
// is written. A file it cannot write whole, on a full disk or in a folder it may not write in,
// ends it with that file's name and the reason, and leaves no file cut short.
#include "support/FileSizeLimit.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UnwritableFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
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
        // No file the tool writes may grow past this many bytes, as on a full disk (0: no limit).
        std::uintmax_t room = 0;
        // The folder "out" cannot be written in: the reason it gives and "\n" end the line.
        bool locked = false;
        // The output is that line alone.
        bool alone = false;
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
        // The first disk image, cut at the size the disk had room for, is not left behind.
        {"make_game_folder", {"out", "--loose"}, 1,
         "make_game_folder: cannot write out/VL1AMIGA_DISK1.adf (File too large)\n", {"out/notes.txt"}, 65536,
         false, true},
        {"make_game_folder", {"out", "--game", "2", "--dos"}, 1,
         "make_game_folder: cannot write out/vl2amiga.zip (File too large)\n", {"out/notes.txt"}, 4096, false,
         true},
        // The files written whole before the one that fails go as well: half a game is no folder.
        {"make_game_folder", {"out", "--both"}, 1,
         "make_game_folder: cannot write out/vl2amiga.zip (File too large)\n", {"out/notes.txt"}, 20000, false,
         true},
        {"make_game_folder", {"out", "--loose"}, 1, "make_game_folder: cannot write out/VL1AMIGA_DISK1.adf",
         {"out/notes.txt"}, 0, true, true},
        {"make_game_folder", {"out/new", "--loose"}, 1, "make_game_folder: cannot make folder out/new",
         {"out/notes.txt"}, 0, true, true},
        {"make_game_folder", {"out", "--c64"}, 1, "make_game_folder: cannot write out/vl1amiga.zip",
         {"out/notes.txt"}, 0, true, true},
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
    std::vector<std::string> notMade;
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
        std::string expected = c.firstLine;
        std::optional<testsupport::UnwritableFolder> locked;
        if (c.locked) {
            const std::filesystem::path out = work.path() / "out";
            locked.emplace(out);
            if (!locked->Locked()) {
                notMade.push_back(line);
                continue;
            }
            // " (Permission denied)", or for a user whom permissions do not stop the reason the
            // immutable folder gives.
            const std::string why = testsupport::WhyNotWritable(out);
            expected += why.substr(("cannot write in " + out.string()).size()) + "\n";
        }
        testsupport::ProcessOptions options;
        options.args = c.args;
        options.workingDir = work.path().string();
        options.env["TMPDIR"] = work.path().string();
        testsupport::ProcessResult r;
        {
            std::optional<testsupport::FileSizeLimit> full;
            if (c.room)
                full.emplace(c.room);
            ASSERT_TRUE(!full || full->Set());
            r = testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/" + c.tool, options);
        }
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, c.status) << r.output;
        if (c.alone)
            EXPECT_EQ(r.output, expected);
        else
            EXPECT_EQ(r.output.rfind(expected, 0), 0u) << r.output;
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
    if (!notMade.empty())
        GTEST_SKIP() << "no way to make a folder this user cannot write in, for " << notMade.front();
}

} // namespace
