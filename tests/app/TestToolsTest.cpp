// The command lines of the test support's tools: "--help" prints the usage and does nothing
// else, and an option a tool does not know is refused, with a line that names it, before
// anything is written. make_game_folder writes nothing over a file already there: a player's
// own, in any case (the program reads "VL1AMIGA.ZIP" as vl1amiga.zip), is named and nothing
// is written. A file it cannot write whole, on a full disk or in a folder it may not write in,
// ends it with that file's name and the reason, and leaves no file cut short. Stopped at any
// point (`ulimit -f`, Ctrl+C, kill), it leaves no file under a game file's name, so that it can
// be run again; a file that a player puts under one of its names while it runs is kept as it is.
#include "support/FileSizeLimit.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UnwritableFolder.h"

#include <gtest/gtest.h>

#include <csignal>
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
        // As under `ulimit -f`, set in the tool alone: no file it writes may grow past this many
        // bytes, and SIGXFSZ is the tool's to handle (0: no limit).
        std::uintmax_t ulimit = 0;
        // Just before this write into a file (1 the first, 0 none; WriteEvents.c), or just after
        // it, the tool is sent the signal `stop`, or a player's file appears at `appears`.
        int atWrite = 0;
        bool afterWrite = false;
        int stop = 0;
        const char* appears = nullptr;
        // Run again afterwards as a player would, the tool writes the folder.
        bool rerun = false;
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
        // Stopped at any point, it takes back what it made and leaves no file cut short, under its
        // name or another. Past `ulimit -f 600`, whose SIGXFSZ would end it with a disk image at
        // 600 KiB, it fails as on a full disk.
        {.tool = "make_game_folder",
         .args = {"out", "--both", "--c64", "--loose"},
         .status = 1,
         .firstLine = "make_game_folder: cannot write out/VL1AMIGA_DISK1.adf (File too large)\n",
         .there = {"out/notes.txt"},
         .alone = true,
         .ulimit = 600 * 1024,
         .rerun = true},
        // Game 2's first disk image begun, game 1's two written.
        {.tool = "make_game_folder",
         .args = {"out", "--both", "--c64", "--loose"},
         .status = -1,
         .firstLine = "\n[ended by signal 15 (Terminated)]\n",
         .there = {"out/notes.txt"},
         .alone = true,
         .atWrite = 3,
         .stop = SIGTERM,
         .rerun = true},
        // The C64 disk image written whole, not yet under its name.
        {.tool = "make_game_folder",
         .args = {"out", "--both", "--c64", "--loose"},
         .status = -1,
         .firstLine = "\n[ended by signal 2 (Interrupt)]\n",
         .there = {"out/notes.txt"},
         .alone = true,
         .atWrite = 5,
         .afterWrite = true,
         .stop = SIGINT,
         .rerun = true},
        // Among the DOS files.
        {.tool = "make_game_folder",
         .args = {"out", "--game", "2", "--dos", "--c64", "--loose"},
         .status = -1,
         .firstLine = "\n[ended by signal 15 (Terminated)]\n",
         .there = {"out/notes.txt"},
         .alone = true,
         .atWrite = 5,
         .stop = SIGTERM,
         .rerun = true},
        // A player's file that appears under a name it writes is kept, and ends it; what it made
        // goes.
        {.tool = "make_game_folder",
         .args = {"out", "--loose"},
         .status = 1,
         .firstLine = "make_game_folder: cannot write out/VL1AMIGA_DISK2.adf (a file of that name appeared "
                      "while it was written)\n",
         .there = {"out/notes.txt"},
         .alone = true,
         .atWrite = 2,
         .appears = "out/VL1AMIGA_DISK2.adf"},
        {.tool = "make_game_folder",
         .args = {"out", "--game", "2", "--dos"},
         .status = 1,
         .firstLine = "make_game_folder: cannot write out/vl2pc.zip (a file of that name appeared while it was "
                      "written)\n",
         .there = {"out/notes.txt"},
         .alone = true,
         .atWrite = 2,
         .appears = "out/vl2pc.zip"},
        {.tool = "make_game_folder",
         .args = {"out", "--game", "2", "--dos", "--loose"},
         .status = 1,
         .firstLine = "make_game_folder: cannot write out/VL.EXE (a file of that name is already there)\n",
         .there = {"out/notes.txt"},
         .alone = true,
         .atWrite = 1,
         .appears = "out/VL.EXE"},
        // A run that fails takes back its own files only, not one a player has put under a name
        // it was still to write.
        {.tool = "make_game_folder",
         .args = {"out", "--c64", "--loose"},
         .status = 1,
         .firstLine = "make_game_folder: cannot write out/VL1AMIGA_DISK1.adf (File too large)\n",
         .there = {"out/notes.txt"},
         .room = 65536,
         .alone = true,
         .atWrite = 1,
         .appears = "out/VORLANC1.D64"},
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
        std::vector<std::string> players = c.there;
        if (c.appears)
            players.push_back(c.appears);
        for (const std::string& name : players) {
            const std::filesystem::path path = work.path() / name;
            std::filesystem::create_directories(path.parent_path());
            for (std::filesystem::path p = path; p != work.path(); p = p.parent_path())
                held.insert(p);
        }
        for (const std::string& name : c.there)
            std::ofstream(work.path() / name) << "a player's " << name;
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
        if (c.ulimit)
            options.fileSizeLimit = c.ulimit;
        if (c.atWrite) {
            options.env["LD_PRELOAD"] = QUILL_BUILD_DIR "/libquill_write_events.so";
            options.env["ASAN_OPTIONS"] += ":verify_asan_link_order=0";
            options.env["QUILL_AT_WRITE"] = std::to_string(c.atWrite);
            if (c.afterWrite)
                options.env["QUILL_AT_WRITE_AFTER"] = "1";
            if (c.stop)
                options.env["QUILL_AT_WRITE_SIGNAL"] = std::to_string(c.stop);
            if (c.appears)
                options.env["QUILL_AT_WRITE_FILE"] = c.appears;
        }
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
        EXPECT_EQ(r.endSignal, c.stop) << r.output;
        if (c.alone)
            EXPECT_EQ(r.output, expected);
        else
            EXPECT_EQ(r.output.rfind(expected, 0), 0u) << r.output;
        std::set<std::filesystem::path> after;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work.path()))
            after.insert(entry.path());
        EXPECT_EQ(after, held) << "nothing is written";
        for (const std::string& name : players) {
            std::ifstream in(work.path() / name);
            std::string text;
            std::getline(in, text);
            // A game file written over it would fill the screen.
            EXPECT_TRUE(text == "a player's " + name) << name << " holds " << text.substr(0, 40);
        }
        if (c.rerun) {
            testsupport::ProcessOptions again;
            again.args = c.args;
            again.workingDir = work.path().string();
            const testsupport::ProcessResult second =
                testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/" + c.tool, again);
            EXPECT_TRUE(second.exited && second.exitStatus == 0 && second.output.empty())
                << "run again: " << second.output;
        }
    }
    if (!notMade.empty())
        GTEST_SKIP() << "no way to make a folder this user cannot write in, for " << notMade.front();
}

} // namespace
