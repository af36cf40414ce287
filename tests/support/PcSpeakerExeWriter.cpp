/*
 * Makes up PC-speaker music for two games, writes it into executable images at fixed places, and
 * gives the same music as plain songs and loops to compare a reader's results with. The image
 * writers and the functions that return loops share the same note, vibrato and record tables, so a
 * change to a table reaches both sides. Segments and tracks are generated first; the song
 * functions join them in playing order, and MakePcSpeakerExe puts them into an image and wraps it
 * in an MZ header.
 */
#include "PcSpeakerExeWriter.h"

#include "data/Exepack.h"

#include <algorithm>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr unsigned char kTimerSetup[12] = {0xFA, 0xB8, 0x36, 0x00, 0xE6, 0x43,
                                           0x2B, 0xC0, 0xE6, 0x40, 0xE6, 0x40};

// A short phrase: `count` notes of `ticks` each, stepping down from `divisor`.
Song Phrase(int first, int count, int ticks, int step) {
    // A positive step raises the divisor from note to note and a negative one lowers it:
    // Phrase(1600, 12, 8, -40) runs from 1600 down to 1160.
    Song notes;
    for (int i = 0; i < count; ++i)
        notes.push_back({static_cast<std::uint16_t>(ticks), static_cast<std::uint16_t>(first + i * step)});
    return notes;
}

// Never shrinks the image, so data already in it stays.
void Grow(std::vector<unsigned char>& image, std::size_t size) {
    if (image.size() < size)
        image.resize(size, 0);
}

// Notes followed by a zero pair.
void PutNotes(std::vector<unsigned char>& image, std::size_t at, const Song& notes, std::size_t room) {
    // The ending pair counts too: five notes need 24 bytes. The check comes before the first
    // write, so notes that do not fit leave the image as it was.
    if (4 * (notes.size() + 1) > room)
        throw std::runtime_error("generated PC-speaker data: notes do not fit");
    for (std::size_t i = 0; i < notes.size(); ++i) {
        PutWord16(image, at + 4 * i, notes[i].duration);
        PutWord16(image, at + 4 * i + 2, notes[i].divisor);
    }
    // A rest has divisor 0 but a duration, so only this pair, with both words 0, ends the list.
    PutWord16(image, at + 4 * notes.size(), 0);
    PutWord16(image, at + 4 * notes.size() + 2, 0);
}

constexpr std::int16_t kVl1VibratoRows[2][8] = {{0, 1, 2, 1, 0, -1, -2, -1}, {0, 2, 3, 2, 0, -2, -3, -2}};

// Game 2's records: (offset row, depth, offset count) for d = 0..4, and the offset rows.
struct Vl2Record {
    int row;
    int depth;
    int count;
};
// The record at index 2 has depth 0, which makes a loop without vibrato.
constexpr Vl2Record kVl2Records[5] = {{2, 3, 8}, {0, 2, 4}, {1, 0, 8}, {0, 1, 6}, {1, 1, 8}};
constexpr std::int16_t kVl2OffsetRows[3][8] = {
    {0, 3, 6, 3, 0, -3, -6, -3}, {1, -1, 1, -1, 2, -2, 2, -2}, {0, 5, 10, 5, 0, -5, -10, -5}};
// Record index of each loop (loops 3 and 5 share a parameter word).
constexpr int kVl2LoopRecord[6] = {1, 2, 0, 3, 4, 3};

std::vector<Song> Vl2LoopNotes() {
    return {
        Phrase(2400, 6, 3, 150),                           // 0
        Phrase(5000, 4, 2, -700),                          // 1
        {{4, 1800}, {2, 0}, {4, 1600}, {2, 0}, {4, 1400}}, // 2
        {{6, 9000}},                                       // 3
        {{1, 36488}, {1, 30000}, {2, 26000}, {1, 0}},      // 4
        Phrase(3000, 8, 2, 120),                           // 5
    };
}

