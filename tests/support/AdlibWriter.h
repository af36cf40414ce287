#pragma once
// Game 2's AdLib files, generated: the instrument bank "MVL.SND" and songs in the .MUS event
// format.
#include "audio/AdlibBank.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The bank's bytes for these patches, every field stored in its word.
std::vector<unsigned char> MakeAdlibBank(const std::vector<vl2mus::Patch>& patches);

// A song built event by event after the 70-byte header.
class AdlibSongWriter {
  public:
    AdlibSongWriter();
    // A delay of `ticks`: 0xF8 bytes for whatever a last byte of 255 cannot hold.
    AdlibSongWriter& Delay(std::uint32_t ticks);
    // One event after `ticks`; the status byte is left out when it repeats the last one and
    // `running` is set.
    AdlibSongWriter& Event(std::uint32_t ticks, int status, std::initializer_list<int> data,
                           bool running = false);
    AdlibSongWriter& Raw(std::initializer_list<int> bytes);
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
    int status_ = -1;
};

// The generated folder's bank: the nine effect patches ("hitcar", "crash", "turn", "turn1",
// "part", "paint", "police", "piano1", "motor"), then melodic patches and one patch per drum.
std::vector<vl2mus::Patch> GeneratedAdlibPatches();
// The generated songs, a few seconds each, by file name: "MVLBEG.MUS", "MVL24.MUS",
// "MVL2.MUS" and the victory piece "MVL21.MUS". Melodic voices, the five drums, program
// changes and running status; "MVL2.MUS" is the busiest.
std::vector<std::pair<std::string, std::vector<unsigned char>>> GeneratedAdlibSongs();

} // namespace testsupport
