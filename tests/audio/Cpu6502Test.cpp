/*
 * Tests a 6502 processor emulator on a flat 64 KB memory, mostly one instruction at a time. A test
 * pokes a program, sets registers, runs, and compares registers, flags, memory and cycles with
 * known results. The reference card supplies opcodes, modes and timings, the semantics table
 * supplies values before and after, and a layout helper joins them so that data instructions run
 * in each of their addressing modes. Memory and access counters are globals shared with the bus
 * functions, so they must be cleared between cases. Branches, the stack, interrupts, stopping and
 * whole programs have tests of their own.
 */
#include "audio/Cpu6502.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

// --- A 64 KB bus that counts the accesses to one watched address ----------------------

std::array<uint8_t, 65536> gMemory;
// An int, not a uint16_t, so that -1 can mean that nothing is watched: no 16-bit address compares
// equal to it.
int gWatched = -1;
int gWatchedReads = 0;
int gWatchedWrites = 0;
// Raised once per call of the cycle callback, and only for processors constructed with CountCycle.
int gCycleCalls = 0;

// The count covers any read of the watched address, opcode and operand fetches included. An
// instruction that touched its operand twice would give the right value and still show up here.
uint8_t BusRead(uint16_t address) {
    if (address == gWatched)
        ++gWatchedReads;
    return gMemory[address];
}

// Counts before storing, even when the value does not change, so a read-modify-write instruction
// that wrote the old value back first would be seen as two writes.
void BusWrite(uint16_t address, uint8_t value) {
    if (address == gWatched)
        ++gWatchedWrites;
    gMemory[address] = value;
}

void CountCycle(Cpu6502*) {
    ++gCycleCalls;
}

class Cpu6502Test : public ::testing::Test {
  protected:
    // Runs before each test, and the table-driven tests also call it directly to get clean memory
    // and counters for a new case. It wipes poked code too, so calls to it come before the
    // instruction is laid out.
    void SetUp() override {
        gMemory.fill(0);
        gWatched = -1;
        gWatchedReads = gWatchedWrites = gCycleCalls = 0;
    }

    // Writes the bytes in ascending addresses. Vectors and absolute operands must therefore be
    // given low byte first: {0x00, 0x60} at 0xFFFE points to 0x6000.
    static void Poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            gMemory[address++] = b;
    }

    // Runs one instruction and returns the cycles it took.
    static uint64_t Step(Cpu6502& cpu) {
        // Starts from zero because Run adds to the caller's counter. The budget is one
        // instruction, and an interrupt entry does not use it up, so a step that takes an
        // interrupt returns the entry's cycles plus those of the handler's first instruction.
        uint64_t cycles = 0;
        cpu.Run(1, cycles, Cpu6502::kCountInstructions);
        return cycles;
    }
};

constexpr uint8_t C = Cpu6502::kFlagC;
constexpr uint8_t Z = Cpu6502::kFlagZ;
constexpr uint8_t I = Cpu6502::kFlagI;
constexpr uint8_t D = Cpu6502::kFlagD;
// B and U are bits 4 and 5, so U | B is 0x30, the status a new processor starts with.
constexpr uint8_t B = Cpu6502::kFlagB;
constexpr uint8_t U = Cpu6502::kFlagU;
constexpr uint8_t V = Cpu6502::kFlagV;
constexpr uint8_t N = Cpu6502::kFlagN;

// --- The published opcode table, as a reference card by mnemonic ----------------------

enum class M { IMP, ACC, IMM, ZER, ZEX, ZEY, ABS, ABX, ABY, ABI, INX, INY, REL };

// The enumerator's value is the array index, so the two lists must keep the same order. The
// strings are also compared with the emulator's own mode names in the opcode table test.
const char* ModeName(M m) {
    static const char* const kNames[] = {"IMP", "ACC", "IMM", "ZER", "ZEX", "ZEY", "ABS",
                                         "ABX", "ABY", "ABI", "INX", "INY", "REL"};
    return kNames[static_cast<int>(m)];
}

// The bytes that follow the opcode. An instruction at 0x0300 therefore leaves PC at 0x0301 plus
// this: 0x0303 for ABS, 0x0302 for the immediate, zero-page, indirect indexed and relative modes
// that fall to the default.
int OperandBytes(M m) {
    switch (m) {
    case M::IMP:
    case M::ACC:
        return 0;
    case M::ABS:
    case M::ABX:
    case M::ABY:
    case M::ABI:
        return 2;
    default:
        return 1;
    }
}

struct Form {
    M mode;
    uint8_t opcode;
    // Cycles without page crossing or a taken branch, the same base figure the emulator's table
    // holds.
    int cycles;
    // True where crossing a page adds a cycle. Indexed stores leave it false because their base
    // already includes the extra cycle: STA ABX costs 5 either way, while LDA ABX costs 4 or 5.
    bool plusOnPageCross = false;
};

struct Mnemonic {
    // Must equal the emulator's operation name exactly. The accumulator shifts therefore stand
    // under names of their own, such as ASL_ACC, which also lets the semantics table treat them as
    // touching no memory.
    const char* name;
    std::vector<Form> forms;
};

