/*
 * Finds ffmpeg on PATH, spawns it and either waits at once or feeds it through a pipe. The
 * long-lived path is OpenFfmpegPipe, then WriteToFfmpegPipe as often as needed, then
 * CloseFfmpegPipe, which also collects the child. These three share one descriptor and one process
 * id held at file level, with no lock around them. RunAndWait uses the same spawn and wait helpers
 * but leaves that shared state alone.
 */
#include "app/FfmpegProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The write end of the encoder's pipe. It is set together with g_encoder once the spawn has
// succeeded, and -1 means no encoder is open.
int g_pipeFd = -1;
pid_t g_encoder = -1;

// The regular-file test matters because a directory named ffmpeg can also pass the X_OK check.
bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

ProcessExit WaitFor(pid_t pid) {
    ProcessExit result;
    int status = 0;
    pid_t done;
    do {
        // A signal handler running in this process can interrupt the wait, so EINTR means ask
        // again, not that the child is gone.
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done != pid)
        return result;
    if (WIFEXITED(status)) {
        result.kind = ProcessExit::Kind::Exited;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.kind = ProcessExit::Kind::Signalled;
        result.code = WTERMSIG(status);
    }
    return result;
}

} // namespace

std::string ProcessExit::Describe() const {
    switch (kind) {
    case Kind::Exited:
        return "exit status " + std::to_string(code);
    case Kind::Signalled:
        return "ended by signal " + std::to_string(code);
    case Kind::NotStarted:
        break;
    }
    return "could not be started";
}

std::string FindFfmpegPath() {
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    const std::string entries(path);
    std::size_t start = 0;
    // The `<=` lets an empty last entry take its turn; the loop still ends, because the last entry
    // sets start to size + 1. With "/usr/bin:bin:/opt/" the candidates are /usr/bin/ffmpeg and
    // /opt/ffmpeg, and "bin" is passed over.
    while (start <= entries.size()) {
        std::size_t end = entries.find(':', start);
        if (end == std::string::npos)
            end = entries.size();
        const std::string folder = entries.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + "ffmpeg";
            if (IsExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool FindFfmpeg() {
    return !FindFfmpegPath().empty();
}

pid_t RunProcess(const std::string& program, const std::vector<std::string>& args, int stdinFd) {
    if (program.empty() || args.empty())
        return -1;
    std::vector<char*> argv;
    // The pointers borrow the strings in `args`, which outlive the spawn call. The list must end
    // in a null pointer.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // An ignored signal stays ignored across exec, so without this the child would inherit the
    // SIG_IGN that OpenFfmpegPipe sets.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

bool OpenFfmpegPipe(const std::vector<std::string>& args) {
    if (g_pipeFd >= 0)
        return false;
    const std::string program = FindFfmpegPath();
    if (program.empty())
        return false;
    int fds[2];
    // Close-on-exec keeps the child from holding its own copy of the write end, which would stop
    // it from ever seeing end of input. The copy made by dup2 for standard input does not carry
    // the flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    std::signal(SIGPIPE, SIG_IGN);
    const pid_t pid = RunProcess(program, args, fds[0]);
    // The parent must drop its read end, or writes would not fail after the encoder has gone.
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return false;
    }
    g_pipeFd = fds[1];
    g_encoder = pid;
    return true;
}

bool IsFfmpegPipeOpen() {
    return g_pipeFd >= 0;
}

bool WriteAll(int fd, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // If 600 of 1000 bytes were taken, the next call starts 600 bytes further on with 400
        // left.
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteToFfmpegPipe(const void* data, std::size_t count) {
    return g_pipeFd >= 0 && WriteAll(g_pipeFd, data, count);
}

ProcessExit CloseFfmpegPipe() {
    // Close before waiting: ffmpeg reads until end of input, so the other order could leave both
    // processes waiting for each other. With nothing open, the result stays NotStarted.
    if (g_pipeFd >= 0)
        close(g_pipeFd);
    g_pipeFd = -1;
    ProcessExit result;
    if (g_encoder > 0)
        result = WaitFor(g_encoder);
    g_encoder = -1;
    return result;
}

ProcessExit RunAndWait(const std::vector<std::string>& args) {
    const pid_t pid = RunProcess(FindFfmpegPath(), args, -1);
    if (pid < 0)
        return {};
    return WaitFor(pid);
}
