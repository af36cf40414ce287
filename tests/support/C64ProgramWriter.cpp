/*
 * Assembles small 6502 programs that play on the C64's SID chip and packs four of them into a D64
 * disk image, loose or zipped. The programs start with their entries in the same places: play at
 * the load address, init at +3 and stop at +6. Init takes the subtune in X and has to run before
 * play does anything useful; play is then called once a tick. Assemble makes the musical programs,
 * whose state sits in bytes behind the entries, while the busy and edge programs burn a chosen
 * number of instructions and keep their state in zero page.
 */
#include "support/C64ProgramWriter.h"

#include "support/D64Writer.h"
#include "support/WholeFile.h"
#include "support/ZipWriter.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace testsupport {

// Resolves the label references on a copy of the code, so the assembler itself stays unchanged.
// Absolute operands get the label's address, low byte first, and branches get a signed distance. A
// label that was never defined makes at() throw std::out_of_range.
std::vector<std::uint8_t> Asm6502::Program() const {
    std::vector<std::uint8_t> out = bytes_;
    for (const auto& [at, label] : absolute_) {
        const std::uint16_t address = labels_.at(label);
        out[at] = static_cast<std::uint8_t>(address & 0xFF);
        out[at + 1] = static_cast<std::uint8_t>(address >> 8);
    }
    for (const auto& [at, label] : relative_) {
        // The 6502 counts a branch from the instruction after it, one past the operand byte. With
        // origin 0x1000 and the operand at index 10, a branch to 0x1000 gives 0x1000 - 0x100B =
        // -11, stored as 0xF5.
        const int offset = static_cast<int>(labels_.at(label)) - static_cast<int>(origin_ + at + 1);
        if (offset < -128 || offset > 127)
            throw std::logic_error("branch to " + label + " out of reach");
        out[at] = static_cast<std::uint8_t>(offset & 0xFF);
    }
    // The load address goes in front last, because the recorded positions count from the first
    // code byte and would be two off if it were there earlier.
    out.insert(out.begin(),
               {static_cast<std::uint8_t>(origin_ & 0xFF), static_cast<std::uint8_t>(origin_ >> 8)});
    return out;
}

