#include "data/FileWrite.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::optional<std::size_t>& FailAfter() {
    static std::optional<std::size_t> bytes;
    return bytes;
}

std::function<void()>& BeforeReplace() {
    static std::function<void()> hook;
    return hook;
}

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string TemporarySuffix(pid_t pid, std::uint64_t n) {
    return std::string(kTemporaryMark) + std::to_string(pid) + "-" + std::to_string(n);
}

// A number as std::to_string prints it: digits only, no leading zero, no sign.
template <typename Number> std::optional<Number> PrintedNumber(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The writer's process id when `name` is exactly the name of a temporary file made for the
// target named `target`, or for any target whose name ends in `kin` when that is not empty (see
// TemporarySuffix); nullopt for every other name.
std::optional<pid_t> TemporaryWriter(std::string_view name, std::string_view target, std::string_view kin) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos)
        return std::nullopt;
    const std::string_view writtenFor = name.substr(0, mark);
    const bool ofKin = !kin.empty() && writtenFor.size() > kin.size() && writtenFor.ends_with(kin);
    if (writtenFor != target && !ofKin)
        return std::nullopt;
    name.remove_prefix(mark + kTemporaryMark.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !PrintedNumber<std::uint64_t>(name.substr(dash + 1)))
        return std::nullopt;
    const std::optional<pid_t> pid = PrintedNumber<pid_t>(name.substr(0, dash));
    if (!pid || *pid <= 0)
        return std::nullopt;
    return pid;
}

// Only a process that no longer exists is taken for gone. A live process with the same id,
// whether the writer or an unrelated one that got its id, keeps the file for a later write.
bool ProcessIsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of `path` (and of its kin, see WriteFileReplacing) that writers
// killed before their rename left behind; anything else in the folder stays.
void RemoveTemporariesOfGoneWriters(const fs::path& path, std::string_view kin) {
    const std::string target = path.filename().string();
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::vector<fs::path> left;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<pid_t> writer = TemporaryWriter(it->path().filename().string(), target, kin);
        std::error_code typeError;
        if (writer && fs::is_regular_file(it->symlink_status(typeError)) && ProcessIsGone(*writer))
            left.push_back(it->path());
    }
    for (const fs::path& file : left)
        fs::remove(file, ec);
}

// Opens a new file named after `path` with a suffix of its own; -1 when none could be made.
// The suffix needs only to be unused, which O_EXCL checks, not unpredictable: the process id
// and a counter keep writers apart without drawing on the game's random engine.
int CreateTemporaryBeside(const fs::path& path, fs::path& temp) {
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t n = counter.fetch_add(1);
        temp = path;
        temp += TemporarySuffix(::getpid(), n);
        // O_EXCL with O_CREAT refuses an existing name, a dangling link included.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The reason the system call just made failed.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::error_code WriteAll(int fd, std::string_view bytes) {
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
            return LastError();
        }
        done += static_cast<std::size_t>(n);
    }
    return failing ? std::make_error_code(std::errc::no_space_on_device) : std::error_code();
}

} // namespace

void SetFileWriteFailureForTesting(std::optional<std::size_t> bytes) {
    FailAfter() = bytes;
}

void SetFileWriteBeforeReplaceForTesting(std::function<void()> hook) {
    BeforeReplace() = std::move(hook);
}

FileWriteResult WriteFileReplacing(const fs::path& path, std::string_view bytes, std::string_view kin,
                                   std::error_code* why) {
    std::error_code reason;
    const auto told = [&](FileWriteResult result) {
        if (why)
            *why = reason;
        return result;
    };
    if (path.empty() || !path.has_filename()) {
        reason = std::make_error_code(std::errc::invalid_argument);
        return told(FileWriteResult::kCannotOpen);
    }
    RemoveTemporariesOfGoneWriters(path, kin);
    fs::path temp;
    const int fd = CreateTemporaryBeside(path, temp);
    if (fd < 0) {
        reason = LastError();
        return told(FileWriteResult::kCannotOpen);
    }
    reason = WriteAll(fd, bytes);
    // The bytes must be on disk before the rename makes them the file, or a crash right after
    // could leave an empty file under the old name.
    if (::fsync(fd) != 0 && !reason)
        reason = LastError();
    if (::close(fd) != 0 && !reason)
        reason = LastError();
    if (!reason && BeforeReplace())
        BeforeReplace()();
    if (!reason)
        fs::rename(temp, path, reason);
    if (reason) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return told(FileWriteResult::kWriteFailed);
    }
    return told(FileWriteResult::kWritten);
}
