/*
 * Emulates a 6502 processor whose memory is reached only through read, write and optional cycle
 * callbacks. One list of documented opcodes is expanded at compile time into a table of decoded
 * entries, which feeds both the inlined steps used by the run loop and the table of handler
 * pointers used for executing a single instruction. Each instruction first turns its addressing
 * mode into a 16-bit address, then applies its operation to that address. The loop works on a
 * partial local copy of the registers, so the copy must be stored and reloaded around anything
 * that uses the processor object itself. Reset loads PC from memory, so the bus must answer before
 * it is called.
 */
#include "audio/Cpu6502.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// The values index kModeNames and the handler array, so a new mode goes before kModeCount and
// needs its name at the same position. INX adds X before the pointer is read from page zero; INY
// adds Y to the pointer after it is read.
enum Mode : uint8_t { IMP, ACC, IMM, ZER, ZEX, ZEY, ABS, ABX, ABY, ABI, INX, INY, REL, kModeCount };

// INX_ and INY_ carry an underscore because both enums are unscoped and Mode already has INX and
// INY. The accumulator shifts are separate operations because they work on A and never touch the
// bus. The order must match kOpNames, with kOpCount last.
enum Op : uint8_t {
    ADC,
    AND,
    ASL,
    ASL_ACC,
    BCC,
    BCS,
    BEQ,
    BIT,
    BMI,
    BNE,
    BPL,
    BRK,
    BVC,
    BVS,
    CLC,
    CLD,
    CLI,
    CLV,
    CMP,
    CPX,
    CPY,
    DEC,
    DEX,
    DEY,
    EOR,
    INC,
    INX_,
    INY_,
    JMP,
    JSR,
    LDA,
    LDX,
    LDY,
    LSR,
    LSR_ACC,
    NOP,
    ORA,
    PHA,
    PHP,
    PLA,
    PLP,
    ROL,
    ROL_ACC,
    ROR,
    ROR_ACC,
    RTI,
    RTS,
    SBC,
    SEC,
    SED,
    SEI,
    STA,
    STX,
    STY,
    TAX,
    TAY,
    TSX,
    TXA,
    TXS,
    TYA,
    UNDEFINED,
    kOpCount
};

struct Documented {
    uint8_t opcode;
    Mode mode;
    Op op;
    uint8_t cycles;
};

