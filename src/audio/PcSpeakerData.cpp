/*
 * Reads note lists and vibrato tables from fixed places in an executable and computes a few timer
 * divisors. All places are counted from the end of the MZ header, so each reader adds HeaderBytes
 * first. ReadVl1SongSegments checks known bytes before it trusts the layout and splits the song
 * block into segments, which AssembleVl1Songs joins into songs. ReadVl1Loops depends only on the
 * size check in Vl1HoldsLoopData. Vl1UsedBytes follows the same reads to find how much of the file
 * they need.
 */
#include "audio/PcSpeakerData.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace pcspk {
namespace {

// The game's timer set-up instructions, found at a fixed place in game 1's code.
constexpr std::uint8_t kTimerSetup[12] = {0xFA, 0xB8, 0x36, 0x00, 0xE6, 0x43,
                                          0x2B, 0xC0, 0xE6, 0x40, 0xE6, 0x40};
constexpr std::uint64_t kTimerSetupAt = 4023;
constexpr std::uint64_t kSongBlockAt = 190128;
constexpr std::uint64_t kSongBlockSize = 4736;
// The block's first three notes.
constexpr std::uint16_t kSongBlockStart[6] = {5, 1140, 5, 1355, 5, 1521};
constexpr std::uint64_t kLoopNotesAt = 194868;
constexpr std::uint64_t kVibratoRowsAt = 278870;
// Three 16-byte vibrato rows after kVibratoRowsAt: 278870 + 48.
constexpr std::uint64_t kLoopDataEnd = 278918;

// Segments of each of game 1's songs, ended by -1.
constexpr int kSongOrder[5][12] = {
    {0, 0, 0, 1, 1, -1},
    {3, 3, 3, 4, 4, 5, -1},
    {6, 6, 6, 7, 7, 8, 9, 9, 10, 11, -1},
    {12, 12, 12, 13, 13, 13, 14, -1},
    {15, 15, 15, 16, 17, -1},
};

// noteOffset counts bytes from kLoopNotesAt, and vibratoRow counts 16-byte rows from
// kVibratoRowsAt.
struct Vl1LoopRow {
    std::uint64_t noteOffset;
    int vibratoRow; // -1: no vibrato
    int depth;
};
constexpr Vl1LoopRow kVl1Loops[5] = {
    {0, 1, 30}, {44, 1, 20}, {124, 1, 14}, {160, 0, 10}, {192, -1, 0},
};

} // namespace