std::vector<Song> Vl1LoopNotes() {
    return {
        Phrase(2000, 6, 4, 120),                           // 0
        {{3, 4000}, {1, 0}, {3, 3600}, {1, 0}, {6, 3200}}, // 1
        Phrase(6000, 5, 2, -400),                          // 2
        {{8, 12000}, {8, 11000}},                          // 3
        {{2, 30000}, {2, 28000}, {2, 0}},                  // 4
    };
}

} // namespace

// Writes low byte first over bytes that must already exist. A negative value keeps its low 16
// bits, so -1 becomes FF FF.
void PutWord16(std::vector<unsigned char>& bytes, std::size_t at, int value) {
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

std::vector<Song> GeneratedVl1Segments() {
    std::vector<Song> segments;
    // Song 1 (segment 0 three times, segment 1 twice) lasts about eight seconds, so a test that
    // starts the game finds it still playing.
    Song first = {{5, 1140}, {5, 1355}, {5, 1521}, {10, 1140}};
    // Segment 0 lasts 25 + 12 * 8 = 121 ticks and segment 1 lasts 12 * 10 = 120, so song 1 comes
    // to 3 * 121 + 2 * 120 = 603 ticks.
    const Song rise = Phrase(1600, 12, 8, -40);
    first.insert(first.end(), rise.begin(), rise.end());
    segments.push_back(first);
    segments.push_back(Phrase(1200, 12, 10, 30));
    for (int s = 2; s < 18; ++s) {
        if (s == 2) { // belongs to no song
            segments.push_back({{40, 0}});
            continue;
        }
        // The length, start and step all vary with s, so the segments can be told apart. Segment 5
        // has six notes of 4 ticks from divisor 1385 in steps of 85, and then gets a rest as its
        // third entry.
        const int ticks = 3 + s % 4;
        segments.push_back(Phrase(900 + 97 * s, 4 + s % 3, ticks, 60 + 5 * s));
        if (s % 5 == 0) // a rest inside the phrase
            segments.back().insert(segments.back().begin() + 2, VlNote{static_cast<std::uint16_t>(ticks), 0});
    }
    return segments;
}

std::vector<pcspk::LoopSong> GeneratedVl1Loops() {
    static constexpr int kRow[5] = {1, 1, 1, 0, -1};
    static constexpr int kDepth[5] = {30, 20, 14, 10, 0};
    // Six loops are returned but only five are filled; the last keeps its default values.
    std::vector<pcspk::LoopSong> loops(6);
    const std::vector<Song> notes = Vl1LoopNotes();
    for (std::size_t i = 0; i < 5; ++i) {
        loops[i].notes = notes[i];
        // Row -1 marks a loop without vibrato, whose depth and offsets also stay at their
        // defaults.
        if (kRow[i] < 0)
            continue;
        loops[i].vibrato = true;
        loops[i].depth = kDepth[i];
        for (std::size_t j = 0; j < 8; ++j)
            loops[i].offsets[j] = kVl1VibratoRows[kRow[i]][j];
    }
    return loops;
}

std::vector<Song> GeneratedVl1Songs() {
    static constexpr int kOrder[5][10] = {{0, 0, 0, 1, 1, -1},
                                          {3, 3, 3, 4, 4, 5, -1},
                                          {6, 6, 6, 7, 7, 8, 9, 9, 10, 11},
                                          {12, 12, 12, 13, 13, 13, 14, -1},
                                          {15, 15, 15, 16, 17, -1}};
    const std::vector<Song> segments = GeneratedVl1Segments();
    std::vector<Song> songs;
    for (const auto& row : kOrder) {
        Song song;
        // A -1 ends a song early. The third row uses all ten places and ends with the array
        // instead.
        for (int s : row) {
            if (s < 0)
                break;
            song.insert(song.end(), segments[static_cast<std::size_t>(s)].begin(),
                        segments[static_cast<std::size_t>(s)].end());
        }
        songs.push_back(song);
    }
    return songs;
}

void PutVl1PcSpeakerData(std::vector<unsigned char>& image, const std::vector<Song>& segments) {
    Grow(image, kVl1ImageEnd + 64);
    std::copy(std::begin(kTimerSetup), std::end(kTimerSetup), image.begin() + kVl1TimerSetupAt);
    // Clears the whole block first, so nothing already in the image is left behind the last
    // segment.
    std::fill_n(image.begin() + kVl1SongBlockAt, kVl1SongBlockSize, 0);
    // The first four bytes of the block stay 0, and the segments start after them.
    std::size_t at = kVl1SongBlockAt + 4;
    for (const Song& segment : segments) {
        PutNotes(image, at, segment, kVl1SongBlockAt + kVl1SongBlockSize - at);
        // Steps over the notes and their ending pair: segment 0 has 16 notes and takes 68 bytes.
        // The room passed above shrinks by the same amount, so the last segment cannot run out of
        // the block.
        at += 4 * (segment.size() + 1);
    }
    const std::vector<Song> loops = Vl1LoopNotes();
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t start = kVl1LoopNotesAt + kVl1LoopNoteOffsets[i];
        // Each loop may reach only to the start of the next, so its ending pair cannot overwrite a
        // neighbour; the last loop has 64 bytes.
        const std::size_t room = i < 4 ? kVl1LoopNoteOffsets[i + 1] - kVl1LoopNoteOffsets[i] : 64;
        PutNotes(image, start, loops[i], room);
    }
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t j = 0; j < 8; ++j)
            PutWord16(image, kVl1VibratoRowsAt + 16 * r + 2 * j, kVl1VibratoRows[r][j]);
}