// Built on the first call and kept for the rest of the run, so references and pointers into it,
// such as those FindMnemonic returns, stay valid.
const std::vector<Mnemonic>& ReferenceCard() {
    static const std::vector<Mnemonic> kCard = {
        {"ADC",
         {{M::IMM, 0x69, 2},
          {M::ZER, 0x65, 3},
          {M::ZEX, 0x75, 4},
          {M::ABS, 0x6D, 4},
          {M::ABX, 0x7D, 4, true},
          {M::ABY, 0x79, 4, true},
          {M::INX, 0x61, 6},
          {M::INY, 0x71, 5, true}}},
        {"AND",
         {{M::IMM, 0x29, 2},
          {M::ZER, 0x25, 3},
          {M::ZEX, 0x35, 4},
          {M::ABS, 0x2D, 4},
          {M::ABX, 0x3D, 4, true},
          {M::ABY, 0x39, 4, true},
          {M::INX, 0x21, 6},
          {M::INY, 0x31, 5, true}}},
        {"ASL", {{M::ZER, 0x06, 5}, {M::ZEX, 0x16, 6}, {M::ABS, 0x0E, 6}, {M::ABX, 0x1E, 7}}},
        {"ASL_ACC", {{M::ACC, 0x0A, 2}}},
        {"BCC", {{M::REL, 0x90, 2, true}}},
        {"BCS", {{M::REL, 0xB0, 2, true}}},
        {"BEQ", {{M::REL, 0xF0, 2, true}}},
        {"BIT", {{M::ZER, 0x24, 3}, {M::ABS, 0x2C, 4}}},
        {"BMI", {{M::REL, 0x30, 2, true}}},
        {"BNE", {{M::REL, 0xD0, 2, true}}},
        {"BPL", {{M::REL, 0x10, 2, true}}},
        {"BRK", {{M::IMP, 0x00, 7}}},
        {"BVC", {{M::REL, 0x50, 2, true}}},
        {"BVS", {{M::REL, 0x70, 2, true}}},
        {"CLC", {{M::IMP, 0x18, 2}}},
        {"CLD", {{M::IMP, 0xD8, 2}}},
        {"CLI", {{M::IMP, 0x58, 2}}},
        {"CLV", {{M::IMP, 0xB8, 2}}},
        {"CMP",
         {{M::IMM, 0xC9, 2},
          {M::ZER, 0xC5, 3},
          {M::ZEX, 0xD5, 4},
          {M::ABS, 0xCD, 4},
          {M::ABX, 0xDD, 4, true},
          {M::ABY, 0xD9, 4, true},
          {M::INX, 0xC1, 6},
          {M::INY, 0xD1, 5, true}}},
        {"CPX", {{M::IMM, 0xE0, 2}, {M::ZER, 0xE4, 3}, {M::ABS, 0xEC, 4}}},
        {"CPY", {{M::IMM, 0xC0, 2}, {M::ZER, 0xC4, 3}, {M::ABS, 0xCC, 4}}},
        {"DEC", {{M::ZER, 0xC6, 5}, {M::ZEX, 0xD6, 6}, {M::ABS, 0xCE, 6}, {M::ABX, 0xDE, 7}}},
        {"DEX", {{M::IMP, 0xCA, 2}}},
        {"DEY", {{M::IMP, 0x88, 2}}},
        {"EOR",
         {{M::IMM, 0x49, 2},
          {M::ZER, 0x45, 3},
          {M::ZEX, 0x55, 4},
          {M::ABS, 0x4D, 4},
          {M::ABX, 0x5D, 4, true},
          {M::ABY, 0x59, 4, true},
          {M::INX, 0x41, 6},
          {M::INY, 0x51, 5, true}}},
        {"INC", {{M::ZER, 0xE6, 5}, {M::ZEX, 0xF6, 6}, {M::ABS, 0xEE, 6}, {M::ABX, 0xFE, 7}}},
        {"INX", {{M::IMP, 0xE8, 2}}},
        {"INY", {{M::IMP, 0xC8, 2}}},
        {"JMP", {{M::ABS, 0x4C, 3}, {M::ABI, 0x6C, 5}}},
        {"JSR", {{M::ABS, 0x20, 6}}},
        {"LDA",
         {{M::IMM, 0xA9, 2},
          {M::ZER, 0xA5, 3},
          {M::ZEX, 0xB5, 4},
          {M::ABS, 0xAD, 4},
          {M::ABX, 0xBD, 4, true},
          {M::ABY, 0xB9, 4, true},
          {M::INX, 0xA1, 6},
          {M::INY, 0xB1, 5, true}}},
        {"LDX",
         {{M::IMM, 0xA2, 2},
          {M::ZER, 0xA6, 3},
          {M::ZEY, 0xB6, 4},
          {M::ABS, 0xAE, 4},
          {M::ABY, 0xBE, 4, true}}},
        {"LDY",
         {{M::IMM, 0xA0, 2},
          {M::ZER, 0xA4, 3},
          {M::ZEX, 0xB4, 4},
          {M::ABS, 0xAC, 4},
          {M::ABX, 0xBC, 4, true}}},
        {"LSR", {{M::ZER, 0x46, 5}, {M::ZEX, 0x56, 6}, {M::ABS, 0x4E, 6}, {M::ABX, 0x5E, 7}}},
        {"LSR_ACC", {{M::ACC, 0x4A, 2}}},
        {"NOP", {{M::IMP, 0xEA, 2}}},
        {"ORA",
         {{M::IMM, 0x09, 2},
          {M::ZER, 0x05, 3},
          {M::ZEX, 0x15, 4},
          {M::ABS, 0x0D, 4},
          {M::ABX, 0x1D, 4, true},
          {M::ABY, 0x19, 4, true},
          {M::INX, 0x01, 6},
          {M::INY, 0x11, 5, true}}},
        {"PHA", {{M::IMP, 0x48, 3}}},
        {"PHP", {{M::IMP, 0x08, 3}}},
        {"PLA", {{M::IMP, 0x68, 4}}},
        {"PLP", {{M::IMP, 0x28, 4}}},
        {"ROL", {{M::ZER, 0x26, 5}, {M::ZEX, 0x36, 6}, {M::ABS, 0x2E, 6}, {M::ABX, 0x3E, 7}}},
        {"ROL_ACC", {{M::ACC, 0x2A, 2}}},
        {"ROR", {{M::ZER, 0x66, 5}, {M::ZEX, 0x76, 6}, {M::ABS, 0x6E, 6}, {M::ABX, 0x7E, 7}}},
        {"ROR_ACC", {{M::ACC, 0x6A, 2}}},
        {"RTI", {{M::IMP, 0x40, 6}}},
        {"RTS", {{M::IMP, 0x60, 6}}},
        {"SBC",
         {{M::IMM, 0xE9, 2},
          {M::ZER, 0xE5, 3},
          {M::ZEX, 0xF5, 4},
          {M::ABS, 0xED, 4},
          {M::ABX, 0xFD, 4, true},
          {M::ABY, 0xF9, 4, true},
          {M::INX, 0xE1, 6},
          {M::INY, 0xF1, 5, true}}},
        {"SEC", {{M::IMP, 0x38, 2}}},
        {"SED", {{M::IMP, 0xF8, 2}}},
        {"SEI", {{M::IMP, 0x78, 2}}},
        {"STA",
         {{M::ZER, 0x85, 3},
          {M::ZEX, 0x95, 4},
          {M::ABS, 0x8D, 4},
          {M::ABX, 0x9D, 5},
          {M::ABY, 0x99, 5},
          {M::INX, 0x81, 6},
          {M::INY, 0x91, 6}}},
        {"STX", {{M::ZER, 0x86, 3}, {M::ZEY, 0x96, 4}, {M::ABS, 0x8E, 4}}},
        {"STY", {{M::ZER, 0x84, 3}, {M::ZEX, 0x94, 4}, {M::ABS, 0x8C, 4}}},
        {"TAX", {{M::IMP, 0xAA, 2}}},
        {"TAY", {{M::IMP, 0xA8, 2}}},
        {"TSX", {{M::IMP, 0xBA, 2}}},
        {"TXA", {{M::IMP, 0x8A, 2}}},
        {"TXS", {{M::IMP, 0x9A, 2}}},
        {"TYA", {{M::IMP, 0x98, 2}}},
    };
    return kCard;
}

// Works in both directions. The card's entries must agree with the emulator's table, and the
// opcodes the card does not list must be marked as undefined there.
TEST(Cpu6502Table, MatchesThePublishedOpcodeTable) {
    std::set<int> documented;
    for (const Mnemonic& m : ReferenceCard()) {
        for (const Form& f : m.forms) {
            SCOPED_TRACE(std::string(m.name) + " " + ModeName(f.mode));
            // insert reports false for a value already present, so an opcode entered twice by
            // mistake is caught here and not hidden by the set.
            EXPECT_TRUE(documented.insert(f.opcode).second) << "opcode listed twice";
            const Cpu6502::Instruction& ins = Cpu6502::GetInstruction(f.opcode);
            EXPECT_STREQ(ins.operationName, m.name);
            EXPECT_STREQ(ins.modeName, ModeName(f.mode));
            EXPECT_EQ(ins.cycles, f.cycles);
            // Only whether there is a penalty is compared. How many cycles it adds is checked by
            // running the instructions.
            EXPECT_EQ(ins.pagePenalty != 0, f.plusOnPageCross);
        }
    }
    EXPECT_EQ(documented.size(), 151u);
    for (int op = 0; op < 256; ++op) {
        if (documented.count(op))
            continue;
        SCOPED_TRACE(op);
        const Cpu6502::Instruction& ins = Cpu6502::GetInstruction(static_cast<uint8_t>(op));
        // Undefined entries carry the literal text "(null)", not a null pointer. Their zero cycle
        // count matters as well: the test of undefined opcodes uses it to pick them out.
        EXPECT_STREQ(ins.operationName, "(null)");
        EXPECT_STREQ(ins.modeName, "(null)");
        EXPECT_EQ(ins.cycles, 0);
        EXPECT_EQ(ins.pagePenalty, 0);
    }
}

// --- Every data instruction in every addressing mode ----------------------------------
//
// Each mnemonic has a few cases of register and flag values before and after, with the
// operand (or memory) value. Every case runs in every addressing mode of the mnemonic,
// with the operand laid out for the mode; indexed modes run once within a page and once
// across a page boundary, and the zero-page forms wrap inside page 0.

struct Regs {
    // The order is part of the table format, because rows are plain brace lists: {0x55, 1, 2,
    // 0xFD, U | B | N} is A, X, Y, S and P.
    uint8_t a, x, y, s, p;
};

// Says how often the operand's address must be touched: Read means one read and no write, Write
// the reverse, ReadWrite one of each. None is for instructions without a memory operand.
enum class Access { None, Read, Write, ReadWrite };

struct Case {
    const char* what;
    Regs in;
    // Stored at the effective address before the instruction runs. For a store it is the old
    // content that must be overwritten, and modes without a memory operand ignore it.
    uint8_t operand;
    Regs out;
    // With the default of -1 the byte must still equal operand, so read instructions are also
    // checked for not changing memory.
    int memoryAfter = -1; // the operand's byte after the instruction, when it changes
};

struct Group {
    std::vector<const char*> mnemonics;
    Access access;
    std::vector<Case> cases;
};