namespace {

using namespace op6502;

// First SID register. The voices lie 7 registers apart, each with its control register at +4,
// whose bit 0 is the gate that starts and releases the envelope.
constexpr std::uint16_t kSid = 0xD400;

using Registers = std::array<std::uint8_t, 25>;

// The effects: subtune and its 25 SID registers (voice 1, voice 2, voice 3, filter and volume).
struct Effect {
    // Must be below 19, the size of the effect_index table, and not 10, which init takes for the
    // music.
    int subtune;
    Registers registers;
};

// Ten effects are as many as the one-byte index in Assemble can reach: the tenth ends at 25 * 9 +
// 24 = 249, and an eleventh would need 274.
const std::vector<Effect>& Effects() {
    static const std::vector<Effect> effects = {
        // Noise through the high-pass (a crash).
        {3, {0x00, 0x20, 0, 0, 0x81, 0x00, 0xF9, 0, 0,    0,    0,    0,   0,
             0,    0,    0, 0, 0,    0,    0,    0, 0x00, 0x40, 0x11, 0x4F}},
        // Sawtooth through the low-pass (a siren).
        {4, {0x00, 0x18, 0, 0, 0x21, 0x00, 0xF0, 0, 0,    0,    0,    0,   0,
             0,    0,    0, 0, 0,    0,    0,    0, 0x07, 0x60, 0x21, 0x1F}},
        // Triangle ring-modulated by voice 3.
        {6, {0x00, 0x10, 0,    0, 0x15, 0x00, 0xF0, 0, 0, 0, 0,    0,   0,
             0,    0x00, 0x07, 0, 0,    0x10, 0,    0, 0, 0, 0x00, 0x0F}},
        // Pulse hard-synced to voice 3, band-pass.
        {8, {0x00, 0x12, 0x00, 0x04, 0x43, 0x00, 0xF0, 0, 0,    0,    0,    0,   0,
             0,    0x00, 0x03, 0,    0,    0x10, 0,    0, 0x00, 0x50, 0x71, 0x2F}},
        // Sawtooth AND triangle through low-pass plus high-pass (a notch).
        {9, {0x00, 0x14, 0, 0, 0x31, 0x00, 0xF0, 0, 0,    0,    0,    0,   0,
             0,    0,    0, 0, 0,    0,    0,    0, 0x00, 0x30, 0x31, 0x5F}},
        // The engine's tune sound: a pulse whose width follows the parameter byte.
        {11, {0x00, 0x08, 0x00, 0x08, 0x41, 0x00, 0xF0, 0, 0, 0, 0,    0,   0,
              0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0x00, 0x0F}},
        // Fast drive-by: pulse and voice 3's noise, both filtered, low-pass plus band-pass.
        {12, {0x00, 0x0C, 0x00, 0x08, 0x41, 0x00, 0xF4, 0,    0,    0,    0,    0,   0,
              0,    0x00, 0x40, 0,    0,    0x81, 0x00, 0xF0, 0x00, 0x70, 0xF5, 0x3F}},
        // Slow drive-by: voice 2's sawtooth through the high-pass plus band-pass.
        {16, {0x00, 0x06, 0, 0, 0x21, 0x00, 0xF4, 0x00, 0x09, 0,    0,    0x21, 0x00,
              0xF4, 0,    0, 0, 0,    0,    0,    0,    0x00, 0x40, 0x02, 0x6F}},
        // Pulse AND sawtooth; voice 3's noise is switched off by the voice-3-off bit.
        {17, {0x00, 0x16, 0x00, 0x08, 0x61, 0x00, 0xF0, 0,    0, 0, 0,    0,   0,
              0,    0x00, 0x30, 0,    0,    0x81, 0x00, 0xF0, 0, 0, 0x00, 0x8F}},
        // Triangle AND pulse, voice 2's noise, every filter mode at once.
        {18, {0x00, 0x10, 0x00, 0x06, 0x51, 0x00, 0xF0, 0x00, 0x20, 0,    0,    0x81, 0x00,
              0xF0, 0,    0,    0,    0,    0,    0,    0,    0x05, 0x90, 0xF3, 0x7F}},
    };
    return effects;
}

// The shared shape of every program; `effects` adds the effect subtunes.
std::vector<std::uint8_t> Assemble(const std::vector<std::uint8_t>& notes, int ticks, C64SongEnd end,
                                   std::uint8_t waveform, bool effects, int effectTicks, std::uint16_t load) {
    Asm6502 a(load);
    // Fixed places behind the three jumps (9 bytes) and nine zero bytes, so 18 is the first free
    // offset. A byte added or removed before the play label moves the data away from these
    // addresses.
    const std::uint16_t param = load + 18, active = load + 19, timer = load + 20, index = load + 21,
                        mode = load + 22, subtune = load + 23, control = load + 24;
    a.Abs(kJmp, "play");
    a.Abs(kJmp, "init");
    a.Abs(kJmp, "stop");
    for (int i = 0; i < 9; ++i)
        a.Byte(0);
    a.Byte(0x20); // parameter byte
    for (int i = 0; i < 6; ++i)
        a.Byte(0); // active, timer, index, mode, subtune, control

    a.Label("play");
    a.Abs(kLdaAbs, active);
    a.Branch(kBne, "playing");
    a.Op(kRts);
    a.Label("playing");
    a.Abs(kLdaAbs, mode);
    a.Branch(kBne, "effect_tick");
    // Init and the loop end set the timer to 1, so the next call brings it to 0 and starts a note
    // at once.
    a.Abs(kDecAbs, timer);
    a.Branch(kBne, "done");
    a.Abs(kLdyAbs, index);
    // A zero note ends the list, so the notes themselves must not be 0. The index is one byte,
    // which limits the list to 255 notes and the closing zero.
    a.Abs(kLdaAbsY, "notes");
    a.Branch(kBeq, "end");
    a.Abs(kStaAbs, kSid + 1);
    // Stored as one byte: 1 to 255 calls a note, while 0 would wrap on the first decrement and
    // last 256.
    a.Imm(kLdaImm, static_cast<std::uint8_t>(ticks));
    a.Abs(kStaAbs, timer);
    a.Abs(kLdaAbs, control);
    // Writes the waveform with the gate off and then on again; without the first write the gate
    // would stay set and the envelope would not restart for the new note.
    a.Abs(kStaAbs, kSid + 4);
    a.Imm(kOraImm, 0x01);
    a.Abs(kStaAbs, kSid + 4);
    a.Op(kIny);
    a.Abs(kStyAbs, index);
    a.Label("done");
    a.Op(kRts);
    a.Label("end");
    if (end == C64SongEnd::Loop) {
        // Only rewinds; the first note sounds on the next call. The last note therefore holds one
        // call longer, and a round takes notes * ticks + 1 calls.
        a.Imm(kLdaImm, 0);
        a.Abs(kStaAbs, index);
        a.Imm(kLdaImm, 1);
        a.Abs(kStaAbs, timer);
    } else {
        a.Imm(kLdaImm, 0);
        // Later play calls return at once, and writing the waveform without its gate lets the last
        // note fade by its release.
        a.Abs(kStaAbs, active);
        a.Abs(kLdaAbs, control);
        a.Abs(kStaAbs, kSid + 4);
    }
    a.Op(kRts);

    a.Label("effect_tick");
    a.Abs(kIncAbs, kSid + 1);
    // Read anew on each call, so a parameter byte changed while the effect sounds takes hold at
    // the next tick.
    a.Abs(kLdaAbs, param);
    a.Abs(kStaAbs, kSid + 2);
    a.Abs(kDecAbs, timer);
    a.Branch(kBne, "done");
    a.Imm(kLdaImm, 0);
    a.Abs(kStaAbs, active);
    for (std::uint16_t voice : {0, 7, 14}) {
        a.Abs(kLdaAbs, kSid + voice + 4);
        a.Imm(kAndImm, 0xFE);
        a.Abs(kStaAbs, kSid + voice + 4);
    }
    a.Op(kRts);

    a.Label("stop");
    a.Imm(kLdaImm, 0);
    a.Abs(kStaAbs, active);
    a.Abs(kStaAbs, kSid + 4);
    a.Abs(kStaAbs, kSid + 11);
    a.Abs(kStaAbs, kSid + 18);
    a.Op(kRts);

    a.Label("init");
    a.Abs(kStxAbs, subtune);
    a.Imm(kLdaImm, 0);
    a.Abs(kStaAbs, index);
    a.Abs(kStaAbs, mode);
    a.Imm(kLdaImm, 1);
    a.Abs(kStaAbs, timer);
    a.Abs(kStaAbs, active);
    // Has to sit right before the branch, which tests its flags. X still holds the subtune, as
    // nothing above changes it.
    a.Imm(kCpxImm, 10);
    a.Branch(kBne, "not_music");
    // Copies registers 24 down to 0. The loop ends when DEY takes Y from 0 to 0xFF, which BPL sees
    // as negative.
    a.Imm(kLdyImm, 24);
    a.Label("music_regs_loop");
    a.Abs(kLdaAbsY, "music_regs");
    a.Abs(kStaAbsY, kSid);
    a.Op(kDey);
    a.Branch(kBpl, "music_regs_loop");
    a.Imm(kLdaImm, waveform);
    a.Abs(kStaAbs, control);
    a.Op(kRts);
    a.Label("not_music");
    if (effects) {
        // Subtunes from 19 up would read past the 19-byte table.
        a.Imm(kCpxImm, 19);
        a.Branch(kBcs, "none");
        a.Abs(kLdaAbsX, "effect_index");
        // Zero marks a subtune without an effect. No real entry can be 0, since each points at the
        // last register of its effect and the first of those is 24.
        a.Branch(kBeq, "none");
        a.Op(kTax);
        a.Imm(kLdyImm, 24);
        a.Label("effect_regs_loop");
        a.Abs(kLdaAbsX, "effect_regs");
        a.Abs(kStaAbsY, kSid);
        // DEX comes before DEY because BPL must test Y: X may be anywhere up to 249, and its sign
        // says nothing about the 25 registers left to copy.
        a.Op(kDex);
        a.Op(kDey);
        a.Branch(kBpl, "effect_regs_loop");
        a.Imm(kLdaImm, 1);
        a.Abs(kStaAbs, mode);
        a.Imm(kLdaImm, static_cast<std::uint8_t>(effectTicks));
        a.Abs(kStaAbs, timer);
        a.Op(kRts);
    }
    a.Label("none");
    // Init has already set the active byte; clearing it keeps play silent for a subtune the
    // program does not have.
    a.Imm(kLdaImm, 0);
    a.Abs(kStaAbs, active);
    a.Op(kRts);

    a.Label("notes");
    a.Bytes(notes);
    a.Byte(0);
    a.Label("music_regs");
    a.Bytes({0x00, 0x10, 0x00, 0x08, waveform, 0x09, 0x84, 0, 0,    0,    0,    0,   0,
             0,    0,    0,    0,    0,        0,    0,    0, 0x03, 0x80, 0x41, 0x1F});
    if (effects) {
        a.Label("effect_index");
        std::array<std::uint8_t, 19> index{};
        const auto& list = Effects();
        // The third effect, subtune 6, gets 25 * 2 + 24 = 74, and init copies its registers from
        // 74 down to 50.
        for (std::size_t i = 0; i < list.size(); ++i)
            index[static_cast<std::size_t>(list[i].subtune)] = static_cast<std::uint8_t>(25 * i + 24);
        a.Bytes({index.begin(), index.end()});
        a.Label("effect_regs");
        for (const Effect& e : list)
            a.Bytes({e.registers.begin(), e.registers.end()});
    }
    return a.Program();
}

} // namespace