std::vector<Vl2Track> GeneratedVl2Tracks() {
    // Song 1 lasts about four seconds.
    Song intro = {{6, 2000}, {6, 1500}, {12, 1000}};
    const Song fall = Phrase(1000, 8, 8, 60);
    intro.insert(intro.end(), fall.begin(), fall.end());
    // The number after the notes is how often the track plays. The intro stands at tracks 0, 3 and
    // 5, and GeneratedVl2Songs starts a song at each, so these eight tracks make three songs.
    return {
        {intro, 1},
        {Phrase(1800, 6, 4, 80), 6},
        {Phrase(2600, 4, 8, -200), 2},
        {intro, 1},
        {{{4, 3000}, {4, 0}, {4, 2500}, {4, 0}, {8, 2000}}, 3},
        {intro, 2},
        {Phrase(1200, 8, 3, 40), 2},
        {{{16, 4000}}, 1},
    };
}

std::vector<pcspk::LoopSong> GeneratedVl2Loops() {
    std::vector<pcspk::LoopSong> loops(6);
    const std::vector<Song> notes = Vl2LoopNotes();
    for (std::size_t i = 0; i < 6; ++i) {
        // Loops reach their settings through the record index. Loop 1 uses record 2, with row 1
        // and depth 0, so it gets offsets but no vibrato.
        const Vl2Record& record = kVl2Records[kVl2LoopRecord[i]];
        loops[i].notes = notes[i];
        loops[i].coarseStep = true;
        loops[i].depth = record.depth;
        loops[i].offsetCount = std::clamp(record.count, 1, 8);
        loops[i].vibrato = record.depth != 0;
        // All eight offsets are copied even when the count is smaller, as the 4 of loop 0 is.
        for (std::size_t j = 0; j < 8; ++j)
            loops[i].offsets[j] = kVl2OffsetRows[record.row][j];
    }
    return loops;
}

std::vector<Song> GeneratedVl2Songs() {
    const std::vector<Vl2Track> tracks = GeneratedVl2Tracks();
    std::vector<Song> songs;
    for (const Vl2Track& track : tracks) {
        // A song starts wherever the opening track's notes come again. They are compared by
        // content, so another track given the same notes would also split a song.
        if (songs.empty() || track.notes == tracks[0].notes)
            songs.emplace_back();
        for (int r = 0; r < track.repeats; ++r)
            songs.back().insert(songs.back().end(), track.notes.begin(), track.notes.end());
    }
    return songs;
}