// Rows set flags before the instruction that it ought to clear, and leave clear those it ought to
// set, so a flag that is simply not updated fails. S starts at 0xFD throughout except for TSX,
// where it is the value to copy.
const std::vector<Group>& Semantics() {
    // The decimal ADC rows show which stage each flag comes from. For 99 + 01 the binary sum is
    // 0x9A, so Z stays clear although A becomes 0x00. Adjusting the low digit gives 0xA0, whose
    // top bit sets N, and adjusting the high digit then carries out. For 58 + 46 + 1 the middle
    // value is again 0xA0, a negative result from two positive operands, so V is set too, and A
    // ends as 0x05.
    static const std::vector<Group> kGroups = {
        {{"LDA"},
         Access::Read,
         {{"zero", {0x55, 1, 2, 0xFD, U | B | N}, 0x00, {0x00, 1, 2, 0xFD, U | B | Z}},
          {"negative", {0x55, 1, 2, 0xFD, U | B | Z | C}, 0x80, {0x80, 1, 2, 0xFD, U | B | N | C}},
          {"positive", {0x00, 1, 2, 0xFD, U | B | N | Z}, 0x41, {0x41, 1, 2, 0xFD, U | B}}}},
        {{"LDX"},
         Access::Read,
         {{"zero", {9, 0x55, 2, 0xFD, U | B}, 0x00, {9, 0x00, 2, 0xFD, U | B | Z}},
          {"negative", {9, 0x55, 2, 0xFD, U | B | Z}, 0xF0, {9, 0xF0, 2, 0xFD, U | B | N}}}},
        {{"LDY"},
         Access::Read,
         {{"zero", {9, 1, 0x55, 0xFD, U | B}, 0x00, {9, 1, 0x00, 0xFD, U | B | Z}},
          {"negative", {9, 1, 0x55, 0xFD, U | B | Z}, 0xF0, {9, 1, 0xF0, 0xFD, U | B | N}}}},
        {{"STA"},
         Access::Write,
         {{"stores A, flags kept",
           {0x5A, 1, 2, 0xFD, U | B | N | Z | C},
           0x00,
           {0x5A, 1, 2, 0xFD, U | B | N | Z | C},
           0x5A}}},
        {{"STX"},
         Access::Write,
         {{"stores X, flags kept",
           {0, 0xA5, 2, 0xFD, U | B | Z},
           0x11,
           {0, 0xA5, 2, 0xFD, U | B | Z},
           0xA5}}},
        {{"STY"},
         Access::Write,
         {{"stores Y, flags kept", {0, 1, 0x3C, 0xFD, U | B}, 0x11, {0, 1, 0x3C, 0xFD, U | B}, 0x3C}}},
        {{"ADC"},
         Access::Read,
         {{"plain", {0x50, 0, 0, 0xFD, U | B}, 0x10, {0x60, 0, 0, 0xFD, U | B}},
          {"carry in", {0x01, 0, 0, 0xFD, U | B | C}, 0x01, {0x03, 0, 0, 0xFD, U | B}},
          {"signed overflow", {0x50, 0, 0, 0xFD, U | B}, 0x50, {0xA0, 0, 0, 0xFD, U | B | N | V}},
          {"carry out to zero", {0xFF, 0, 0, 0xFD, U | B}, 0x01, {0x00, 0, 0, 0xFD, U | B | Z | C}},
          {"negative overflow", {0x80, 0, 0, 0xFD, U | B}, 0xFF, {0x7F, 0, 0, 0xFD, U | B | C | V}},
          {"decimal 15+27", {0x15, 0, 0, 0xFD, U | B | D}, 0x27, {0x42, 0, 0, 0xFD, U | B | D}},
          {"decimal 99+01: Z from the binary 9A",
           {0x99, 0, 0, 0xFD, U | B | D},
           0x01,
           {0x00, 0, 0, 0xFD, U | B | D | C | N}},
          {"decimal 58+46+1",
           {0x58, 0, 0, 0xFD, U | B | D | C},
           0x46,
           {0x05, 0, 0, 0xFD, U | B | D | C | N | V}}}},
        {{"SBC"},
         Access::Read,
         {{"plain", {0x50, 0, 0, 0xFD, U | B | C}, 0x10, {0x40, 0, 0, 0xFD, U | B | C}},
          {"borrow in", {0x05, 0, 0, 0xFD, U | B}, 0x03, {0x01, 0, 0, 0xFD, U | B | C}},
          {"equal", {0x05, 0, 0, 0xFD, U | B | C}, 0x05, {0x00, 0, 0, 0xFD, U | B | C | Z}},
          {"borrow out", {0x00, 0, 0, 0xFD, U | B | C}, 0x01, {0xFF, 0, 0, 0xFD, U | B | N}},
          {"signed overflow", {0x50, 0, 0, 0xFD, U | B | C}, 0xB0, {0xA0, 0, 0, 0xFD, U | B | N | V}},
          {"decimal 46-12", {0x46, 0, 0, 0xFD, U | B | D | C}, 0x12, {0x34, 0, 0, 0xFD, U | B | D | C}},
          {"decimal 12-12", {0x12, 0, 0, 0xFD, U | B | D | C}, 0x12, {0x00, 0, 0, 0xFD, U | B | D | C | Z}},
          {"decimal 00-01", {0x00, 0, 0, 0xFD, U | B | D | C}, 0x01, {0x99, 0, 0, 0xFD, U | B | D | N}}}},
        {{"AND"},
         Access::Read,
         {{"mask", {0xF0, 0, 0, 0xFD, U | B | Z}, 0x3C, {0x30, 0, 0, 0xFD, U | B}},
          {"to zero", {0xF0, 0, 0, 0xFD, U | B | N}, 0x0F, {0x00, 0, 0, 0xFD, U | B | Z}}}},
        {{"ORA"},
         Access::Read,
         {{"merge", {0x01, 0, 0, 0xFD, U | B | Z}, 0x80, {0x81, 0, 0, 0xFD, U | B | N}},
          {"zero", {0x00, 0, 0, 0xFD, U | B}, 0x00, {0x00, 0, 0, 0xFD, U | B | Z}}}},
        {{"EOR"},
         Access::Read,
         {{"flip", {0xFF, 0, 0, 0xFD, U | B}, 0x0F, {0xF0, 0, 0, 0xFD, U | B | N}},
          {"cancel", {0x5A, 0, 0, 0xFD, U | B | N}, 0x5A, {0x00, 0, 0, 0xFD, U | B | Z}}}},
        {{"CMP"},
         Access::Read,
         {{"greater", {0x30, 0, 0, 0xFD, U | B | N | Z}, 0x20, {0x30, 0, 0, 0xFD, U | B | C}},
          {"equal", {0x20, 0, 0, 0xFD, U | B}, 0x20, {0x20, 0, 0, 0xFD, U | B | C | Z}},
          {"less", {0x10, 0, 0, 0xFD, U | B | C}, 0x20, {0x10, 0, 0, 0xFD, U | B | N}}}},
        {{"CPX"},
         Access::Read,
         {{"greater", {0, 0x30, 0, 0xFD, U | B}, 0x20, {0, 0x30, 0, 0xFD, U | B | C}},
          {"equal", {0, 0x20, 0, 0xFD, U | B}, 0x20, {0, 0x20, 0, 0xFD, U | B | C | Z}},
          {"less", {0, 0x10, 0, 0xFD, U | B | C}, 0x20, {0, 0x10, 0, 0xFD, U | B | N}}}},
        {{"CPY"},
         Access::Read,
         {{"greater", {0, 0, 0x30, 0xFD, U | B}, 0x20, {0, 0, 0x30, 0xFD, U | B | C}},
          {"equal", {0, 0, 0x20, 0xFD, U | B}, 0x20, {0, 0, 0x20, 0xFD, U | B | C | Z}},
          {"less", {0, 0, 0x10, 0xFD, U | B | C}, 0x20, {0, 0, 0x10, 0xFD, U | B | N}}}},
        {{"BIT"},
         Access::Read,
         {{"N and V from memory, Z from A AND M",
           {0x01, 0, 0, 0xFD, U | B},
           0xC0,
           {0x01, 0, 0, 0xFD, U | B | N | V | Z}},
          {"overlap clears Z", {0x41, 0, 0, 0xFD, U | B | N | Z}, 0x41, {0x41, 0, 0, 0xFD, U | B | V}}}},
        {{"ASL"},
         Access::ReadWrite,
         {{"bit 7 to carry", {0, 0, 0, 0xFD, U | B}, 0x81, {0, 0, 0, 0xFD, U | B | C}, 0x02},
          {"to negative", {0, 0, 0, 0xFD, U | B | C}, 0x40, {0, 0, 0, 0xFD, U | B | N}, 0x80}}},
        {{"LSR"},
         Access::ReadWrite,
         {{"bit 0 to carry", {0, 0, 0, 0xFD, U | B | N}, 0x01, {0, 0, 0, 0xFD, U | B | C | Z}, 0x00},
          {"halves", {0, 0, 0, 0xFD, U | B | C}, 0x80, {0, 0, 0, 0xFD, U | B}, 0x40}}},
        {{"ROL"},
         Access::ReadWrite,
         {{"carry in and out", {0, 0, 0, 0xFD, U | B | C}, 0x80, {0, 0, 0, 0xFD, U | B | C}, 0x01},
          {"no carry", {0, 0, 0, 0xFD, U | B}, 0x40, {0, 0, 0, 0xFD, U | B | N}, 0x80}}},
        {{"ROR"},
         Access::ReadWrite,
         {{"carry in and out", {0, 0, 0, 0xFD, U | B | C}, 0x01, {0, 0, 0, 0xFD, U | B | C | N}, 0x80},
          {"to zero", {0, 0, 0, 0xFD, U | B}, 0x01, {0, 0, 0, 0xFD, U | B | C | Z}, 0x00}}},
        {{"INC"},
         Access::ReadWrite,
         {{"wraps to zero", {0, 0, 0, 0xFD, U | B}, 0xFF, {0, 0, 0, 0xFD, U | B | Z}, 0x00},
          {"to negative", {0, 0, 0, 0xFD, U | B | C}, 0x7F, {0, 0, 0, 0xFD, U | B | N | C}, 0x80}}},
        {{"DEC"},
         Access::ReadWrite,
         {{"to zero", {0, 0, 0, 0xFD, U | B}, 0x01, {0, 0, 0, 0xFD, U | B | Z}, 0x00},
          {"wraps", {0, 0, 0, 0xFD, U | B}, 0x00, {0, 0, 0, 0xFD, U | B | N}, 0xFF}}},
        {{"ASL_ACC"},
         Access::None,
         {{"bit 7 to carry", {0x81, 0, 0, 0xFD, U | B}, 0, {0x02, 0, 0, 0xFD, U | B | C}}}},
        {{"LSR_ACC"},
         Access::None,
         {{"bit 0 to carry", {0x01, 0, 0, 0xFD, U | B}, 0, {0x00, 0, 0, 0xFD, U | B | C | Z}}}},
        {{"ROL_ACC"},
         Access::None,
         {{"carry in and out", {0x80, 0, 0, 0xFD, U | B | C}, 0, {0x01, 0, 0, 0xFD, U | B | C}}}},
        {{"ROR_ACC"},
         Access::None,
         {{"carry in and out", {0x01, 0, 0, 0xFD, U | B | C}, 0, {0x80, 0, 0, 0xFD, U | B | C | N}}}},
        {{"INX"}, Access::None, {{"wraps", {0, 0xFF, 0, 0xFD, U | B}, 0, {0, 0x00, 0, 0xFD, U | B | Z}}}},
        {{"INY"},
         Access::None,
         {{"to negative", {0, 0, 0x7F, 0xFD, U | B}, 0, {0, 0, 0x80, 0xFD, U | B | N}}}},
        {{"DEX"}, Access::None, {{"wraps", {0, 0x00, 0, 0xFD, U | B}, 0, {0, 0xFF, 0, 0xFD, U | B | N}}}},
        {{"DEY"}, Access::None, {{"to zero", {0, 0, 0x01, 0xFD, U | B}, 0, {0, 0, 0x00, 0xFD, U | B | Z}}}},
        {{"TAX"}, Access::None, {{"copies", {0x80, 1, 2, 0xFD, U | B}, 0, {0x80, 0x80, 2, 0xFD, U | B | N}}}},
        {{"TAY"}, Access::None, {{"copies", {0x00, 1, 2, 0xFD, U | B}, 0, {0x00, 1, 0x00, 0xFD, U | B | Z}}}},
        {{"TXA"}, Access::None, {{"copies", {9, 0x00, 2, 0xFD, U | B}, 0, {0x00, 0x00, 2, 0xFD, U | B | Z}}}},
        {{"TYA"}, Access::None, {{"copies", {9, 1, 0x90, 0xFD, U | B}, 0, {0x90, 1, 0x90, 0xFD, U | B | N}}}},
        {{"TSX"}, Access::None, {{"copies S", {0, 1, 2, 0x80, U | B}, 0, {0, 0x80, 2, 0x80, U | B | N}}}},
        {{"TXS"}, Access::None, {{"no flags", {0, 0x00, 2, 0xFD, U | B}, 0, {0, 0x00, 2, 0x00, U | B}}}},
        {{"CLC"}, Access::None, {{"", {0, 0, 0, 0xFD, 0xFF}, 0, {0, 0, 0, 0xFD, 0xFF & ~C}}}},
        {{"CLD"}, Access::None, {{"", {0, 0, 0, 0xFD, 0xFF}, 0, {0, 0, 0, 0xFD, 0xFF & ~D}}}},
        {{"CLI"}, Access::None, {{"", {0, 0, 0, 0xFD, 0xFF}, 0, {0, 0, 0, 0xFD, 0xFF & ~I}}}},
        {{"CLV"}, Access::None, {{"", {0, 0, 0, 0xFD, 0xFF}, 0, {0, 0, 0, 0xFD, 0xFF & ~V}}}},
        {{"SEC"}, Access::None, {{"", {0, 0, 0, 0xFD, U | B}, 0, {0, 0, 0, 0xFD, U | B | C}}}},
        {{"SED"}, Access::None, {{"", {0, 0, 0, 0xFD, U | B}, 0, {0, 0, 0, 0xFD, U | B | D}}}},
        {{"SEI"}, Access::None, {{"", {0, 0, 0, 0xFD, U | B}, 0, {0, 0, 0, 0xFD, U | B | I}}}},
        {{"NOP"}, Access::None, {{"", {1, 2, 3, 0xFD, U | B | N}, 0, {1, 2, 3, 0xFD, U | B | N}}}},
    };
    return kGroups;
}

