/*
 * Builds AdLib instrument banks and event songs as byte vectors. MakeAdlibBank lays out a list of
 * patches as little-endian words, while AdlibSongWriter appends delays, status bytes and data to
 * one growing buffer and remembers the last status so that a repeated one can be left out. Song
 * drives that writer through a whole piece, and GeneratedAdlibSongs calls it with four sets of
 * sizes. The songs name their instruments by position in GeneratedAdlibPatches, so the patch list
 * and the patch constants must change together.
 */
#include "AdlibWriter.h"

namespace testsupport {
namespace {

void PutWord(std::vector<unsigned char>& out, int value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void PutOperator(std::vector<unsigned char>& out, const vl2mus::PatchOperator& op, int feedback,
                 int connection) {
    // The connection is stored inverted: connection 0 is written as 1. The two zero words hold
    // their places in the 13-word record, and the waveform is left out because MakeAdlibBank
    // writes both waveforms after the second operator.
    for (int value : {op.keyScaleLevel, op.multiplier, feedback, op.attack, op.sustainLevel, op.envelopeType,
                      op.decay, op.release, op.totalLevel, 0, 0, op.keyScaleRate, 1 - connection})
        PutWord(out, value);
}

vl2mus::Patch MakePatch(const std::string& name, vl2mus::PatchOperator modulator,
                        vl2mus::PatchOperator carrier, int feedback, int connection) {
    vl2mus::Patch patch;
    patch.name = name;
    patch.modulator = modulator;
    patch.carrier = carrier;
    patch.feedback = feedback;
    patch.connection = connection;
    return patch;
}

// ksl, mult, attack, sustain level, envelope type, decay, release, total level, ksr, waveform.
vl2mus::PatchOperator Op(int ksl, int mult, int attack, int sustain, int hold, int decay, int release,
                         int level, int ksr, int wave) {
    // Filled by position, so this order has to match the order in which PatchOperator declares its
    // fields; two swapped integers would still compile.
    return {ksl, mult, attack, sustain, hold, decay, release, level, ksr, wave};
}

} // namespace

std::vector<unsigned char> MakeAdlibBank(const std::vector<vl2mus::Patch>& patches) {
    std::vector<unsigned char> out;
    const int n = static_cast<int>(patches.size());
    PutWord(out, 0);
    PutWord(out, n);
    // Offset of the patch data: 6 bytes for these three words and 9 for each name. With 17 patches
    // that is 9 * 17 + 6 = 159.
    PutWord(out, 9 * n + 6);
    for (const vl2mus::Patch& patch : patches) {
        // A name takes exactly 9 bytes, cut or filled with zeros, because the offset above counts
        // on it; a name of 9 characters has no closing zero.
        std::string name = patch.name.substr(0, 9);
        name.resize(9, '\0');
        out.insert(out.end(), name.begin(), name.end());
    }
    for (const vl2mus::Patch& patch : patches) {
        PutOperator(out, patch.modulator, patch.feedback, patch.connection);
        // Feedback and connection travel with the modulator. The carrier's slots get 0 and 1, and
        // the 1 comes out as a zero word. A patch takes 2 * 13 + 2 = 28 words, 56 bytes.
        PutOperator(out, patch.carrier, 0, 1);
        PutWord(out, patch.modulator.waveform);
        PutWord(out, patch.carrier.waveform);
    }
    return out;
}

AdlibSongWriter::AdlibSongWriter() : bytes_(70, 0) {
    const std::string title = "generated song";
    std::copy(title.begin(), title.end(), bytes_.begin());
}

AdlibSongWriter& AdlibSongWriter::Delay(std::uint32_t ticks) {
    while (ticks > 255) {
        bytes_.push_back(0xF8);
        --ticks;
    }
    // Written even for 0 ticks, since Event puts a delay in front of its status without exception.
    bytes_.push_back(static_cast<unsigned char>(ticks));
    return *this;
}

AdlibSongWriter& AdlibSongWriter::Event(std::uint32_t ticks, int status, std::initializer_list<int> data,
                                        bool running) {
    Delay(ticks);
    if (!running || status != status_)
        bytes_.push_back(static_cast<unsigned char>(status));
    // Kept up to date even when the byte was left out. Raw does not touch it, so a running event
    // after raw bytes is still compared with the status of the last Event.
    status_ = status;
    for (int d : data)
        bytes_.push_back(static_cast<unsigned char>(d));
    return *this;
}

AdlibSongWriter& AdlibSongWriter::Raw(std::initializer_list<int> bytes) {
    for (int b : bytes)
        bytes_.push_back(static_cast<unsigned char>(b));
    return *this;
}

// Song picks patches by index: 9 to 16 are piano, bass, strings and the five drums, so a patch
// inserted before them shifts the instruments. The four drums after bdrum define only the
// modulator.
std::vector<vl2mus::Patch> GeneratedAdlibPatches() {
    return {
        MakePatch("hitcar", Op(0, 1, 15, 4, 0, 4, 6, 10, 0, 0), Op(0, 1, 15, 6, 0, 5, 5, 0, 0, 0), 6, 0),
        MakePatch("crash", Op(1, 3, 14, 5, 0, 3, 7, 8, 1, 1), Op(0, 2, 15, 7, 0, 4, 6, 2, 0, 0), 7, 0),
        MakePatch("turn", Op(0, 2, 12, 3, 1, 2, 5, 16, 0, 0), Op(0, 1, 13, 4, 1, 3, 4, 4, 1, 2), 3, 0),
        MakePatch("turn1", Op(0, 4, 11, 2, 1, 2, 5, 20, 0, 2), Op(1, 1, 12, 3, 1, 2, 6, 6, 0, 0), 5, 0),
        MakePatch("part", Op(0, 7, 15, 2, 1, 1, 8, 12, 0, 0), Op(0, 3, 15, 2, 1, 1, 8, 3, 0, 1), 4, 1),
        MakePatch("paint", Op(0, 1, 10, 1, 1, 1, 3, 30, 0, 3), Op(0, 1, 9, 1, 1, 1, 3, 5, 0, 0), 2, 0),
        MakePatch("police", Op(0, 1, 14, 1, 1, 1, 4, 18, 0, 0), Op(0, 1, 14, 1, 1, 1, 4, 0, 0, 1), 1, 0),
        MakePatch("piano1", Op(1, 1, 15, 5, 0, 3, 5, 14, 1, 0), Op(0, 1, 15, 6, 0, 3, 4, 0, 1, 0), 3, 0),
        MakePatch("motor", Op(0, 3, 15, 0, 1, 0, 0, 11, 0, 1), Op(0, 1, 6, 0, 1, 0, 6, 8, 1, 3), 3, 0),
        MakePatch("piano", Op(1, 1, 15, 5, 0, 3, 5, 20, 1, 0), Op(0, 1, 15, 6, 0, 3, 4, 0, 1, 0), 4, 0),
        MakePatch("bass", Op(0, 0, 15, 3, 1, 2, 6, 14, 0, 1), Op(2, 1, 15, 4, 1, 2, 6, 0, 0, 0), 6, 0),
        MakePatch("strings", Op(0, 1, 7, 2, 1, 1, 5, 24, 0, 0), Op(0, 2, 6, 2, 1, 1, 5, 2, 0, 0), 2, 1),
        MakePatch("bdrum", Op(0, 0, 15, 6, 0, 6, 7, 8, 0, 0), Op(1, 0, 15, 7, 0, 6, 7, 0, 0, 0), 5, 0),
        MakePatch("snare", Op(2, 0, 15, 7, 0, 7, 8, 0, 0, 0), {}, 0, 0),
        MakePatch("tom", Op(1, 2, 15, 6, 0, 6, 7, 2, 0, 0), {}, 0, 0),
        MakePatch("cymbal", Op(0, 1, 15, 5, 0, 5, 9, 4, 0, 0), {}, 0, 0),
        MakePatch("hihat", Op(3, 1, 15, 8, 0, 8, 9, 6, 0, 0), {}, 0, 0),
    };
}

namespace {

// Patch numbers in GeneratedAdlibPatches.
constexpr int kPiano = 9;
constexpr int kBass = 10;
constexpr int kStrings = 11;
constexpr int kDrumPatches[5] = {12, 13, 14, 15, 16};

// `bars` bars of a melody over a bass line and a drum pattern, 120 ticks a beat; `voices`
// melodic voices, `drums` of the five drums; the melody's instrument changes each bar when
// `changes`.
std::vector<unsigned char> Song(int bars, int voices, int drums, int firstNote, bool changes) {
    AdlibSongWriter song;
    for (int v = 0; v < voices; ++v)
        song.Event(0, 0xC0 + v, {v == 0 ? kBass : v % 2 ? kPiano : kStrings});
    // Drums take channels 6 to 10, directly above the melodic voices, so there is room for at most
    // six voices.
    for (int d = 0; d < drums; ++d)
        song.Event(0, 0xC6 + d, {kDrumPatches[d]});
    // Eight steps cover two bars of four beats; a third bar starts the phrase again.
    static constexpr int kSteps[8] = {0, 4, 7, 12, 7, 4, 2, 5};
    // Ticks still owed to the next event. Whichever event comes first takes them and the others at
    // that moment use 0, so a wait is neither lost nor counted twice.
    std::uint32_t pending = 0;
    for (int bar = 0; bar < bars; ++bar) {
        if (changes && bar > 0) {
            // Voice 1 was given the piano at the start, so bar 0 needs no change; bar 1 switches
            // to strings and bar 2 back to piano.
            song.Event(pending, 0xC1, {bar % 2 ? kStrings : kPiano});
            pending = 0;
        }
        for (int beat = 0; beat < 4; ++beat) {
            const int step = kSteps[(bar * 4 + beat) % 8];
            // The bass note and, in running status, the melody an octave up on voice 0.
            song.Event(pending, 0x90, {firstNote - 12 + step, 100});
            song.Event(0, 0x90, {firstNote + step, 90}, true);
            for (int v = 1; v < voices; ++v)
                song.Event(0, 0x90 + v, {firstNote + step + 4 * v, 80 + 10 * v});
            // Drum 0 strikes on beats 0 and 2, drum 1 on beats 1 and 3, and the other three on
            // beat 1 alone.
            for (int d = 0; d < drums; ++d)
                if ((beat + d) % (d == 0 ? 2 : d + 1) == 0)
                    song.Event(0, 0x96 + d, {36 + 2 * d + beat, 127 - 8 * d});
            pending = 60;
            // The same test and note numbers as at the strike, so each drum struck is released.
            // The first release carries the 60 ticks; without one, the bass note's end carries
            // them.
            for (int d = 0; d < drums; ++d)
                if ((beat + d) % (d == 0 ? 2 : d + 1) == 0) {
                    song.Event(pending, 0x86 + d, {36 + 2 * d + beat, 0});
                    pending = 0;
                }
            song.Event(pending, 0x80, {firstNote - 12 + step, 0});
            song.Event(0, 0x90, {firstNote + step, 0});
            for (int v = 1; v < voices; ++v)
                song.Event(0, 0x80 + v, {firstNote + step + 4 * v, 0});
            pending = 60;
        }
    }
    // Takes the 60 ticks left over from the last beat, which would otherwise drop off the end of
    // the song.
    song.Event(pending, 0xF0, {0x43, 0x10, 0xF7});
    song.Event(0, 0x80, {0, 0});
    return song.Bytes();
}

} // namespace

std::vector<std::pair<std::string, std::vector<unsigned char>>> GeneratedAdlibSongs() {
    return {
        {"MVLBEG.MUS", Song(2, 3, 5, 60, true)},
        {"MVL24.MUS", Song(3, 4, 3, 55, false)},
        {"MVL2.MUS", Song(3, 6, 5, 62, true)},
        {"MVL21.MUS", Song(2, 2, 2, 67, false)},
    };
}

} // namespace testsupport