std::vector<std::uint8_t> MakeC64SongProgram(const std::vector<std::uint8_t>& notes, int ticks,
                                             C64SongEnd end, std::uint16_t load) {
    // Pulse waveform with the gate bit clear, since play sets the gate itself; without the
    // effects, only subtune 10 sounds.
    return Assemble(notes, ticks, end, 0x40, false, 0, load);
}

std::vector<std::uint8_t> MakeC64EffectsProgram(int effectTicks, std::uint16_t load) {
    return Assemble({0x11, 0x16, 0x1A, 0x16, 0x0E, 0x11}, 8, C64SongEnd::Loop, 0x20, true, effectTicks, load);
}

std::vector<std::uint8_t> MakeC64BusyProgram(int outer, int inner, int loopTicks, std::size_t fileSize,
                                             std::uint16_t load) {
    constexpr std::uint16_t kActive = 0x02, kTicks = 0x03, kOuter = 0x05;
    Asm6502 a(load);
    a.Abs(kJmp, "play");
    a.Abs(kJmp, "init");
    a.Op(kRts); // stop
    a.Label("play");
    a.Abs(kLdaAbs, kActive);
    if (outer > 0) {
        // Both counts are stored as bytes and belong in 1 to 255. X starts at 0 and so turns 256
        // times, which makes a middle turn 515 instructions. For outer 2 and inner 3 the whole
        // block runs 2 + 2 * (3 + 3 * 515) = 3098.
        a.Imm(kLdaImm, static_cast<std::uint8_t>(outer));
        a.Abs(kStaAbs, kOuter);
        a.Label("outer");
        a.Imm(kLdyImm, static_cast<std::uint8_t>(inner));
        a.Label("middle");
        a.Imm(kLdxImm, 0);
        a.Label("inner");
        a.Op(kDex);
        a.Branch(kBne, "inner");
        a.Op(kDey);
        a.Branch(kBne, "middle");
        a.Abs(kDecAbs, kOuter);
        a.Branch(kBne, "outer");
    }
    // A 16-bit count of play calls: the high byte steps only when the low byte wraps to 0. Init
    // leaves it alone, so a new init does not restart the count.
    a.Abs(kIncAbs, kTicks);
    a.Branch(kBne, "counted");
    a.Abs(kIncAbs, kTicks + 1);
    a.Label("counted");
    if (loopTicks > 0) {
        constexpr std::uint8_t kCmpImm = 0xC9;
        // Sets the count back to 0 when it reaches loopTicks, so the state in memory repeats after
        // that many calls. For 300, the bytes compared are 0x2C and 0x01.
        a.Abs(kLdaAbs, kTicks);
        a.Imm(kCmpImm, static_cast<std::uint8_t>(loopTicks & 0xFF));
        a.Branch(kBne, "done");
        a.Abs(kLdaAbs, kTicks + 1);
        a.Imm(kCmpImm, static_cast<std::uint8_t>(loopTicks >> 8));
        a.Branch(kBne, "done");
        a.Imm(kLdaImm, 0);
        a.Abs(kStaAbs, kTicks);
        a.Abs(kStaAbs, kTicks + 1);
    }
    a.Label("done");
    a.Op(kRts);
    a.Label("init");
    a.Imm(kLdaImm, 1);
    a.Abs(kStaAbs, kActive);
    a.Op(kRts);
    std::vector<std::uint8_t> file = a.Program();
    // The size includes the two load address bytes. A smaller fileSize leaves the program whole
    // instead of cutting it.
    if (file.size() < fileSize)
        file.resize(fileSize, 0);
    return file;
}

