#include "data/FileWrite.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::optional<std::size_t>& FailAfter() {
    static std::optional<std::size_t> bytes;
    return bytes;
}

// Opens a new file named after `path` with a suffix of its own; -1 when none could be made.
// The suffix needs only to be unused, which O_EXCL checks, not unpredictable: the process id
// and a counter keep writers apart without drawing on the game's random engine.
int CreateTemporaryBeside(const fs::path& path, fs::path& temp) {
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t n = counter.fetch_add(1);
        const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        temp = path;
        temp += suffix;
        // O_EXCL with O_CREAT refuses an existing name, a dangling link included.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t limit = bytes.size();
    const bool failing = FailAfter().has_value() && *FailAfter() < limit;
    if (failing)
        limit = *FailAfter();
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::write(fd, bytes.data() + done, limit - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return !failing;
}

} // namespace

void SetFileWriteFailureForTesting(std::optional<std::size_t> bytes) {
    FailAfter() = bytes;
}

FileWriteResult WriteFileReplacing(const fs::path& path, std::string_view bytes) {
    if (path.empty() || !path.has_filename())
        return FileWriteResult::kCannotOpen;
    fs::path temp;
    const int fd = CreateTemporaryBeside(path, temp);
    if (fd < 0)
        return FileWriteResult::kCannotOpen;
    bool ok = WriteAll(fd, bytes);
    // The bytes must be on disk before the rename makes them the file, or a crash right after
    // could leave an empty file under the old name.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) {
        fs::rename(temp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(temp, ec);
        return FileWriteResult::kWriteFailed;
    }
    return FileWriteResult::kWritten;
}