// The published NMOS 6502 opcode table: opcode, addressing mode, mnemonic, base cycles.
constexpr Documented kDocumented[] = {
    {0x00, IMP, BRK, 7},     {0x01, INX, ORA, 6},  {0x05, ZER, ORA, 3},     {0x06, ZER, ASL, 5},
    {0x08, IMP, PHP, 3},     {0x09, IMM, ORA, 2},  {0x0A, ACC, ASL_ACC, 2}, {0x0D, ABS, ORA, 4},
    {0x0E, ABS, ASL, 6},     {0x10, REL, BPL, 2},  {0x11, INY, ORA, 5},     {0x15, ZEX, ORA, 4},
    {0x16, ZEX, ASL, 6},     {0x18, IMP, CLC, 2},  {0x19, ABY, ORA, 4},     {0x1D, ABX, ORA, 4},
    {0x1E, ABX, ASL, 7},     {0x20, ABS, JSR, 6},  {0x21, INX, AND, 6},     {0x24, ZER, BIT, 3},
    {0x25, ZER, AND, 3},     {0x26, ZER, ROL, 5},  {0x28, IMP, PLP, 4},     {0x29, IMM, AND, 2},
    {0x2A, ACC, ROL_ACC, 2}, {0x2C, ABS, BIT, 4},  {0x2D, ABS, AND, 4},     {0x2E, ABS, ROL, 6},
    {0x30, REL, BMI, 2},     {0x31, INY, AND, 5},  {0x35, ZEX, AND, 4},     {0x36, ZEX, ROL, 6},
    {0x38, IMP, SEC, 2},     {0x39, ABY, AND, 4},  {0x3D, ABX, AND, 4},     {0x3E, ABX, ROL, 7},
    {0x40, IMP, RTI, 6},     {0x41, INX, EOR, 6},  {0x45, ZER, EOR, 3},     {0x46, ZER, LSR, 5},
    {0x48, IMP, PHA, 3},     {0x49, IMM, EOR, 2},  {0x4A, ACC, LSR_ACC, 2}, {0x4C, ABS, JMP, 3},
    {0x4D, ABS, EOR, 4},     {0x4E, ABS, LSR, 6},  {0x50, REL, BVC, 2},     {0x51, INY, EOR, 5},
    {0x55, ZEX, EOR, 4},     {0x56, ZEX, LSR, 6},  {0x58, IMP, CLI, 2},     {0x59, ABY, EOR, 4},
    {0x5D, ABX, EOR, 4},     {0x5E, ABX, LSR, 7},  {0x60, IMP, RTS, 6},     {0x61, INX, ADC, 6},
    {0x65, ZER, ADC, 3},     {0x66, ZER, ROR, 5},  {0x68, IMP, PLA, 4},     {0x69, IMM, ADC, 2},
    {0x6A, ACC, ROR_ACC, 2}, {0x6C, ABI, JMP, 5},  {0x6D, ABS, ADC, 4},     {0x6E, ABS, ROR, 6},
    {0x70, REL, BVS, 2},     {0x71, INY, ADC, 5},  {0x75, ZEX, ADC, 4},     {0x76, ZEX, ROR, 6},
    {0x78, IMP, SEI, 2},     {0x79, ABY, ADC, 4},  {0x7D, ABX, ADC, 4},     {0x7E, ABX, ROR, 7},
    {0x81, INX, STA, 6},     {0x84, ZER, STY, 3},  {0x85, ZER, STA, 3},     {0x86, ZER, STX, 3},
    {0x88, IMP, DEY, 2},     {0x8A, IMP, TXA, 2},  {0x8C, ABS, STY, 4},     {0x8D, ABS, STA, 4},
    {0x8E, ABS, STX, 4},     {0x90, REL, BCC, 2},  {0x91, INY, STA, 6},     {0x94, ZEX, STY, 4},
    {0x95, ZEX, STA, 4},     {0x96, ZEY, STX, 4},  {0x98, IMP, TYA, 2},     {0x99, ABY, STA, 5},
    {0x9A, IMP, TXS, 2},     {0x9D, ABX, STA, 5},  {0xA0, IMM, LDY, 2},     {0xA1, INX, LDA, 6},
    {0xA2, IMM, LDX, 2},     {0xA4, ZER, LDY, 3},  {0xA5, ZER, LDA, 3},     {0xA6, ZER, LDX, 3},
    {0xA8, IMP, TAY, 2},     {0xA9, IMM, LDA, 2},  {0xAA, IMP, TAX, 2},     {0xAC, ABS, LDY, 4},
    {0xAD, ABS, LDA, 4},     {0xAE, ABS, LDX, 4},  {0xB0, REL, BCS, 2},     {0xB1, INY, LDA, 5},
    {0xB4, ZEX, LDY, 4},     {0xB5, ZEX, LDA, 4},  {0xB6, ZEY, LDX, 4},     {0xB8, IMP, CLV, 2},
    {0xB9, ABY, LDA, 4},     {0xBA, IMP, TSX, 2},  {0xBC, ABX, LDY, 4},     {0xBD, ABX, LDA, 4},
    {0xBE, ABY, LDX, 4},     {0xC0, IMM, CPY, 2},  {0xC1, INX, CMP, 6},     {0xC4, ZER, CPY, 3},
    {0xC5, ZER, CMP, 3},     {0xC6, ZER, DEC, 5},  {0xC8, IMP, INY_, 2},    {0xC9, IMM, CMP, 2},
    {0xCA, IMP, DEX, 2},     {0xCC, ABS, CPY, 4},  {0xCD, ABS, CMP, 4},     {0xCE, ABS, DEC, 6},
    {0xD0, REL, BNE, 2},     {0xD1, INY, CMP, 5},  {0xD5, ZEX, CMP, 4},     {0xD6, ZEX, DEC, 6},
    {0xD8, IMP, CLD, 2},     {0xD9, ABY, CMP, 4},  {0xDD, ABX, CMP, 4},     {0xDE, ABX, DEC, 7},
    {0xE0, IMM, CPX, 2},     {0xE1, INX, SBC, 6},  {0xE4, ZER, CPX, 3},     {0xE5, ZER, SBC, 3},
    {0xE6, ZER, INC, 5},     {0xE8, IMP, INX_, 2}, {0xE9, IMM, SBC, 2},     {0xEA, IMP, NOP, 2},
    {0xEC, ABS, CPX, 4},     {0xED, ABS, SBC, 4},  {0xEE, ABS, INC, 6},     {0xF0, REL, BEQ, 2},
    {0xF1, INY, SBC, 5},     {0xF5, ZEX, SBC, 4},  {0xF6, ZEX, INC, 6},     {0xF8, IMP, SED, 2},
    {0xF9, ABY, SBC, 4},     {0xFD, ABX, SBC, 4},  {0xFE, ABX, INC, 7},
};
// Catches a row lost or added by accident, but not a wrong or repeated opcode: of two rows with
// the same opcode, the later one would win in Decode. The other 105 opcodes stay UNDEFINED.
static_assert(sizeof(kDocumented) / sizeof(kDocumented[0]) == 151);

// One entry per opcode value. A cycle count of 0 marks an undefined opcode, and the run loop
// depends on that to stop.
struct Decoded {
    Mode mode;
    Op op;
    uint8_t cycles;
    uint8_t pagePenalty;
};

// The extra cycle on a page crossing belongs to the instructions that only read their
// operand (a store or read-modify-write always takes the long path), and to branches.
constexpr bool HasPagePenalty(Mode mode, Op op) {
    // For a branch this only fills in the table's penalty field. Step charges branches by its own
    // rule, because they also cost a cycle for being taken.
    if (mode == REL)
        return true;
    if (mode != ABX && mode != ABY && mode != INY)
        return false;
    // STA is absent on purpose: its indexed forms already list the longer time, for example 5
    // cycles for 0x9D against 4 for LDA at 0xBD.
    return op == ORA || op == AND || op == EOR || op == ADC || op == LDA || op == CMP || op == SBC ||
           op == LDX || op == LDY;
}

constexpr std::array<Decoded, 256> Decode() {
    std::array<Decoded, 256> table{};
    // Every slot is first made undefined, so the opcodes not in the list need no rows of their
    // own.
    for (auto& entry : table)
        entry = {IMP, UNDEFINED, 0, 0};
    for (const Documented& d : kDocumented)
        table[d.opcode] = {d.mode, d.op, d.cycles, static_cast<uint8_t>(HasPagePenalty(d.mode, d.op))};
    return table;
}
// Being constexpr lets Step read its entry as a compile-time constant and choose its mode and
// operation by template.
constexpr std::array<Decoded, 256> kDecoded = Decode();

// Indexed by Mode, so the order must follow that enum exactly.
constexpr const char* kModeNames[kModeCount] = {"IMP", "ACC", "IMM", "ZER", "ZEX", "ZEY", "ABS",
                                                "ABX", "ABY", "ABI", "INX", "INY", "REL"};