// Returns null for a name not on the card, which the caller asserts against, so a misspelt
// mnemonic in the semantics table stops the test with its name.
const Mnemonic* FindMnemonic(const std::string& name) {
    for (const Mnemonic& m : ReferenceCard())
        if (name == m.name)
            return &m;
    return nullptr;
}

// Lays out the operand of one addressing mode at 0x0300. Returns the effective address
// (or -1 for modes without memory operand) and sets the index register the mode uses.
struct Layout {
    // The value goes straight into gWatched, where -1 likewise means no address.
    int effective = -1;
    int indexX = -1;
    int indexY = -1;
};

// Writes the opcode, operand bytes and any pointer, but not the operand value itself: the test
// stores that at the returned address afterwards. crossPage matters only for ABX, ABY and INY, and
// must be chosen by the caller.
Layout LayOut(const Form& f, bool crossPage) {
    constexpr uint16_t kAt = 0x0300;
    Layout l;
    gMemory[kAt] = f.opcode;
    switch (f.mode) {
    case M::IMP:
    case M::ACC:
        break;
    case M::IMM:
        // The operand is the byte after the opcode, so the test writes its case value to 0x0301
        // and the instruction's own fetch counts as the one read.
        l.effective = kAt + 1;
        break;
    case M::ZER:
        gMemory[kAt + 1] = 0x40;
        l.effective = 0x40;
        break;
    case M::ZEX:
    case M::ZEY:
        gMemory[kAt + 1] = 0xF0; // 0xF0 + 0x50 wraps to 0x40 inside page 0
        (f.mode == M::ZEX ? l.indexX : l.indexY) = 0x50;
        l.effective = 0x40;
        break;
    case M::ABS:
        gMemory[kAt + 1] = 0x34;
        gMemory[kAt + 2] = 0x12;
        l.effective = 0x1234;
        break;
    case M::ABX:
    case M::ABY: {
        // Both bases lead to 0x1234, so only the carry into the high byte differs: 0x1200 + 0x34
        // stays within the page, while 0x11F0 + 0x44 leaves it.
        const uint16_t base = crossPage ? 0x11F0 : 0x1200;
        gMemory[kAt + 1] = static_cast<uint8_t>(base);
        gMemory[kAt + 2] = static_cast<uint8_t>(base >> 8);
        (f.mode == M::ABX ? l.indexX : l.indexY) = 0x1234 - base;
        l.effective = 0x1234;
        break;
    }
    case M::INX:
        gMemory[kAt + 1] = 0xEB; // 0xEB + 0x14 = 0xFF: pointer high byte wraps to 0x00
        l.indexX = 0x14;
        gMemory[0xFF] = 0x34;
        gMemory[0x00] = 0x12;
        l.effective = 0x1234;
        break;
    case M::INY: {
        const uint16_t base = crossPage ? 0x11F0 : 0x1200;
        // The pointer sits at 0xFF, so its high byte has to come from 0x00 and not from 0x0100. Y
        // is added after the pointer has been read, which is why crossing a page can happen here.
        gMemory[kAt + 1] = 0xFF;
        gMemory[0xFF] = static_cast<uint8_t>(base);
        gMemory[0x00] = static_cast<uint8_t>(base >> 8);
        l.indexY = 0x1234 - base;
        l.effective = 0x1234;
        break;
    }
    default:
        // REL and ABI end up here. They belong to branches and JMP, which the semantics table does
        // not contain.
        ADD_FAILURE() << "no layout for " << ModeName(f.mode);
    }
    return l;
}

