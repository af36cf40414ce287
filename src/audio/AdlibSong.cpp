/*
 * Turns a song's byte stream into timed register writes for the FM chip, and supplies the note and
 * patch writes for single effects. ParseSong walks the bytes after the header into events counted
 * in ticks; BuildSongTimeline then scales the ticks to chip samples and converts the events to
 * writes for six melodic voices and five drums. Writes go through AppendWrite, which keeps times
 * strictly rising, so call order is the order in which the chip gets the values. Nothing is kept
 * between calls: instrument numbers, drum key bits and last drum pitches are locals of
 * BuildSongTimeline.
 */
#include "audio/AdlibTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vl2mus {
namespace {

constexpr std::size_t kSongHeader = 70;
constexpr std::uint32_t kMaxTime = std::numeric_limits<std::uint32_t>::max();
// The most writes one event adds (a melodic program change).
constexpr std::uint32_t kMaxWritesPerEvent = 11;

bool IsMelodic(int channel) {
    return channel >= 0 && channel < 6;
}

// Feedback takes bits 1-3 and the connection bit 0: feedback 5 with connection 1 gives 0x0B.
std::uint8_t FeedbackConnection(const Patch& patch) {
    return static_cast<std::uint8_t>(((patch.feedback << 1) & 0x0E) | (patch.connection & 1));
}

// Both values share one register, so a change of level must carry the operator's key scaling along
// or it would be lost. Key scaling 2 with level 31 gives 0x9F.
std::uint8_t KeyScaledLevel(const PatchOperator& op, int level) {
    return static_cast<std::uint8_t>(((op.keyScaleLevel & 3) << 6) | (level & 63));
}

// Statuses 0xA0-0xAF take one data byte here, where standard MIDI has two. A status below 0x80
// occurs only before the stream's first status byte.
int DataBytes(int status) {
    if (status < 0x80)
        return 0;
    if ((status >= 0xA0 && status <= 0xAF) || (status >= 0xC0 && status <= 0xDF))
        return 1;
    return 2;
}

} // namespace

// Three writes due at sample 100 land at 100, 101 and 102, and one then due at 101 goes to 103.
void AppendWrite(Timeline& timeline, std::uint32_t time, std::uint16_t reg, std::uint8_t value) {
    if (!timeline.empty() && timeline.back().time >= time)
        time = timeline.back().time + 1;
    timeline.push_back({time, reg, value});
}

void WriteOperator(Timeline& timeline, std::uint32_t time, int offset, const PatchOperator& op, int level) {
    const auto reg = [&](int base) { return static_cast<std::uint16_t>(base + offset); };
    AppendWrite(timeline, time, reg(0x20),
                static_cast<std::uint8_t>(((op.envelopeType & 1) << 5) | ((op.keyScaleRate & 1) << 4) |
                                          (op.multiplier & 15)));
    AppendWrite(timeline, time, reg(0x40), KeyScaledLevel(op, level));
    AppendWrite(timeline, time, reg(0x60),
                static_cast<std::uint8_t>(((op.attack & 15) << 4) | (op.decay & 15)));
    AppendWrite(timeline, time, reg(0x80),
                static_cast<std::uint8_t>(((op.sustainLevel & 15) << 4) | (op.release & 15)));
    AppendWrite(timeline, time, reg(0xE0), static_cast<std::uint8_t>(op.waveform & 3));
}

// The chip's level is an attenuation, so loud notes get small numbers: velocity 127 gives 0, 64
// gives 31 and 0 gives 63. Song data bytes can exceed 127, and the clamp holds those at 0.
int LevelFromVelocity(int velocity) {
    return std::clamp(63 - (velocity >> 1), 0, 63);
}