// Indexed by Op. The compiler checks only that there are not too many names, not that they are in
// the right order; a missing one would leave a null pointer at the end.
constexpr const char* kOpNames[kOpCount] = {
    "ADC", "AND", "ASL", "ASL_ACC", "BCC", "BCS",     "BEQ", "BIT", "BMI",     "BNE", "BPL", "BRK", "BVC",
    "BVS", "CLC", "CLD", "CLI",     "CLV", "CMP",     "CPX", "CPY", "DEC",     "DEX", "DEY", "EOR", "INC",
    "INX", "INY", "JMP", "JSR",     "LDA", "LDX",     "LDY", "LSR", "LSR_ACC", "NOP", "ORA", "PHA", "PHP",
    "PLA", "PLP", "ROL", "ROL_ACC", "ROR", "ROR_ACC", "RTI", "RTS", "SBC",     "SEC", "SED", "SEI", "STA",
    "STX", "STY", "TAX", "TAY",     "TSX", "TXA",     "TXS", "TYA", "(null)"};

} // namespace

struct Cpu6502::Impl {
    // The registers while instructions run. PC, P and the per-instruction flags are copied
    // into a local for the step loop so that they stay in machine registers across the bus
    // callbacks, which could otherwise alias the processor and force a reload after every
    // memory access. A, X, Y and S are used in place: copying them as well costs more in
    // register pressure than it saves.
    struct Regs {
        uint16_t pc;
        bool pageCrossed;
        bool branchTaken;
        uint8_t& a;
        uint8_t& x;
        uint8_t& y;
        uint8_t& s;
        uint8_t p;
    };

    // The initialisers are positional and must follow the field order of Regs. Until Store is
    // called, the processor's own PC and P are out of date, so a bus callback that looked at them
    // would see the values from the last Store, and a change it made to them would be overwritten.
    static Regs Load(Cpu6502& c) {
        return {c.pc_, c.pageCrossed_, c.branchTaken_, c.a_, c.x_, c.y_, c.s_, c.p_};
    }
    // Only the copied fields need writing back. A, X, Y and S are references, so changes to them
    // have already reached the processor.
    static void Store(Cpu6502& c, const Regs& r) {
        c.pc_ = r.pc;
        c.pageCrossed_ = r.pageCrossed;
        c.branchTaken_ = r.branchTaken;
        c.p_ = r.p;
    }

    static uint8_t Read(Cpu6502& c, uint16_t address) { return c.read_(address); }
    static void Write(Cpu6502& c, uint16_t address, uint8_t value) { c.write_(address, value); }
    // PC is 16 bits wide, so fetching at 0xFFFF continues at 0x0000.
    [[gnu::always_inline]] static uint8_t Fetch(Cpu6502& c, Regs& r) { return c.read_(r.pc++); }
    [[gnu::always_inline]] static uint16_t FetchWord(Cpu6502& c, Regs& r) {
        const uint8_t lo = c.read_(r.pc);
        const uint8_t hi = c.read_(static_cast<uint16_t>(r.pc + 1));
        r.pc = static_cast<uint16_t>(r.pc + 2);
        return static_cast<uint16_t>(lo | (hi << 8));
    }
    static uint16_t ReadVector(Cpu6502& c, uint16_t at) {
        return static_cast<uint16_t>(c.read_(at) | (c.read_(static_cast<uint16_t>(at + 1)) << 8));
    }
    // The stack lives at 0x0100 to 0x01FF and S points at the next free byte, so the write comes
    // before the decrement. S wraps within 8 bits: a push with S at 0x00 writes 0x0100 and leaves
    // S at 0xFF.
    [[gnu::always_inline]] static void Push(Cpu6502& c, Regs& r, uint8_t value) {
        c.write_(static_cast<uint16_t>(0x100 + r.s), value);
        --r.s;
    }
    // Mirrors Push: S moves first, because it points one below the last byte pushed.
    [[gnu::always_inline]] static uint8_t Pull(Cpu6502& c, Regs& r) {
        ++r.s;
        return c.read_(static_cast<uint16_t>(0x100 + r.s));
    }
    // N is copied straight from bit 7 of the value, which works only because kFlagN has that same
    // bit position. The other flags are left alone.
    [[gnu::always_inline]] static void SetNZ(Regs& r, uint8_t v) {
        r.p = static_cast<uint8_t>((r.p & ~(kFlagN | kFlagZ)) | (v & kFlagN) | (v == 0 ? kFlagZ : 0));
    }
    [[gnu::always_inline]] static void SetFlag(Regs& r, uint8_t flag, bool on) {
        r.p = static_cast<uint8_t>(on ? (r.p | flag) : (r.p & ~flag));
    }
    // PLP and RTI: bits 4 and 5 are not stored in the chip, so they keep their values.
    [[gnu::always_inline]] static void PullStatus(Cpu6502& c, Regs& r) {
        const uint8_t kept = kFlagB | kFlagU;
        r.p = static_cast<uint8_t>((r.p & kept) | (Pull(c, r) & ~kept));
    }

    // --- Addressing modes --------------------------------------------------------------

