#pragma once
// NMOS 6502 interpreter on which the C64 version's own music and sound routines run.
//
// The processor owns no memory: every bus access goes through the read and write
// callbacks given at construction, which are plain functions so that the step loop makes
// no allocation and takes no locks. Only the 151 documented opcodes exist; any other
// opcode stops the processor until Reset.
#include <array>
#include <cstdint>

class Cpu6502 {
  public:
    using ReadFn = uint8_t (*)(uint16_t address);
    using WriteFn = void (*)(uint16_t address, uint8_t value);
    // Called once for every base cycle of every instruction.
    using CycleFn = void (*)(Cpu6502* cpu);

    // One entry of the decoding table: the addressing mode yields the effective address
    // (and moves PC past the operand), the operation acts on it.
    struct Instruction {
        uint16_t (*mode)(Cpu6502& cpu);
        const char* modeName;
        void (*operation)(Cpu6502& cpu, uint16_t address);
        const char* operationName;
        uint8_t cycles;
        uint8_t pagePenalty;
    };

    // Run's counting mode: cycles, or (any other value) instructions.
    static constexpr int kCountCycles = 1;
    static constexpr int kCountInstructions = 0;

    // Status bits.
    static constexpr uint8_t kFlagC = 0x01;
    static constexpr uint8_t kFlagZ = 0x02;
    static constexpr uint8_t kFlagI = 0x04;
    static constexpr uint8_t kFlagD = 0x08;
    static constexpr uint8_t kFlagB = 0x10;
    static constexpr uint8_t kFlagU = 0x20;
    static constexpr uint8_t kFlagV = 0x40;
    static constexpr uint8_t kFlagN = 0x80;

    Cpu6502(ReadFn read, WriteFn write, CycleFn cycle = nullptr);

    // Runs while count > 0 and the processor is not stopped. The cycle counter is only
    // added to; count drops by the base cycles (cycle mode) or by 1 per instruction.
    void Run(int64_t count, uint64_t& cycleCounter, int countingMode);
    // Runs instructions until PC is stopPc, the processor stops or maxInstructions have run;
    // returns the instructions left of that budget.
    int64_t RunTo(uint16_t stopPc, int64_t maxInstructions, uint64_t& cycleCounter);
    // Returns only once an undefined opcode has stopped the processor.
    void RunUntilStopped();
    void Exec(const Instruction& instruction);
    void Reset();

    // Level 0 asserts a line. An NMI is edge-triggered on the fall from 1 to 0.
    void SetIrqLine(uint8_t level) { irqLine_ = level; }
    void SetNmiLine(uint8_t level);

    uint16_t GetPC() const { return pc_; }
    void SetPC(uint16_t pc) { pc_ = pc; }
    uint8_t GetS() const { return s_; }
    void SetS(uint8_t s) { s_ = s; }
    uint8_t GetP() const { return p_; }
    void SetP(uint8_t p) { p_ = p; }
    uint8_t GetA() const { return a_; }
    void SetA(uint8_t a) { a_ = a; }
    uint8_t GetX() const { return x_; }
    void SetX(uint8_t x) { x_ = x; }
    uint8_t GetY() const { return y_; }
    void SetY(uint8_t y) { y_ = y; }

    uint8_t GetResetA() const { return resetA_; }
    void SetResetA(uint8_t v) { resetA_ = v; }
    uint8_t GetResetX() const { return resetX_; }
    void SetResetX(uint8_t v) { resetX_ = v; }
    uint8_t GetResetY() const { return resetY_; }
    void SetResetY(uint8_t v) { resetY_ = v; }
    uint8_t GetResetS() const { return resetS_; }
    void SetResetS(uint8_t v) { resetS_ = v; }
    uint8_t GetResetP() const { return resetP_; }
    void SetResetP(uint8_t v) { resetP_ = v | kFlagB | kFlagU; }

    bool IsStopped() const { return stopped_; }

    // The shared decoding table, indexed by opcode.
    static const Instruction& GetInstruction(uint8_t opcode) { return kTable[opcode]; }

  private:
    static const std::array<Instruction, 256> kTable;

    // True when an interrupt was taken.
    bool CheckInterrupts();
    void Nmi();
    void Irq();
    void Interrupt(uint16_t vector);

    // The addressing modes, operations and decoding table live in the source file.
    struct Impl;

    uint8_t resetA_ = 0;
    uint8_t resetX_ = 0;
    uint8_t resetY_ = 0;
    uint8_t resetS_ = 0xFD;
    uint8_t resetP_ = kFlagU;

    // The C64 player never calls Reset and keeps A, Y and P from one routine to the
    // next, so the constructor gives them the reset values (P with bits 4 and 5 set).
    uint8_t a_ = 0;
    uint8_t x_ = 0;
    uint8_t y_ = 0;
    uint8_t s_ = 0xFD;
    uint16_t pc_ = 0;
    uint8_t p_ = kFlagB | kFlagU;

    bool stopped_ = false;
    bool pageCrossed_ = false;
    bool branchTaken_ = false;

    uint8_t irqLine_ = 1;
    bool nmiPending_ = false;
    bool inNmi_ = false;
    uint8_t nmiLine_ = 1;

    ReadFn read_;
    WriteFn write_;
    CycleFn cycle_;
};
