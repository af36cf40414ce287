// Preloaded into a tool by a test (LD_PRELOAD): something that may happen at any moment of a run
// happens at a moment the test names, with no hook in the tool itself. QUILL_AT_WRITE=N counts the
// process's write(2) calls into regular files; just before the Nth one (or just after it, with
// QUILL_AT_WRITE_AFTER set) the process is sent the signal numbered QUILL_AT_WRITE_SIGNAL, or the
// file QUILL_AT_WRITE_FILE is made, holding "a player's " and its path, as a player might make it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef ssize_t (*WriteFunction)(int, const void*, size_t);

static WriteFunction RealWrite(void) {
    static WriteFunction real;
    if (!real) {
        void* symbol = dlsym(RTLD_NEXT, "write");
        // An object pointer does not convert to a function pointer in ISO C; its bytes do.
        memcpy(&real, &symbol, sizeof real);
    }
    return real;
}

static void Happen(void) {
    const char* number = getenv("QUILL_AT_WRITE_SIGNAL");
    const char* file = getenv("QUILL_AT_WRITE_FILE");
    if (file) {
        const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            _exit(3);
        const char* mark = "a player's ";
        if (RealWrite()(fd, mark, strlen(mark)) < 0 || RealWrite()(fd, file, strlen(file)) < 0 ||
            close(fd) != 0)
            _exit(3);
    }
    if (number)
        kill(getpid(), atoi(number));
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static long seen;
    const char* at = getenv("QUILL_AT_WRITE");
    struct stat file;
    const int now = at && fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && ++seen == atol(at);
    const int after = getenv("QUILL_AT_WRITE_AFTER") != NULL;
    if (now && !after)
        Happen();
    const ssize_t written = RealWrite()(fd, buffer, count);
    const int error = errno;
    if (now && after)
        Happen();
    errno = error;
    return written;
}
