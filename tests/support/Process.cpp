#include "Process.h"

#include "MemoryLimit.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

// Whether the process has its own handler of `signal` yet (SDL installs one for SIGTERM when it
// starts). A signal sent before that would kill the program instead of asking it to quit, which
// on a busy machine can happen well after the program was started. Unknown counts as yes.
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught >> (signal - 1)) & 1;
        }
    }
    return true;
}

// The write(2) call the process's main thread sleeps in on its standard output or error, as
// /proc tells it ("NUMBER FD BUFFER COUNT ..."); empty when it is in none.
std::string SleepingWrite(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream call(proc + "/syscall");
    std::string line;
    std::getline(call, line);
    std::istringstream words(line);
    long number = -1;
    std::string fd;
    if (!(words >> number >> fd) || number != SYS_write || (fd != "0x1" && fd != "0x2"))
        return {};
    // "PID (NAME) STATE ...", the name in brackets.
    std::ifstream stat(proc + "/stat");
    std::string status;
    std::getline(stat, status);
    const auto name = status.rfind(')');
    return name != std::string::npos && status.compare(name, 3, ") S") == 0 ? line : std::string();
}

bool UnderThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options) {
    ProcessResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;

    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // A signal the test's own caller ignores (a shell's background job ignores SIGINT) is
        // the program's to handle.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        if (options.fileSizeLimit) {
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(*options.fileSizeLimit), limit.rlim_max);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        for (const auto& name : options.unsetEnv)
            unsetenv(name.c_str());
        for (const auto& [k, v] : options.env)
            setenv(k.c_str(), v.c_str(), 1);
        if (options.workingDir && chdir(options.workingDir->c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    result.started = true;

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The address and thread sanitizers make the program several times slower; the limit is
    // there to stop a program that hangs, not to time one that works.
    const auto timeout = options.timeout * (UnderAddressSanitizer() || UnderThreadSanitizer() ? 4 : 1);
    bool signalled = false;
    std::string sleepingWrite;
    int status = 0;
    for (;;) {
        // Held back until the signal that waits for a full pipe is sent.
        const bool holding = options.terminateOnFullPipe && !signalled;
        char buf[4096];
        ssize_t n;
        while (!holding && (n = read(pipeFds[0], buf, sizeof buf)) > 0)
            result.output.append(buf, static_cast<std::size_t>(n));
        rusage usage{};
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            result.exited = true;
            result.maxRssKb = usage.ru_maxrss;
            result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            break;
        }
        // The same write asleep at two looks one poll apart waits for room in the pipe.
        bool pipeFull = false;
        if (holding) {
            const std::string write = SleepingWrite(pid);
            pipeFull = !write.empty() && write == sleepingWrite;
            sleepingWrite = write;
        }
        const auto elapsed = Clock::now() - start;
        const bool due = (options.terminateAfter && elapsed >= *options.terminateAfter) ||
                         (options.terminateOnOutput &&
                          result.output.find(*options.terminateOnOutput) != std::string::npos) ||
                         pipeFull;
        if (!signalled && due && Catches(pid, options.terminateSignal)) {
            result.aliveAtSignal = true;
            kill(pid, options.terminateSignal);
            signalled = true;
        }
        if (elapsed >= timeout) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        if (holding) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            pollfd pfd{pipeFds[0], POLLIN, 0};
            poll(&pfd, 1, 20);
        }
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        result.output.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    if (result.exited && WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    // A crash leaves exit status -1; the output a failing test shows says which signal it was.
    if (result.exited && WIFSIGNALED(status)) {
        result.endSignal = WTERMSIG(status);
        result.output += "\n[ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                         strsignal(WTERMSIG(status)) + ")]\n";
    }
    return result;
}

ProcessOptions HeadlessGameOptions(const std::string& home, const std::string& gameFolder) {
    ProcessOptions options;
    // SDL's own drivers keep a few allocations until exit.
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    options.env["SDL_VIDEODRIVER"] = "offscreen";
    options.env["SDL_AUDIODRIVER"] = "dummy";
    options.env["XDG_DATA_HOME"] = home;
    options.env["HOME"] = home;
    options.env["VORLANCE_DATA"] = gameFolder;
    options.workingDir = home;
    options.unsetEnv = {"STEAM_DECK"};
    return options;
}

pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return child;
}

} // namespace testsupport
