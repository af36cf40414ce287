#pragma once
// Starts the real program in tests and watches it.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// How long a started program may run before it counts as hung and is killed: a limit to stop a
// program that hangs, not to time one that works, so far longer than any run takes on a loaded
// machine (ctest -j 32 on 8 cores runs whole games several times slower than a quiet machine),
// and shorter than the time ctest gives the test around it.
inline constexpr std::chrono::milliseconds kHangLimit{600000};

struct ProcessResult {
    bool started = false;
    bool exited = false; // ended by itself or after the signal, within the time given
    int exitStatus = -1; // valid when exited normally
    int endSignal = 0;   // the signal that ended it, when one did
    bool aliveAtSignal = false;
    std::string output; // standard output and standard error together
    long maxRssKb = 0;  // peak resident memory, when it exited
    // Processor time (user and system, all threads), when it exited: unlike the wall-clock
    // time, a busy machine hardly stretches it.
    double cpuSeconds = 0;
};

struct ProcessOptions {
    std::vector<std::string> args;          // without the program name
    std::map<std::string, std::string> env; // added to (or replacing) the inherited environment
    std::vector<std::string> unsetEnv;
    std::optional<std::string> workingDir;
    // Send SIGTERM after this long (when still running, and once the program handles SIGTERM);
    // no signal when empty.
    std::optional<std::chrono::milliseconds> terminateAfter;
    // Send it once the output holds this text instead (the program has got that far).
    std::optional<std::string> terminateOnOutput;
    // Or once the program's main thread waits to write into its output pipe, full: the output is
    // left unread until then.
    bool terminateOnFullPipe = false;
    // The signal sent: SIGTERM, or another the program handles (SIGINT).
    int terminateSignal = SIGTERM;
    // No file the program writes may grow past this many bytes, as under `ulimit -f`: a write
    // beyond it sends the program SIGXFSZ, which ends it unless it ignores that signal.
    std::optional<std::uintmax_t> fileSizeLimit;
    // Killed after this long; four times as long in a build with the address or thread sanitizer.
    std::chrono::milliseconds timeout = kHangLimit;
};

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options);

// Options for starting the real program headless on a generated game folder, with its
// per-user folder (and working folder) in `home`.
ProcessOptions HeadlessGameOptions(const std::string& home, const std::string& gameFolder);

// The id of a child that has ended and been reaped, so that (until the ids wrap) no process has
// it: the writer of a file a killed process left behind.
pid_t GonePid();

} // namespace testsupport