namespace {

// Code that runs exactly `count` instructions (X and Y clobbered): two-level DEX/DEY loops of up
// to 131,586 instructions each, and NOPs for what they leave.
void Busy(Asm6502& a, int count) {
    int label = 0;
    while (count >= 8) {
        const int chunk = std::min(count, 131000);
        // LDY, LDX, then 2 per inner turn and 2 per outer turn: 4 + 2 * x + 514 * (y - 1).
        const int work = chunk - 4;
        // Counts the outer turns after the first, each 514 instructions. The 2 held back leave x
        // at least 1, as an X of 0 would turn 256 times. For a count of 1001, work is 997, outer 1
        // and x 241, which makes 1000 and leaves one NOP.
        const int outer = std::min(255, std::max(0, work - 2) / 514);
        const int x = std::min(256, (work - 514 * outer) / 2);
        // Labels are shared by the whole program, and Busy is called several times for one, so the
        // current address goes into the name.
        const std::string name = "busy" + std::to_string(a.Here()) + "_" + std::to_string(label++);
        a.Imm(kLdyImm, static_cast<std::uint8_t>(outer + 1));
        a.Imm(kLdxImm, static_cast<std::uint8_t>(x & 0xFF));
        a.Label(name);
        a.Op(kDex);
        a.Branch(kBne, name);
        a.Op(kDey);
        a.Branch(kBne, name);
        count -= 4 + 2 * x + 514 * outer;
    }
    // Nothing is emitted for a count of 0 or less, so an edge shape smaller than its fixed
    // instructions still runs those.
    for (; count > 0; --count)
        a.Op(kNop);
}

} // namespace

