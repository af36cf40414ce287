// The Amiga music's file tables, note streams and envelopes: plain code over the player's
// state, run on the audio thread (or by hand without a device).
#include "audio/AmigaMusicPlayer.h"

#include "data/ByteReader.h"
#include "data/Counted.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>

namespace {

constexpr std::size_t kInstrumentRecordVl1 = 10;
// Only the first five words of a record are read, so the last eight bytes of this longer record
// are skipped.
constexpr std::size_t kInstrumentRecordVl2 = 18;
constexpr std::size_t kEnvelopeRecord = 32;
constexpr std::uint8_t kStreamEnd = 0xFF;
constexpr std::uint8_t kSongEnd = 0xEF;

// Damaged streams can add to the speed and transpose without end; real songs stay far inside.
int Saturate(long long value) {
    // The sum arrives as a long long, so adding to a value already at the limit cannot overflow
    // before it is clamped.
    return static_cast<int>(std::clamp<long long>(value, -32767, 32767));
}

int ClampTempo(long long tempo) {
    // The lower bound keeps the tick clock's divisor away from zero; the range gives about 709
    // down to 10.8 ticks a second.
    return static_cast<int>(std::clamp<long long>(tempo, 1000, 65535));
}

// Periods of the twelve semitones in the highest octave; NoteToPeriod doubles them once for each
// octave below it.
constexpr std::array<int, 12> kOctavePeriods = {270, 254, 240, 226, 214, 202, 190, 180, 169, 160, 151, 144};

// "first" .. "tenth", then "11th", "22nd".
std::string Ordinal(std::size_t n) {
    static const char* const kWords[] = {"first", "second",  "third",  "fourth", "fifth",
                                         "sixth", "seventh", "eighth", "ninth",  "tenth"};
    if (n >= 1 && n <= std::size(kWords))
        return kWords[n - 1];
    // The tens digit is tested as well, so 11 to 13 and 112 take "th" while 22 takes "nd".
    const std::size_t last = n % 10;
    if (n % 100 / 10 == 1 || last == 0 || last > 3)
        return std::to_string(n) + "th";
    return std::to_string(n) + (last == 1 ? "st" : last == 2 ? "nd" : "rd");
}

} // namespace

// Walks the bytes four streams at a time and keeps the offset at which each stream starts. The
// bytes 01 FF 02 FF 03 FF 04 FF EF give one song, {0, 2, 4, 6}. `songs` is assigned only once the
// whole file has parsed.
std::string AmigaMusicPlayer::ReadSongs(std::span<const std::uint8_t> bytes, std::vector<Song>& songs) {
    if (bytes.empty())
        return "it is empty";
    std::vector<Song> found;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        Song song{};
        const std::string which = "its " + Ordinal(found.size() + 1) + " song";
        for (int s = 0; s < kChannels; ++s) {
            song[static_cast<std::size_t>(s)] = pos;
            // The search looks at raw bytes without decoding commands, so an argument of 0xFF ends
            // a stream too. A file that runs out before the fourth stream also fails here, since a
            // search from the end finds nothing.
            const auto end =
                std::find(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end(), kStreamEnd);
            if (end == bytes.end())
                return which + " has a stream without its end byte";
            pos = static_cast<std::size_t>(end - bytes.begin()) + 1;
            // The song end byte is optional after the fourth stream and refused after an earlier
            // one.
            if (pos < bytes.size() && bytes[pos] == kSongEnd) {
                if (s < kChannels - 1)
                    return which + " ends after " + std::to_string(s + 1) + " of its " +
                           std::to_string(kChannels) + " streams";
                ++pos;
            }
        }
        found.push_back(song);
    }
    songs = std::move(found);
    return "";
}

bool AmigaMusicPlayer::ParseNotes(std::span<const std::uint8_t> bytes, std::vector<Song>& songs) {
    return ReadSongs(bytes, songs).empty();
}

