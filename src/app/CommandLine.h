#pragma once
// The program's command-line options.
#include <string>
#include <vector>

struct StartOptions {
    int scale = 0;              // 0: not given
    int fullscreenRequest = -1; // -1 not given, 0 windowed, 1 fullscreen
    bool mute = false;
    bool showSetup = false;
    bool selfTest = false;
    bool gameForced = false;
    int game = 0; // GameId
    bool dosWanted = false;
    bool debug = false; // no option turns it on
};

// What the command line asks for before anything else starts.
enum class CommandLineAction { Run, PrintVersion, PrintHelp };

struct ParsedCommandLine {
    StartOptions options;
    CommandLineAction action = CommandLineAction::Run;
};

// Options are matched exactly and case-sensitively; unknown arguments are ignored and
// a later option overrides an earlier one. "--version" and "--help" stop the scan.
// `args` excludes the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string VersionText();
std::string UsageText(const std::string& programName);
