/*
 * Runs argument lists through ParseCommandLine and compares the action and options that come back,
 * then checks the version and usage texts. The first test is table-driven: a row holds the
 * arguments and the whole expected result, so a side effect on another option shows as well. The
 * second covers the plain on/off flags and pins the printed texts character for character. No
 * window or game data is needed.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// The fields after args are the expected result. A scale of 0 and a fullscreen of -1 mean that
// nothing was asked for. The game counts from 0, so --vl1 gives 0 just as no choice does, and only
// gameForced tells the two apart.
struct Case {
    const char* name;
    std::vector<std::string> args;
    CommandLineAction action;
    int scale;
    int fullscreen;
    bool gameForced;
    int game;
    bool dos;
};

TEST(CommandLine, ParsesOptionsInOrder) {
    // Arguments are read left to right and the later one wins: "--scale 3 --original-size" ends at
    // 1, the other order at 3. --scale takes the next word whatever it is, so "--scale
    // --fullscreen" gives scale 1 and leaves fullscreen at -1. Unknown words are passed over, and
    // the scan goes on to a later -h.
    const Case cases[] = {
        {"nothing", {}, CommandLineAction::Run, 0, -1, false, 0, false},
        {"scale then original size",
         {"--scale", "3", "--original-size"},
         CommandLineAction::Run,
         1,
         -1,
         false,
         0,
         false},
        {"original size then scale",
         {"--original-size", "--scale", "3"},
         CommandLineAction::Run,
         3,
         -1,
         false,
         0,
         false},
        {"trailing scale ignored", {"--scale"}, CommandLineAction::Run, 0, -1, false, 0, false},
        {"scale zero gives one", {"--scale", "0"}, CommandLineAction::Run, 1, -1, false, 0, false},
        {"scale not a number", {"--scale", "big"}, CommandLineAction::Run, 1, -1, false, 0, false},
        {"scale leading digits", {"--scale", "5x"}, CommandLineAction::Run, 5, -1, false, 0, false},
        {"scale negative", {"--scale", "-3"}, CommandLineAction::Run, 1, -1, false, 0, false},
        {"scale huge saturates",
         {"--scale", "99999999999999999999"},
         CommandLineAction::Run,
         2147483647,
         -1,
         false,
         0,
         false},
        {"scale consumes next option",
         {"--scale", "--fullscreen"},
         CommandLineAction::Run,
         1,
         -1,
         false,
         0,
         false},
        {"fullscreen then windowed",
         {"--fullscreen", "--windowed"},
         CommandLineAction::Run,
         0,
         0,
         false,
         0,
         false},
        {"windowed then fullscreen",
         {"--windowed", "--fullscreen"},
         CommandLineAction::Run,
         0,
         1,
         false,
         0,
         false},
        {"vl2 with dos", {"--vl2", "--dos"}, CommandLineAction::Run, 0, -1, true, 1, true},
        {"later game wins", {"--vl2", "--vl1"}, CommandLineAction::Run, 0, -1, true, 0, false},
        {"case matters", {"--VL2", "--Scale", "2"}, CommandLineAction::Run, 0, -1, false, 0, false},
        {"help before unknown", {"--help", "--bogus"}, CommandLineAction::PrintHelp, 0, -1, false, 0, false},
        {"short help", {"--frob", "-h"}, CommandLineAction::PrintHelp, 0, -1, false, 0, false},
        {"version stops the scan",
         {"--version", "--help"},
         CommandLineAction::PrintVersion,
         0,
         -1,
         false,
         0,
         false},
    };
    for (const Case& c : cases) {
        // The checks below do not stop the loop, so a failure needs the row's name to be found.
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_EQ(parsed.options.scale, c.scale);
        EXPECT_EQ(parsed.options.fullscreenRequest, c.fullscreen);
        EXPECT_EQ(parsed.options.gameForced, c.gameForced);
        EXPECT_EQ(parsed.options.game, c.game);
        EXPECT_EQ(parsed.options.dosWanted, c.dos);
    }
}

TEST(CommandLine, FlagsAndTexts) {
    // The list starts with the first option; the program's name is not part of it.
    const ParsedCommandLine parsed = ParseCommandLine({"--mute", "-config", "--selftest-save"});
    EXPECT_TRUE(parsed.options.mute);
    EXPECT_TRUE(parsed.options.showSetup);
    EXPECT_TRUE(parsed.options.selfTest);
    EXPECT_FALSE(parsed.options.debug);

    EXPECT_EQ(VersionText(), "Quillvane 0.7.0\n");
    const std::string usage = UsageText("qv");
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(usage.rfind("Usage: qv [options]\nOptions:\n", 0), 0u);
    EXPECT_NE(usage.find(
                  "  --scale N        Window scale, 320x200 times N (default 4, or the largest that fits)\n"),
              std::string::npos);
    EXPECT_NE(usage.find("  --help, -h       Show this help message\n"), std::string::npos);
    // Two heading lines and twelve options; a new option changes this count and the full text
    // below.
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 14);
    EXPECT_EQ(usage,
              "Usage: qv [options]\n"
              "Options:\n"
              "  --scale N        Window scale, 320x200 times N (default 4, or the largest that fits)\n"
              "  --original-size  Same as --scale 1\n"
              "  --fullscreen     Start fullscreen\n"
              "  --windowed       Start in a window\n"
              "  --mute           Mute all audio\n"
              "  --selftest-save  Save/load round-trip check, then exit (0 = pass)\n"
              "  --vl1            Start Vorlance without asking\n"
              "  --vl2            Start Vorlance 2 without asking\n"
              "  --dos            With --vl1 / --vl2: the DOS version\n"
              "  -config          Show setup screen\n"
              "  --version        Print version and exit\n"
              "  --help, -h       Show this help message\n");
    // A name holding %s would show if it were ever used as a format string. The expected text
    // reuses everything from "Options:" on, so only the first line differs.
    EXPECT_EQ(UsageText("a%sb"), "Usage: a%sb [options]\n" + usage.substr(usage.find("Options:")))
        << "the program name is printed as it is";
}

} // namespace