bool AmigaMusicPlayer::ParseInstruments(std::span<const std::uint8_t> bytes, bool vl2,
                                        std::vector<InstrumentDef>& instruments) {
    const std::size_t record = vl2 ? kInstrumentRecordVl2 : kInstrumentRecordVl1;
    // An empty table passes this test and gives no instruments; Refusal turns empty bytes away
    // before it gets here.
    if (bytes.size() % record != 0)
        return false;
    std::vector<InstrumentDef> found;
    found.reserve(bytes.size() / record);
    for (std::size_t at = 0; at < bytes.size(); at += record) {
        // The five words are in the order of InstrumentDef's members, which the braces below rely
        // on.
        auto word = [&](std::size_t k) { return static_cast<int>(ReadBE16(bytes.data(), at + 2 * k)); };
        found.push_back({word(0), word(1), word(2), word(3), word(4)});
    }
    // Game 2's program plays its fifth instrument from the second bank whatever the table says.
    if (vl2 && found.size() >= 5)
        found[4].bank = 1;
    instruments = std::move(found);
    return true;
}

bool AmigaMusicPlayer::ParseEnvelopes(std::span<const std::uint8_t> bytes,
                                      std::vector<EnvelopeDef>& envelopes) {
    // Unlike the instrument table, an empty envelope table is refused.
    if (bytes.empty() || bytes.size() % kEnvelopeRecord != 0)
        return false;
    std::vector<EnvelopeDef> found(bytes.size() / kEnvelopeRecord);
    for (std::size_t r = 0; r < found.size(); ++r)
        for (std::size_t k = 0; k < 16; ++k)
            found[r].e[k] =
                static_cast<std::int16_t>(ReadBE16Signed(bytes.data(), r * kEnvelopeRecord + 2 * k));
    envelopes = std::move(found);
    return true;
}

const char* AmigaMusicPlayer::FileName(MusicFile file) {
    switch (file) {
    case MusicFile::kNote:
        return "mvl.note";
    case MusicFile::kWave1:
        return "vll1.wave";
    case MusicFile::kWave0:
        return "vll0.wave";
    case MusicFile::kInstruments:
        return "vll.ins";
    case MusicFile::kEnvelopes:
        return "vll.env";
    }
    return "";
}

// Runs the same parsers as the loading code on throwaway tables, so the reason given agrees with
// what they accept. The two record tables can fail only by their size, which is why one message
// serves both.
std::string AmigaMusicPlayer::Refusal(MusicFile file, std::span<const std::uint8_t> bytes, bool vl2) {
    if (bytes.empty())
        return "it is empty";
    const auto records = [&](std::size_t record, const char* what) {
        return "its " + Counted(bytes.size(), "byte is", "bytes are") + " not whole " +
               std::to_string(record) + "-byte " + what + " records";
    };
    switch (file) {
    case MusicFile::kNote: {
        std::vector<Song> songs;
        return ReadSongs(bytes, songs);
    }
    case MusicFile::kInstruments: {
        std::vector<InstrumentDef> instruments;
        return ParseInstruments(bytes, vl2, instruments)
                   ? ""
                   : records(vl2 ? kInstrumentRecordVl2 : kInstrumentRecordVl1, "instrument");
    }
    case MusicFile::kEnvelopes: {
        std::vector<EnvelopeDef> envelopes;
        return ParseEnvelopes(bytes, envelopes) ? "" : records(kEnvelopeRecord, "envelope");
    }
    case MusicFile::kWave1:
    case MusicFile::kWave0:
        // Instruments that reach past a bank's end play silence there.
        return "";
    }
    return "";
}

// The order of the tests matters: the offset is known to lie inside the bank before it is
// subtracted from the bank's size, which would otherwise wrap round. In a bank of 100 bytes,
// offset 90 with length 20 leaves 10 bytes and is clipped; offset 99 leaves one byte and is too
// short.
AmigaMusicPlayer::InstrumentFault AmigaMusicPlayer::Fault(std::span<const InstrumentDef> instruments,
                                                          int number, std::size_t wave0Size,
                                                          std::size_t wave1Size) {
    if (number < 0 || static_cast<std::size_t>(number) >= instruments.size())
        return InstrumentFault::kMissing;
    const InstrumentDef& ins = instruments[static_cast<std::size_t>(number)];
    if (ins.bank != 0 && ins.bank != 1)
        return InstrumentFault::kNoBank;
    const std::size_t bankSize = ins.bank == 0 ? wave0Size : wave1Size;
    if (ins.offset < 0 || static_cast<std::size_t>(ins.offset) >= bankSize)
        return InstrumentFault::kPastBank;
    if (ins.length <= 0)
        return InstrumentFault::kEmpty;
    const std::size_t inBank = bankSize - static_cast<std::size_t>(ins.offset);
    if (std::min(static_cast<std::size_t>(ins.length), inBank) < static_cast<std::size_t>(kShortestSound))
        return InstrumentFault::kTooShort;
    if (static_cast<std::size_t>(ins.length) > inBank)
        return InstrumentFault::kClipped;
    return InstrumentFault::kNone;
}