void PutVl2PcSpeakerData(std::vector<unsigned char>& image, const std::vector<Vl2Track>& tracks) {
    // The places below count from the data segment, so this base is added to each of them.
    const std::size_t b = kVl2DataSegmentAt;
    Grow(image, b + kVl2TracksEnd + 64);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t j = 0; j < 8; ++j)
            PutWord16(image, b + kVl2OffsetRowsAt + 16 * r + 2 * j, kVl2OffsetRows[r][j]);
    // A record is five words, of which the first and last are 0.
    for (std::size_t d = 0; d < 5; ++d) {
        const std::size_t at = b + kVl2RecordsAt + 10 * d;
        PutWord16(image, at, 0);
        PutWord16(image, at + 2, kVl2Records[d].row);
        PutWord16(image, at + 4, kVl2Records[d].depth);
        PutWord16(image, at + 6, kVl2Records[d].count);
        PutWord16(image, at + 8, 0);
    }
    // The parameter word holds a record index, the same one GeneratedVl2Loops looks up.
    for (std::size_t i = 0; i < 6; ++i)
        PutWord16(image, b + kVl2ParameterWords[i], kVl2LoopRecord[i]);
    const std::vector<Song> loops = Vl2LoopNotes();
    static constexpr std::size_t kRoom[6] = {44, 32, 36, 16, 80, 52};
    // The notes start 4 bytes into a loop's place. The room covers the ending pair as well: the
    // eight notes of loop 5 take 36 of its 52 bytes.
    for (std::size_t i = 0; i < 6; ++i)
        PutNotes(image, b + kVl2LoopNoteOffsets[i] + 4, loops[i], kRoom[i]);
    std::size_t at = b + kVl2TracksAt;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        // Between tracks stands the pair 0, 1, while 0, 0 ends the whole list, so the second word
        // tells the two apart.
        if (t > 0) {
            PutWord16(image, at, 0);
            PutWord16(image, at + 2, 1);
            at += 4;
        }
        for (const VlNote& note : tracks[t].notes) {
            PutWord16(image, at, note.duration);
            PutWord16(image, at + 2, note.divisor);
            at += 4;
        }
        PutWord16(image, b + kVl2RepeatTableAt + 2 * t, tracks[t].repeats);
    }
    // Counts the ending pair and the table's closing -1 as well. Eight tracks make a table of 18
    // bytes, which must stop before parameter word 4, already written above.
    if (at + 4 > b + kVl2TracksEnd || kVl2RepeatTableAt + 2 * tracks.size() + 2 > kVl2ParameterWords[4])
        throw std::runtime_error("generated PC-speaker data: tracks do not fit");
    PutWord16(image, at, 0);
    PutWord16(image, at + 2, 0);
    PutWord16(image, b + kVl2RepeatTableAt + 2 * tracks.size(), -1);
}

std::vector<unsigned char> PlainExe(const std::vector<unsigned char>& image) {
    exepack::MzExe exe;
    exe.e_minalloc = 0x100;
    exe.e_maxalloc = 0xFFFF;
    exe.body = image;
    std::vector<unsigned char> out;
    if (!exepack::WriteMz(exe, out))
        throw std::runtime_error("generated PC-speaker executable does not fit an MZ header");
    return out;
}

std::vector<unsigned char> MakePcSpeakerExe(int game) {
    std::vector<unsigned char> image;
    // Any number other than 2 gives the game 1 layout.
    if (game == 2)
        PutVl2PcSpeakerData(image, GeneratedVl2Tracks());
    else
        PutVl1PcSpeakerData(image, GeneratedVl1Segments());
    return PlainExe(image);
}

} // namespace testsupport
