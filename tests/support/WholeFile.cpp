#include "support/WholeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testsupport {

namespace {

constexpr const char* kAlreadyThere = "a file of that name is already there";
constexpr const char* kAppeared = "a file of that name appeared while it was written";

// The signals that stop a run from outside: Ctrl+C, kill, a closed terminal.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

struct MadeFile {
    std::string path;
    dev_t device;
    ino_t inode;
};

// What the living FilesMade keeps. Its signal handler reads it, so it changes only while the stop
// signals are held back (StopSignalsHeld).
struct Record {
    bool on = false;
    std::string temporary; // the temporary file being written, or empty
    std::vector<MadeFile> made;
    struct sigaction previous[kStopSignalCount] = {};
    bool handled[kStopSignalCount] = {};
};
Record record;

// Holds the stop signals back while it lives, so that a file's name and the record of it change
// together: a signal comes either before or after, never between.
class StopSignalsHeld {
  public:
    StopSignalsHeld() {
        sigset_t stop;
        sigemptyset(&stop);
        for (const int signal : kStopSignals)
            sigaddset(&stop, signal);
        pthread_sigmask(SIG_BLOCK, &stop, &previous_);
    }
    ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

// Only the file that was made: whatever holds the name now (someone else's file after ours was
// moved away) stays. Calls only what a signal handler may call.
void RemoveIfStillMade(const MadeFile& file) {
    struct stat now;
    if (::lstat(file.path.c_str(), &now) == 0 && now.st_dev == file.device && now.st_ino == file.inode)
        ::unlink(file.path.c_str());
}

extern "C" void TakeBackAndStop(int signal) {
    if (!record.temporary.empty())
        ::unlink(record.temporary.c_str());
    for (const MadeFile& file : record.made)
        RemoveIfStillMade(file);
    // Ended by the signal itself, so that whoever sent it sees the status they expect.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

// Opens a new file beside `path`, named ".NAME.tmp-PID-N"; -1 with errno set when none can be
// made. The leading dot and the ending keep it from ever being taken for a game file or a saved
// game, and the name needs only to be unused, which O_EXCL checks.
int CreateTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary) {
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        name += path.filename().string();
        name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        temporary = path.parent_path() / name;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives `temporary` the name `path`, in place of a file of that name only when `replace`; 0, or
// errno's value (EEXIST: a file has that name).
int Place(const char* temporary, const char* path, bool replace) {
    if (replace)
        return ::rename(temporary, path) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system (or kernel) that cannot refuse in a rename: a link refuses a name that is taken
    // as well, and the temporary name goes once the file has its own.
    if (::link(temporary, path) != 0)
        return errno;
    ::unlink(temporary);
    return 0;
}

} // namespace

std::string CannotWriteLine(const std::filesystem::path& path, const std::string& why) {
    return "cannot write " + path.string() + " (" + why + ")";
}

void MakeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw std::runtime_error("cannot make folder " + folder.string() + " (" + ec.message() + ")");
}

void WriteWholeFile(const std::filesystem::path& path, std::span<const unsigned char> bytes) {
    // Read once: a run's writes make new files only, from its first to its last.
    const bool inRun = record.on;
    struct stat there;
    if (inRun && ::lstat(path.c_str(), &there) == 0)
        throw std::runtime_error(CannotWriteLine(path, kAlreadyThere));
    std::filesystem::path temporary;
    int fd = -1;
    {
        const StopSignalsHeld held;
        fd = CreateTemporaryBeside(path, temporary);
        if (fd < 0)
            throw std::runtime_error(CannotWriteLine(path, std::strerror(errno)));
        if (inRun)
            record.temporary = temporary.string();
    }
    int error = 0;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A regular file takes no bytes only when it can take no more.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    struct stat made = {};
    if (error == 0 && ::fstat(fd, &made) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    const StopSignalsHeld held;
    if (error == 0)
        error = Place(temporary.c_str(), path.c_str(), !inRun);
    if (error != 0)
        ::unlink(temporary.c_str());
    if (inRun) {
        record.temporary.clear();
        if (error == 0)
            record.made.push_back({path.string(), made.st_dev, made.st_ino});
    }
    if (error != 0)
        throw std::runtime_error(CannotWriteLine(path, error == EEXIST ? kAppeared : std::strerror(error)));
}

FilesMade::FilesMade() {
    const StopSignalsHeld held;
    record.on = true;
    record.temporary.clear();
    record.made.clear();
}

FilesMade::~FilesMade() {
    const StopSignalsHeld held;
    for (std::size_t i = 0; i < kStopSignalCount; ++i)
        if (record.handled[i])
            sigaction(kStopSignals[i], &record.previous[i], nullptr);
    record = {};
}

void FilesMade::TakeBack() {
    const StopSignalsHeld held;
    for (const MadeFile& file : record.made)
        RemoveIfStillMade(file);
    record.made.clear();
}

void FilesMade::TakeBackOnStop() {
    struct sigaction action = {};
    action.sa_handler = TakeBackAndStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal);
    const StopSignalsHeld held;
    for (std::size_t i = 0; i < kStopSignalCount; ++i) {
        struct sigaction now;
        // A signal ignored when the run started (a shell's background job ignores Ctrl+C) stays so.
        if (record.handled[i] || sigaction(kStopSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;
        record.handled[i] = sigaction(kStopSignals[i], &action, &record.previous[i]) == 0;
    }
}

} // namespace testsupport