// Plays the songs on a private player that has notes but no instruments or samples, and collects
// the instrument of each note it meets. The mutex guards only the kept answer, not the run, so two
// threads asking at once may both do the work and the later one's answer stays.
AmigaMusicPlayer::SongPlay AmigaMusicPlayer::SongInstruments(std::span<const std::uint8_t> notes,
                                                             const std::vector<Song>& songs) {
    // The last answer, for the note data it was found for (the songs follow from those bytes).
    static std::mutex lastMutex;
    static std::vector<std::uint8_t> lastNotes;
    static SongPlay lastPlay;
    static bool haveLast = false;
    {
        const std::lock_guard<std::mutex> lock(lastMutex);
        if (haveLast && std::equal(notes.begin(), notes.end(), lastNotes.begin(), lastNotes.end()))
            return lastPlay;
    }
    SongPlay play;
    // No songs means a whole answer without instruments, which Silent does not count as silent.
    if (songs.empty())
        return play;
    std::mt19937 random; // ResetSong's pick is replaced by each start in turn
    AmigaMusicPlayer player(&random);
    player.notes_.assign(notes.begin(), notes.end());
    player.songs_ = songs;
    // With this set, StartSequenceNote records the instrument and returns before it needs any
    // instrument table or sample bank.
    player.heard_ = &play.instruments;
    player.loaded_.store(true, std::memory_order_relaxed);
    // All that decides which rows come next; what else the rows change only shapes the sound.
    const auto where = [&player] {
        // Two values for the player, then 18 for each channel: position, wait, instrument and
        // three for each of five marks, 74 in all. The instrument is included because it decides
        // what gets recorded. Speed, transpose, tempo and volume stay out: a loop that raises the
        // transpose on each pass would otherwise look new each time.
        std::array<long long, 2 + kChannels*(3 + 3 * kMarks)> at{};
        std::size_t i = 0;
        at[i++] = player.currentSong_;
        at[i++] = player.playing_.load(std::memory_order_relaxed) ? 1 : 0;
        for (const ChannelState& c : player.channels_) {
            at[i++] = static_cast<long long>(c.position);
            at[i++] = c.wait;
            at[i++] = c.instrument;
            for (int m = 0; m < kMarks; ++m) {
                const auto k = static_cast<std::size_t>(m);
                at[i++] = static_cast<long long>(c.marks[k]);
                at[i++] = c.markSet[k] ? 1 : 0;
                at[i++] = c.counters[k];
            }
        }
        return at;
    };
    // Rows come round for good once one repeats; the rows between two sightings of it are all
    // those that follow. Brent's search needs only the one row it waits to see again. The work
    // for all the songs together is bounded by the budget, whatever loops the streams hold. Each
    // start has its own share of it, with what the starts before it left over, so a song that
    // never comes round cannot keep the check from the songs after it.
    long long spent = 0;
    const int rotation = static_cast<int>(std::min<std::size_t>(kRotationSongs, songs.size()));
    const bool victory = songs.size() > static_cast<std::size_t>(kVictorySong);
    const int starts = rotation + (victory ? 1 : 0);
    for (int start = 0; start < starts; ++start) {
        // With four starts the first may spend 2,000,000. If it comes round after 400,000, the
        // second may go on until the total reaches 400,000 + 7,600,000 / 3 = 2,933,333. The last
        // start divides by one and gets all that is left.
        const long long limit = spent + (kSongCheckBudget - spent) / (starts - start);
        if (start < rotation) {
            player.ResetSong();
            player.currentSong_ = start;
            for (int ch = 0; ch < kChannels; ++ch)
                player.FreshChannel(ch);
            player.playing_.store(true, std::memory_order_relaxed);
        } else {
            player.PlaySequence(kVictorySong, kVictoryTempo, kVictoryInstruments, kVictoryVolumes);
        }
        auto seen = where();
        long long power = 1;
        long long since = 0;
        while (player.playing_.load(std::memory_order_relaxed)) {
            // Running out ends only this start; the instruments found so far are kept and the next
            // start still runs.
            if (spent >= limit) {
                play.whole = false;
                break;
            }
            player.bytesRead_ = 0;
            player.ProcessRow();
            spent += kSongCheckRowCost + player.bytesRead_;
            ++since;
            const auto now = where();
            if (now == seen)
                break;
            // The remembered row moves forward after 1, 2, 4, 8... rows, so it ends up inside the
            // loop even when the song has an introduction. For a loop of three rows from the very
            // start, it moves to row 1, then row 3, and row 6 matches it.
            if (since == power) {
                seen = now;
                power *= 2;
                since = 0;
            }
        }
    }
    std::sort(play.instruments.begin(), play.instruments.end());
    const std::lock_guard<std::mutex> lock(lastMutex);
    lastNotes.assign(notes.begin(), notes.end());
    lastPlay = play;
    haveLast = true;
    return play;
}

