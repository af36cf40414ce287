#pragma once
// Raw PCM files of every sound source while a video is recorded.
//
// Each audio callback (and the one-shot path on the main thread) hands the buffer it has just
// filled to `Append`, which only copies it, with the time it came, into a buffer of its
// source and returns: it never touches the disk, never allocates and never waits for the
// writer. A writer thread turns the buffers into one file per source, "<base>.<source>.pcm"
// (signed 16-bit little-endian, channels interleaved, no header), and fills a source that
// fell silent for more than 200 ms with silence up to the clock, so every file keeps step with
// the picture.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pcmdump {

struct Stream {
    std::FILE* file = nullptr; // open while recording; null in the list Stop returns
    std::string path;
    int rate = 0;
    int channels = 0;
    std::int64_t bytesWritten = 0; // bytes that reached the file
    bool failed = false;           // a write failed; the file ends where the failure was
    std::int64_t droppedBuffers = 0;
};

// Starts a recording; `basePath` is the recording's path without extension.
void Start(const std::string& basePath);
// Ends the recording: waits for the writer to store what was appended and returns the files
// written, in source-name order. Sources that wrote nothing are not listed.
std::vector<Stream> Stop();
// Hands over one buffer of a source; does nothing unless a recording runs. Sources:
// "samples", "engine", "amiga_music", "adlib_engine", "adlib_sfx", "adlib_music",
// "pc_speaker_sfx", "pc_speaker", "c64_music", "c64_sfx", "c64_engine".
void Append(std::string_view source, int rate, int channels, const void* data, int bytes);
bool IsRecording();

// Milliseconds of the steady clock, or of the clock set for tests.
std::uint64_t NowMs();
using Clock = std::uint64_t (*)();
// Replaces the clock (null puts the steady clock back).
void SetClock(Clock clock);

// The lock over the recording's start, stop and file table.
void Lock();
void Unlock();

} // namespace pcmdump
