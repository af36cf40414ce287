#pragma once
// While the object lives, no file this process (or a program it starts) writes may grow past a
// size: a write beyond it fails (EFBIG) as a write to a full disk fails, on any file system and
// for any user, root included, and the writer sees the same short writes and failed calls.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>

namespace testsupport {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uintmax_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
            return;
        // A write past the limit would also end the process by default; ignored, the write
        // fails and the writer goes on. A program started now inherits both.
        previousAction_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(bytes), previous_.rlim_max);
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (set_)
            setrlimit(RLIMIT_FSIZE, &previous_);
        if (previousAction_ != SIG_ERR)
            std::signal(SIGXFSZ, previousAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Set() const { return set_; }

  private:
    rlimit previous_{};
    void (*previousAction_)(int) = SIG_ERR;
    bool set_ = false;
};

} // namespace testsupport