bool AmigaMusicPlayer::Silent(std::span<const InstrumentDef> instruments, const SongPlay& songs,
                              std::size_t wave0Size, std::size_t wave1Size) {
    // Songs of no note at all are as the file has them, not a loss.
    return songs.whole && !songs.instruments.empty() &&
           std::all_of(songs.instruments.begin(), songs.instruments.end(),
                       [&](int n) { return Unheard(Fault(instruments, n, wave0Size, wave1Size)); });
}

int AmigaMusicPlayer::NoteToPeriod(int note) {
    // A transpose can push a note below zero, where the remainder would index outside the table.
    const int n = std::max(note, 0);
    const int period = kOctavePeriods[static_cast<std::size_t>(n % 12)];
    // Note 12 with a transpose of 84 is 96: the first table entry, 270, shifted by 10 - 8 gives
    // 1080. From 120 up the top octave repeats, as the shift would turn negative from 132.
    return n >= 120 ? period : period << (10 - n / 12);
}

double AmigaMusicPlayer::PeriodToStep(int period) const {
    // NoteToPeriod gives nothing below 144, but other callers pass their own period, and zero
    // would divide by zero.
    if (period < 1)
        return 0;
    // Period 1080 reads about 3314 sample bytes a second, or 0.075 of a byte for each output
    // sample at 44100 Hz.
    return 3579545.0 / period / outputRate_;
}

// ---- envelopes ----

int AmigaMusicPlayer::EnvelopeState::Scale(int x) const {
    // Each division truncates, so their order is part of the result: 100 at volume 22 and factor 9
    // becomes 34, then 306 / 15 = 20. Volume 64 with factor 15 leaves x unchanged.
    return ((x * volume) / 64) * factor / 15;
}

int AmigaMusicPlayer::EnvelopeState::Target(int i) const {
    return i < 0 ? previous : def.e[static_cast<std::size_t>(i)];
}

void AmigaMusicPlayer::EnvelopeState::Start(const EnvelopeDef& definition, int previousValue,
                                            int channelVolume, int noteFactor) {
    def = definition;
    previous = previousValue;
    // Step divides by both volume and factor, so neither may be zero.
    volume = std::max(channelVolume, 1);
    factor = std::max(noteFactor, 1);
    // The first level comes from the high byte of the first stage's rate: 0x4000 gives 64 before
    // scaling. StartSequenceNote replaces it with 0 for notes from a stream.
    level = Scale(def.e[8] / 256);
    stage = 1;
    wait = 0;
}

