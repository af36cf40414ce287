// What fails a strict whole-game script and what its failure leaves behind: a warning of any
// log category, while the program starts up, in play or after the last frame; a script line the
// runner cannot carry out; a scene not reached in time, with the failure's screenshot and last
// log lines.
#include "app/FrameLoop.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/ScriptChecks.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The rest of the first output line that starts with `prefix`; "-" when no line does.
std::string After(const std::string& output, const std::string& prefix) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "-";
}

// Lines of a failure's log report.
int LoggedLines(const std::string& output) {
    std::istringstream in(output.substr(output.find("failure.log")));
    int count = -1;
    for (std::string line; std::getline(in, line) && (count < 0 || line.rfind("  ", 0) == 0);)
        ++count;
    return count;
}

const testsupport::TempDir& Game1Folder() {
    static const testsupport::TempDir folder("quill-game");
    static const bool written = [] {
        testsupport::WriteGameFolder(folder.path(), {1, false});
        return true;
    }();
    (void)written;
    return folder;
}

// A strict script on the generated game-1 folder in a home of its own, which names the folder as
// the game's (else the start warns of each place it looked in first), music on.
testsupport::ProcessResult RunStrict(const testsupport::TempDir& home, const std::string& script) {
    const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << "game_path=" << Game1Folder().path().string() << "\n";
    return testsupport::RunGameScript(home, Game1Folder(), 1, false, script, testsupport::kHangLimit, true);
}

// Generated game-1 folders give two pictures no mask colour, and the program warns of them
// while it starts up.
constexpr const char* kStart = "strict\nexpect CreateMask: no mask-coloured pixels\n";

TEST(ScriptRunner, WhatFailsAStrictRun) {
    struct Case {
        const char* what;
        std::string script;
        const char* failure; // "" for a run that passes
    };
    const Case cases[] = {
        {"a warning while the program starts", "strict\nwait 3\nquit\n",
         "unexpected log line: CreateMask: no mask-coloured pixels"},
        {"the start's warnings expected, and the disk driver's notice",
         std::string(kStart) + "wait 3\nquit\n", ""},
        {"a key the keyboard lacks", std::string(kStart) + "wait 3\nkey Spcae\nwait 3\nquit\n",
         "script line not carried out: no key Spcae"},
        {"a held key the keyboard lacks", std::string(kStart) + "wait 3\nhold Upp\nwait 3\nquit\n",
         "script line not carried out: no key Upp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir home("quill-home");
        const testsupport::ProcessResult result = RunStrict(home, c.script);
        const std::string& out = result.output;
        ASSERT_TRUE(result.exited) << out;
        if (*c.failure) {
            EXPECT_EQ(result.exitStatus, 1) << out;
            EXPECT_EQ(After(out, "FAIL: ").rfind(c.failure, 0), 0u) << out;
        } else {
            EXPECT_EQ(result.exitStatus, 0) << out;
            EXPECT_EQ(out.find("FAIL:"), std::string::npos) << out;
        }
        EXPECT_EQ(After(out, "run.scenes="), "intro") << out;
    }
}

// A scene not reached in time: the screenshot of the frame it gave up on, its path and the last
// log lines (at most 20) in the output.
TEST(ScriptRunner, AFailedStepLeavesItsScreenshotAndTheLastLogLines) {
    testsupport::TempDir home("quill-home");
    const testsupport::ProcessResult result = RunStrict(home, std::string(kStart) + "reach garage 1\n");
    const std::string& out = result.output;
    ASSERT_TRUE(result.exited) << out;
    EXPECT_EQ(result.exitStatus, 1) << out;
    EXPECT_EQ(After(out, "FAIL: ").rfind("scene garage not reached in time (scene intro", 0), 0u) << out;
    const std::string shot = After(out, "failure.shot=");
    ASSERT_NE(shot, "-") << out;
    ASSERT_TRUE(std::filesystem::exists(shot)) << out;
    std::ifstream png(shot, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    const int logged = LoggedLines(out);
    EXPECT_GT(logged, 0) << out;
    EXPECT_LE(logged, 20) << out;
    EXPECT_NE(out.find("  CreateMask: no mask-coloured pixels"), std::string::npos)
        << "the start's lines are kept";
}

// The watch inside the runner: a warning or error of a category the program does not raise
// (SDL drops them by default), and one logged after the last frame, fail a strict run.
TEST(ScriptRunner, WarningsOfEveryCategoryAndAfterTheLastFrameFail) {
    struct Case {
        int category;
        SDL_LogPriority priority;
        bool afterLastFrame;
    };
    for (const Case& c : {Case{SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_WARN, false},
                          Case{SDL_LOG_CATEGORY_ERROR, SDL_LOG_PRIORITY_ERROR, false},
                          Case{SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_WARN, false},
                          Case{SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_ERROR, true}}) {
        SCOPED_TRACE(::testing::Message() << "category " << c.category << " priority " << c.priority);
        testsupport::ScriptChecks checks;
        FrameLoopState loop;
        std::istringstream none;
        ASSERT_TRUE(checks.Run("strict", none, loop));
        ASSERT_TRUE(checks.Frame(loop));
        SDL_LogMessage(c.category, c.priority, "palette 9 not found");
        if (c.afterLastFrame)
            checks.Finish();
        else
            EXPECT_FALSE(checks.Frame(loop));
        EXPECT_TRUE(checks.Failed());
    }
}

} // namespace
