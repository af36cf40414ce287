#include "support/WholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace testsupport {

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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw std::runtime_error(CannotWriteLine(path, std::strerror(errno)));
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
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        throw std::runtime_error(CannotWriteLine(path, std::strerror(error)));
    }
}

} // namespace testsupport