TEST_F(Cpu6502Test, EveryDataInstructionInEveryMode) {
    std::set<int> covered;
    for (const Group& g : Semantics()) {
        for (const char* name : g.mnemonics) {
            const Mnemonic* mnemonic = FindMnemonic(name);
            ASSERT_NE(mnemonic, nullptr) << name;
            for (const Form& f : mnemonic->forms) {
                const bool indexed = f.mode == M::ABX || f.mode == M::ABY || f.mode == M::INY;
                for (bool crossPage : {false, true}) {
                    // Other modes cannot cross a page, since zero-page indexing wraps and INX adds
                    // X before it reads the pointer. A second run would repeat the first.
                    if (crossPage && !indexed)
                        continue;
                    for (const Case& c : g.cases) {
                        SCOPED_TRACE(std::string(name) + " " + ModeName(f.mode) +
                                     (crossPage ? " across a page" : "") + ": " + c.what);
                        // One gtest test runs hundreds of cases, so the fixture is reset by hand.
                        // This has to precede LayOut, which writes into the memory being cleared.
                        SetUp();
                        covered.insert(f.opcode);
                        Layout l = LayOut(f, crossPage);
                        Regs in = c.in;
                        Regs out = c.out;
                        // The mode's index register holds the index; no operation both
                        // indexes by a register and uses it as data.
                        if (l.indexX >= 0)
                            in.x = out.x = static_cast<uint8_t>(l.indexX);
                        if (l.indexY >= 0)
                            in.y = out.y = static_cast<uint8_t>(l.indexY);
                        if (l.effective >= 0)
                            gMemory[l.effective] = c.operand;
                        // Set after the layout and the operand, which write gMemory directly and
                        // are not counted in any case. From here on, the bus accesses come from
                        // the processor alone.
                        gWatched = l.effective;

                        Cpu6502 cpu(BusRead, BusWrite);
                        cpu.SetA(in.a);
                        cpu.SetX(in.x);
                        cpu.SetY(in.y);
                        cpu.SetS(in.s);
                        cpu.SetP(in.p);
                        cpu.SetPC(0x0300);
                        const uint64_t cycles = Step(cpu);

                        EXPECT_EQ(cpu.GetA(), out.a);
                        EXPECT_EQ(cpu.GetX(), out.x);
                        EXPECT_EQ(cpu.GetY(), out.y);
                        EXPECT_EQ(cpu.GetS(), out.s);
                        EXPECT_EQ(cpu.GetP(), out.p);
                        EXPECT_EQ(cpu.GetPC(), 0x0301 + OperandBytes(f.mode));
                        // LDA ABX is expected to take 4 cycles within the page and 5 across it;
                        // STA ABX takes 5 in both runs.
                        EXPECT_EQ(cycles,
                                  static_cast<uint64_t>(f.cycles + (crossPage && f.plusOnPageCross ? 1 : 0)));
                        EXPECT_FALSE(cpu.IsStopped());
                        if (l.effective >= 0) {
                            // memoryAfter is -1 when the byte must be unchanged, and 0 is a real
                            // result: INC of 0xFF expects 0x00, so the test is for >= 0.
                            EXPECT_EQ(gMemory[l.effective], c.memoryAfter >= 0 ? c.memoryAfter : c.operand);
                            const bool reads = g.access == Access::Read || g.access == Access::ReadWrite;
                            const bool writes = g.access == Access::Write || g.access == Access::ReadWrite;
                            EXPECT_EQ(gWatchedReads, reads ? 1 : 0) << "reads of the operand";
                            EXPECT_EQ(gWatchedWrites, writes ? 1 : 0) << "writes of the operand";
                        }
                    }
                }
            }
        }
    }
    // Jumps, calls, returns, the stack instructions and branches have their own tests.
    EXPECT_EQ(covered.size(),
              151u - 8 /*branches*/ - 2 /*JMP*/ - 1 /*JSR*/ - 2 /*RTS RTI*/ - 1 /*BRK*/ - 4 /*stack*/);
}

TEST_F(Cpu6502Test, ExecRunsOneTableEntryOnTheRegisters) {
    // Memory holds just the operand, because Exec receives the decoded entry directly. PC must
    // therefore point behind the opcode already, and it moves on by the one operand byte. The
    // carry is clear in a new processor, so the sum is 0x10 + 0x05 = 0x15.
    Poke(0x0300, {0x05});
    Cpu6502 cpu(BusRead, BusWrite);
    cpu.SetA(0x10);
    cpu.SetPC(0x0300);
    cpu.Exec(Cpu6502::GetInstruction(0x69)); // ADC #$05, the opcode already fetched
    EXPECT_EQ(cpu.GetA(), 0x15);
    EXPECT_EQ(cpu.GetPC(), 0x0301);
}

// --- Branches -------------------------------------------------------------------------

TEST_F(Cpu6502Test, BranchesTakeTwoThreeOrFourCycles) {
    struct BranchCase {
        uint8_t opcode;
        uint8_t takenWhenSet; // flag that makes the branch taken when set (0: when clear)
        uint8_t flag;
    };
    const BranchCase branches[] = {
        {0x10, 0, N}, {0x30, N, N}, {0x50, 0, V}, {0x70, V, V},
        {0x90, 0, C}, {0xB0, C, C}, {0xD0, 0, Z}, {0xF0, Z, Z},
    };
    struct Geometry {
        const char* what;
        uint16_t at;
        // A signed distance from the instruction after the branch: at 0x0310 that is 0x0312, so
        // 0x10 leads to 0x0322 and 0xF0, which is -16, to 0x0302.
        uint8_t offset;
        uint16_t target;
        // Judged from the following instruction's page, not the branch's own: 0x0400 with -16
        // starts at 0x0402 and lands at 0x03F2, one page lower.
        bool crosses;
    };
    const Geometry geometries[] = {
        {"forward within the page", 0x0310, 0x10, 0x0322, false},
        {"backward within the page", 0x0310, 0xF0, 0x0302, false},
        {"forward across a page", 0x03F0, 0x20, 0x0412, true},
        {"backward across a page", 0x0400, 0xF0, 0x03F2, true},
    };
    for (const BranchCase& b : branches) {
        for (const Geometry& g : geometries) {
            for (bool taken : {false, true}) {
                SCOPED_TRACE(std::string(Cpu6502::GetInstruction(b.opcode).operationName) + " " + g.what +
                             (taken ? " taken" : " not taken"));
                SetUp();
                Poke(g.at, {b.opcode, g.offset});
                Cpu6502 cpu(BusRead, BusWrite);
                // Gives the flag the state that leads to the wanted outcome. BEQ (taken when Z is
                // set) needs Z set to be taken; BNE needs it clear, so for taken == true this
                // yields false.
                const bool set = (b.takenWhenSet != 0) == taken;
                cpu.SetP(static_cast<uint8_t>(U | B | (set ? b.flag : 0)));
                cpu.SetPC(g.at);
                const uint64_t cycles = Step(cpu);
                const uint16_t fallThrough = static_cast<uint16_t>(g.at + 2);
                EXPECT_EQ(cpu.GetPC(), taken ? g.target : fallThrough);
                // Two cycles when not taken, one more when taken, and another when the target is
                // on a different page. The untaken crossing cases make sure that the offset alone
                // costs nothing.
                EXPECT_EQ(cycles, taken ? (g.crosses ? 4u : 3u) : 2u);
            }
        }
    }
}

