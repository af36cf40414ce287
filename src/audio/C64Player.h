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
// the end reported once), since its program can no longer be trusted to make sound. Every call
// runs while something waits for it, holding the device's lock: the audio callback for play, for
// the stop that ends a timed effect on its sample, and for the two ticks a music buffer can
// hold; the game's frame for the init and stop it asks for, and for whatever callback holds the
// lock when it asks. So no budget is more than about ten times what a real play routine needs
// (play had to finish within its 50 Hz tick on the C64; init and stop, which set up a handful of
// variables and registers, need far less), and with the devices' buffers of 512 and 1,024
// samples no hold of a lock runs more than two routines.
#include "audio/Sid6581.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Cpu6502;

inline constexpr int kC64TickCycles = 19705; // 985248 / 19705 = 50.0 ticks a second
inline constexpr int kC64MaxLoopTicks = 45000;
// At two cycles an instruction, ten ticks of the C64's processor; in our release build about half
// a millisecond. Two routines, the most one hold of a device's lock runs (an effect's stop and
// the next tick, or two ticks of music), stay near a millisecond.
inline constexpr std::int64_t kC64PlayRoutineBudget = 100000;
// Init and stop: setting up a tune or silencing it takes a few hundred instructions.
inline constexpr std::int64_t kC64RoutineBudget = 100000;
// The loop search stops, finding no loop, once the routines have run this many cycles: a
// sixteenth of the processor over the whole search window. Game music leaves most of each tick
// to the game, so a tune looping within five minutes may use nearly a fifth of every tick and
// still be found; a program built to keep changing costs a tenth of a second, not minutes.
inline constexpr std::uint64_t kC64LoopSearchCycles =
    static_cast<std::uint64_t>(kC64MaxLoopTicks) * kC64TickCycles / 16;
inline constexpr int kC64MusicSubtune = 10;

// What loading made of each program file during one run of the game. The loop search plays a
// tune through for up to a sixteenth of the processor's time over 15 minutes, and the same file
// is loaded by up to three players (a song, the effects, the engine sound): each takes the first
// search's outcome instead of playing the tune through again. Loading runs on one thread at a
// time (the set-up, then the game's), so nothing here is locked.
class C64LoopSearches {
  public:
    struct Outcome {
        bool loads = false;
        std::string refusal; // why not, when it does not load
        int loopStart = 0;
        int loopEnd = 0;
        // The processor's registers the search left behind, which the next routine starts from.
        std::uint8_t a = 0, y = 0, p = 0;
        // Set once a routine of the program failed in a player sharing its failure (ShareFailure).
        std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
    };
    const Outcome* Find(const std::uint8_t* bytes, std::size_t size) const;
    void Add(const std::uint8_t* bytes, std::size_t size, Outcome outcome);
    // How many searches ran: one per distinct program.
    int GetSearchCount() const { return static_cast<int>(outcomes_.size()); }

  private:
    std::vector<std::pair<std::vector<std::uint8_t>, Outcome>> outcomes_;
};

class C64Player {
  public:
    // A null chip stands for our own 6581 model.
    explicit C64Player(std::unique_ptr<SidChip> chip = nullptr);
    ~C64Player();
    C64Player(const C64Player&) = delete;
    C64Player& operator=(const C64Player&) = delete;

    // Loads a program into a new player (one not loaded before). With `searches`, a program
    // whose loop was already searched takes that outcome, and a new search is kept there. A
    // refused program logs nothing: GetLoadError says why, for the caller's one line.
    bool Load(const std::uint8_t* bytes, std::size_t size, int rate, C64LoopSearches* searches = nullptr);
    const std::string& GetLoadError() const { return loadError_; }
    // Players that run one program for the same sounds (the effects and the engine sound) share
    // its failure: the first routine to fail says so in one line, "<name> silenced (its <why>);
    // <loss>", and the other players go silent without running the program again.
    void ShareFailure(std::shared_ptr<std::atomic<bool>> failed, std::string name, std::string loss);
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
    // Instructions run by all routine calls so far, the call stubs' JSRs included.
    std::uint64_t GetRoutineInstructions() const { return routineInstructions_; }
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
    std::uint64_t routineInstructions_ = 0;
    // While loading, a routine that fails refuses the program instead of logging.
    bool loading_ = false;
    std::string loadError_;
    // While the loop search runs, every write to the state key keeps its hash up to date, so a
    // tick costs what the routine wrote rather than the length of the program.
    bool stateTracked_ = false;
    std::uint64_t stateHash_ = 0;
    bool dead_ = false;
    bool deathUnreported_ = false;
    std::shared_ptr<std::atomic<bool>> sharedFailure_;
    std::string name_;
    std::string loss_;
};