// Moves the level towards target i by `step` and goes to the next stage on arrival. The direction
// comes from the unscaled targets, while the level is compared with the scaled one. A step of zero
// jumps to the target and stays in the stage, so the note holds there.
void AmigaMusicPlayer::EnvelopeState::Approach(int step, int i) {
    const int target = Scale(def.e[static_cast<std::size_t>(i)]);
    if (step == 0) {
        level = target;
        return;
    }
    const int before = Target(i - 1);
    const int goal = def.e[static_cast<std::size_t>(i)];
    // A negative step (a damaged rate word) moves away from the target; the level saturates
    // rather than overflow.
    if (goal <= before) {
        // From level 40 to target 10 with step 7 the level goes 33, 26, 19, 12 and then 10, never
        // past the target. A level already below the target snaps to it.
        if (step < level - target) {
            level = Saturate(static_cast<long long>(level) - step);
        } else {
            level = target;
            // Two equal targets in a row make a hold: the level stays and the stage does not
            // advance.
            if (goal != before)
                ++stage;
        }
    } else {
        if (step < target - level) {
            level = Saturate(static_cast<long long>(level) + step);
        } else {
            level = target;
            ++stage;
        }
    }
}

void AmigaMusicPlayer::EnvelopeState::Step() {
    // Finishing stage 8 leaves the stage at 9, so an envelope that ends above zero is closed on
    // the next tick that gets here.
    if (stage <= 0 || stage > 8) {
        stage = 0;
        return;
    }
    if (wait > 0) {
        --wait;
        return;
    }
    // Stage s has its target in e[s - 1] and its rate in e[s + 7].
    const int rate = def.e[static_cast<std::size_t>(stage + 7)];
    const int i = stage - 1;
    if (rate <= -256 || rate >= 256) {
        // A rate of 256 or more moves the level on every tick by its high byte, scaled. Setting
        // the lowest bit keeps a quiet note's step from rounding to zero, which Approach would
        // take as a jump: 1 at volume 22 scales to 0 and becomes 1.
        Approach(Scale(rate / 256) | 1, i);
    } else {
        // A smaller rate is the number of ticks for each single unit of level, stretched for
        // quieter notes because they have fewer units to cover. Rate 10 at volume 32 and factor 9
        // gives 20 * 15 / 9 = 33 ticks. A rate of zero gives no ticks and holds at the target.
        const int ticks = (((rate & 0xFF) * 64) / volume) * 15 / factor;
        if (ticks == 0) {
            Approach(0, i);
        } else {
            // This tick counts as the first, so the level moves once every `ticks` ticks.
            wait = ticks - 1;
            const int target = Scale(def.e[static_cast<std::size_t>(i)]);
            const int before = Target(i - 1);
            const int goal = def.e[static_cast<std::size_t>(i)];
            if (goal <= before) {
                // Reaching the target does not advance the stage by itself; the next turn finds
                // nothing to move and does, and the wait just set still runs before the new stage
                // begins.
                if (target < level)
                    --level;
                else if (goal != before)
                    ++stage;
            } else {
                if (level < target)
                    ++level;
                else
                    ++stage;
            }
        }
    }
    // Level zero ends the envelope in whatever stage it is. A stream's note starts at zero, so its
    // first step has to raise it or the note is over.
    if (level == 0)
        stage = 0;
}

void AmigaMusicPlayer::StepEnvelopes() {
    for (ChannelState& c : channels_) {
        // Without an envelope the level stays as StartNote set it, and nothing here ends the note.
        if (!c.sounding || !c.hasEnvelope)
            continue;
        c.envelope.Step();
        if (c.envelope.stage == 0)
            c.sounding = false;
    }
}

// ---- notes ----

bool AmigaMusicPlayer::StartNote(int channel, int period, int factor) {
    // Sets the channel up from its current instrument and volume; `channel` must be 0 to 3, as the
    // index is not checked.
    ChannelState& c = channels_[static_cast<std::size_t>(channel)];
    // The start tells the instruments Fault finds unplayable: the same test here.
    switch (Fault(instruments_, c.instrument, wave0_.size(), wave1_.size())) {
    case InstrumentFault::kMissing:
    case InstrumentFault::kNoBank:
    case InstrumentFault::kPastBank:
        return false;
    // The remaining faults go on: a clipped sample is shortened below, and an empty one leaves the
    // channel not sounding although the note is accepted.
    default:
        break;
    }
    const InstrumentDef& ins = instruments_[static_cast<std::size_t>(c.instrument)];
    const std::vector<std::int8_t>& bank = ins.bank == 0 ? wave0_ : wave1_;
    c.bank = ins.bank;
    c.sampleStart = static_cast<std::size_t>(ins.offset);
    // Cut at the bank's end; Fault has already shown that the offset lies inside the bank, so the
    // subtraction cannot wrap.
    c.sampleLength =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(ins.length, 0)),
                                               bank.size() - static_cast<std::size_t>(ins.offset)));
    c.loop = ins.oneShot == 0;
    c.playPosition = 0;
    c.step = PeriodToStep(period);
    c.sounding = c.sampleLength > 0;
    if (ins.envelope >= 0 && static_cast<std::size_t>(ins.envelope) < envelopes_.size()) {
        const auto number = static_cast<std::size_t>(ins.envelope);
        c.hasEnvelope = true;
        // The value before the first target is the word that precedes this record in the table,
        // the last one of the previous envelope; the first record has none and uses 0.
        c.envelope.Start(envelopes_[number], number > 0 ? envelopes_[number - 1].e[15] : 0, c.volume, factor);
    } else {
        c.hasEnvelope = false;
        // A fixed loudness: volume 64 with factor 9 gives 38.
        c.envelope.level = c.volume * factor / 15;
    }
    return true;
}