    template <Mode M> [[gnu::always_inline]] static uint16_t Address(Cpu6502& c, Regs& r) {
        if constexpr (M == IMP || M == ACC) {
            // The operations paired with these modes ignore the address, so 0 is just a filler.
            return 0;
        } else if constexpr (M == IMM) {
            // Returns the address of the operand byte instead of its value, so that Operate can
            // read it over the bus as it does for every other mode.
            return r.pc++;
        } else if constexpr (M == ZER) {
            return Fetch(c, r);
        } else if constexpr (M == ZEX) {
            // The cast keeps the sum in page zero: operand 0xF0 with X = 0x20 gives 0x0010, not
            // 0x0110.
            return static_cast<uint8_t>(Fetch(c, r) + r.x);
        } else if constexpr (M == ZEY) {
            return static_cast<uint8_t>(Fetch(c, r) + r.y);
        } else if constexpr (M == ABS) {
            return FetchWord(c, r);
        } else if constexpr (M == ABX || M == ABY) {
            const uint16_t base = FetchWord(c, r);
            const uint8_t index = M == ABX ? r.x : r.y;
            // A carry out of the low byte means that the access lands in the next page. Base
            // 0x12F0 with index 0x20 gives 0xF0 + 0x20 = 0x110, so the flag is set and the address
            // is 0x1310.
            r.pageCrossed = (base & 0xFF) + index > 0xFF;
            return static_cast<uint16_t>(base + index);
        } else if constexpr (M == ABI) {
            const uint16_t pointer = FetchWord(c, r);
            // No carry into the pointer's high byte: JMP ($12FF) reads $12FF and $1200.
            const auto highAt = static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF));
            return static_cast<uint16_t>(Read(c, pointer) | (Read(c, highAt) << 8));
        } else if constexpr (M == INX) {
            // Both the indexed pointer address and the address of its high byte wrap in page zero.
            // With operand 0xF0 and X = 0x0F the pointer is read from 0xFF and 0x00. No page
            // crossing is recorded, as this mode has no penalty.
            const auto z = static_cast<uint8_t>(Fetch(c, r) + r.x);
            return static_cast<uint16_t>(Read(c, z) | (Read(c, static_cast<uint8_t>(z + 1)) << 8));
        } else if constexpr (M == INY) {
            const uint8_t z = Fetch(c, r);
            const uint8_t lo = Read(c, z);
            // The high byte of a pointer at 0xFF comes from 0x00, not from 0x0100.
            const uint8_t hi = Read(c, static_cast<uint8_t>(z + 1));
            r.pageCrossed = lo + r.y > 0xFF;
            return static_cast<uint16_t>(((hi << 8) | lo) + r.y);
        } else {
            static_assert(M == REL);
            const auto offset = static_cast<int8_t>(Fetch(c, r));
            // The offset is signed and counts from the instruction after the branch, which is
            // where PC stands once the operand is fetched. A branch at 0x1000 with operand 0xFE
            // goes to 0x1002 - 2 = 0x1000, that is, to itself.
            const auto target = static_cast<uint16_t>(r.pc + offset);
            // Set before the condition is known; Branch clears it again if the branch is not
            // taken.
            r.pageCrossed = (target & 0xFF00) != (r.pc & 0xFF00);
            return target;
        }
    }

    // --- Operation helpers -------------------------------------------------------------

    [[gnu::always_inline]] static void Adc(Regs& r, unsigned m) {
        const unsigned a = r.a;
        const unsigned carry = r.p & kFlagC;
        const unsigned sum = a + m + carry;
        if (!(r.p & kFlagD)) {
            SetFlag(r, kFlagC, sum > 0xFF);
            // Overflow means that both operands have the same sign and the result has the other.
            // 0x50 + 0x50 = 0xA0 adds two positive numbers to a negative one, so V is set; 0x50 +
            // 0xD0 has mixed signs and can never set it.
            SetFlag(r, kFlagV, ((a ^ sum) & ~(a ^ m) & 0x80) != 0);
            r.a = static_cast<uint8_t>(sum);
            SetNZ(r, r.a);
            return;
        }
        // The NMOS chip takes Z from the binary sum and N, V from the half-adjusted one.
        SetFlag(r, kFlagZ, (sum & 0xFF) == 0);
        // Decimal mode adds digit by digit. For 0x58 + 0x46 without carry, the low digits give 14,
        // which becomes 0x14: digit 4 and a carry into the tens. Adding 0x50 and 0x40 gives 0xA4,
        // and the final 0x60 makes it 0x104, so A is 0x04 with carry set, for 58 + 46 = 104.
        unsigned lo = (a & 0x0F) + (m & 0x0F) + carry;
        if (lo > 9)
            lo = ((lo + 6) & 0x0F) | 0x10;
        unsigned adjusted = lo + (a & 0xF0) + (m & 0xF0);
        SetFlag(r, kFlagN, (adjusted & 0x80) != 0);
        SetFlag(r, kFlagV, ((a ^ adjusted) & ~(a ^ m) & 0x80) != 0);
        SetFlag(r, kFlagC, adjusted >= 0xA0);
        if (adjusted >= 0xA0)
            adjusted += 0x60;
        r.a = static_cast<uint8_t>(adjusted);
    }

    // Carry works as an inverted borrow: set means that nothing is borrowed. The values are signed
    // ints so that a borrow shows as a negative result, which the tests below depend on.
    [[gnu::always_inline]] static void Sbc(Regs& r, int m) {
        const int a = r.a;
        const int borrow = (r.p & kFlagC) ? 0 : 1;
        const int t = a - m - borrow;
        if (!(r.p & kFlagD)) {
            SetFlag(r, kFlagV, ((a ^ t) & (a ^ m) & 0x80) != 0);
            SetFlag(r, kFlagC, t >= 0);
            r.a = static_cast<uint8_t>(t);
            SetNZ(r, r.a);
            return;
        }
        SetFlag(r, kFlagZ, (t & 0xFF) == 0);
        int lo = (a & 0x0F) - (m & 0x0F) - borrow;
        // A borrow in the low digit takes 6 off to skip the non-decimal values and 0x10 off the
        // tens. For 0x42 - 0x15 the low digit is -3, which becomes 7 - 0x10 = -9; with 0x40 - 0x10
        // added the result is 0x27.
        if (lo < 0)
            lo = ((lo - 6) & 0x0F) - 0x10;
        int adjusted = lo + (a & 0xF0) - (m & 0xF0);
        SetFlag(r, kFlagV, ((a ^ adjusted) & (a ^ m) & 0x80) != 0);
        SetFlag(r, kFlagN, (adjusted & 0x80) != 0);
        SetFlag(r, kFlagC, adjusted >= 0);
        // The same correction for the high digit. 0x12 - 0x21 gives -15, and taking 0x60 off
        // leaves -111, which is 0x91 in 8 bits: 12 - 21 = -9, or 91 with a borrow.
        if (adjusted < 0)
            adjusted -= 0x60;
        r.a = static_cast<uint8_t>(adjusted);
    }

    // The old carry must be read before SetFlag replaces it with the bit shifted out. Rotating
    // 0x81 left with carry set gives 0x03 and leaves carry set; a plain shift gives 0x02.
    [[gnu::always_inline]] static uint8_t ShiftLeft(Regs& r, uint8_t v, bool rotate) {
        const uint8_t in = (rotate && (r.p & kFlagC)) ? 0x01 : 0;
        SetFlag(r, kFlagC, (v & 0x80) != 0);
        const auto result = static_cast<uint8_t>((v << 1) | in);
        SetNZ(r, result);
        return result;
    }

    // As in ShiftLeft, the old carry is taken first. It enters at bit 7, so rotating 0x01 right
    // with carry set gives 0x80 with carry set again, while a plain shift always clears N.
    [[gnu::always_inline]] static uint8_t ShiftRight(Regs& r, uint8_t v, bool rotate) {
        const uint8_t in = (rotate && (r.p & kFlagC)) ? 0x80 : 0;
        SetFlag(r, kFlagC, (v & 0x01) != 0);
        const auto result = static_cast<uint8_t>((v >> 1) | in);
        SetNZ(r, result);
        return result;
    }

    // An unsigned comparison by subtraction that ignores the incoming carry and decimal mode and
    // leaves V alone. Comparing 0x10 with 0x20 clears C, and the difference 0xF0 sets N.
    [[gnu::always_inline]] static void Compare(Regs& r, uint8_t reg, uint8_t operand) {
        SetFlag(r, kFlagC, reg >= operand);
        SetNZ(r, static_cast<uint8_t>(reg - operand));
    }

    [[gnu::always_inline]] static void Branch(Regs& r, bool condition, uint16_t target) {
        if (condition) {
            r.pc = target;
            r.branchTaken = true;
        } else {
            // Address has already noted whether the target lies in another page; a branch that
            // falls through must not keep that mark.
            r.pageCrossed = false;
        }
    }

    // --- Operations --------------------------------------------------------------------

    template <Op O> [[gnu::always_inline]] static void Operate(Cpu6502& c, Regs& r, uint16_t address) {
        if constexpr (O == ADC) {
            Adc(r, Read(c, address));
        } else if constexpr (O == SBC) {
            Sbc(r, Read(c, address));
        } else if constexpr (O == AND) {
            SetNZ(r, r.a &= Read(c, address));
        } else if constexpr (O == ORA) {
            SetNZ(r, r.a |= Read(c, address));
        } else if constexpr (O == EOR) {
            SetNZ(r, r.a ^= Read(c, address));
        } else if constexpr (O == ASL || O == ROL) {
            Write(c, address, ShiftLeft(r, Read(c, address), O == ROL));
        } else if constexpr (O == LSR || O == ROR) {
            Write(c, address, ShiftRight(r, Read(c, address), O == ROR));
        } else if constexpr (O == ASL_ACC || O == ROL_ACC) {
            r.a = ShiftLeft(r, r.a, O == ROL_ACC);
        } else if constexpr (O == LSR_ACC || O == ROR_ACC) {
            r.a = ShiftRight(r, r.a, O == ROR_ACC);
        } else if constexpr (O == BCC) {
            Branch(r, !(r.p & kFlagC), address);
        } else if constexpr (O == BCS) {
            Branch(r, r.p & kFlagC, address);
        } else if constexpr (O == BNE) {
            Branch(r, !(r.p & kFlagZ), address);
        } else if constexpr (O == BEQ) {
            Branch(r, r.p & kFlagZ, address);
        } else if constexpr (O == BPL) {
            Branch(r, !(r.p & kFlagN), address);
        } else if constexpr (O == BMI) {
            Branch(r, r.p & kFlagN, address);
        } else if constexpr (O == BVC) {
            Branch(r, !(r.p & kFlagV), address);
        } else if constexpr (O == BVS) {
            Branch(r, r.p & kFlagV, address);
        } else if constexpr (O == BIT) {
            const uint8_t m = Read(c, address);
            // N and V come from bits 7 and 6 of the memory byte itself. Only Z depends on A, which
            // is not changed.
            r.p = static_cast<uint8_t>((r.p & ~(kFlagN | kFlagV | kFlagZ)) | (m & (kFlagN | kFlagV)) |
                                       ((r.a & m) == 0 ? kFlagZ : 0));
        } else if constexpr (O == BRK) {
            // The return address skips the byte after the opcode: a BRK at 0x1000 pushes 0x1002.
            // RTI returns to exactly the address pulled, unlike RTS, which adds 1.
            const auto ret = static_cast<uint16_t>(r.pc + 1);
            Push(c, r, static_cast<uint8_t>(ret >> 8));
            Push(c, r, static_cast<uint8_t>(ret));
            Push(c, r, r.p | kFlagB | kFlagU);
            r.p |= kFlagI;
            r.pc = ReadVector(c, 0xFFFE);
        } else if constexpr (O == CLC) {
            r.p &= ~kFlagC;
        } else if constexpr (O == CLD) {
            r.p &= ~kFlagD;
        } else if constexpr (O == CLI) {
            r.p &= ~kFlagI;
        } else if constexpr (O == CLV) {
            r.p &= ~kFlagV;
        } else if constexpr (O == SEC) {
            r.p |= kFlagC;
        } else if constexpr (O == SED) {
            r.p |= kFlagD;
        } else if constexpr (O == SEI) {
            r.p |= kFlagI;
        } else if constexpr (O == CMP) {
            Compare(r, r.a, Read(c, address));
        } else if constexpr (O == CPX) {
            Compare(r, r.x, Read(c, address));
        } else if constexpr (O == CPY) {
            Compare(r, r.y, Read(c, address));
        } else if constexpr (O == DEC || O == INC) {
            const auto v = static_cast<uint8_t>(Read(c, address) + (O == INC ? 1 : -1));
            Write(c, address, v);
            SetNZ(r, v);
        } else if constexpr (O == DEX) {
            SetNZ(r, --r.x);
        } else if constexpr (O == DEY) {
            SetNZ(r, --r.y);
        } else if constexpr (O == INX_) {
            SetNZ(r, ++r.x);
        } else if constexpr (O == INY_) {
            SetNZ(r, ++r.y);
        } else if constexpr (O == JMP) {
            r.pc = address;
        } else if constexpr (O == JSR) {
            // PC is already past the operand, so this is the address of the call's last byte. A
            // JSR at 0x1000 pushes 0x1002, and RTS adds 1 to continue at 0x1003.
            const auto ret = static_cast<uint16_t>(r.pc - 1);
            Push(c, r, static_cast<uint8_t>(ret >> 8));
            Push(c, r, static_cast<uint8_t>(ret));
            // The chip fetches the target's high byte only after the pushes, so a stack
            // that overlaps the operand changes where the call goes.
            r.pc = static_cast<uint16_t>((address & 0xFF) | (Read(c, ret) << 8));
        } else if constexpr (O == LDA) {
            SetNZ(r, r.a = Read(c, address));
        } else if constexpr (O == LDX) {
            SetNZ(r, r.x = Read(c, address));
        } else if constexpr (O == LDY) {
            SetNZ(r, r.y = Read(c, address));
        } else if constexpr (O == NOP) {
        } else if constexpr (O == PHA) {
            Push(c, r, r.a);
        } else if constexpr (O == PHP) {
            Push(c, r, r.p | kFlagB | kFlagU);
        } else if constexpr (O == PLA) {
            SetNZ(r, r.a = Pull(c, r));
        } else if constexpr (O == PLP) {
            PullStatus(c, r);
        } else if constexpr (O == RTI) {
            PullStatus(c, r);
            const uint8_t lo = Pull(c, r);
            const uint8_t hi = Pull(c, r);
            r.pc = static_cast<uint16_t>(lo | (hi << 8));
            // Leaving a handler lets CheckInterrupts accept interrupts again. This field is not
            // part of Regs, so it is changed on the processor directly and the later Store does
            // not undo it.
            c.inNmi_ = false;
        } else if constexpr (O == RTS) {
            const uint8_t lo = Pull(c, r);
            const uint8_t hi = Pull(c, r);
            r.pc = static_cast<uint16_t>((lo | (hi << 8)) + 1);
        } else if constexpr (O == STA) {
            Write(c, address, r.a);
        } else if constexpr (O == STX) {
            Write(c, address, r.x);
        } else if constexpr (O == STY) {
            Write(c, address, r.y);
        } else if constexpr (O == TAX) {
            SetNZ(r, r.x = r.a);
        } else if constexpr (O == TAY) {
            SetNZ(r, r.y = r.a);
        } else if constexpr (O == TSX) {
            SetNZ(r, r.x = r.s);
        } else if constexpr (O == TXA) {
            SetNZ(r, r.a = r.x);
        } else if constexpr (O == TXS) {
            // Unlike the other transfers, this one sets no flags.
            r.s = r.x;
        } else if constexpr (O == TYA) {
            SetNZ(r, r.a = r.y);
        } else {
            static_assert(O == UNDEFINED);
            // Step returns 0 for this operation, which ends the run loop. The field makes later
            // runs return at once until Reset clears it.
            c.stopped_ = true;
        }
    }

    // The table's handlers, for Exec, work on the processor's own registers.
    template <Mode M> static uint16_t ModeHandler(Cpu6502& c) {
        // PC and the page-crossing mark go back to the processor here, because the operation's
        // handler loads them afresh.
        Regs r = Load(c);
        const uint16_t address = Address<M>(c, r);
        Store(c, r);
        return address;
    }
    template <Op O> static void OpHandler(Cpu6502& c, uint16_t address) {
        Regs r = Load(c);
        Operate<O>(c, r, address);
        Store(c, r);
    }

    template <std::size_t... M>
    static constexpr std::array<uint16_t (*)(Cpu6502&), kModeCount> ModeHandlers(std::index_sequence<M...>) {
        // Expands to one handler for each enum value in order, so a Mode can index the array
        // directly. OpHandlers does the same for Op.
        return {&ModeHandler<static_cast<Mode>(M)>...};
    }
    template <std::size_t... O>
    static constexpr std::array<void (*)(Cpu6502&, uint16_t), kOpCount>
    OpHandlers(std::index_sequence<O...>) {
        return {&OpHandler<static_cast<Op>(O)>...};
    }

    static constexpr std::array<Instruction, 256> BuildTable() {
        constexpr auto modes = ModeHandlers(std::make_index_sequence<kModeCount>{});
        constexpr auto ops = OpHandlers(std::make_index_sequence<kOpCount>{});
        std::array<Instruction, 256> table{};
        for (std::size_t i = 0; i < 256; ++i) {
            const Decoded& d = kDecoded[i];
            // Undefined opcodes share the IMP entry, so without this test they would show a real
            // mode name.
            const char* modeName = d.op == UNDEFINED ? "(null)" : kModeNames[d.mode];
            table[i] = {modes[d.mode], modeName, ops[d.op], kOpNames[d.op], d.cycles, d.pagePenalty};
        }
        return table;
    }

    // One step per opcode with its mode and operation known at compile time. Takes the
    // registers with PC past the opcode; returns the cycles spent (bits 0-7) and the base
    // cycles (bits 8-15), so that the loop needs no table look-up.
    template <std::size_t Opcode> [[gnu::always_inline]] static uint32_t Step(Cpu6502& c, Regs& r) {
        constexpr Decoded d = kDecoded[Opcode];
        // Both marks must be cleared for each instruction, since most modes and operations never
        // write them and would otherwise be charged for an earlier one.
        r.pageCrossed = false;
        r.branchTaken = false;
        const uint16_t address = Address<d.mode>(c, r);
        Operate<d.op>(c, r, address);
        uint32_t spent = d.cycles;
        if constexpr (d.mode == REL)
            spent += r.branchTaken ? 1u + (r.pageCrossed ? 1u : 0u) : 0u;
        else if constexpr (d.pagePenalty)
            spent += r.pageCrossed ? 1u : 0u;
        // An LDA with mode ABX that crosses a page returns 0x0405: 4 base cycles, 5 spent. A
        // branch taken into another page returns 0x0204. The value is 0 only for an undefined
        // opcode.
        return spent | (uint32_t{d.cycles} << 8);
    }

    // A switch rather than a table of step functions: each case jumps straight into its
    // inlined step, which saves a call, a return and the register saves per instruction.
    [[gnu::always_inline]] static uint32_t Dispatch(Cpu6502& c, Regs& r, uint8_t opcode) {
#define QUILL_CPU_CASE(n)                                                                                    \
    case n:                                                                                                  \
        return Step<n>(c, r);
#define QUILL_CPU_CASES16(h)                                                                                 \
    QUILL_CPU_CASE(h + 0x0)                                                                                  \
    QUILL_CPU_CASE(h + 0x1)                                                                                  \
    QUILL_CPU_CASE(h + 0x2)                                                                                  \
    QUILL_CPU_CASE(h + 0x3)                                                                                  \
    QUILL_CPU_CASE(h + 0x4)                                                                                  \
    QUILL_CPU_CASE(h + 0x5)                                                                                  \
    QUILL_CPU_CASE(h + 0x6)                                                                                  \
    QUILL_CPU_CASE(h + 0x7) QUILL_CPU_CASE(h + 0x8) QUILL_CPU_CASE(h + 0x9) QUILL_CPU_CASE(h + 0xA)          \
        QUILL_CPU_CASE(h + 0xB) QUILL_CPU_CASE(h + 0xC) QUILL_CPU_CASE(h + 0xD) QUILL_CPU_CASE(h + 0xE)      \
            QUILL_CPU_CASE(h + 0xF)
        switch (opcode) {
            QUILL_CPU_CASES16(0x00)
            QUILL_CPU_CASES16(0x10)
            QUILL_CPU_CASES16(0x20)
            QUILL_CPU_CASES16(0x30)
            QUILL_CPU_CASES16(0x40)
            QUILL_CPU_CASES16(0x50)
            QUILL_CPU_CASES16(0x60)
            QUILL_CPU_CASES16(0x70)
            QUILL_CPU_CASES16(0x80)
            QUILL_CPU_CASES16(0x90)
            QUILL_CPU_CASES16(0xA0)
            QUILL_CPU_CASES16(0xB0)
            QUILL_CPU_CASES16(0xC0)
            QUILL_CPU_CASES16(0xD0)
            QUILL_CPU_CASES16(0xE0)
            QUILL_CPU_CASES16(0xF0)
        }
#undef QUILL_CPU_CASES16
#undef QUILL_CPU_CASE
        // Not reached, as the cases cover all 256 values of an opcode byte; it gives every path a
        // return value.
        return 0;
    }

    // Runs while count > 0; returns the cycles spent. Stops after an undefined opcode,
    // the only step that spends no cycles.
    // With kStopAtPc the run also ends before executing an instruction at stopPc, which is tested
    // in the step loop because a count of cycles would overshoot a routine's return.
    template <bool kCountCycles, bool kCycleCallback, bool kStopAtPc = false>
    static uint64_t Loop(Cpu6502& c, int64_t& count, uint16_t stopPc = 0) {
        // The count parameter is a reference and is left at what remains. A count of cycles goes
        // down by base cycles only, without page or branch extras, and the last instruction always
        // runs whole, so the count can end below zero.
        Regs r = Load(c);
        uint64_t cycles = 0;
        while (count > 0) {
            if constexpr (kStopAtPc) {
                // Tested before interrupts and before the opcode fetch, so a run that starts at
                // stopPc does nothing at all.
                if (r.pc == stopPc)
                    break;
            }
            // A cheap first test that avoids the store and reload on most steps. CheckInterrupts
            // decides from the processor's own P and pushes its own PC, so both must be current
            // before the call and read back after it.
            if (c.nmiPending_ || c.irqLine_ == 0) {
                Store(c, r);
                if (c.CheckInterrupts())
                    cycles += 6;
                r.pc = c.pc_;
                r.p = c.p_;
            }
            const uint8_t opcode = c.read_(r.pc++);
            const uint32_t spent = Dispatch(c, r, opcode);
            // PC is left just past the undefined opcode, and neither the cycles nor the count
            // change for it.
            if (spent == 0)
                break;
            cycles += spent & 0xFF;
            const uint32_t baseCycles = spent >> 8;
            count -= kCountCycles ? baseCycles : 1;
            if constexpr (kCycleCallback) {
                // The callback is given the processor and may look at or change it.
                Store(c, r);
                // The calls come after the whole instruction has taken effect, one per base cycle;
                // penalty cycles count in the total but make no call.
                for (uint32_t i = 0; i < baseCycles; ++i)
                    c.cycle_(&c);
                r.pc = c.pc_;
                r.p = c.p_;
            }
        }
        Store(c, r);
        return cycles;
    }
};

