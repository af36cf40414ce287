#include "AmigaMusicWriter.h"

#include <algorithm>

namespace testsupport {

namespace {

void PutBE16(std::vector<unsigned char>& out, int value) {
    const auto word = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<unsigned char>(word >> 8));
    out.push_back(static_cast<unsigned char>(word & 0xFF));
}

// Stream bytes.
constexpr unsigned char kIns = 0x80, kMark = 0x81, kJump = 0x82, kRepeat = 0x83, kSpeedUp = 0x84,
                        kSpeedDown = 0x85, kTransUp = 0x86, kTransDown = 0x87, kVolUp = 0x88, kVolDown = 0x89,
                        kRest = 0x90, kTempoUp = 0x92, kTempoDown = 0x93, kTempo = 0x94, kNextSong = 0x95,
                        kVolume = 0x96, kSpeed = 0x97, kEnd = 0xA0;

} // namespace

std::vector<unsigned char> EncodeAmigaSongs(const std::vector<AmigaSongStreams>& songs, bool songEnd) {
    std::vector<unsigned char> out;
    for (const AmigaSongStreams& song : songs) {
        for (const AmigaStream& stream : song) {
            out.insert(out.end(), stream.begin(), stream.end());
            out.push_back(0xFF);
        }
        if (songEnd)
            out.push_back(0xEF);
    }
    return out;
}

std::vector<unsigned char> EncodeAmigaInstruments(const std::vector<AmigaInstrumentRecord>& instruments, int game) {
    std::vector<unsigned char> out;
    for (const AmigaInstrumentRecord& r : instruments) {
        for (int value : {r.envelope, r.oneShot, r.bank, r.length, r.offset})
            PutBE16(out, value);
        if (game == 2)
            out.insert(out.end(), 8, 0);
    }
    return out;
}

std::vector<unsigned char> EncodeAmigaEnvelopes(const std::vector<std::array<std::int16_t, 16>>& envelopes) {
    std::vector<unsigned char> out;
    for (const auto& e : envelopes)
        for (std::int16_t value : e)
            PutBE16(out, value);
    return out;
}

std::vector<unsigned char> MakeAmigaNoteFile() {
    // Song 0: an arpeggio repeated with marks, a transposed answer, bass with volume swells,
    // drums with rests, and a held pad of the instrument without an envelope.
    const AmigaSongStreams song0 = {
        AmigaStream{kSpeed, 2, kTempo, 35, kIns, 0, kVolume, 50, kMark, 0, 0, 2, 4, 2, 7, 2, 12, 2, kRepeat, 0x10,
                    kTransUp, 2, kMark, 1, 5, 2, 9, 2, kRepeat, 0x11, kTransDown, 2, kRest, 4, kJump, 0},
        AmigaStream{kIns, 1, kVolume, 40, kMark, 0, 0, 8, 5, 8, kVolUp, 8, 7, 8, kVolDown, 8, kJump, 0},
        AmigaStream{kIns, 2, kMark, 0, 24, 2, kRest, 2, 24, 2, 24, 2, kJump, 0},
        AmigaStream{kIns, 7, kVolume, 20, kMark, 0, 19, 16, kRest, 16, kJump, 0},
    };
    // Song 1: faster rows and tempo changes on the fast-envelope instrument; channel 0 moves on
    // to the next song when its phrase is played out.
    const AmigaSongStreams song1 = {
        AmigaStream{kIns, 3, kMark, 0, 12, 1, 14, 1, 16, 1, kRepeat, 0x30, kTempoUp, 5, 17, 2, kTempoDown, 5,
                    kSpeedUp, 1, 19, 2, kSpeedDown, 1, 21, 4, kNextSong},
        AmigaStream{kIns, 1, kVolume, 48, kMark, 0, 2, 4, 9, 4, kJump, 0},
        AmigaStream{kIns, 2, kMark, 0, 30, 1, kRest, 3, kJump, 0},
        AmigaStream{kRest, 8, kIns, 5, 26, 8, kNextSong},
    };
    // Song 2: the instrument that changes bank between the games, repeated without end.
    const AmigaSongStreams song2 = {
        AmigaStream{kIns, 4, kVolume, 64, kMark, 0, 0, 4, 7, 4, kRepeat, 0x00},
        AmigaStream{kIns, 0, kVolume, 30, kMark, 0, 12, 3, 16, 3, 19, 2, kRepeat, 0x00},
        AmigaStream{kIns, 2, kMark, 0, 28, 2, kRepeat, 0x00},
        AmigaStream{kRest, 1, kMark, 0, kRest, 8, kJump, 0},
    };
    // Song 3: the victory piece, one phrase and the end.
    const AmigaSongStreams song3 = {
        AmigaStream{12, 2, 16, 2, 19, 2, 24, 8, kRest, 4, kEnd},
        AmigaStream{kMark, 0, 24, 4, 28, 4, kJump, 0},
        AmigaStream{kMark, 0, 0, 8, 7, 8, kJump, 0},
        AmigaStream{kMark, 0, 30, 2, kRest, 2, kJump, 0},
    };
    return EncodeAmigaSongs({song0, song1, song2, song3});
}