// --- Jumps, calls, the stack ----------------------------------------------------------

TEST_F(Cpu6502Test, JumpsAndTheIndirectPageWrap) {
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0x0300, {0x4C, 0x00, 0x50}); // JMP $5000
    cpu.SetPC(0x0300);
    EXPECT_EQ(Step(cpu), 3u);
    EXPECT_EQ(cpu.GetPC(), 0x5000);

    // JMP ($12FF) takes its high byte from $1200, not $1300.
    Poke(0x5000, {0x6C, 0xFF, 0x12});
    Poke(0x12FF, {0x34});
    Poke(0x1200, {0x56});
    Poke(0x1300, {0x99});
    // The first jump left PC at $5000, where the second was poked. A carry into the pointer's high
    // byte would fetch 0x99 from $1300 and end at $9934.
    EXPECT_EQ(Step(cpu), 5u);
    EXPECT_EQ(cpu.GetPC(), 0x5634);
}

TEST_F(Cpu6502Test, SubroutineCallAndReturn) {
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0x0300, {0x20, 0x00, 0x40}); // JSR $4000
    Poke(0x4000, {0x60});             // RTS
    cpu.SetPC(0x0300);
    cpu.SetS(0xFF);
    EXPECT_EQ(Step(cpu), 6u);
    EXPECT_EQ(cpu.GetPC(), 0x4000);
    EXPECT_EQ(cpu.GetS(), 0xFD);
    // The pushed address is that of the call's last byte, not of the next instruction. RTS makes
    // up for it by adding 1, which gives 0x0303 below.
    EXPECT_EQ(gMemory[0x01FF], 0x03); // PC - 1 = $0302, high byte first
    EXPECT_EQ(gMemory[0x01FE], 0x02);
    EXPECT_EQ(Step(cpu), 6u);
    EXPECT_EQ(cpu.GetPC(), 0x0303);
    EXPECT_EQ(cpu.GetS(), 0xFF);
}

TEST_F(Cpu6502Test, CallTargetHighByteIsReadAfterThePushes) {
    // The call lies in the stack page: pushing the return address overwrites the
    // operand's high byte before the chip reads it.
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0x01FC, {0x20, 0x00, 0x40}); // JSR $4000 at $01FC
    cpu.SetPC(0x01FC);
    // With S at 0xFE the first push lands on 0x01FE, the operand's high byte. The return address
    // is 0x01FE as well, so 0x40 there becomes 0x01. The low byte 0x00 was fetched before the
    // second push overwrote it, which makes the target 0x0100 and not 0x4000.
    cpu.SetS(0xFE);
    Step(cpu);
    EXPECT_EQ(gMemory[0x01FE], 0x01);
    EXPECT_EQ(cpu.GetPC(), 0x0100);
}

TEST_F(Cpu6502Test, StackWrapsWithinPageOne) {
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0x0300, {0x48, 0x68}); // PHA, PLA
    cpu.SetPC(0x0300);
    // The push writes to 0x0100 and S goes from 0x00 to 0xFF, staying in the stack page. The pull
    // has to wrap back the other way to find the byte.
    cpu.SetS(0x00);
    cpu.SetA(0x80);
    EXPECT_EQ(Step(cpu), 3u);
    EXPECT_EQ(gMemory[0x0100], 0x80);
    EXPECT_EQ(cpu.GetS(), 0xFF);
    // Clearing A and setting Z beforehand proves that PLA loads the value and updates both flags;
    // otherwise the old 0x80 would pass.
    cpu.SetA(0x00);
    cpu.SetP(U | B | Z);
    EXPECT_EQ(Step(cpu), 4u);
    EXPECT_EQ(cpu.GetA(), 0x80);
    EXPECT_EQ(cpu.GetS(), 0x00);
    EXPECT_EQ(cpu.GetP(), U | B | N); // PLA sets N and Z
}

TEST_F(Cpu6502Test, StatusPushAndPullKeepBitsFourAndFive) {
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0x0300, {0x08, 0x28, 0x28}); // PHP, PLP, PLP
    cpu.SetPC(0x0300);
    cpu.SetS(0xFF);
    cpu.SetP(C | N); // bits 4 and 5 clear in the register
    EXPECT_EQ(Step(cpu), 3u);
    EXPECT_EQ(gMemory[0x01FF], C | N | B | U); // PHP pushes them set

    // PLP of 0x00 and of 0xFF: bits 4 and 5 stay as they were.
    struct PlpCase {
        uint8_t before;
        uint8_t pulled;
        uint8_t after;
    };
    // Bits 4 and 5 come from the register and the other six from the stack. Pulling 0xFF into 0x00
    // gives 0xFF without 0x30, that is 0xCF, and pulling 0x10 into U leaves bit 4 clear.
    const PlpCase cases[] = {
        {U | B | N | C, 0x00, U | B},
        {0x00, 0xFF, 0xCF},
        {U, 0x10, U},
    };
    for (const PlpCase& c : cases) {
        SCOPED_TRACE(c.pulled);
        // The same PLP is run again for each row. S at 0xFE makes it pull from 0x01FF, where the
        // row's byte is placed.
        cpu.SetPC(0x0301);
        cpu.SetS(0xFE);
        gMemory[0x01FF] = c.pulled;
        cpu.SetP(c.before);
        EXPECT_EQ(Step(cpu), 4u);
        EXPECT_EQ(cpu.GetP(), c.after);
    }
}

TEST_F(Cpu6502Test, BreakAndReturnFromInterrupt) {
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0xFFFE, {0x00, 0x60}); // IRQ/BRK vector $6000
    Poke(0x0300, {0x00, 0xEA}); // BRK, padding byte
    Poke(0x6000, {0x40});       // RTI
    cpu.SetPC(0x0300);
    cpu.SetS(0xFF);
    cpu.SetP(U | D | C); // D stays set through BRK
    EXPECT_EQ(Step(cpu), 7u);
    EXPECT_EQ(cpu.GetPC(), 0x6000);
    EXPECT_EQ(gMemory[0x01FF], 0x03);
    EXPECT_EQ(gMemory[0x01FE], 0x02); // PC + 1 past the padding byte
    EXPECT_EQ(gMemory[0x01FD], U | B | D | C);
    EXPECT_EQ(cpu.GetP(), U | D | C | I);

    EXPECT_EQ(Step(cpu), 6u);
    EXPECT_EQ(cpu.GetPC(), 0x0302);
    EXPECT_EQ(cpu.GetS(), 0xFF);
    EXPECT_EQ(cpu.GetP(), U | D | C); // bit 4 keeps the register's value
}

// --- Interrupts -----------------------------------------------------------------------

TEST_F(Cpu6502Test, IrqIsTakenOnlyWhileEnabledAndCostsSixCycles) {
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0xFFFE, {0x00, 0x60});
    Poke(0x0300, {0xEA, 0xEA});
    Poke(0x6000, {0xEA, 0xEA});
    cpu.SetPC(0x0300);
    cpu.SetS(0xFF);
    cpu.SetP(U | B | I);
    // The line is active low: 0 requests an interrupt, and it stays at 0 for the rest of this
    // test.
    cpu.SetIrqLine(0);
    EXPECT_EQ(Step(cpu), 2u) << "masked";
    EXPECT_EQ(cpu.GetPC(), 0x0301);

    cpu.SetP(U | B | C);
    // Taking the interrupt does not count as an instruction, so one step also runs the first NOP
    // at 0x6000. The pushed address is 0x0301, the instruction that was about to run, with no
    // offset as there is for JSR.
    EXPECT_EQ(Step(cpu), 6u + 2u) << "interrupt entry, then the handler's NOP";
    EXPECT_EQ(cpu.GetPC(), 0x6001);
    EXPECT_EQ(gMemory[0x01FF], 0x03);
    EXPECT_EQ(gMemory[0x01FE], 0x01);
    EXPECT_EQ(gMemory[0x01FD], U | C); // bit 4 clear for a hardware interrupt
    EXPECT_EQ(cpu.GetP(), U | B | C | I);
    // The line is still low, but the entry set I, so the handler is not interrupted by its own
    // request.
    EXPECT_EQ(Step(cpu), 2u) << "I now masks the line";
}

