#pragma once
// Starts the real program in tests and watches it.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
    bool started = false;
    bool exited = false; // ended by itself or after the signal, within the time given
    int exitStatus = -1; // valid when exited normally
    bool aliveAtSignal = false;
    std::string output; // standard output and standard error together
    long maxRssKb = 0;  // peak resident memory, when it exited
};

struct ProcessOptions {
    std::vector<std::string> args;          // without the program name
    std::map<std::string, std::string> env; // added to (or replacing) the inherited environment
    std::vector<std::string> unsetEnv;
    std::optional<std::string> workingDir;
    // Send SIGTERM after this long (when still running, and once the program handles SIGTERM);
    // no signal when empty.
    std::optional<std::chrono::milliseconds> terminateAfter;
    // Killed after this long; four times as long in a build with the address sanitizer.
    std::chrono::milliseconds timeout{20000};
};

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options);

// Options for starting the real program headless on a generated game folder, with its
// per-user folder (and working folder) in `home`.
ProcessOptions HeadlessGameOptions(const std::string& home, const std::string& gameFolder);

} // namespace testsupport