// Built at compile time, so instances on different audio threads never race to fill it.
constinit const std::array<Cpu6502::Instruction, 256> Cpu6502::kTable = Cpu6502::Impl::BuildTable();

Cpu6502::Cpu6502(ReadFn read, WriteFn write, CycleFn cycle) : read_(read), write_(write), cycle_(cycle) {}

// A count of zero or less runs nothing. The counter is added to, not reset, so a caller can keep a
// running total over many calls.
void Cpu6502::Run(int64_t count, uint64_t& cycleCounter, int countingMode) {
    if (stopped_)
        return;
    // The callback and the counting mode cannot change during a run: choosing the loop once
    // keeps their tests out of the step loop.
    const bool countCycles = countingMode == kCountCycles;
    if (cycle_)
        cycleCounter +=
            countCycles ? Impl::Loop<true, true>(*this, count) : Impl::Loop<false, true>(*this, count);
    else
        cycleCounter +=
            countCycles ? Impl::Loop<true, false>(*this, count) : Impl::Loop<false, false>(*this, count);
}

// Returns the instructions left from the budget. Zero means that the budget ran out, even if the
// last instruction landed on stopPc. A positive result means that stopPc was reached or an
// undefined opcode ended the run. A processor that was already stopped returns the whole budget.
int64_t Cpu6502::RunTo(uint16_t stopPc, int64_t maxInstructions, uint64_t& cycleCounter) {
    if (stopped_)
        return maxInstructions;
    int64_t left = maxInstructions;
    cycleCounter += cycle_ ? Impl::Loop<false, true, true>(*this, left, stopPc)
                           : Impl::Loop<false, false, true>(*this, left, stopPc);
    return left;
}