Frequency NoteToFrequency(double note) {
    if (!std::isfinite(note))
        note = 0;
    // The bound keeps the conversion to int below defined for any input.
    note = std::clamp(note, -1e6, 1e6);
    const double whole = std::floor(note);
    const int n = static_cast<int>(whole);
    // Note 60 gives block 4 and f-number 343. Notes 0-11 come out at block -1, which the final
    // clamp raises to 0, so they sound like notes 12-23; notes from 108 up are likewise held at
    // block 7.
    int block = n / 12 - 1;
    // The double modulo keeps the index in 0-11 for negative notes, which a deep bend can produce:
    // -1 picks entry 11.
    double f = kNoteFnumbers[((n % 12) + 12) % 12] * std::exp2((note - whole) / 12.0);
    if (f > 1023) {
        f /= 2;
        ++block;
    }
    return {static_cast<int>(std::round(f)), std::clamp(block, 0, 7)};
}

void NoteOn(Timeline& timeline, std::uint32_t time, int channel, int note, bool key) {
    const Frequency freq = NoteToFrequency(note);
    AppendWrite(timeline, time, static_cast<std::uint16_t>(0xA0 + channel),
                static_cast<std::uint8_t>(freq.fnumber & 0xFF));
    // One register holds the key bit, the block and the top two f-number bits. Note 60 keyed on
    // writes 0x57 to the low register, then 0x20 | 0x10 | 1 = 0x31 here.
    AppendWrite(timeline, time, static_cast<std::uint16_t>(0xB0 + channel),
                static_cast<std::uint8_t>((key ? 0x20 : 0) | (freq.block << 2) | (freq.fnumber >> 8)));
}

void PlayPatchNote(Timeline& timeline, const Patch& patch, int channel, int velocity, int note,
                   std::uint32_t start, std::uint32_t length) {
    if (!IsMelodic(channel))
        return;
    const auto* ops = kMelodicOperators[channel];
    WriteOperator(timeline, start, ops[0], patch.modulator, patch.modulator.totalLevel);
    WriteOperator(timeline, start, ops[1], patch.carrier, patch.carrier.totalLevel);
    AppendWrite(timeline, start, static_cast<std::uint16_t>(0xC0 + channel), FeedbackConnection(patch));
    // Replaces the carrier level written just above from the patch with the one for this velocity,
    // before the key goes on.
    AppendWrite(timeline, start, static_cast<std::uint16_t>(0x40 + ops[1]),
                KeyScaledLevel(patch.carrier, LevelFromVelocity(velocity)));
    NoteOn(timeline, start, channel, note, true);
    // A length that would overflow the clock is cut to its last value. The patch and key-on take
    // 14 writes, so on a timeline that ends before start the key goes on at start + 13, and a
    // shorter length still keys off no earlier than start + 14.
    const std::uint32_t end = length > kMaxTime - start ? kMaxTime : start + length;
    AppendWrite(timeline, end, static_cast<std::uint16_t>(0xB0 + channel), 0);
}

void BendNote(Timeline& timeline, int channel, int baseNote, int bend, int range, std::uint32_t time) {
    if (!IsMelodic(channel))
        return;
    // With range 2, bend 12288 is 4096 above the centre and raises the note by one semitone. Bend
    // 0 lowers it by the full range, while 16383 stops just short of the full range upwards.
    const double note = baseNote + (std::clamp(bend, 0, 16383) - 8192) * static_cast<double>(range) / 8192.0;
    const Frequency freq = NoteToFrequency(note);
    AppendWrite(timeline, time, static_cast<std::uint16_t>(0xA0 + channel),
                static_cast<std::uint8_t>(freq.fnumber & 0xFF));
    // The key bit stays set so that the envelope runs on through the bend; the block is sent again
    // because a bend can cross an octave.
    AppendWrite(timeline, time, static_cast<std::uint16_t>(0xB0 + channel),
                static_cast<std::uint8_t>(0x20 | (freq.block << 2) | (freq.fnumber >> 8)));
}