TEST_F(Cpu6502Test, NmiIsEdgeTriggeredAndEndsWithRti) {
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0xFFFA, {0x00, 0x70});
    Poke(0x0300, {0xEA, 0xEA, 0xEA});
    Poke(0x7000, {0x40}); // RTI
    cpu.SetPC(0x0300);
    cpu.SetS(0xFF);
    cpu.SetP(U | B | I); // NMI ignores I
    cpu.SetNmiLine(0);
    // Both the entry and the RTI fit in one step, so PC is back at 0x0300 and the NOP there has
    // not run yet.
    EXPECT_EQ(Step(cpu), 6u + 6u) << "entry, then RTI";
    EXPECT_EQ(cpu.GetPC(), 0x0300);
    EXPECT_EQ(Step(cpu), 2u) << "the line stays low: no new edge";
    // The line must go high before it can fall again. Holding it low gave one interrupt only.
    cpu.SetNmiLine(1);
    cpu.SetNmiLine(0);
    EXPECT_EQ(Step(cpu), 6u + 6u) << "a new falling edge";
    EXPECT_EQ(cpu.GetPC(), 0x0301);
}

TEST_F(Cpu6502Test, NmiServiceHoldsOffIrqAndNewNmiEdgesUntilRti) {
    Cpu6502 cpu(BusRead, BusWrite);
    Poke(0xFFFA, {0x00, 0x70});
    Poke(0xFFFE, {0x00, 0x60});
    Poke(0x0300, {0xEA, 0xEA});
    Poke(0x7000, {0xEA, 0xEA, 0x40}); // NOP, NOP, RTI
    Poke(0x6000, {0xEA});
    cpu.SetPC(0x0300);
    cpu.SetS(0xFF);
    cpu.SetP(U | B | D);
    cpu.SetIrqLine(0);
    cpu.SetNmiLine(0);
    // Both lines are low before this step. The NMI is served first, and the IRQ request stays
    // waiting because its line is still held low.
    EXPECT_EQ(Step(cpu), 6u + 2u) << "the NMI wins over the IRQ";
    EXPECT_EQ(cpu.GetPC(), 0x7001);
    EXPECT_EQ(gMemory[0x01FD], U | D) << "bit 4 clear, D pushed as it was";
    EXPECT_EQ(cpu.GetP(), U | B | D | I) << "D is left set";

    cpu.SetNmiLine(1);
    cpu.SetNmiLine(0); // a new edge while the NMI is in service is not remembered
    cpu.SetP(cpu.GetP() & ~I);
    EXPECT_EQ(Step(cpu), 2u) << "no IRQ while the NMI is in service, even with I clear";
    EXPECT_EQ(cpu.GetPC(), 0x7002);
    EXPECT_EQ(Step(cpu), 6u) << "RTI";
    EXPECT_EQ(cpu.GetPC(), 0x0300);
    EXPECT_EQ(cpu.GetP(), U | B | D);
    EXPECT_EQ(Step(cpu), 6u + 2u) << "the IRQ once the service has ended";
    // 0x6001 is inside the IRQ handler. Had the edge during the service been remembered, the NMI
    // would have been entered again and PC would be 0x7001.
    EXPECT_EQ(cpu.GetPC(), 0x6001);
}

TEST_F(Cpu6502Test, CycleCallbackSeesOnlyBaseCycles) {
    // Interrupt entry and page-crossing cycles are counted but do not call the callback.
    Cpu6502 cpu(BusRead, BusWrite, CountCycle);
    Poke(0xFFFE, {0x00, 0x60});
    Poke(0x6000, {0xBD, 0xF0, 0x12}); // LDA $12F0,X across a page
    Poke(0x6003, {0xD0, 0x80});       // BNE -128 across a page
    // Nothing is poked at 0x0300: the interrupt is taken before the opcode there is fetched.
    cpu.SetPC(0x0300);
    cpu.SetS(0xFF);
    cpu.SetP(U | B);
    cpu.SetX(0x20);
    // A non-zero value, so that the LDA clears Z and the BNE after it is taken.
    gMemory[0x1310] = 0x01;
    cpu.SetIrqLine(0);
    // Six for the entry, four for LDA and one for crossing from $12F0 to $1310. The callback sees
    // the four.
    EXPECT_EQ(Step(cpu), 6u + 5u);
    EXPECT_EQ(gCycleCalls, 4);
    cpu.SetIrqLine(1);
    // BNE has a base of two, plus one for being taken and one for the page: 0x6005 - 128 = 0x5F85.
    // The callback goes from 4 to 6.
    EXPECT_EQ(Step(cpu), 4u);
    EXPECT_EQ(cpu.GetPC(), 0x5F85);
    EXPECT_EQ(gCycleCalls, 6);
}

// --- Run, stop, reset and the start-up state -------------------------------------------

TEST_F(Cpu6502Test, StartsWithDefinedRegisters) {
    Cpu6502 cpu(BusRead, BusWrite);
    EXPECT_EQ(cpu.GetA(), 0);
    EXPECT_EQ(cpu.GetX(), 0);
    EXPECT_EQ(cpu.GetY(), 0);
    EXPECT_EQ(cpu.GetS(), 0xFD);
    EXPECT_EQ(cpu.GetP(), 0x30);
    EXPECT_EQ(cpu.GetPC(), 0);
    EXPECT_FALSE(cpu.IsStopped());
    // The reset values are kept apart from the current registers. The default reset status reads
    // 0x20 while P starts at 0x30, so the two must not be assumed equal.
    EXPECT_EQ(cpu.GetResetS(), 0xFD);
    EXPECT_EQ(cpu.GetResetP(), 0x20);
}

TEST_F(Cpu6502Test, EveryUndefinedOpcodeStopsUntilReset) {
    Poke(0xFFFC, {0x00, 0x08});
    int undefined = 0;
    for (int op = 0; op < 256; ++op) {
        // A cycle count of zero is how the table marks an undefined opcode; defined ones take at
        // least two.
        if (Cpu6502::GetInstruction(static_cast<uint8_t>(op)).cycles != 0)
            continue;
        ++undefined;
        SCOPED_TRACE(op);
        gMemory[0x0300] = static_cast<uint8_t>(op);
        gMemory[0x0301] = 0xEA;
        Cpu6502 cpu(BusRead, BusWrite);
        cpu.SetPC(0x0300);
        uint64_t cycles = 0;
        cpu.Run(10, cycles, Cpu6502::kCountInstructions);
        EXPECT_TRUE(cpu.IsStopped());
        // The opcode has been fetched, so PC is past it, but it adds no cycles. The NOP behind it
        // would move PC to 0x0302 if the processor went on.
        EXPECT_EQ(cpu.GetPC(), 0x0301);
        EXPECT_EQ(cycles, 0u);
        cpu.Run(10, cycles, Cpu6502::kCountInstructions);
        EXPECT_EQ(cpu.GetPC(), 0x0301) << "a stopped processor executes nothing";
        // On a stopped processor this has to return without running anything; otherwise the test
        // would hang here.
        cpu.RunUntilStopped(); // returns at once
        cpu.Reset();
        EXPECT_FALSE(cpu.IsStopped());
        EXPECT_EQ(cpu.GetPC(), 0x0800);
    }
    // 256 opcodes less the 151 documented ones.
    EXPECT_EQ(undefined, 105);
}

TEST_F(Cpu6502Test, ResetLoadsTheResetValues) {
    Poke(0xFFFC, {0x34, 0x12});
    Cpu6502 cpu(BusRead, BusWrite);
    cpu.SetResetA(1);
    cpu.SetResetX(2);
    cpu.SetResetY(3);
    cpu.SetResetS(0x80);
    cpu.SetResetP(C);
    // SetResetP adds bits 4 and 5 to what it is given, so a status of C alone is kept as U | B |
    // C, and Reset loads it that way.
    EXPECT_EQ(cpu.GetResetP(), U | B | C);
    cpu.Reset();
    EXPECT_EQ(cpu.GetPC(), 0x1234);
    EXPECT_EQ(cpu.GetA(), 1);
    EXPECT_EQ(cpu.GetX(), 2);
    EXPECT_EQ(cpu.GetY(), 3);
    EXPECT_EQ(cpu.GetS(), 0x80);
    EXPECT_EQ(cpu.GetP(), U | B | C);
}

