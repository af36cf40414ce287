#pragma once
// Runs one of the C64 version's sound programs the way the C64 did: the program lies in 64 KB of
// emulated memory, its init and play routines run on the 6502 model, and their writes to the SID
// registers drive a 6581 model. The play routine runs 50 times a second of SID time while the
// chip renders.
//
// A program file is a little-endian load address L and the bytes that go there. L holds a JMP to
// the play routine, L + 3 the init routine (subtune in X), L + 6 the stop routine, L + 18 a
// parameter byte of the engine sound. The play routine starts with an LDA absolute of the tune's
// active flag.
//
// Every routine runs from a JSR stub at 0x200 and must return within a budget of instructions; a
// routine that stops the processor or spends the budget kills the player (silence from then on,
// the end reported once), since its program can no longer be trusted to make sound. The play
// routine's budget is the tighter: on the C64 it ran from the 50 Hz interrupt and had to finish
// within its tick, and on the audio thread every tick of it is paid for in real time.
#include "audio/Sid6581.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class Cpu6502;

inline constexpr int kC64TickCycles = 19705; // 985248 / 19705 = 50.0 ticks a second
inline constexpr int kC64MaxLoopTicks = 45000;
inline constexpr std::int64_t kC64RoutineBudget = 2000000;
// At two cycles an instruction, ten ticks of the C64's processor.
inline constexpr std::int64_t kC64PlayRoutineBudget = 100000;
// The loop search stops, finding no loop, once the routines have run this many cycles: a
// sixteenth of the processor over the whole search window. Game music leaves most of each tick
// to the game, so a tune looping within five minutes may use nearly a fifth of every tick and
// still be found; a program built to keep changing costs a tenth of a second, not minutes.
inline constexpr std::uint64_t kC64LoopSearchCycles =
    static_cast<std::uint64_t>(kC64MaxLoopTicks) * kC64TickCycles / 16;
inline constexpr int kC64MusicSubtune = 10;

class C64Player {
  public:
    // A null chip stands for our own 6581 model.
    explicit C64Player(std::unique_ptr<SidChip> chip = nullptr);
    ~C64Player();
    C64Player(const C64Player&) = delete;
    C64Player& operator=(const C64Player&) = delete;

    bool Load(const std::uint8_t* bytes, std::size_t size, int rate);
    void InitTune(int subtune);
    void PlayTick();
    void StopTune();
    void WriteSid(int reg, std::uint8_t value);
    void WriteMemory(std::uint16_t address, std::uint8_t value) { ram_[address] = value; }
    std::uint16_t GetLoadAddress() const { return loadAddress_; }
    bool IsActive() const { return ram_[activeFlag_] != 0; }
    // Fills `frames` mono samples; true when in this call the tune passed its loop end, stopped
    // itself, or its program was found broken.
    bool Render(std::int16_t* buffer, int frames);

    int GetLoopStart() const { return loopStart_; }
    int GetLoopEnd() const { return loopEnd_; }
    int GetTickCount() const { return tickCount_; }
    std::uint16_t GetActiveFlagAddress() const { return activeFlag_; }
    bool IsDead() const { return dead_; }
    std::uint8_t ReadMemory(std::uint16_t address) const { return ram_[address]; }

  private:
    static std::uint8_t BusRead(std::uint16_t address);
    static void BusWrite(std::uint16_t address, std::uint8_t value);
    // False when the routine did not return within `budget` instructions.
    bool CallSubroutine(std::uint16_t address, std::uint8_t x, std::int64_t budget);
    bool FindLoop();
    bool InStateKey(std::uint32_t address) const {
        return address < 0x100 || (address >= loadAddress_ &&
                                   address - loadAddress_ < static_cast<std::uint32_t>(programLength_));
    }
    std::uint64_t StateHash() const;

    std::array<std::uint8_t, 65536> ram_{};
    std::unique_ptr<Cpu6502> cpu_;
    std::unique_ptr<SidChip> chip_;
    std::uint16_t loadAddress_ = 0;
    std::uint16_t activeFlag_ = 0;
    int programLength_ = 0;
    int loopStart_ = 0;
    int loopEnd_ = 0;
    int tickCount_ = 0;
    int cyclesToTick_ = 0;
    std::uint64_t routineCycles_ = 0;
    // While the loop search runs, every write to the state key keeps its hash up to date, so a
    // tick costs what the routine wrote rather than the length of the program.
    bool stateTracked_ = false;
    std::uint64_t stateHash_ = 0;
    bool dead_ = false;
    bool deathUnreported_ = false;
};