// Changes the level of a sounding note without touching its key or pitch. The patch must be the
// one the channel plays, since its key scaling bits are rewritten too.
void SetNoteLevel(Timeline& timeline, const Patch& patch, int channel, int velocity, std::uint32_t time) {
    if (!IsMelodic(channel))
        return;
    AppendWrite(timeline, time, static_cast<std::uint16_t>(0x40 + kMelodicOperators[channel][1]),
                KeyScaledLevel(patch.carrier, LevelFromVelocity(std::clamp(velocity, 0, 127))));
}

namespace {

// Walks a song's event stream; `onEvent` gets each event with the position just past its
// bytes, and ends the walk by returning false.
template <typename OnEvent> void WalkSong(const std::uint8_t* bytes, std::size_t length, OnEvent onEvent) {
    std::size_t pos = kSongHeader;
    std::uint32_t time = 0;
    int status = 0;
    while (pos < length) {
        while (pos < length && bytes[pos] == 0xF8) {
            ++time;
            ++pos;
        }
        if (pos >= length)
            break;
        // Each pass consumes at least this delay byte, so the walk ends on any input. A stream
        // that stops right after a delay yields no event for it.
        time += bytes[pos++];
        if (pos >= length)
            break;
        // The byte after a delay is looked at even when it is no status and no data is read:
        // an event without a status ends before it, yet needs it there.
        const std::size_t looked = pos + 1;
        // Without a new status byte the last one still holds: 00 90 3C 40 05 3C 00 gives a note-on
        // 60 at velocity 64 on tick 0, then status 0x90 again at tick 5 with note 60 and velocity
        // 0.
        if (bytes[pos] & 0x80)
            status = bytes[pos++];
        // The closing 0xF7 is consumed as well; if it is absent, the rest of the stream is
        // skipped. Time already counted is kept.
        if (status == 0xF0) {
            while (pos < length && bytes[pos++] != 0xF7) {
            }
            continue;
        }
        if (status >= 0xF1)
            continue;
        MusEvent event{time, static_cast<std::uint8_t>(status), 0, 0};
        const int count = DataBytes(status);
        // Data bytes cut off by the end of the stream stay 0, and the event is still delivered. A
        // note-on that loses its velocity this way therefore acts as a key-off.
        if (count >= 1 && pos < length)
            event.data1 = bytes[pos++];
        if (count >= 2 && pos < length)
            event.data2 = bytes[pos++];
        if (!onEvent(event, std::max(pos, looked)))
            return;
    }
}

} // namespace

bool ParseSong(const std::uint8_t* bytes, std::size_t length, std::vector<MusEvent>& events, bool* tooLong) {
    events.clear();
    if (tooLong)
        *tooLong = false;
    if (!bytes || length <= kSongHeader)
        return false;
    bool refused = false;
    WalkSong(bytes, length, [&](const MusEvent& event, std::size_t) {
        // Tested before the push, so exactly kMaxSongEvents events are accepted and the next one
        // refuses the song.
        if (events.size() == kMaxSongEvents) {
            refused = true;
            return false;
        }
        events.push_back(event);
        return true;
    });
    if (refused) {
        events.clear();
        if (tooLong)
            *tooLong = true;
        return false;
    }
    // On every false return the event list is empty; tooLong tells a refused long song from one
    // without events.
    return !events.empty();
}

std::size_t SongUsedBytes(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes)
        return 0;
    if (length <= kSongHeader)
        return length;
    // Without an event the header alone is refused the same way; past the last event nothing
    // adds one; the event that makes a song too long is the last one read.
    std::size_t used = kSongHeader;
    std::size_t events = 0;
    WalkSong(bytes, length, [&](const MusEvent&, std::size_t end) {
        used = end;
        // The count is compared before it is raised, so the event past the limit still moves the
        // end position before the walk stops. The shortened song is then refused just as ParseSong
        // refuses the whole one.
        return events++ < kMaxSongEvents;
    });
    return used;
}

