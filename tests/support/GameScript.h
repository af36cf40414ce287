#pragma once
// Running the script runner (tests/support/tools/run_game_script) on a generated game folder and
// reading back what its "print" lines said.
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WholeFile.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The "key=value" lines of each "print", in order: "state.*" and "scene.*" keys; a print starts
// at its "state.scene" line.
inline std::vector<std::map<std::string, std::string>> ScriptPrints(const std::string& output) {
    std::vector<std::map<std::string, std::string>> prints;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("state.scene=", 0) == 0)
            prints.emplace_back();
        const auto eq = line.find('=');
        if (!prints.empty() && eq != std::string::npos &&
            (line.rfind("state.", 0) == 0 || line.rfind("scene.", 0) == 0))
            prints.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return prints;
}

// The "record.SOURCE=BYTES" lines of the runner's "stoprecord", by source.
inline std::map<std::string, long long> RecordedBytes(const std::string& output) {
    std::map<std::string, long long> bytes;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (line.rfind("record.", 0) == 0 && eq != std::string::npos)
            bytes[line.substr(7, eq - 7)] = std::stoll(line.substr(eq + 1));
    }
    return bytes;
}

// The settings folder the program would use in `home` (XDG_DATA_HOME is HOME in the tests),
// where a test prepares config.txt and finds the saved games and the hall of fame.
inline std::filesystem::path SettingsFolderIn(const TempDir& home) {
    return home.path() / "halvetra" / "quillvane";
}

// Writes the script into HOME and runs the runner headless on FOLDER with HOME as its home and
// HOME's settings folder as the run's.
// With `diskAudio` SDL's disk driver plays into /dev/null: unlike the dummy driver it opens
// every device the players ask for, and calls them back in real time.
inline ProcessResult RunGameScript(const TempDir& home, const TempDir& folder, int game, bool dos,
                                   const std::string& script, std::chrono::milliseconds timeout = kHangLimit,
                                   bool diskAudio = false) {
    const auto path = home.path() / "script.txt";
    // A script cut short by a full disk would run its first lines and could pass.
    WriteWholeFile(path, std::span(reinterpret_cast<const unsigned char*>(script.data()), script.size()));
    ProcessOptions options = HeadlessGameOptions(home.path().string(), folder.path().string());
    if (diskAudio) {
        options.env["SDL_AUDIODRIVER"] = "disk";
        options.env["SDL_DISKAUDIOFILE"] = "/dev/null";
    }
    options.args = {"--settings", SettingsFolderIn(home).string(), folder.path().string(), path.string(),
                    game == 2 ? "--vl2" : "--vl1"};
    if (dos)
        options.args.push_back("--dos");
    options.timeout = timeout;
    return RunProcess(std::string(QUILL_BUILD_DIR) + "/run_game_script", options);
}

} // namespace testsupport