std::vector<std::uint8_t> MakeC64EdgeProgram(const C64EdgeShape& shape, std::uint16_t load) {
    constexpr std::uint16_t kActive = 0x02, kTicks = 0x03;
    Asm6502 a(load);
    a.Abs(kJmp, "play");
    a.Abs(kJmp, "init");
    a.Abs(kJmp, "stop");
    // Each call passes the stub's JSR and the entry's JMP. Play: LDA, CLC and six for the counter,
    // the work, RTS.
    a.Label("play");
    a.Abs(kLdaAbs, kActive);
    // An add with carry runs the same instructions on each call. INC with a branch, as in
    // MakeC64BusyProgram, would run one more whenever the low byte wraps and spoil the exact
    // count.
    a.Op(kClc);
    a.Abs(kLdaAbs, kTicks);
    a.Imm(kAdcImm, 1);
    a.Abs(kStaAbs, kTicks);
    a.Abs(kLdaAbs, kTicks + 1);
    a.Imm(kAdcImm, 0);
    a.Abs(kStaAbs, kTicks + 1);
    Busy(a, shape.play - 11);
    a.Op(kRts);
    // Init: LDA, STA, CPX, BNE, the work, RTS; subtune 10 passes a JMP as well.
    a.Label("init");
    a.Imm(kLdaImm, 1);
    a.Abs(kStaAbs, kActive);
    a.Imm(kCpxImm, 10);
    // The branch only hops over the JMP, so it stays in reach however much code the work for the
    // effects takes up.
    a.Branch(kBne, "effect");
    a.Abs(kJmp, "music");
    a.Label("effect");
    Busy(a, shape.init - 7);
    a.Op(kRts);
    a.Label("music");
    Busy(a, shape.musicInit - 8);
    a.Op(kRts);
    // Stop: the work, RTS.
    a.Label("stop");
    Busy(a, shape.stop - 3);
    a.Op(kRts);
    return a.Program();
}