Timeline BuildSongTimeline(const std::vector<MusEvent>& events, const std::vector<Patch>& patches,
                           int ticksPerSecond, std::size_t maxWrites, bool* tooLong) {
    if (tooLong)
        *tooLong = false;
    // Room for every event at its most writes, up to the room given and one event past it, is
    // taken at once: the timeline never grows, so it never holds a doubled copy of itself, and
    // one past the room is refused before it holds more. (A held timeline is cut to its writes.)
    const std::size_t most =
        maxWrites > SIZE_MAX - kMaxWritesPerEvent ? SIZE_MAX : maxWrites + kMaxWritesPerEvent;
    // The 2 stands for the two setup writes below. A thousand events need at most 11002 entries;
    // with maxWrites 5000 the reservation is 5011.
    const std::size_t needed = events.size() > (SIZE_MAX - 2) / kMaxWritesPerEvent
                                   ? SIZE_MAX
                                   : 2 + events.size() * kMaxWritesPerEvent;
    Timeline timeline;
    timeline.reserve(std::min(needed, most));
    // At 100 ticks a second a tick is 497.16 samples, so tick 10 falls on sample 4971. A rate of
    // zero or less puts every event at sample 0, and AppendWrite strings the writes out one sample
    // apart.
    const double samplesPerTick = ticksPerSecond > 0 ? kChipRate / static_cast<double>(ticksPerSecond) : 0;
    int instrument[16] = {};
    // Copy of register 0xBD: bit 5 selects rhythm mode and the low five bits key the drums. The
    // register is written whole, so the state of the other drums has to be kept here.
    std::uint8_t rhythm = 0x20;
    // Kept per chip channel, not per drum, because snare and hi-hat share channel 7 and tom-tom
    // and cymbal share channel 8. The -1 matches no real value, so the first hit on a channel
    // writes its pitch.
    int lastFnumber[9];
    int lastBlockByte[9];
    std::fill(std::begin(lastFnumber), std::end(lastFnumber), -1);
    std::fill(std::begin(lastBlockByte), std::end(lastBlockByte), -1);
    AppendWrite(timeline, 0, 0x01, 0x20);
    AppendWrite(timeline, 0, 0xBD, 0x20);

    // A number past the end of the bank gives null. It stays stored for the voice, so later notes
    // meet the null again: melodic ones leave the level alone and drums use key scaling 0.
    const auto patchOf = [&](int voice) -> const Patch* {
        const int number = instrument[voice];
        return number >= 0 && static_cast<std::size_t>(number) < patches.size()
                   ? &patches[static_cast<std::size_t>(number)]
                   : nullptr;
    };

    for (const MusEvent& event : events) {
        if (timeline.size() > maxWrites) {
            if (tooLong)
                *tooLong = true;
            return {};
        }
        // A song whose delays run past what the sample clock holds ends there, a second of decay
        // still fitting after its last write.
        const double at = std::trunc(event.time * samplesPerTick);
        // The setup writes guarantee that back() exists. Its time is tested too, because crowded
        // writes can run ahead of their events; the sum is made in 64 bits so that it cannot wrap.
        if (at + kChipRate > kMaxTime ||
            static_cast<std::uint64_t>(timeline.back().time) + 1 + kMaxWritesPerEvent + kChipRate > kMaxTime)
            break;
        const auto time = static_cast<std::uint32_t>(at);
        // Voices 11-15 are neither drum nor melodic: their events write nothing.
        const int voice = event.status & 0x0F;
        const bool drum = voice >= 6 && voice <= 10;
        const DrumVoice* d = drum ? &kDrums[voice - 6] : nullptr;
        switch (event.status & 0xF0) {
        case 0xC0: {
            instrument[voice] = event.data1;
            const Patch* patch = patchOf(voice);
            if (!patch)
                break;
            if (drum) {
                WriteOperator(timeline, time, d->firstOffset, patch->modulator, patch->modulator.totalLevel);
                // Only the bass drum has a second operator, and with it the feedback register of
                // channel 6. The other drums take just the modulator half of their patch.
                if (d->secondOffset >= 0) {
                    WriteOperator(timeline, time, d->secondOffset, patch->carrier, patch->carrier.totalLevel);
                    AppendWrite(timeline, time, 0xC6, FeedbackConnection(*patch));
                }
            } else if (IsMelodic(voice)) {
                WriteOperator(timeline, time, kMelodicOperators[voice][0], patch->modulator,
                              patch->modulator.totalLevel);
                WriteOperator(timeline, time, kMelodicOperators[voice][1], patch->carrier,
                              patch->carrier.totalLevel);
                AppendWrite(timeline, time, static_cast<std::uint16_t>(0xC0 + voice),
                            FeedbackConnection(*patch));
            }
            break;
        }
        case 0x80:
            if (drum) {
                rhythm = static_cast<std::uint8_t>(rhythm & ~d->bit);
                AppendWrite(timeline, time, 0xBD, rhythm);
            } else if (IsMelodic(voice)) {
                // Zero clears the block and high f-number bits along with the key; the next NoteOn
                // sends them again. The event's note number is not compared, so any note-off ends
                // the voice's note.
                AppendWrite(timeline, time, static_cast<std::uint16_t>(0xB0 + voice), 0);
            }
            break;
        case 0x90: {
            const int note = event.data1;
            const int velocity = event.data2;
            if (drum) {
                if (velocity != 0) {
                    const Patch* patch = patchOf(voice);
                    const bool twoOps = d->secondOffset >= 0;
                    const int carrier = twoOps ? d->secondOffset : d->firstOffset;
                    const int ksl = patch ? (twoOps ? patch->carrier : patch->modulator).keyScaleLevel : 0;
                    AppendWrite(timeline, time, static_cast<std::uint16_t>(0x40 + carrier),
                                static_cast<std::uint8_t>(((ksl & 3) << 6) | LevelFromVelocity(velocity)));
                    const Frequency freq = NoteToFrequency(note);
                    // The 0x20 key bit is left out because drums are keyed through register 0xBD.
                    const int blockByte = (freq.block << 2) | (freq.fnumber >> 8);
                    const int c = d->channel;
                    if (freq.fnumber != lastFnumber[c] || blockByte != lastBlockByte[c]) {
                        AppendWrite(timeline, time, static_cast<std::uint16_t>(0xA0 + c),
                                    static_cast<std::uint8_t>(freq.fnumber & 0xFF));
                        AppendWrite(timeline, time, static_cast<std::uint16_t>(0xB0 + c),
                                    static_cast<std::uint8_t>(blockByte));
                        lastFnumber[c] = freq.fnumber;
                        lastBlockByte[c] = blockByte;
                    }
                    // The chip restarts an envelope when the key goes from off to on, so a drum
                    // still keyed is released first. For a bass drum alone, 0x20 is written here
                    // and 0x30 below, at least one sample apart.
                    rhythm = static_cast<std::uint8_t>(rhythm & ~d->bit);
                    AppendWrite(timeline, time, 0xBD, rhythm);
                    rhythm = static_cast<std::uint8_t>(rhythm | d->bit);
                } else {
                    rhythm = static_cast<std::uint8_t>(rhythm & ~d->bit);
                }
                AppendWrite(timeline, time, 0xBD, rhythm);
            } else if (IsMelodic(voice)) {
                if (velocity == 0) {
                    AppendWrite(timeline, time, static_cast<std::uint16_t>(0xB0 + voice), 0);
                    break;
                }
                if (const Patch* patch = patchOf(voice))
                    AppendWrite(timeline, time,
                                static_cast<std::uint16_t>(0x40 + kMelodicOperators[voice][1]),
                                KeyScaledLevel(patch->carrier, LevelFromVelocity(velocity)));
                // A voice still keyed is not released first, so it moves to the new pitch without
                // restarting its envelope.
                NoteOn(timeline, time, voice, note, true);
            }
            break;
        }
        default:
            break;
        }
    }
    // The test in the loop runs before each event, so the writes of the last event are checked
    // here.
    if (timeline.size() > maxWrites) {
        if (tooLong)
            *tooLong = true;
        return {};
    }
    return timeline;
}

} // namespace vl2mus
