#pragma once
// Running ffmpeg for the screen recorder. ffmpeg is looked up on PATH and started with an
// argument vector, never through a shell; the encoder reads frames from a pipe whose write
// end the program keeps. One encoder at a time.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// How a child process ended.
struct ProcessExit {
    enum class Kind { NotStarted, Exited, Signalled };
    Kind kind = Kind::NotStarted;
    int code = 0; // exit status or signal number

    bool Succeeded() const { return kind == Kind::Exited && code == 0; }
    // For the log: "exit status 1", "ended by signal 9", "could not be started".
    std::string Describe() const;
};

// The first executable "ffmpeg" in PATH's absolute entries; empty when there is none. Empty
// and relative entries are skipped, so an ffmpeg lying in the current folder is never run.
std::string FindFfmpegPath();
bool FindFfmpeg();

// Starts `program` with `args` (args[0] is the name the child sees) and standard input from
// stdinFd, or from /dev/null when it is -1. The child gets the default action of SIGPIPE
// back. The child's id, or -1 when it could not be started.
pid_t RunProcess(const std::string& program, const std::vector<std::string>& args, int stdinFd);

// Starts ffmpeg (found on PATH) reading from a new pipe. False, with nothing left open, when
// ffmpeg is missing or cannot be started. From here on the program ignores SIGPIPE, so a
// write to an encoder that has ended fails instead of ending the program.
bool OpenFfmpegPipe(const std::vector<std::string>& args);
bool IsFfmpegPipeOpen();
// Writes all bytes, resuming after interruptions and partial writes; false when the
// encoder no longer reads.
bool WriteToFfmpegPipe(const void* data, std::size_t count);
// Closes the pipe (ffmpeg sees the end of its input) and waits for ffmpeg to end.
ProcessExit CloseFfmpegPipe();

// Starts ffmpeg with its standard input on /dev/null and waits for it.
ProcessExit RunAndWait(const std::vector<std::string>& args);

// The write loop of WriteToFfmpegPipe over any descriptor.
bool WriteAll(int fd, const void* data, std::size_t count);
