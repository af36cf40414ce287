#pragma once
// A whole-program run of a script on a freshly generated game folder, in a home of its own, and
// the reading of what its "print" lines said.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

using ScriptPrint = std::map<std::string, std::string>;

// The generated folder holds the game's files in the art (375 lib.p pictures); the script
// runs at once, and the home and the folder stay until the run goes away.
struct ProgramRun {
    ProgramRun(int game, bool dos, const std::string& script,
               std::chrono::milliseconds timeout = kHangLimit) {
        WriteGameFolder(folder.path(), {game, dos, false, 375});
        result = RunGameScript(home, folder, game, dos, script, timeout);
        prints = ScriptPrints(result.output);
    }

    TempDir home{"quill-home"};
    TempDir folder{"quill-game"};
    ProcessResult result;
    std::vector<ScriptPrint> prints;
};

// A printed value; a missing key fails the test and reads as empty.
inline std::string Printed(const ScriptPrint& print, const std::string& key) {
    const auto it = print.find(key);
    if (it == print.end()) {
        ADD_FAILURE() << "no " << key;
        return {};
    }
    return it->second;
}

// A printed number; -99999 for a missing key, so a difference of two is far off.
inline int PrintedInt(const ScriptPrint& print, const std::string& key) {
    const auto it = print.find(key);
    return it == print.end() ? -99999 : std::stoi(it->second);
}

// The songs a print says its music source has played ("state.music_played"), against the
// source's `count` songs: the first one first, and the last the one playing now. How far the
// songs have got follows the sound devices' clocks, and so the machine's speed; which ones
// played, and in which order, does not.
inline void ExpectSongsFromTheFirst(const ScriptPrint& print, int count) {
    std::vector<int> played;
    std::istringstream in(Printed(print, "state.music_played"));
    for (std::string index; std::getline(in, index, ',');)
        played.push_back(std::stoi(index));
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), 0) << "the first song plays first";
    for (int index : played) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, count);
    }
    EXPECT_EQ(played.back(), PrintedInt(print, "state.music_index"));
}

// The kind: the first field of a printed part's "kind/wear/vendor..." text.
inline std::string PartKind(const std::string& part) {
    return part.substr(0, part.find('/'));
}

// The start of an engine-bay run: $9000, a complete car of the spec with fuel, the engine of
// part ad `ad` bought in the paper, back in the garage, and a print of it all.
inline std::string EngineBoughtForTheBay(int spec, int ad) {
    return "money 9000\ncar " + std::to_string(spec) + "\ncomplete\nfuel 60\nscene 5\nwait 2\nready\nbuyad " +
           std::to_string(ad) + "\nwait 2\nscene 0\nwait 2\nready\nprint\n";
}

// The end of an engine-bay run: Done closes the bay, a drag race for no bet starts, and once it
// is shown it is printed and the program quits.
inline std::string LeaveTheBayForADragRace() {
    return "clickbutton Done\nwait 2\nrace 0 0\nscene 4\nwait 2\nready\nprint\nquit\n";
}

// A run that went through: the program ended by itself, with status 0, and printed at least
// `prints` times. Call it inside ASSERT_NO_FATAL_FAILURE: a run that hung or stopped early
// leaves nothing to read.
inline void ExpectRanThrough(const ProgramRun& run, std::size_t prints) {
    ASSERT_TRUE(run.result.exited) << run.result.output;
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.output;
    ASSERT_GE(run.prints.size(), prints) << run.result.output;
}

} // namespace testsupport