void AmigaMusicPlayer::StartSequenceNote(int channel, int note) {
    ChannelState& c = channels_[static_cast<std::size_t>(channel)];
    if (heard_) {
        if (std::find(heard_->begin(), heard_->end(), c.instrument) == heard_->end())
            heard_->push_back(c.instrument);
        return;
    }
    const bool started = StartNote(channel, NoteToPeriod(transpose_ + note), noteFactor_);
    // A note from a stream rises from silence under its envelope; one without an envelope
    // keeps the loudness StartNote gave it, or it would never be heard.
    if (started && !c.hasEnvelope)
        return;
    // A refused note comes here too, so the level of whatever the channel still holds drops to 0.
    c.envelope.level = 0;
}

// ---- streams ----

int AmigaMusicPlayer::TakeArgument(ChannelState& c) {
    return c.position < notes_.size() ? notes_[c.position++] : -1;
}

int AmigaMusicPlayer::PeekArgument(const ChannelState& c) const {
    return c.position < notes_.size() ? notes_[c.position] : -1;
}

void AmigaMusicPlayer::JumpToMark(ChannelState& c, int mark) {
    // The position must still be at the argument: a jump replaces it, while an unknown or unset
    // mark steps over the argument and the stream goes on.
    if (mark >= 0 && mark < kMarks && c.markSet[static_cast<std::size_t>(mark)])
        c.position = c.marks[static_cast<std::size_t>(mark)];
    else
        ++c.position; // the peeked argument
}

