#include "audio/PcSpeakerVl2.h"

#include <algorithm>

namespace pcspk {
namespace {

// Offsets inside the game's data segment image.
constexpr std::uint64_t kDataSegment = 15880; // paragraphs after the header
constexpr std::uint64_t kLoopDataEnd = 22016;
constexpr std::uint64_t kCheckAt = 21832; // loop 4's first note, (1, 36488)
constexpr std::uint64_t kOffsetRowsAt = 21358;
constexpr std::uint64_t kVibratoRecordsAt = 21406;
constexpr std::uint64_t kRepeatTableAt = 21516;
constexpr std::uint64_t kTracksAt = 21912;
constexpr std::uint64_t kTracksEnd = 28232;

struct Vl2LoopRow {
    std::uint64_t noteOffset;
    std::uint64_t parameterWord;
};
constexpr Vl2LoopRow kVl2Loops[6] = {
    {21648, 21632}, {21692, 21636}, {21724, 21640}, {21812, 21644}, {21828, 21620}, {21760, 21644},
};

std::uint64_t DataSegment(const std::uint8_t* bytes) {
    return (std::uint64_t{ReadWord(bytes, 8)} + kDataSegment) * 16;
}

// The vibrato of one loop from its record; a record or offset row that does not lie wholly
// in the buffer leaves the loop without vibrato. Gives the end of what it read past the loop
// data (0 when nothing).
std::uint64_t ReadVibrato(const std::uint8_t* bytes, std::size_t size, std::uint64_t b,
                          std::uint64_t parameterWord, LoopSong& loop) {
    const std::uint64_t record =
        b + kVibratoRecordsAt + 10 * std::uint64_t{ReadWord(bytes, b + parameterWord)};
    if (record + 10 > size)
        return 0;
    const std::uint64_t row = b + kOffsetRowsAt + 16 * std::uint64_t{ReadWord(bytes, record + 2)};
    if (row + 16 > size)
        return record + 10;
    loop.coarseStep = true;
    loop.depth = ReadWord(bytes, record + 4);
    // The step reads eight offsets, whatever the record claims.
    loop.offsetCount = std::clamp<int>(ReadWord(bytes, record + 6), 1, 8);
    loop.vibrato = loop.depth != 0;
    for (std::size_t j = 0; j < 8; ++j)
        loop.offsets[j] = static_cast<std::int16_t>(ReadWord(bytes, row + 2 * j));
    return std::max(record + 10, row + 16);
}

bool IsGame2Executable(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || size < 64)
        return false;
    const std::uint64_t b = DataSegment(bytes);
    return size >= b + kLoopDataEnd && static_cast<std::int16_t>(ReadWord(bytes, b + kCheckAt)) == 1 &&
           ReadWord(bytes, b + kCheckAt + 2) == 36488;
}

} // namespace

std::vector<LoopSong> ReadVl2Loops(const std::uint8_t* bytes, std::size_t size) {
    std::vector<LoopSong> loops(6);
    if (!IsGame2Executable(bytes, size))
        return loops;
    const std::uint64_t b = DataSegment(bytes);
    for (std::size_t i = 0; i < 6; ++i) {
        ReadLoopNotes(bytes, size, b + kVl2Loops[i].noteOffset + 4, loops[i]);
        ReadVibrato(bytes, size, b, kVl2Loops[i].parameterWord, loops[i]);
    }
    return loops;
}

bool HoldsVl2Loops(const std::vector<LoopSong>& loops) {
    // Loop 4 holding notes is the sign that the executable is game 2's; its first note is the
    // reader's check, so a loop 4 left out for its length is one too, and costs only itself.
    return loops.size() > 4 && (!loops[4].notes.empty() || loops[4].tooLong);
}

bool HoldsVl2SongTable(const std::uint8_t* bytes, std::size_t size) {
    return bytes && size >= 64 && size >= DataSegment(bytes) + kTracksEnd;
}

bool ReadVl2Songs(const std::uint8_t* bytes, std::size_t size, std::vector<std::vector<VlNote>>& songs) {
    songs.clear();
    if (!HoldsVl2SongTable(bytes, size))
        return false;
    const std::uint64_t b = DataSegment(bytes);
    const std::uint64_t end = b + kTracksEnd;
    std::vector<std::vector<VlNote>> tracks(1);
    for (std::uint64_t p = b + kTracksAt; p + 4 <= end; p += 4) {
        const VlNote note{ReadWord(bytes, p), ReadWord(bytes, p + 2)};
        if (note.duration == 0 && note.divisor == 0)
            break;
        if (note.duration == 0)
            tracks.emplace_back();
        else
            tracks.back().push_back(note);
    }
    // Once a repeat no longer fits, the song is full: a shorter later track must not be
    // spliced on after the repeats that were dropped.
    bool full = false;
    std::size_t notes = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const int repeats = static_cast<std::int16_t>(ReadWord(bytes, b + kRepeatTableAt + 2 * i));
        if (repeats < 0)
            break;
        if (songs.empty() || tracks[i] == tracks[0]) {
            songs.emplace_back();
            full = false;
        }
        std::vector<VlNote>& song = songs.back();
        if (tracks[i].empty())
            continue;
        for (int r = 0; r < repeats && !full; ++r) {
            if (song.size() + tracks[i].size() > kMaxSongNotes) {
                full = true;
            } else if (notes + tracks[i].size() > kMaxAllSongNotes) {
                songs.clear();
                return false;
            } else {
                song.insert(song.end(), tracks[i].begin(), tracks[i].end());
                notes += tracks[i].size();
            }
        }
    }
    return !songs.empty();
}

std::uint64_t Vl2UsedBytes(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes)
        return 0;
    // Cut to its first 64 bytes, an executable whose loops are refused is refused again: its
    // data segment lies past them. The songs are read only after the loops.
    if (!IsGame2Executable(bytes, size))
        return std::min<std::uint64_t>(size, 64);
    const std::uint64_t b = DataSegment(bytes);
    std::uint64_t used = b + (size >= b + kTracksEnd ? kTracksEnd : kLoopDataEnd);
    for (const Vl2LoopRow& row : kVl2Loops) {
        LoopSong loop;
        used = std::max(used, ReadLoopNotes(bytes, size, b + row.noteOffset + 4, loop));
        used = std::max(used, ReadVibrato(bytes, size, b, row.parameterWord, loop));
    }
    return std::min<std::uint64_t>(used, size);
}

} // namespace pcspk
