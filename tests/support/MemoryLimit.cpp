/*
 * Runs a function in a forked child that limits its own address space, so the parent keeps its
 * limits and learns the outcome only from the exit status.
 */
#include "MemoryLimit.h"

#include <cstdio>
#include <fstream>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

namespace {

// The first number in statm is the total size in pages; it stays 0 if the file cannot be read.
uint64_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

int RunWithAddressLimit(uint64_t extraBytes, const std::function<int()>& body) {
    // Text still buffered at the fork would be copied into the child and written twice.
    std::fflush(nullptr);
    const uint64_t mapped = MappedBytes();
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!UnderAddressSanitizer()) {
            const rlimit limit{mapped + extraBytes, mapped + extraBytes};
            setrlimit(RLIMIT_AS, &limit);
        }
        int result = 0;
        try {
            result = body();
        } catch (const std::bad_alloc&) {
            result = 98;
        } catch (...) {
            result = 99;
        }
        std::fflush(nullptr);
        // Skips the exit handlers and static destructors inherited from the parent, hence the
        // flush just before.
        _exit(result);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // Signal 11 gives 139.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace testsupport
