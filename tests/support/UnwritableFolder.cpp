/*
 * Finds out whether a folder takes new files by making one, and locks a folder in two steps,
 * permissions first and the immutable flag only if the probe still succeeds. The destructor undoes
 * both.
 */
#include "support/UnwritableFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

std::string WhyNotWritable(const std::filesystem::path& folder) {
    std::string probe = (folder / ".quill-probe-XXXXXX").string();
    // mkstemp fills in the X's within `probe` itself, so the unlink below removes the very file
    // made.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return "cannot write in " + folder.string() + " (" + std::strerror(errno) + ")";
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

namespace {

// Sets or clears the folder's immutable flag; false when the file system or the user cannot.
bool SetImmutable(const std::filesystem::path& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    // The current flags are read first so that only the immutable bit changes.
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace

UnwritableFolder::UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    perms_ = fs::status(folder_, ec).permissions();
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    ec);
    if (WhyNotWritable(folder_).empty())
        immutable_ = SetImmutable(folder_, true);
    // Probed again, because either step may have failed without notice.
    locked_ = !WhyNotWritable(folder_).empty();
}

UnwritableFolder::~UnwritableFolder() {
    // The flag goes first: an immutable folder refuses a change of permissions.
    if (immutable_)
        SetImmutable(folder_, false);
    std::error_code ec;
    std::filesystem::permissions(folder_, perms_, ec);
}

} // namespace testsupport