// Taken from the effect table itself, so the list cannot drift from what the effects program
// plays. It is built once, and the reference stays valid afterwards.
const std::vector<int>& C64EffectSubtunes() {
    static const std::vector<int> subtunes = [] {
        std::vector<int> out;
        for (const Effect& e : Effects())
            out.push_back(e.subtune);
        return out;
    }();
    return subtunes;
}

namespace {

std::vector<std::uint8_t> IntroNotes() {
    std::vector<std::uint8_t> notes;
    // Eight bars of five notes, each bar one step higher: 40 notes, which at 75 ticks make 3000
    // calls and one more for the loop.
    for (int bar = 0; bar < 8; ++bar)
        for (std::uint8_t step : {0x10, 0x14, 0x18, 0x14, 0x20})
            notes.push_back(static_cast<std::uint8_t>(step + bar));
    return notes;
}

} // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> MakeC64GamePrograms() {
    return {
        // The intro plays a minute before it loops, so it is still the song heard however long
        // the program takes to start.
        {"seqbeg", MakeC64SongProgram(IntroNotes(), 75, C64SongEnd::Loop, 0x1000)},
        {"seqgar1", MakeC64EffectsProgram(25, 0x2000)},
        {"seqgar2",
         MakeC64SongProgram({0x0C, 0x0E, 0x10, 0x12, 0x14, 0x15, 0x18}, 12, C64SongEnd::Stop, 0x3000)},
        {"wseq.o", MakeC64SongProgram({0x18, 0x1C, 0x20, 0x24, 0x30}, 15, C64SongEnd::Stop, 0x4000)},
    };
}

void WriteC64Disk(
    const std::filesystem::path& folder, bool loose,
    const std::function<void(const std::string& name, std::vector<std::uint8_t>& bytes)>& patch) {
    auto programs = MakeC64GamePrograms();
    // Runs before the image is built, so changed bytes, even of another length, are what goes on
    // the disk. The names are passed as const and stay as they are.
    if (patch) {
        for (auto& [name, bytes] : programs)
            patch(name, bytes);
    }
    std::vector<std::uint8_t> image = MakeD64Image(programs);
    MakeFolder(folder);
    if (loose) {
        WriteWholeFile(folder / C64DiskFileName(true), image);
    } else {
        // The entry inside the archive has the same name as the loose file, so both forms hold the
        // same image under one name.
        ZipWriter().Add(C64DiskFileName(true), std::move(image)).WriteTo(folder / C64DiskFileName(false));
    }
}

std::string C64DiskFileName(bool loose) {
    return loose ? "VORLANC1.D64" : "vl1commodore.zip";
}

} // namespace testsupport