std::uint16_t ReadWord(const std::uint8_t* bytes, std::uint64_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint64_t HeaderBytes(const std::uint8_t* bytes) {
    // The header gives its size in 16-byte units: a word of 32 means 512 bytes.
    return std::uint64_t{ReadWord(bytes, 8)} * 16;
}

std::uint64_t ReadLoopNotes(const std::uint8_t* bytes, std::size_t size, std::uint64_t at, LoopSong& loop) {
    std::vector<VlNote> notes;
    // The result is emptied first and filled only at the end, so a loop that is too long leaves no
    // partial notes behind.
    loop.notes.clear();
    loop.tooLong = false;
    std::uint64_t reach = 0;
    for (std::uint64_t p = at; p + 4 <= size; p += 4) {
        // Counted before the zero test, so the reach includes the pair that ends the loop; a file
        // cut there still ends it in the same place.
        reach = p + 4;
        const std::uint16_t duration = ReadWord(bytes, p);
        if (duration == 0)
            break;
        // Tested after the end mark, so a loop of exactly kMaxLoopNotes notes is still accepted.
        if (notes.size() == kMaxLoopNotes) {
            loop.tooLong = true;
            return reach;
        }
        notes.push_back({duration, ReadWord(bytes, p + 2)});
    }
    loop.notes = std::move(notes);
    return reach;
}

std::uint16_t TuneDivisor(int level) {
    // The sign of the level makes no difference: -8 and 8 both give 8192 + 30000 = 38192.
    return static_cast<std::uint16_t>((std::abs(level) * 1024 + 30000) % 65536);
}

std::uint16_t Vl2TuneDivisor(int level, bool flag) {
    // The double remainder brings a negative value into 0..255. Level 3 gives -76, then 180, so
    // the divisor is 46080; level 0 gives 192 and 49152.
    const int h = flag && level != 0 ? 0xF0 : (((-64 - 4 * level) % 256) + 256) % 256;
    return static_cast<std::uint16_t>(256 * h);
}

int LoopSpeedOffset(int speed) {
    // Widened before taking the absolute value, so the lowest int does not overflow. The half is
    // rounded down: speed 7 gives 7 * 3 = 21, and from 200 on the result stays at 20000.
    const long long s = std::llabs(static_cast<long long>(speed));
    return static_cast<int>(std::min<long long>(s * (s >> 1), 20000));
}

bool ReadVl1SongSegments(const std::uint8_t* bytes, std::size_t size,
                         std::vector<std::vector<VlNote>>& segments) {
    // The size test comes before the reads of the signature and of the header size.
    if (!bytes || size < 32 || bytes[0] != 0x4D || bytes[1] != 0x5A)
        return false;
    const std::uint64_t h = HeaderBytes(bytes);
    if (h >= size || size < h + kTimerSetupAt + sizeof kTimerSetup ||
        !std::equal(std::begin(kTimerSetup), std::end(kTimerSetup), bytes + h + kTimerSetupAt))
        return false;
    const std::uint64_t d = h + kSongBlockAt;
    if (size < d + kSongBlockSize)
        return false;
    for (int i = 0; i < 6; ++i)
        if (ReadWord(bytes, d + 4 + 2 * static_cast<std::uint64_t>(i)) != kSongBlockStart[i])
            return false;
    segments.clear();
    std::vector<VlNote> current;
    // The block's first four bytes are not a note, so reading starts at 4, as in the check above.
    for (std::uint64_t p = 4; p + 4 <= kSongBlockSize; p += 4) {
        const VlNote note{ReadWord(bytes, d + p), ReadWord(bytes, d + p + 2)};
        // A zero duration ends a segment, and several in a row do not make empty segments, which
        // would shift the numbers that kSongOrder uses.
        if (note.duration != 0) {
            current.push_back(note);
        } else if (!current.empty()) {
            segments.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        segments.push_back(std::move(current));
    return !segments.empty();
}

bool AssembleVl1Songs(const std::vector<std::vector<VlNote>>& segments,
                      std::vector<std::vector<VlNote>>& songs) {
    // kSongOrder goes up to segment 17, so 18 segments are needed.
    if (segments.size() < 18)
        return false;
    songs.clear();
    for (const auto& row : kSongOrder) {
        std::vector<VlNote> song;
        for (int index : row) {
            // The unused places after -1 are filled with zeros, which would otherwise add segment
            // 0 again.
            if (index < 0)
                break;
            const auto& segment = segments[static_cast<std::size_t>(index)];
            song.insert(song.end(), segment.begin(), segment.end());
        }
        songs.push_back(std::move(song));
    }
    return true;
}

std::vector<LoopSong> ReadVl1Loops(const std::uint8_t* bytes, std::size_t size) {
    // The list has six entries but the table fills five; the sixth stays empty.
    std::vector<LoopSong> loops(6);
    if (!Vl1HoldsLoopData(bytes, size))
        return loops;
    const std::uint64_t h = HeaderBytes(bytes);
    for (std::size_t i = 0; i < 5; ++i) {
        const Vl1LoopRow& row = kVl1Loops[i];
        LoopSong& loop = loops[i];
        ReadLoopNotes(bytes, size, h + kLoopNotesAt + row.noteOffset, loop);
        if (row.vibratoRow < 0)
            continue;
        loop.vibrato = true;
        loop.depth = row.depth;
        const std::uint64_t offsets = h + kVibratoRowsAt + 16 * static_cast<std::uint64_t>(row.vibratoRow);
        // Offsets are signed: the word 0xFFFF is -1.
        for (std::size_t j = 0; j < 8; ++j)
            loop.offsets[j] = static_cast<std::int16_t>(ReadWord(bytes, offsets + 2 * j));
    }
    return loops;
}

bool Vl1HoldsLoopData(const std::uint8_t* bytes, std::size_t size) {
    return bytes && size >= 64 && size >= HeaderBytes(bytes) + kLoopDataEnd;
}

std::uint64_t Vl1UsedBytes(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes)
        return 0;
    std::vector<std::vector<VlNote>> segments;
    // Cut to its first 32 bytes, an executable the songs' reader refuses is refused again: no
    // header fits the checks below that.
    if (!ReadVl1SongSegments(bytes, size, segments))
        return std::min<std::uint64_t>(size, 32);
    const std::uint64_t h = HeaderBytes(bytes);
    std::uint64_t used = h + kSongBlockAt + kSongBlockSize;
    // Without the whole loop data ReadVl1Loops reads no loop, and a file cut after the song block
    // gives the same answer.
    if (size < h + kLoopDataEnd)
        return used;
    used = std::max(used, h + kLoopDataEnd);
    for (const Vl1LoopRow& row : kVl1Loops) {
        LoopSong loop;
        used = std::max(used, ReadLoopNotes(bytes, size, h + kLoopNotesAt + row.noteOffset, loop));
    }
    return std::min<std::uint64_t>(used, size);
}

} // namespace pcspk
