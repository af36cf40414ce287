#pragma once
// The Amiga music files of the first disk: "mvl.note" (songs of four note streams), "vll.ins"
// (instruments over the two sample banks) and "vll.env" (eight-stage envelopes), all
// big-endian. The generated disk holds the files made here; tests build their own tiny ones
// with the encoders.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

using AmigaStream = std::vector<unsigned char>;
// Four streams, without their closing 0xFF.
using AmigaSongStreams = std::array<AmigaStream, 4>;

struct AmigaInstrumentRecord {
    int envelope = 0;
    int oneShot = 0;
    int bank = 0;
    int length = 0;
    int offset = 0;
};

// Each stream closed by 0xFF; with `songEnd`, 0xEF after each song's fourth stream.
std::vector<unsigned char> EncodeAmigaSongs(const std::vector<AmigaSongStreams>& songs, bool songEnd = true);
// Records of 10 bytes in game 1, 18 in game 2 (the last eight bytes zero).
std::vector<unsigned char> EncodeAmigaInstruments(const std::vector<AmigaInstrumentRecord>& instruments,
                                                  int game);
// Sixteen signed words a record: the eight targets, then the eight rates.
std::vector<unsigned char> EncodeAmigaEnvelopes(const std::vector<std::array<std::int16_t, 16>>& envelopes);

// The generated disk's files. Four songs: 0 and 1 in the rotation loop with marks, repeats,
// tempo, speed, transpose, volume and rests, song 1 ends in a 0x95 to song 2, song 3 is the
// victory piece that ends with 0xA0. Instrument 6 plays the cue notes, 7 has no envelope;
// in game 2 instrument 4 plays from the second bank. Envelopes: 0 rises fast, falls and holds
// on two equal targets; 1 rises slowly and holds; 2 hits and falls away; 3 rises fast and
// holds; 4 (the cues) rises and falls away fast.
std::vector<unsigned char> MakeAmigaNoteFile();
std::vector<unsigned char> MakeAmigaInstrumentFile(int game);
std::vector<unsigned char> MakeAmigaEnvelopeFile();

// A note file the format takes whose rows never come round in any time the game would play it:
// four songs, each channel five loops of 15 inside one another around volume changes (commands
// that never wait), `body` of them on channel 0 and one more on each channel after, so every row
// reads as many commands as a row may and the channels line up again only after millions of
// rows. A body of 1 gives 452 bytes, each more adds 32. With `firstNote`, each song's channel 0
// opens with one note of instrument 0.
std::vector<unsigned char> MakeAmigaRunawayNoteFile(std::size_t body = 1, bool firstNote = false);

// A song of rests alone: channel n rests 2 + n rows inside `loops` loops of 15 within one another
// (0: none) and jumps back to its start, so the channels' rows line up again only after
// 15^loops x 60 rows; five loops take longer than the song check may follow them. With
// `firstNote`, each channel opens with one note of instrument 0.
AmigaSongStreams MakeAmigaRestingSong(int loops, bool firstNote = false);
// Four songs: song 0 that MakeAmigaRestingSong(loops) makes, then three songs whose channel 0
// plays one note of each of `instruments` and ends the music, the other channels resting.
std::vector<unsigned char> MakeAmigaNoteFileAfterRests(int loops, const std::vector<int>& instruments);

} // namespace testsupport