// Returns only once an undefined opcode is met, so a program that loops for ever keeps the caller
// here.
void Cpu6502::RunUntilStopped() {
    uint64_t unused = 0;
    while (!stopped_)
        Run(INT64_MAX, unused, kCountInstructions);
}

// Expects PC to be past the opcode already, since the mode handler fetches operands from there. It
// counts no cycles, makes no cycle callbacks and checks no interrupts. The marks are cleared first
// and stay readable on the processor afterwards.
void Cpu6502::Exec(const Instruction& instruction) {
    pageCrossed_ = false;
    branchTaken_ = false;
    const uint16_t address = instruction.mode(*this);
    instruction.operation(*this, address);
}

// PC comes from the vector at 0xFFFC, read over the bus, so the memory must be in place before
// this call. The levels of the two interrupt lines are kept.
void Cpu6502::Reset() {
    a_ = resetA_;
    x_ = resetX_;
    y_ = resetY_;
    s_ = resetS_;
    p_ = resetP_ | kFlagB | kFlagU;
    pc_ = Impl::ReadVector(*this, 0xFFFC);
    stopped_ = false;
    nmiPending_ = false;
    inNmi_ = false;
}

// NMI reacts to the change from 1 to 0, not to the level, so holding the line low asks for one
// interrupt only. A change that comes while inNmi_ is set leaves nothing pending.
void Cpu6502::SetNmiLine(uint8_t level) {
    if (nmiLine_ == 1 && level == 0 && !inNmi_)
        nmiPending_ = true;
    nmiLine_ = level;
}

bool Cpu6502::CheckInterrupts() {
    if (nmiPending_ && !inNmi_) {
        nmiPending_ = false;
        inNmi_ = true;
        Nmi();
        return true;
    }
    if (!(p_ & kFlagI) && irqLine_ == 0 && !inNmi_) {
        Irq();
        return true;
    }
    return false;
}

void Cpu6502::Nmi() {
    Interrupt(0xFFFA);
}
void Cpu6502::Irq() {
    Interrupt(0xFFFE);
}

void Cpu6502::Interrupt(uint16_t vector) {
    Impl::Regs r = Impl::Load(*this);
    Impl::Push(*this, r, static_cast<uint8_t>(r.pc >> 8));
    Impl::Push(*this, r, static_cast<uint8_t>(r.pc));
    Impl::Push(*this, r, static_cast<uint8_t>((r.p & ~kFlagB) | kFlagU));
    r.p |= kFlagI;
    r.pc = Impl::ReadVector(*this, vector);
    Impl::Store(*this, r);
}
