#pragma once
// The sound dump of a screen recording: while it runs, every sound source writes what it
// plays to a raw PCM file of its own, which the recorder mixes into the video at the end.
//
// Stand-in until the sound sources feed it: Start and Stop keep the recorder's calls in
// place, and no source writes, so a recording has no sound tracks.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pcmdump {

// One source's dump: signed 16-bit little-endian samples, interleaved.
struct Stream {
    std::FILE* file = nullptr;
    std::string path;
    int rate = 0;
    int channels = 0;
    std::int64_t bytesWritten = 0;
};

// Enables the dump; each source writes base + "." + source name + ".pcm".
void Start(const std::string& base);
// Disables the dump, closes the files and lists the sources that wrote anything.
std::vector<Stream> Stop();

} // namespace pcmdump
