// What fails a strict whole-game script and what its failure leaves behind: a warning of any
// log category, while the program starts up, in play or after the last frame; a script line the
// runner cannot carry out; a scene not reached in time, with the failure's screenshot and last
// log lines.
#include "app/FrameLoop.h"
#include "gfx/PngHeader.h"
#include "support/FileSizeLimit.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/LibpngPicture.h"
#include "support/ScriptChecks.h"
#include "support/TempDir.h"
#include "support/UnwritableFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The rest of the first output line that starts with `prefix`; "-" when no line does.
std::string After(const std::string& output, const std::string& prefix) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "-";
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture of the program's window (320 points wide at a whole scale), not a player's own.
bool IsProgramFrame(const std::filesystem::path& png) {
    const PngHeader header = ReadPngHeader(png, 1 << 24);
    return header.status == PngHeader::kOk && header.width >= 320 && header.width % 320 == 0;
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

// The working folder of every run holds a player's own screenshots, taken in an earlier game;
// what the run saves (a "shot", the failure's frame) is the frame the program wrote for it, and
// the player's files stay as they are. A shot that cannot be saved under its name, and any other
// line the runner could not carry out, fails any run.
TEST(ScriptRunner, WhatFailsAStrictRun) {
    struct Case {
        const char* what;
        std::string script;
        const char* failure;   // "" for a run that passes; SCRIPT stands for the script's path
        const char* shot = ""; // the picture of a frame the run leaves besides the failure's
        // Files the run writes may grow only so far, as on a full disk (0: no limit).
        std::uintmax_t room = 0;
        const char* scenes = "intro"; // the scenes the run passed
        // A player's own files of the names a failure's frame takes, and the name it takes then.
        std::vector<std::string> ownFailures = {};
        const char* saved = "failure.png";
    };
    const Case cases[] = {
        {"a warning while the program starts", "strict\nwait 3\nquit\n",
         "unexpected log line: CreateMask: no mask-coloured pixels"},
        {"the start's warnings expected, and the disk driver's notice",
         std::string(kStart) + "wait 3\nquit\n", ""},
        {"the same with lines ended by \"\\r\\n\"",
         "strict\r\nexpect CreateMask: no mask-coloured pixels\r\nwait 3\r\nquit\r\n", ""},
        {"a button the dialog lacks", std::string(kStart) + "wait 3\nclickbutton Nope\nwait 3\nquit\n",
         "script line not carried out: line 4 of SCRIPT (clickbutton Nope): no button Nope"},
        // No line runs after it.
        {"the same in a run that is not strict", "wait 3\nclickbutton Nope\nfail a line after it ran\n",
         "script line not carried out: line 2 of SCRIPT (clickbutton Nope): no button Nope"},
        {"a zone the scene lacks, in a run that is not strict", "wait 3\nclickzone nozone\nwait 3\nquit\n",
         "script line not carried out: line 2 of SCRIPT (clickzone nozone): no zone nozone in scene 12"},
        {"a list row with no list, in a run that is not strict", "wait 3\nclickrow 99\nwait 3\nquit\n",
         "script line not carried out: line 2 of SCRIPT (clickrow 99): no list row 99 to click"},
        {"a row an open list lacks", "car 0\nscene 0\nwait 2\nready\nclickzone select_car\nwait 1\nclickrow 99\n",
         "script line not carried out: line 7 of SCRIPT (clickrow 99): no list row 99 to click", "", 0,
         "intro,garage"},
        // The script's words show in the failure as in the line, escaped.
        {"a button named with a terminal's escape", "wait 3\nclickbutton \x1b[31mNope\\\n",
         "script line not carried out: line 2 of SCRIPT (clickbutton \\x1b[31mNope\\\\): no button "
         "\\x1b[31mNope\\\\"},
        {"a race ended with none running", "wait 3\nendrace 1\nwait 3\nquit\n",
         "script line not carried out: line 2 of SCRIPT (endrace 1): no race"},
        {"a recording stopped with none running", "wait 3\nstoprecord\nwait 3\nquit\n",
         "script line not carried out: line 2 of SCRIPT (stoprecord): no recording"},
        {"a failure after the script's quit", std::string(kStart) + "wait 3\nquit\nfail boom\n", "boom"},
        {"a failure in words a terminal would act on", "wait 3\nfail \x1b[31mX\\\n", "\\x1b[31mX\\\\ (scene intro"},
        {"a race ended in a cruise",
         "car 12\ncomplete\nfuel 100\nscene 0\nready\nclickzone goto_diner\nwait 10\nendrace 1\n",
         "script line not carried out: line 8 of SCRIPT (endrace 1): no race", "", 0, "intro,garage,cruise"},
        {"a shot", std::string(kStart) + "wait 3\nshot mine\nwait 3\nquit\n", "", "mine.png"},
        {"a shot into a folder that is not there, in a run that is not strict",
         "wait 3\nshot nosuchdir/x\nwait 3\nquit\n",
         "shot nosuchdir/x: screenshot_4.png cannot be renamed nosuchdir/x.png (No such file or directory)"},
        // The program names that frame's file as the line does: it is the shot.
        {"a shot under the name of the program's file of that frame",
         std::string(kStart) + "wait 3\nshot screenshot_4\nwait 3\nquit\n", "", "screenshot_4.png"},
        {"a shot under a name a player's file has", std::string(kStart) + "wait 3\nshot screenshot_2\nwait 3\nquit\n",
         "shot screenshot_2: screenshot_4.png cannot be renamed screenshot_2.png (File exists)"},
        {"a shot on a full disk, in a run that is not strict", "wait 3\nshot mine\nwait 3\nquit\n",
         "shot mine: the screenshot was not saved: screenshot_4.png could not be written whole (File too "
         "large)",
         "", 1024},
        // The failure's frame takes the first name no file has, and the player's files stay.
        {"a failure where a player's failure.png is", "wait 3\nfail boom\n", "boom", "", 0, "intro",
         {"failure.png"}, "failure_1.png"},
        {"a failure where a player's failure.png, failure_1.png and failure_3.png are",
         "wait 3\nfail boom\n", "boom", "", 0, "intro", {"failure.png", "failure_1.png", "failure_3.png"},
         "failure_2.png"},
    };
    const int players[] = {1, 2, 3, 5, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir home("quill-home");
        std::vector<std::string> own;
        for (int n : players) {
            const auto png =
                testsupport::LibpngWrite(7, 7, {}, std::vector<std::uint16_t>(7 * 7 * 3, 20 * n));
            own.emplace_back(png.begin(), png.end());
            std::ofstream(home.path() / ("screenshot_" + std::to_string(n) + ".png"), std::ios::binary)
                << own.back();
        }
        std::vector<std::string> ownFailures;
        for (std::size_t i = 0; i < c.ownFailures.size(); ++i) {
            const auto png = testsupport::LibpngWrite(
                5, 5, {}, std::vector<std::uint16_t>(5 * 5 * 3, static_cast<std::uint16_t>(7 + 60 * i)));
            ownFailures.emplace_back(png.begin(), png.end());
            std::ofstream(home.path() / c.ownFailures[i], std::ios::binary) << ownFailures.back();
        }
        testsupport::ProcessResult result;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (c.room)
                limit.emplace(c.room);
            result = RunStrict(home, c.script);
        }
        const std::string& out = result.output;
        ASSERT_TRUE(result.exited) << out;
        if (*c.failure) {
            EXPECT_EQ(result.exitStatus, 1) << out;
            std::string failure = c.failure;
            if (const auto at = failure.find("SCRIPT"); at != std::string::npos)
                failure.replace(at, 6, (home.path() / "script.txt").string());
            EXPECT_EQ(After(out, "FAIL: ").rfind(failure, 0), 0u) << out;
            if (c.room == 0) {
                EXPECT_EQ(After(out, "failure.shot="), (home.path() / c.saved).string()) << out;
                EXPECT_TRUE(IsProgramFrame(home.path() / c.saved)) << "the failure's frame is saved: " << out;
            } else {
                EXPECT_EQ(After(out, "failure.shot="), "") << out;
            }
        } else {
            EXPECT_EQ(result.exitStatus, 0) << out;
            EXPECT_EQ(out.find("FAIL:"), std::string::npos) << out;
        }
        if (*c.shot) {
            EXPECT_TRUE(IsProgramFrame(home.path() / c.shot)) << out;
        }
        std::vector<std::string> shots;
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            if (entry.path().extension() == ".png")
                shots.push_back(entry.path().filename().string());
        std::sort(shots.begin(), shots.end());
        std::vector<std::string> left;
        if (*c.failure && c.room == 0)
            left.push_back(c.saved);
        left.insert(left.end(), c.ownFailures.begin(), c.ownFailures.end());
        if (*c.shot)
            left.push_back(c.shot);
        for (int n : players)
            left.push_back("screenshot_" + std::to_string(n) + ".png");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(shots, left) << out;
        for (std::size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(FileText(home.path() / ("screenshot_" + std::to_string(players[i]) + ".png")), own[i])
                << "a player's screenshot stays as it was";
        for (std::size_t i = 0; i < ownFailures.size(); ++i)
            EXPECT_EQ(FileText(home.path() / c.ownFailures[i]), ownFailures[i])
                << "a player's " << c.ownFailures[i] << " stays as it was";
        EXPECT_EQ(After(out, "run.scenes="), c.scenes) << out;
    }
}

// Lines of `text` that start with `prefix`.
int LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// The window probe preloaded into the runner closes the program's window on this signal, as a
// window manager asked to close it would.
constexpr int kCloseWindow = SIGUSR1;

// When a run's stop from outside comes.
enum class StopAt {
    kFirstPrint, // once the run has printed its first "print"
    kWindowMade, // the moment the program's window is made, before its first frame
    kFullPipe,   // once the runner waits to write its prints into a full pipe nobody reads yet
    kWindowGone, // the moment the program takes its window down, as it ends
};

// A run ends with its script: after its last line as after "quit", or where the game quits on the
// script's input; one stopped from outside before its script's end fails, naming the line reached.
TEST(ScriptRunner, TheRunEndsWithItsScriptAndAnInterruptedOneFails) {
    std::string prints;
    for (int i = 0; i < 150; ++i)
        prints += "print\n";
    struct Case {
        const char* what;
        std::string script;
        // A signal sent once the run has printed its first "print" (0: none), which reaches the
        // runner before or after it has started the line that follows.
        int signal;
        const char* videoDriver; // nullptr: the tests' own
        int status;
        long minFrames; // the frames played at least
        // The runner's last line: what stopped the run, and what follows the script's name.
        const char* stoppedBy; // "" when the script ended the run
        const char* line;
        StopAt stopAt = StopAt::kFirstPrint;
    };
    const Case cases[] = {
        {"no quit: the end of the script ends the run", "wait 3\nprint\n", 0, nullptr, 0, 4, "", ""},
        {"a last wait waited out first", "print\nwait 20\n# the end\n\n", 0, nullptr, 0, 21, "", ""},
        {"the quit dialog's Quit, lines left", "wait 3\nkey Escape\nkey Return\nwait 600\nfail did not quit\n",
         0, nullptr, 0, 4, "", ""},
        {"SIGTERM in a long wait", "print\nwait 100000\nquit\n", SIGTERM, nullptr, 3, 1,
         "stopped by SIGTERM at line 2 of ", " (wait 100000, not"},
        {"SIGINT in a sleep", "print\nsleep 600000\nquit\n", SIGINT, nullptr, 3, 1, "stopped by SIGINT at line 2 of ",
         " (sleep 600000, not"},
        {"SIGTERM in the last line's sleep", "print\nsleep 600000\n", SIGTERM, nullptr, 3, 1,
         "stopped by SIGTERM at line 2 of ", " (sleep 600000, not"},
        {"SIGTERM while recording", "record rec\nprint\nwait 100000\nquit\n", SIGTERM, nullptr, 3, 1,
         "stopped by SIGTERM at line 3 of ", " (wait 100000, not"},
        {"no window for the game", "# no window\nwait 3\nquit\n", 0, "none-such", 3, 0,
         "the program ended before the game (status 1) at line 2 of ", " (wait 3, not started)"},
        // Real-time waits hear the window closed as they hear a signal.
        {"the window closed in the last line's sleep", "print\nsleep 600000\n", kCloseWindow, nullptr, 3, 1,
         "the window was closed at line 2 of ", " (sleep 600000, not"},
        {"the window closed while waiting for a recording",
         "record rec\nprint\nrecorded amiga_music 1000000000 3600\n", kCloseWindow, nullptr, 3, 1,
         "the window was closed at line 3 of ", " (recorded amiga_music 1000000000 3600, not"},
        // The head's lines took effect before the program started: the line after them is named.
        {"SIGTERM before the first frame", std::string(kStart) + "# play\nwait 3\nquit\n", SIGTERM, nullptr,
         3, 0, "stopped by SIGTERM at line 4 of ", " (wait 3, not started)", StopAt::kWindowMade},
        // A script with no command to run is stopped all the same.
        {"SIGTERM before the first frame of a script of comments", "# nothing\n\n# to play\n", SIGTERM, nullptr,
         3, 0, "stopped by SIGTERM after the last line of ", "", StopAt::kWindowMade},
        {"SIGTERM before the first frame of an empty script", "", SIGTERM, nullptr, 3, 0,
         "stopped by SIGTERM after the last line of ", "", StopAt::kWindowMade},
        {"SIGTERM before the first frame, named with a terminal's escape", "clickbutton \x1b[31mX\n", SIGTERM,
         nullptr, 3, 0, "stopped by SIGTERM at line 1 of ", " (clickbutton \\x1b[31mX, not started)",
         StopAt::kWindowMade},
        {"the window closed before the first frame of a script of comments", "# nothing\n", kCloseWindow,
         nullptr, 3, 0, "the program was asked to quit from outside before its first frame after the last line of ",
         "", StopAt::kWindowMade},
        // Heard as the program ends after the script's own end, a stop still is one.
        {"SIGTERM as the program ends after a script of comments", "# nothing\n", SIGTERM, nullptr, 3, 1,
         "stopped by SIGTERM after the last line of ", "", StopAt::kWindowGone},
        {"SIGINT as the program ends after its quit", "wait 3\nquit\n", SIGINT, nullptr, 3, 4,
         "stopped by SIGINT after the last line of ", "", StopAt::kWindowGone},
        // Every print that ran arrives whole, and the stop names the print after them (checked below).
        {"SIGTERM while a print waits on a full pipe", prints + "sleep 600000\n", SIGTERM, nullptr, 3, 1,
         "stopped by SIGTERM at line ", " (print, not started)", StopAt::kFullPipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir home("quill-home");
        const auto script = home.path() / "script.txt";
        std::ofstream(script) << c.script;
        testsupport::ProcessOptions options =
            testsupport::HeadlessGameOptions(home.path().string(), Game1Folder().path().string());
        options.args = {Game1Folder().path().string(), script.string(), "--vl1"};
        if (c.signal == kCloseWindow || c.stopAt == StopAt::kWindowMade || c.stopAt == StopAt::kWindowGone) {
            options.env["LD_PRELOAD"] = QUILL_BUILD_DIR "/libquill_window_probe.so";
            // Preloaded, the probe comes before the address sanitizer's runtime, which wants to be first.
            options.env["ASAN_OPTIONS"] += ":verify_asan_link_order=0";
        }
        if (c.signal != 0 && c.stopAt == StopAt::kWindowMade) {
            options.env["QUILL_SIGNAL_AT_WINDOW"] = std::to_string(c.signal);
        } else if (c.signal != 0 && c.stopAt == StopAt::kWindowGone) {
            options.env["QUILL_SIGNAL_AT_WINDOW_GONE"] = std::to_string(c.signal);
        } else if (c.signal != 0) {
            if (c.stopAt == StopAt::kFullPipe)
                options.terminateOnFullPipe = true;
            else
                options.terminateOnOutput = "state.scene=";
            options.terminateSignal = c.signal;
        }
        if (c.videoDriver)
            options.env["SDL_VIDEODRIVER"] = c.videoDriver;
        const auto r = testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/run_game_script", options);
        const std::string& out = r.output;
        ASSERT_TRUE(r.exited) << out;
        EXPECT_EQ(r.exitStatus, c.status) << out;
        EXPECT_EQ(out.find("FAIL:"), std::string::npos) << out;
        const std::string frames = After(out, "run.frames=");
        ASSERT_NE(frames, "-") << out;
        EXPECT_GE(std::stol(frames), c.minFrames) << out;
        std::string stopped =
            "run_game_script: the run did not end with its script: " + std::string(c.stoppedBy);
        if (c.stopAt == StopAt::kFullPipe) {
            const std::string ran = out.substr(0, out.find("\nexit="));
            const int blocks = LinesStartingWith(ran, "state.scene=");
            EXPECT_GT(blocks, 0) << out;
            EXPECT_EQ(LinesStartingWith(ran, "state.music_played="), blocks) << out;
            stopped += std::to_string(blocks + 1) + " of ";
        }
        stopped += script.string() + c.line;
        if (*c.stoppedBy)
            EXPECT_NE(out.find(stopped), std::string::npos) << out;
        else
            EXPECT_EQ(out.find("did not end with its script"), std::string::npos) << out;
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

// The folder given is the folder played, whatever the player's settings remember (here game 1's
// folder) and whatever VORLANCE_DATA names, and the player's settings are neither read nor
// written: the run has a temporary settings folder of its own, gone after it, unless one is
// given to keep.
TEST(ScriptRunner, PlaysTheFolderGivenAndLeavesThePlayersSettingsAlone) {
    testsupport::TempDir game2("quill-game");
    testsupport::WriteGameFolder(game2.path(), {2, false});
    struct Case {
        const char* what;
        std::vector<std::string> programArgs;
        bool keep;
    };
    const Case cases[] = {
        {"no game option", {}, false},
        {"--vl2", {"--vl2"}, false},
        {"--vl1, which game 2's folder cannot play", {"--vl1"}, false},
        {"a settings folder kept", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir temp("quill-tmp");
        const auto players = testsupport::SettingsFolderIn(home);
        std::filesystem::create_directories(players);
        const std::string remembered = "game_path=" + Game1Folder().path().string() + "\nskip_intro=1\n";
        std::ofstream(players / "config.txt") << remembered;
        const auto script = home.path() / "script.txt";
        std::ofstream(script) << "wait 2\nprint\nquit\n";
        const auto kept = home.path() / "kept";

        testsupport::ProcessOptions options =
            testsupport::HeadlessGameOptions(home.path().string(), Game1Folder().path().string());
        options.env["TMPDIR"] = temp.path().string();
        if (c.keep)
            options.args = {"--settings", kept.string()};
        options.args.push_back(game2.path().string());
        options.args.push_back(script.string());
        options.args.insert(options.args.end(), c.programArgs.begin(), c.programArgs.end());
        const auto r = testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/run_game_script", options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_FALSE(prints.empty()) << r.output;
        EXPECT_EQ(prints[0].at("state.game"), "2") << r.output;
        EXPECT_EQ(prints[0].at("state.scene"), "12") << "the intro: the player's skip_intro is not read";

        std::ifstream config(players / "config.txt");
        std::stringstream after;
        after << config.rdbuf();
        EXPECT_EQ(after.str(), remembered) << "the player's settings are not written";
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(players))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"config.txt"});
        EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "the run's own settings are gone";
        if (c.keep) {
            std::ifstream keptConfig(kept / "config.txt");
            std::stringstream text;
            text << keptConfig.rdbuf();
            EXPECT_NE(text.str().find("game_path=" + game2.path().string() + "\n"), std::string::npos)
                << text.str();
        }
    }
}

// A folder the program would not simply play is refused at once, with a line that says why and
// a failing status: one with no game (the program would look in other folders) and one with two
// games or versions and no game option (the program would wait in the picker for a pick). So is a
// script with a line the runner cannot carry out as written, which would play something else.
TEST(ScriptRunner, RefusesAFolderTheProgramWouldNotSimplyPlay) {
    struct Case {
        const char* what;
        std::vector<testsupport::GameFolderOptions> games;
        std::vector<std::string> programArgs;
        // After the folder's name, or after "run_game_script: " when it starts with '!'; SCRIPT
        // stands for the script's path.
        std::string why;
        std::optional<std::string> script = "wait 2\nprint\nquit\n"; // none: SCRIPT is a folder
        // SCRIPT is a named pipe no one writes to, or a link to an endless device.
        enum { kFile, kPipe, kDevice } kind = kFile;
    };
    const Case cases[] = {
        {"both games", {{1, false}, {2, false}}, {}, "holds 2 games or versions and the program would ask"},
        {"game 1 with its DOS files", {{1, true}}, {"--dos"}, "holds 2 games or versions and the program would ask"},
        {"both games with their DOS files", {{1, false, false}, {2, true, false}}, {"--mute"},
         "holds 3 games or versions and the program would ask"},
        {"no game", {}, {"--vl1"}, "holds no game"},
        // Options that end the program before the game: no script line would run.
        {"the setup screen", {{1, false}}, {"--vl1", "-config"}, "!the program option -config opens the setup screen"},
        {"the save check", {{1, false}}, {"--selftest-save"}, "!the program option --selftest-save checks saving"},
        {"the program's help", {{1, false}}, {"--vl1", "-h"}, "!the program option --help (or -h) prints"},
        {"the program's version", {{1, false}}, {"--version", "--vl1"}, "!the program option --version prints"},
        // Scripts the runner cannot read: the program never starts.
        {"a typo of a command", {{1, false}}, {"--vl1"}, "!cannot read line 3 of SCRIPT: wiat 3 (unknown command)\n",
         "wait 2\n# then\nwiat 3\nquit\n"},
        {"a fraction", {{1, false}}, {"--vl1"}, "!cannot read line 1 of SCRIPT: wait 1.5 (N is not a whole number)\n",
         "wait 1.5\nprint\n"},
        {"an argument missing", {{1, false}}, {"--vl1"}, "!cannot read line 2 of SCRIPT: shot (NAME is missing)\n",
         "wait 2\nshot\n"},
        {"songs past what the runner can give", {{1, false}}, {"--vl1"},
         "!cannot read line 1 of SCRIPT: songs 2147483647 (N must be from 1 to 100)\n", "songs 2147483647\nprint\n"},
        {"a recording's wait that never gives up", {{1, false}}, {"--vl1"},
         "!cannot read line 2 of SCRIPT: recorded music 100 -1 (S must be from 1 to 3600)\n",
         "record\nrecorded music 100 -1\n"},
        {"a check's wait past a 32-bit number", {{1, false}}, {"--vl1"},
         "!cannot read line 1 of SCRIPT: reach 5 2147483648 (S must be from 0 to 3600)\n", "reach 5 2147483648\n"},
        {"a key the keyboard lacks", {{1, false}}, {"--vl1"},
         "!cannot read line 2 of SCRIPT: key Spcae (NAME is not a key's name)\n", "wait 2\nkey Spcae\nquit\n"},
        {"a held key the keyboard lacks", {{1, false}}, {"--vl1"},
         "!cannot read line 2 of SCRIPT: hold Upp (KEY is not a key's name)\n", "wait 2\nhold Upp\nquit\n"},
        {"a key to release the keyboard lacks", {{1, false}}, {"--vl1"},
         "!cannot read line 1 of SCRIPT: release Nope (KEY is not a key's name)\n", "release Nope\n"},
        // What would act on the terminal is shown escaped; other characters as they are.
        {"control bytes and bytes that are not UTF-8", {{1, false}}, {"--vl1"},
         "!cannot read line 1 of SCRIPT: wiat \\x1b[2J\\r\\t\\xff\\xc2\\x9b é (unknown command)\n",
         "wiat \x1b[2J\r\t\xff\xc2\x9b \xc3\xa9\n"},
        {"the same in what is left over", {{1, false}}, {"--vl1"},
         "!cannot read line 1 of SCRIPT: quit \\x1b[31m (more than quit takes: \\x1b[31m)\n", "quit \x1b[31m\n"},
        // Cut at 200 bytes, before a character that would not fit whole.
        {"a long line", {{1, false}}, {"--vl1"},
         "!cannot read line 1 of SCRIPT: wiat " + std::string(194, 'x') + "... (802 more bytes) (unknown command)\n",
         "wiat " + std::string(194, 'x') + "\xc3\xa9" + std::string(800, 'y') + "\n"},
        {"a byte-order mark", {{1, false}}, {"--vl1"},
         "!cannot read line 1 of SCRIPT: wait 2 (a UTF-8 byte-order mark before it)\n", "\xEF\xBB\xBFwait 2\n"},
        {"a binary file", {{1, false}}, {"--vl1"}, "!cannot read SCRIPT: a NUL byte on line 2: not a text file\n",
         std::string("wait 2\n\x01\0\x7f", 10)},
        {"a folder", {{1, false}}, {"--vl1"}, "!cannot read SCRIPT: it is a folder\n", std::nullopt},
        {"a named pipe", {{1, false}}, {"--vl1"}, "!cannot read SCRIPT: not a regular file\n", "", Case::kPipe},
        {"an endless device", {{1, false}}, {"--vl1"}, "!cannot read SCRIPT: not a regular file\n", "",
         Case::kDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        for (const testsupport::GameFolderOptions& game : c.games)
            testsupport::WriteGameFolder(folder.path(), game);
        const auto script = home.path() / "script.txt";
        if (c.kind == Case::kPipe)
            ASSERT_EQ(::mkfifo(script.c_str(), 0600), 0);
        else if (c.kind == Case::kDevice)
            std::filesystem::create_symlink("/dev/zero", script);
        else if (c.script)
            std::ofstream(script, std::ios::binary) << *c.script;
        else
            std::filesystem::create_directory(script);
        testsupport::ProcessOptions options =
            testsupport::HeadlessGameOptions(home.path().string(), folder.path().string());
        options.args = {folder.path().string(), script.string()};
        options.args.insert(options.args.end(), c.programArgs.begin(), c.programArgs.end());
        const auto r = testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/run_game_script", options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 2) << r.output;
        std::string why = c.why[0] == '!' ? c.why.substr(1) : folder.path().string() + " " + c.why;
        if (const auto at = why.find("SCRIPT"); at != std::string::npos)
            why.replace(at, 6, script.string());
        EXPECT_EQ(r.output.rfind("run_game_script: " + why, 0), 0u) << r.output;
        EXPECT_EQ(r.output.find("state.scene="), std::string::npos) << "the program is not started";
        EXPECT_FALSE(std::filesystem::exists(testsupport::SettingsFolderIn(home)));
    }
}


// A settings folder the run cannot write in is refused, with why, before the program starts:
// where the game folder cannot be stored the program would search the current folder and
// VORLANCE_DATA, which names game 1 here, and play it in place of FOLDER; where it is stored
// already, what the script saves would be lost while the run passed.
class UnwritableSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::WriteGameFolder(folder_.path(), {2, false});
        testsupport::WriteGameFolder(other_.path(), {1, false});
        std::ofstream(home_.path() / "script.txt") << "wait 2\nprint\nquit\n";
    }

    // The runner with --settings `settings`.
    testsupport::ProcessResult Run(const std::filesystem::path& settings) const {
        testsupport::ProcessOptions options =
            testsupport::HeadlessGameOptions(home_.path().string(), other_.path().string());
        options.args = {"--settings", settings.string(), folder_.path().string(),
                        (home_.path() / "script.txt").string()};
        return testsupport::RunProcess(std::string(QUILL_BUILD_DIR) + "/run_game_script", options);
    }

    static void ExpectRefused(const testsupport::ProcessResult& r, const std::string& line) {
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 2) << r.output;
        EXPECT_NE(r.output.find("run_game_script: " + line), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("state.scene="), std::string::npos) << "the program is not started";
    }

    testsupport::TempDir home_{"quill-home"};
    testsupport::TempDir folder_{"quill-game"};
    testsupport::TempDir other_{"quill-other"};
};

