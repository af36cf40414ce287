#pragma once
// Game 2's AdLib songs and effects as timelines of register writes for the YMF262 model, timed
// in samples at the chip's own rate. Pure conversions: no device, no lock, no state outside
// the arguments.
#include "audio/AdlibBank.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vl2mus {

inline constexpr std::uint32_t kChipRate = 49716;

// A song of more events is refused as no song. The game's songs are files of a few kilobytes,
// a few thousand events; this many needs a stream of at least 128 KiB, and keeps one song's
// events to 1 MiB and its timeline (at most eleven writes an event) to about 11 MiB.
inline constexpr std::size_t kMaxSongEvents = std::size_t{1} << 17;

// One register write, `time` samples after the start of its timeline.
struct RegWrite {
    std::uint32_t time = 0;
    std::uint16_t reg = 0;
    std::uint8_t value = 0;
    bool operator==(const RegWrite&) const = default;
};
using Timeline = std::vector<RegWrite>;

// One event of a song: ticks since the start, status, and up to two data bytes (0 if absent).
struct MusEvent {
    std::uint32_t time = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    bool operator==(const MusEvent&) const = default;
};

// F-number of each note within the octave, C to B.
inline constexpr int kNoteFnumbers[12] = {343, 364, 385, 408, 433, 459, 486, 515, 546, 579, 613, 650};
// Operator register offsets of melodic channels 0-5: modulator, carrier.
inline constexpr std::uint8_t kMelodicOperators[6][2] = {{0x00, 0x03}, {0x01, 0x04}, {0x02, 0x05},
                                                         {0x08, 0x0B}, {0x09, 0x0C}, {0x0A, 0x0D}};

// The five percussion voices of a song (voices 6-10).
struct DrumVoice {
    std::uint8_t firstOffset;
    int secondOffset; // -1: the drum has one operator
    int channel;      // whose frequency registers it plays at
    std::uint8_t bit; // its key bit in register 0xBD
};
inline constexpr DrumVoice kDrums[5] = {
    {0x10, 0x13, 6, 0x10}, // bass drum
    {0x14, -1, 7, 0x08},   // snare
    {0x12, -1, 8, 0x04},   // tom-tom
    {0x15, -1, 8, 0x02},   // top cymbal
    {0x11, -1, 7, 0x01},   // hi-hat
};

// Writes never share a sample: a write due at or before the timeline's last one goes one sample
// after it.
void AppendWrite(Timeline& timeline, std::uint32_t time, std::uint16_t reg, std::uint8_t value);
// The five registers of one operator at offset `offset`, with `level` as its total level.
void WriteOperator(Timeline& timeline, std::uint32_t time, int offset, const PatchOperator& op, int level);
// Total level (0-63) of a note's carrier from the note's velocity.
int LevelFromVelocity(int velocity);
// f-number and block of a note, fractional for bent notes.
struct Frequency {
    int fnumber = 0;
    int block = 0;
    bool operator==(const Frequency&) const = default;
};
Frequency NoteToFrequency(double note);
// Frequency registers of `channel` for `note`, keyed on or not.
void NoteOn(Timeline& timeline, std::uint32_t time, int channel, int note, bool key);

// Effect building blocks; channels 0-5 only, any other channel appends nothing.
void PlayPatchNote(Timeline& timeline, const Patch& patch, int channel, int velocity, int note,
                   std::uint32_t start, std::uint32_t length);
// `bend` 0-16383 around 8192 moves the note by up to `range` semitones either way; keyed on.
void BendNote(Timeline& timeline, int channel, int baseNote, int bend, int range, std::uint32_t time);
void SetNoteLevel(Timeline& timeline, const Patch& patch, int channel, int velocity, std::uint32_t time);

// Songs: false when the file is no song (70 bytes or less, no event, or more than
// kMaxSongEvents, which sets `tooLong` when given).
bool ParseSong(const std::uint8_t* bytes, std::size_t length, std::vector<MusEvent>& events,
               bool* tooLong = nullptr);
// How many leading bytes ParseSong reads to reach its answer: up to the last event it takes,
// or the one that makes the song too long. Cut there, a song parses as it did whole.
std::size_t SongUsedBytes(const std::uint8_t* bytes, std::size_t length);
// A timeline that would pass `maxWrites` is refused as soon as it does (empty, with `tooLong`
// set when given), having held no more than `maxWrites` and one event's writes.
Timeline BuildSongTimeline(const std::vector<MusEvent>& events, const std::vector<Patch>& patches,
                           int ticksPerSecond, std::size_t maxWrites = SIZE_MAX, bool* tooLong = nullptr);

// Effects.
const Patch* FindPatch(const std::vector<Patch>& patches, const std::string& name);
// Lays out groups of writes, each spaced on its own, as one timeline in time order; writes of
// equal time keep the order of their groups.
Timeline LayOutGroups(const std::vector<Timeline>& groups);
// `random` 0-7 varies the pitch of kind 1.
Timeline BuildEffect(int kind, double seconds, const std::vector<Patch>& patches, int random);
int EffectChannel(int kind);
// Samples of `steps` ticks of the 72.826 Hz timer the effects were written for.
std::uint32_t TimerSteps(int steps);

} // namespace vl2mus