void AmigaMusicPlayer::RunCommand(int channel, int command) {
    ChannelState& c = channels_[static_cast<std::size_t>(channel)];
    // The commands in this first switch look after the position themselves: 0x95 and 0xA0 have no
    // argument and the jumps only peek at theirs. Any other command takes exactly one argument
    // byte, known or not.
    switch (command) {
    case 0x95:
        if (songCount_ <= 0)
            return;
        // Channel 0 moves all four channels to the next song, wrapping after the last; another
        // channel only goes back to the start of its own stream. Waits, instruments and marks
        // carry over. Since channel 0 is read first, channels that are not waiting read the new
        // song in the same row.
        if (channel == 0) {
            currentSong_ = (currentSong_ + 1) % songCount_;
            for (int ch = 0; ch < kChannels; ++ch)
                channels_[static_cast<std::size_t>(ch)].position =
                    songs_[static_cast<std::size_t>(currentSong_)][static_cast<std::size_t>(ch)];
        } else if (currentSong_ >= 0 && currentSong_ < songCount_) {
            c.position = songs_[static_cast<std::size_t>(currentSong_)][static_cast<std::size_t>(channel)];
        }
        return;
    case 0xA0:
        playing_.store(false, std::memory_order_relaxed);
        return;
    case 0x82:
    case 0x91: {
        const int x = PeekArgument(c);
        if (x >= 0)
            JumpToMark(c, x);
        return;
    }
    case 0x83: {
        const int x = PeekArgument(c);
        if (x < 0)
            return;
        const int k = x & 15;
        if (k >= kMarks) {
            ++c.position;
            return;
        }
        // A counted jump: the low four bits name the mark, the high four the number of jumps, and
        // -1 means idle. 0x32 sets the counter to 2 and jumps to mark 2, jumps again at 2 and at
        // 1, then at 0 goes idle and moves on, so the passage plays four times. A count of zero
        // leaves the counter at -1 and jumps each time. Each mark has one counter, so nested loops
        // need different marks.
        std::int16_t& counter = c.counters[static_cast<std::size_t>(k)];
        if (counter >= 1) {
            --counter;
            JumpToMark(c, k);
        } else if (counter == 0) {
            counter = -1;
            ++c.position;
        } else {
            counter = static_cast<std::int16_t>((x >> 4) - 1);
            JumpToMark(c, k);
        }
        return;
    }
    default:
        break;
    }
    // At the end of the data the command does nothing, and ProcessRow then stops the music.
    const int x = TakeArgument(c);
    if (x < 0)
        return;
    switch (command) {
    case 0x80:
        c.instrument = x;
        break;
    case 0x81:
        if (x < kMarks) {
            // The argument is already taken, so a jump resumes at the byte after this command.
            c.marks[static_cast<std::size_t>(x)] = c.position;
            c.markSet[static_cast<std::size_t>(x)] = true;
        }
        break;
    case 0x84:
        // Speed, transpose and tempo are shared by the four channels, while instrument, volume and
        // marks belong to one.
        speed_ = std::max(Saturate(static_cast<long long>(speed_) + x), 1);
        break;
    case 0x85:
        speed_ = std::max(Saturate(static_cast<long long>(speed_) - x), 1);
        break;
    case 0x86:
        transpose_ = Saturate(static_cast<long long>(transpose_) + x);
        break;
    case 0x87:
        transpose_ = Saturate(static_cast<long long>(transpose_) - x);
        break;
    case 0x88:
        c.volume = std::clamp(c.volume + x, 0, 64);
        break;
    case 0x89:
        c.volume = std::clamp(c.volume - x, 0, 64);
        break;
    case 0x90:
        // The current row counts as the first: 4 skips three more rows, and 0 and 1 both read on
        // at the next row.
        c.wait = std::max(x - 1, 0);
        break;
    case 0x92:
        // Arguments count in thousands, and a higher tempo is slower: 5 takes 35000 to 40000, from
        // about 20.3 to 17.7 ticks a second.
        tempo_ = ClampTempo(static_cast<long long>(tempo_) + x * 1000LL);
        break;
    case 0x93:
        tempo_ = ClampTempo(static_cast<long long>(tempo_) - x * 1000LL);
        break;
    case 0x94:
        tempo_ = ClampTempo(x * 1000LL);
        break;
    case 0x96:
        c.volume = std::clamp(x, 0, 64);
        break;
    case 0x97:
        speed_ = std::max(x, 1);
        break;
    default:
        break; // 100-127 and the other high bytes only skip their argument
    }
}

// Gives each channel one row: it either counts down its wait or runs commands until a note or a
// 0x90 ends the row. Channels go in order, so a transpose changed by channel 0 already applies to
// a note of channel 1 in the same row.
void AmigaMusicPlayer::ProcessRow() {
    for (int ch = 0; ch < kChannels; ++ch) {
        ChannelState& c = channels_[static_cast<std::size_t>(ch)];
        if (c.wait > 0) {
            --c.wait;
            continue;
        }
        // A channel that reaches the limit has no wait and carries on from its position in the
        // next row. A 0xA0 on one channel also keeps the later ones from reading.
        for (int read = 0; read < kMaxBytesPerRow && playing_.load(std::memory_order_relaxed); ++read) {
            // One channel running out of data stops the whole music, not just itself.
            if (c.position >= notes_.size()) {
                playing_.store(false, std::memory_order_relaxed);
                break;
            }
            const int byte = notes_[c.position++];
            ++bytesRead_;
            if (byte >= 100) {
                RunCommand(ch, byte);
                if (byte == 0x90)
                    break;
                continue;
            }
            StartSequenceNote(ch, byte);
            if (c.position >= notes_.size()) {
                playing_.store(false, std::memory_order_relaxed);
                break;
            }
            // The byte after a note is its length in rows: 4 waits three rows and reads again on
            // the fourth, and 0 counts as 1.
            c.wait = std::max(notes_[c.position++] - 1, 0);
            break;
        }
    }
}