TEST_F(Cpu6502Test, CountsCyclesOrInstructionsAndCallsTheCycleCallback) {
    std::fill(gMemory.begin() + 0x0300, gMemory.begin() + 0x0400, 0xEA); // NOPs
    Cpu6502 cpu(BusRead, BusWrite, CountCycle);
    cpu.SetPC(0x0300);
    uint64_t cycles = 100; // only added to
    cpu.Run(5, cycles, Cpu6502::kCountCycles);
    // A cycle budget is not cut off within an instruction. Two NOPs use 4 of the 5 cycles, the one
    // left starts a third, and the run ends after 6.
    EXPECT_EQ(cpu.GetPC(), 0x0303) << "5 cycles of budget run three 2-cycle NOPs";
    EXPECT_EQ(cycles, 106u);
    EXPECT_EQ(gCycleCalls, 6);
    // The same number argument now counts instructions: four NOPs add 8 cycles and 8 callbacks to
    // the earlier totals.
    cpu.Run(4, cycles, Cpu6502::kCountInstructions);
    EXPECT_EQ(cpu.GetPC(), 0x0307);
    EXPECT_EQ(cycles, 114u);
    EXPECT_EQ(gCycleCalls, 14);
}

// --- A whole program --------------------------------------------------------------------

TEST_F(Cpu6502Test, ProgramWithLoopsSubroutinesAndTheStack) {
    // Fills $2000-$200F with the squares of 0..15, computed by a subroutine that adds X to
    // itself X times; the index is saved on the stack around the call. Then it counts
    // 0..49 in decimal mode into $2010, and stops on an undefined opcode.
    Poke(0x0600, {
                     0xA2, 0x00,       // 0600 LDX #$00
                     0x8A,             // 0602 loop: TXA
                     0x48,             // 0603 PHA
                     0x20, 0x30, 0x06, // 0604 JSR square
                     0x9D, 0x00, 0x20, // 0607 STA $2000,X
                     0x68,             // 060A PLA
                     0xAA,             // 060B TAX
                     0xE8,             // 060C INX
                     0xE0, 0x10,       // 060D CPX #$10
                     0xD0, 0xF1,       // 060F BNE loop
                     0xF8,             // 0611 SED
                     0xA9, 0x00,       // 0612 LDA #$00
                     0xA0, 0x31,       // 0614 LDY #49
                     0x18,             // 0616 count: CLC
                     0x69, 0x01,       // 0617 ADC #$01
                     0x88,             // 0619 DEY
                     0xD0, 0xFA,       // 061A BNE count
                     0x8D, 0x10, 0x20, // 061C STA $2010
                     0xD8,             // 061F CLD
                     0x02,             // 0620 stop
                 });
    // Takes X and returns its square in A, with Y counting the additions: for 3 it adds 3 three
    // times to reach 9. The BEQ handles 0, where DEY would wrap to 0xFF and the loop would go
    // round 256 times.
    Poke(0x0630, {
                     0x86, 0xF0, // 0630 square: STX $F0
                     0xA9, 0x00, // 0632 LDA #$00
                     0xA4, 0xF0, // 0634 LDY $F0
                     0xF0, 0x06, // 0636 BEQ done
                     0x18,       // 0638 add: CLC
                     0x65, 0xF0, // 0639 ADC $F0
                     0x88,       // 063B DEY
                     0xD0, 0xFA, // 063C BNE add
                     0x60,       // 063E done: RTS
                 });
    Cpu6502 cpu(BusRead, BusWrite);
    cpu.SetPC(0x0600);
    cpu.SetS(0xFF);
    uint64_t cycles = 0;
    // The budget is only a ceiling. The program ends itself at the undefined opcode 0x02 at
    // 0x0620, which leaves PC at 0x0621.
    cpu.Run(100000, cycles, Cpu6502::kCountInstructions);
    ASSERT_TRUE(cpu.IsStopped());
    EXPECT_EQ(cpu.GetPC(), 0x0621);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // The largest square, 15 x 15 = 225, still fits in a byte, so no masking is needed.
        EXPECT_EQ(gMemory[0x2000 + i], i * i);
    }
    // The loop runs 0x31, or 49, times. In decimal mode the count reads 0x49; in binary it would
    // be 0x31.
    EXPECT_EQ(gMemory[0x2010], 0x49) << "49 counted in decimal";
    EXPECT_EQ(cpu.GetS(), 0xFF) << "every push pulled again";
    EXPECT_EQ(cpu.GetX(), 0x10);
    EXPECT_EQ(cpu.GetP() & D, 0);
}

TEST_F(Cpu6502Test, RunToStopsAtTheAddressAfterTheSameInstructionsAsSingleSteps) {
    // A routine called through a JSR stub at $0200: it loops through a subroutine and returns to
    // $0203, where the run must stop although the bytes there go on (NOPs).
    Poke(0x0200, {0x20, 0x00, 0x06, 0xEA, 0xEA, 0xEA});
    Poke(0x0600, {
                     0xA2, 0x05,       // 0600 LDX #$05
                     0x20, 0x10, 0x06, // 0602 loop: JSR $0610
                     0xCA,             // 0605 DEX
                     0xD0, 0xFA,       // 0606 BNE loop
                     0x60,             // 0608 RTS
                 });
    Poke(0x0610, {0xE6, 0xF0, 0x60}); // 0610 INC $F0 : RTS
    // The routine increments $F0 and writes the stack, so each run below has to start from this
    // copy to be comparable.
    const std::array<uint8_t, 65536> start = gMemory;

    Cpu6502 stepped(BusRead, BusWrite);
    stepped.SetPC(0x0200);
    stepped.SetS(0xFF);
    uint64_t steppedCycles = 0;
    int64_t steps = 0;
    // Single steps give the reference result. The count comes to 28: the outer JSR, LDX, five
    // rounds of five instructions, and the final RTS.
    while (stepped.GetPC() != 0x0203) {
        stepped.Run(1, steppedCycles, Cpu6502::kCountInstructions);
        ++steps;
    }
    const std::array<uint8_t, 65536> steppedMemory = gMemory;

    const struct {
        int64_t budget;
        uint16_t pc;
        // RunTo returns the unused budget. A budget of exactly 28 reaches the address with 0 left;
        // 27 stops before the last RTS at 0x0608; 3 covers JSR, LDX and JSR and stops at 0x0610. A
        // return of 0 thus does not tell whether the address was reached, and PC has to be
        // checked.
        int64_t left;
    } cases[] = {{1000, 0x0203, 1000 - steps}, {steps, 0x0203, 0}, {steps - 1, 0x0608, 0}, {3, 0x0610, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        gMemory = start;
        Cpu6502 cpu(BusRead, BusWrite);
        cpu.SetPC(0x0200);
        cpu.SetS(0xFF);
        uint64_t cycles = 0;
        EXPECT_EQ(cpu.RunTo(0x0203, c.budget, cycles), c.left);
        EXPECT_EQ(cpu.GetPC(), c.pc);
        // Runs cut short by their budget have no matching reference state, so only those that
        // arrive are compared in full.
        if (c.pc == 0x0203) {
            EXPECT_EQ(cycles, steppedCycles);
            EXPECT_EQ(gMemory, steppedMemory);
            EXPECT_EQ(cpu.GetS(), stepped.GetS());
            EXPECT_EQ(cpu.GetP(), stepped.GetP());
            EXPECT_EQ(cpu.GetX(), 0);
        }
    }
    EXPECT_EQ(steppedMemory[0xF0], 5);

    // A stopped processor runs nothing and keeps its budget.
    gMemory = start;
    // The JSR uses one unit of the budget and the undefined opcode none, which leaves 99. The next
    // call finds the processor stopped and returns its 100 untouched.
    gMemory[0x0600] = 0x02;
    Cpu6502 cpu(BusRead, BusWrite);
    cpu.SetPC(0x0200);
    uint64_t cycles = 0;
    EXPECT_EQ(cpu.RunTo(0x0203, 100, cycles), 99);
    EXPECT_TRUE(cpu.IsStopped());
    EXPECT_EQ(cpu.RunTo(0x0203, 100, cycles), 100);
}

} // namespace