TEST_F(UnwritableSettings, AFolderThatCannotBeMadeOrTakeTheGameFolderIsRefusedWithWhy) {
    const auto file = home_.path() / "file";
    std::ofstream(file) << "x";
    const auto kept = home_.path() / "kept";
    std::filesystem::create_directories(kept / "config.txt");
    const auto savesFile = home_.path() / "saves-file";
    std::filesystem::create_directories(savesFile);
    std::ofstream(savesFile / "saves") << "x";
    const struct {
        const char* what;
        std::filesystem::path settings;
        std::string line;
    } cases[] = {
        {"its config.txt a folder", kept,
         "cannot store " + folder_.path().string() + " as the game folder in " + kept.string()},
        {"a file", file, "no settings folder for the run: " + file.string() + " is not a folder"},
        {"under a file", file / "sub",
         "no settings folder for the run: cannot make " + (file / "sub").string() + " (Not a directory)"},
        {"its saves a file", savesFile,
         "no settings folder for the run: " + (savesFile / "saves").string() + " is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(Run(c.settings), c.line);
    }
}

// Read-only (or, for a user who may write anywhere, immutable) while its config.txt already names
// FOLDER: storing the game folder changes nothing there, yet no setting, saved game or hall of
// fame of the run could be written.
TEST_F(UnwritableSettings, AFolderThatCannotBeWrittenIsRefusedWhateverItsConfigHolds) {
    const auto kept = home_.path() / "kept";
    std::filesystem::create_directories(kept);
    std::ofstream(kept / "config.txt") << "game_path=" << folder_.path().string() << "\n";
    testsupport::UnwritableFolder locked(kept);
    if (!locked.Locked())
        GTEST_SKIP() << "no way to make a folder this user cannot write in";
    ExpectRefused(Run(kept), "no settings folder for the run: cannot write in " + kept.string() + " (");
}

} // namespace
