#pragma once
// The PC-speaker songs and sound loops of both games' DOS executables, written into an
// executable's load image at the places the games keep them, and plain (unpacked) MZ files
// around such an image for the readers' tests.
#include "audio/PcSpeakerData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Game 1: places in the load image (the bytes after the MZ header).
inline constexpr std::size_t kVl1TimerSetupAt = 4023;
inline constexpr std::size_t kVl1SongBlockAt = 190128;
inline constexpr std::size_t kVl1SongBlockSize = 4736;
inline constexpr std::size_t kVl1LoopNotesAt = 194868;
inline constexpr std::size_t kVl1LoopNoteOffsets[5] = {0, 44, 124, 160, 192};
inline constexpr std::size_t kVl1VibratoRowsAt = 278870;
inline constexpr std::size_t kVl1ImageEnd = 278918;

// Game 2: offsets inside its data segment, which starts at paragraph 15880 of the image.
inline constexpr std::size_t kVl2DataSegmentAt = 15880 * 16;
inline constexpr std::size_t kVl2OffsetRowsAt = 21358;
inline constexpr std::size_t kVl2RecordsAt = 21406;
inline constexpr std::size_t kVl2RepeatTableAt = 21516;
inline constexpr std::size_t kVl2ParameterWords[6] = {21632, 21636, 21640, 21644, 21620, 21644};
inline constexpr std::size_t kVl2LoopNoteOffsets[6] = {21648, 21692, 21724, 21812, 21828, 21760};
inline constexpr std::size_t kVl2CheckAt = 21832;
inline constexpr std::size_t kVl2TracksAt = 21912;
inline constexpr std::size_t kVl2TracksEnd = 28232;

using Song = std::vector<VlNote>;

// Game 1's generated data: 18 segments (the first three notes as the game has them), five
// loops and two vibrato rows.
std::vector<Song> GeneratedVl1Segments();
std::vector<pcspk::LoopSong> GeneratedVl1Loops(); // as the reader gives them back
std::vector<Song> GeneratedVl1Songs();
// Writes the timer bytes, the song block (each segment closed by a zero pair), the loops and
// the vibrato rows, growing the image to hold them.
void PutVl1PcSpeakerData(std::vector<unsigned char>& image, const std::vector<Song>& segments);

// Game 2's generated data: tracks with their repeat counts (the first track opens each song),
// six loops with their vibrato records.
struct Vl2Track {
    Song notes;
    int repeats;
};
std::vector<Vl2Track> GeneratedVl2Tracks();
std::vector<pcspk::LoopSong> GeneratedVl2Loops(); // as the reader gives them back
std::vector<Song> GeneratedVl2Songs();            // three songs
// Writes the loops, records, offset rows, tracks and repeat table (ended by -1).
void PutVl2PcSpeakerData(std::vector<unsigned char>& image, const std::vector<Vl2Track>& tracks);

// A plain MZ file around the image (no relocations, so a 512-byte header).
std::vector<unsigned char> PlainExe(const std::vector<unsigned char>& image);
// A plain executable holding only the game's generated PC-speaker data.
std::vector<unsigned char> MakePcSpeakerExe(int game);

void PutWord16(std::vector<unsigned char>& bytes, std::size_t at, int value);

} // namespace testsupport
