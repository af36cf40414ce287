// The whole program on generated game folders: the game state sets up and the frame
// loop runs the game's own first scene.
#include "support/GameFolderWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The search resumes one character after each hit, not after the whole match, so overlapping
// matches count too: "aa" is found twice in "aaa". An absent text gives 0.
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// These must match the program's texts as plain substrings. Both tests loop over this list and the
// next for both games, so a game 1 run must not print a game 2 warning either.
const char* const kGame1Warnings[] = {
    "Physics tables not found in the executable, using built-in fallbacks",
    "Scoring tables not found in the executable, using built-in fallbacks",
    "Track variant table not found in the executable, using built-in fallbacks"};
const char* const kGame2Warnings[] = {"Sine table not found in the executable, using computed values",
                                      "Aqueduct shape table not found in the executable, using built-in copy",
                                      "Aqueduct star table not found in the executable, using built-in copy"};

// Both folders are locals declared before the run, so they last until RunProcess has returned. The
// result comes back by value and outlives them. The game number only picks the command-line flag,
// where anything but 2 means "--vl1"; the folder's own game comes from folderOptions, and callers
// must keep the two in step.
testsupport::ProcessResult RunGame(int game, const testsupport::GameFolderOptions& folderOptions) {
    testsupport::TempDir home("quill-home");
    testsupport::TempDir folder("quill-game");
    testsupport::WriteGameFolder(folder.path(), folderOptions);
    testsupport::ProcessOptions options =
        testsupport::HeadlessGameOptions(home.path().string(), folder.path().string());
    options.args = {game == 2 ? "--vl2" : "--vl1"};
    // The game is left running until this time is up. Callers then check aliveAtSignal, which
    // shows it did not quit early by itself, and exit status 0, which shows it ended in order
    // afterwards.
    options.terminateAfter = 1500ms;
    return testsupport::RunProcess(QUILL_BINARY, options);
}

TEST(GameStart, BothGamesFindTheirRaceTables) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        const auto r = RunGame(game, {game, false, false, 300});
        // An ASSERT leaves the whole test, so a hang in game 1 also ends the pass for game 2.
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_TRUE(r.aliveAtSignal) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(r.output.find("Failed to initialize game state"), std::string::npos) << r.output;
        for (const char* warning : kGame1Warnings)
            EXPECT_EQ(CountOf(r.output, warning), 0) << warning << "\n" << r.output;
        for (const char* warning : kGame2Warnings)
            EXPECT_EQ(CountOf(r.output, warning), 0) << warning << "\n" << r.output;
        EXPECT_EQ(CountOf(r.output, "LoadNeedleTable"), 0) << r.output;
        EXPECT_EQ(CountOf(r.output, "VL2 gauge tables not found"), 0) << r.output;
    }
}

TEST(GameStart, AnExecutableWithoutItsRaceTablesWarnsOnceAndRunsOnBuiltIns) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        testsupport::GameFolderOptions options{game, false, false, 300};
        // The race tables zeroed: the font, texts and palettes stay.
        options.patch = [game](const std::string& name, std::vector<unsigned char>& bytes) {
            // Files of any other name are left as generated, so only the executable changes.
            if (name != "Vorlance")
                return;
            struct Range {
                std::size_t from, to;
            };
            // Each range is half-open: 92528 to 92870 overwrites 342 bytes. The fill has no bounds
            // check, so the generated executable must reach at least 266100 bytes for game 2 and
            // 182990 for game 1.
            const std::vector<Range> ranges = game == 2 ? std::vector<Range>{{92528, 92870}, {259000, 266100}}
                                                        : std::vector<Range>{{180000, 182990}};
            // Bytes are overwritten in place and the length stays the same, which is why the
            // expected message can take its size from a fresh MakeAmigaExecutable.
            for (const Range& range : ranges)
                std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(range.from),
                          bytes.begin() + static_cast<std::ptrdiff_t>(range.to),
                          static_cast<unsigned char>(0xFF));
        };
        const auto r = RunGame(game, options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_TRUE(r.aliveAtSignal) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        // One warning names the file, by the disk it came from, with every table it lacks.
        const std::string told =
            std::string("AssetManager: Vorlance on VL") + (game == 2 ? "2" : "1") + "AMIGA_DISK1.adf in vl" +
            (game == 2 ? "2" : "1") + "amiga.zip is left out: it is cut short or damaged (" +
            std::to_string(testsupport::MakeAmigaExecutable(game).size()) +
            " bytes); no physics tables (using built-in ones), scoring tables (using built-in ones)" +
            (game == 2 ? ", track variant table (using a built-in one), sine table (using computed values), "
                         "aqueduct shape table (using a built-in copy), aqueduct star table (using a "
                         "built-in copy) or gauge needles"
                       : " or track variant table (using a built-in one)");
        // The data file's line may follow in the zip's: its drivers' faces lie past these 300 pictures.
        EXPECT_EQ(CountOf(r.output, "WARN: " + told), 1) << r.output;
        // The shorter text also catches a second line about the executable in other words, which
        // the full message above would miss.
        EXPECT_EQ(CountOf(r.output, "Vorlance on VL"), 1) << r.output;
        // The combined line replaces the separate warnings, so none of them may appear beside it.
        for (const char* warning : kGame1Warnings)
            EXPECT_EQ(CountOf(r.output, warning), 0) << warning << "\n" << r.output;
        for (const char* warning : kGame2Warnings)
            EXPECT_EQ(CountOf(r.output, warning), 0) << warning << "\n" << r.output;
    }
}

} // namespace