std::vector<unsigned char> MakeAmigaRunawayNoteFile(std::size_t body, bool firstNote) {
    std::vector<AmigaSongStreams> songs(4);
    for (AmigaSongStreams& song : songs) {
        for (std::size_t ch = 0; ch < song.size(); ++ch) {
            AmigaStream& stream = song[ch];
            if (firstNote && ch == 0)
                stream.insert(stream.end(), {12, 1});
            for (unsigned char mark = 0; mark < 5; ++mark)
                stream.insert(stream.end(), {kMark, mark});
            for (std::size_t i = 0; i < body + ch; ++i)
                stream.insert(stream.end(), {i % 2 == 0 ? kVolUp : kVolDown, 1});
            // Count nibble 14: each stretch plays 15 times.
            for (int mark = 4; mark >= 0; --mark)
                stream.insert(stream.end(), {kRepeat, static_cast<unsigned char>(0xE0 | mark)});
            stream.insert(stream.end(), {kJump, 0});
        }
    }
    return EncodeAmigaSongs(songs);
}

AmigaSongStreams MakeAmigaRestingSong(int loops, bool firstNote) {
    AmigaSongStreams song;
    for (std::size_t ch = 0; ch < song.size(); ++ch) {
        AmigaStream& stream = song[ch];
        if (firstNote)
            stream.insert(stream.end(), {12, 1});
        for (int mark = 0; mark < std::max(loops, 1); ++mark)
            stream.insert(stream.end(), {kMark, static_cast<unsigned char>(mark)});
        stream.insert(stream.end(), {kRest, static_cast<unsigned char>(2 + ch)});
        // Count nibble 14: each stretch plays 15 times.
        for (int mark = loops - 1; mark >= 0; --mark)
            stream.insert(stream.end(), {kRepeat, static_cast<unsigned char>(0xE0 | mark)});
        stream.insert(stream.end(), {kJump, 0});
    }
    return song;
}

std::vector<unsigned char> MakeAmigaNoteFileAfterRests(int loops, const std::vector<int>& instruments) {
    const AmigaStream idle = {kMark, 0, kRest, 8, kJump, 0};
    AmigaStream notes;
    for (int instrument : instruments)
        notes.insert(notes.end(), {kIns, static_cast<unsigned char>(instrument), 12, 2});
    notes.push_back(kEnd);
    const AmigaSongStreams song = {notes, idle, idle, idle};
    return EncodeAmigaSongs({MakeAmigaRestingSong(loops), song, song, song});
}

std::vector<unsigned char> MakeAmigaInstrumentFile(int game) {
    // The generated vll0.wave holds a 64-byte triangle period at 472..983; vll1.wave is 2500
    // bytes of pattern.
    return EncodeAmigaInstruments(
        {
            {0, 0, 0, 64, 472},   // 0: triangle, rise-fall-hold
            {1, 0, 0, 128, 536},  // 1: two periods, slow rise
            {2, 1, 1, 2000, 0},   // 2: one-shot hit from the second bank
            {3, 0, 0, 64, 600},   // 3: triangle, fast rise
            {0, 0, 0, 400, 100},  // 4: pattern; game 2 plays it from the second bank
            {1, 0, 0, 32, 472},   // 5: half a period, an octave up
            {4, 0, 0, 64, 472},   // 6: the cue notes
            {99, 0, 0, 64, 472},  // 7: no such envelope
        },
        game);
}

std::vector<unsigned char> MakeAmigaEnvelopeFile() {
    return EncodeAmigaEnvelopes({
        {64, 48, 48, 0, 0, 0, 0, 0, 0x0800, 2, 1, 0, 0, 0, 0, 0},
        {40, 40, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
        {60, 0, 0, 0, 0, 0, 0, 0, 0x1000, 0x0400, 0, 0, 0, 0, 0, 0},
        {64, 64, 0, 0, 0, 0, 0, 0, 0x0300, 5, 0, 0, 0, 0, 0, 0},
        {64, 0, 0, 0, 0, 0, 0, 0, 0x0400, 0x0300, 0, 0, 0, 0, 0, 0},
    });
}

} // namespace testsupport
