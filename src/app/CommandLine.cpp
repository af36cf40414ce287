/*
 * Turns the argument list into a ParsedCommandLine in one pass from left to right, and builds the
 * version and help texts as strings. Nothing is printed or started here: the caller acts on the
 * returned action and options. Numbers go through LeadingInt, which accepts any text, so parsing
 * has no failure result.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace {

// The number formed by an optional sign and the leading decimal digits; 0 when there
// are none. Saturates instead of overflowing, so "--scale 99999999999" stays huge
// and is clamped to what fits later.
int LeadingInt(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after every digit keeps value * 10 + 9 well inside long long, however many
        // digits follow. The lowest result is -INT_MAX, so "-2147483648" gives -2147483647.
        if (value > INT_MAX)
            value = INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    StartOptions& o = parsed.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--original-size") {
            o.scale = 1;
        } else if (a == "--scale") {
            // As the last argument, "--scale" changes nothing. Otherwise it takes the next
            // argument whatever that is: "--scale --mute" reads 0, which becomes scale 1, and the
            // sound stays on.
            if (i + 1 < args.size())
                o.scale = std::max(1, LeadingInt(args[++i]));
        } else if (a == "--fullscreen") {
            o.fullscreenRequest = 1;
        } else if (a == "--windowed") {
            o.fullscreenRequest = 0;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "-config") {
            o.showSetup = true;
        } else if (a == "--selftest-save") {
            o.selfTest = true;
        } else if (a == "--vl1") {
            o.game = 0;
            // Game 0 is also the default, so this flag alone tells "--vl1" from no choice at all.
            o.gameForced = true;
        } else if (a == "--dos") {
            o.dosWanted = true;
        } else if (a == "--vl2") {
            o.game = 1;
            o.gameForced = true;
        } else if (a == "--version") {
            parsed.action = CommandLineAction::PrintVersion;
            // Options read so far stay in the result; with "--version --help" the version wins.
            return parsed;
        } else if (a == "--help" || a == "-h") {
            parsed.action = CommandLineAction::PrintHelp;
            return parsed;
        }
    }
    return parsed;
}

std::string VersionText() {
    return "Quillvane 0.7.0\n";
}

// This list is kept by hand, apart from the comparisons in ParseCommandLine, so a new option has
// to be added in both.
std::string UsageText(const std::string& programName) {
    std::string text = "Usage: " + programName + " [options]\n";
    text += "Options:\n"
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
            "  --help, -h       Show this help message\n";
    return text;
}
