#pragma once
// Hand-assembled C64 sound programs in the shape the game's player expects: a load address, then
// JMP play at L, the init routine at L + 3 (subtune in X), the stop routine at L + 6, the
// engine's parameter byte at L + 18, and a play routine that starts with LDA of its active flag.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A tiny 6502 assembler: opcodes are given as bytes, operands as addresses or labels.
class Asm6502 {
  public:
    explicit Asm6502(std::uint16_t origin) : origin_(origin) {}
    std::uint16_t Here() const { return static_cast<std::uint16_t>(origin_ + bytes_.size()); }
    void Label(const std::string& name) { labels_[name] = Here(); }
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    void Bytes(const std::vector<std::uint8_t>& values) {
        bytes_.insert(bytes_.end(), values.begin(), values.end());
    }
    void Op(std::uint8_t opcode) { Byte(opcode); }
    void Imm(std::uint8_t opcode, std::uint8_t value) {
        Byte(opcode);
        Byte(value);
    }
    void Abs(std::uint8_t opcode, std::uint16_t address) {
        Byte(opcode);
        Byte(static_cast<std::uint8_t>(address & 0xFF));
        Byte(static_cast<std::uint8_t>(address >> 8));
    }
    // Absolute operand naming a label (resolved by Program).
    void Abs(std::uint8_t opcode, const std::string& label) {
        Byte(opcode);
        absolute_.emplace_back(bytes_.size(), label);
        Byte(0);
        Byte(0);
    }
    void Branch(std::uint8_t opcode, const std::string& label) {
        Byte(opcode);
        relative_.emplace_back(bytes_.size(), label);
        Byte(0);
    }
    std::uint16_t Address(const std::string& label) const { return labels_.at(label); }
    // The program file: load address, then the bytes with every label resolved.
    std::vector<std::uint8_t> Program() const;

  private:
    std::uint16_t origin_;
    std::vector<std::uint8_t> bytes_;
    std::map<std::string, std::uint16_t> labels_;
    std::vector<std::pair<std::size_t, std::string>> absolute_;
    std::vector<std::pair<std::size_t, std::string>> relative_;
};

namespace op6502 {
constexpr std::uint8_t kLdaImm = 0xA9, kLdaAbs = 0xAD, kLdaAbsX = 0xBD, kLdaAbsY = 0xB9, kStaAbs = 0x8D,
                       kStaAbsY = 0x99, kStxAbs = 0x8E, kStyAbs = 0x8C, kLdyAbs = 0xAC, kLdyImm = 0xA0,
                       kLdxAbs = 0xAE, kDecAbs = 0xCE, kIncAbs = 0xEE, kBne = 0xD0, kBeq = 0xF0, kBpl = 0x10,
                       kBcs = 0xB0, kCpxImm = 0xE0, kRts = 0x60, kJmp = 0x4C, kOraImm = 0x09, kAndImm = 0x29,
                       kClc = 0x18, kAdcImm = 0x69, kTax = 0xAA, kDex = 0xCA, kDey = 0x88, kIny = 0xC8,
                       kNop = 0xEA, kLdxImm = 0xA2;
}

// How a song's note sequence ends.
enum class C64SongEnd { Loop, Stop };

// A song program: subtune 10 plays `notes` (voice 1 frequency high bytes, each held `ticks`
// ticks) and then loops or stops itself. Other subtunes leave the tune inactive.
std::vector<std::uint8_t> MakeC64SongProgram(const std::vector<std::uint8_t>& notes, int ticks,
                                             C64SongEnd end, std::uint16_t load = 0x1000);
// The effects-and-engine program: subtune 10 is a looping song; subtunes 3, 4, 6, 8, 9, 11, 12,
// 16, 17 and 18 are effects that between them use every waveform, ring modulation, hard sync and
// every filter mode, each sweeping voice 1 up for `effectTicks` ticks and then stopping itself.
// Subtune 11 copies the parameter byte at L + 18 into voice 1's pulse width every tick.
std::vector<std::uint8_t> MakeC64EffectsProgram(int effectTicks = 25, std::uint16_t load = 0x1000);
// A tune that makes its processor work: every play call counts down `outer` x `inner` x 256
// loop turns (none when `outer` is 0), then steps a 16-bit tick counter in page 0. The counter
// goes back to 0 on reaching `loopTicks`, so the tune repeats after that many ticks; with
// `loopTicks` 0 no state comes back within 65,536 ticks. The file is padded with zeros to
// `fileSize` bytes when shorter.
std::vector<std::uint8_t> MakeC64BusyProgram(int outer, int inner, int loopTicks = 0,
                                             std::size_t fileSize = 0, std::uint16_t load = 0x1000);
// A program at the edge of the player's budgets: every call of a routine runs exactly the given
// number of instructions, counting the call stub's JSR, the entry's JMP and the routine's RTS
// (`musicInit` for subtune 10, `init` for every other subtune). The play routine steps a 16-bit
// tick counter in page 0, so no state comes back within 65,536 ticks; the tune is active from its
// init on.
struct C64EdgeShape {
    int play = 99990;
    int init = 1999990;
    int musicInit = 1999990;
    int stop = 3;
};
std::vector<std::uint8_t> MakeC64EdgeProgram(const C64EdgeShape& shape, std::uint16_t load = 0x1000);
// The subtunes the effects program answers.
const std::vector<int>& C64EffectSubtunes();

// The four programs of the game's disk, by file name: "seqbeg" (loops after a minute), "seqgar1" (effects,
// engine and a looping song), "seqgar2" (stops itself), "wseq.o" (the victory song, stops).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> MakeC64GamePrograms();

// Writes the C64 disk image "VORLANC1.D64" holding those programs into a game folder, inside
// "vl1commodore.zip" unless `loose`. `patch` may change a program's bytes before it goes on the
// disk.
void WriteC64Disk(
    const std::filesystem::path& folder, bool loose,
    const std::function<void(const std::string& name, std::vector<std::uint8_t>& bytes)>& patch = {});
// The name of the file WriteC64Disk writes into the folder.
std::string C64DiskFileName(bool loose);

} // namespace testsupport
