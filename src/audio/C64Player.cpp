/*
 * Loads a C64 sound program into emulated memory, finds where its tune repeats, and turns it into
 * 16-bit samples on demand. Load checks the image, then runs the loop search or takes over a kept
 * outcome; InitTune then starts a subtune. Render alternates between one play routine call and the
 * chip cycles up to the next tick. Routine calls go through CallSubroutine, which publishes the
 * player in tCurrentPlayer so that the static bus callbacks reach its memory and chip. A failed
 * call sets dead_, after which no routine runs and Render gives silence.
 */
#include "audio/C64Player.h"

#include "audio/Cpu6502.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// The processor's callbacks take no context: each audio thread names the player whose routine
// runs on it.
thread_local C64Player* tCurrentPlayer = nullptr;

constexpr std::uint16_t kStub = 0x200;
// The JSR takes three bytes, so the routine's final RTS lands here; reaching this address is how a
// call is known to have returned.
constexpr std::uint16_t kStubReturn = 0x203;
constexpr std::uint16_t kSidBase = 0xD400;
constexpr std::uint16_t kSidEnd = 0xD418;
constexpr std::uint16_t kIoStart = 0xD000;
constexpr std::size_t kMinimumFileSize = 32;

// One byte's share of the state hash: the hash is the sum of every key byte's share, so a write
// moves it by the difference of two shares.
std::uint64_t StateShare(std::uint32_t address, std::uint8_t value) {
    // The shift keeps address and value in separate bits, so two different pairs never enter the
    // mix as the same number. The mixing below matters because shares are added: weakly mixed ones
    // could cancel out when two bytes change together.
    std::uint64_t z = ((std::uint64_t{address} << 8) | value) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

const char* RoutineName(std::uint16_t address, std::uint16_t load) {
    return address == load ? "play" : address == static_cast<std::uint16_t>(load + 3) ? "init" : "stop";
}

} // namespace

// Compares whole programs byte by byte, so a match is exact. The result points into outcomes_, and
// a later Add may move the elements: use it before adding.
const C64LoopSearches::Outcome* C64LoopSearches::Find(const std::uint8_t* bytes, std::size_t size) const {
    for (const auto& [program, outcome] : outcomes_) {
        if (program.size() == size && std::equal(program.begin(), program.end(), bytes))
            return &outcome;
    }
    return nullptr;
}

void C64LoopSearches::Add(const std::uint8_t* bytes, std::size_t size, Outcome outcome) {
    outcomes_.emplace_back(std::vector<std::uint8_t>(bytes, bytes + size), std::move(outcome));
}

C64Player::C64Player(std::unique_ptr<SidChip> chip)
    : cpu_(std::make_unique<Cpu6502>(&C64Player::BusRead, &C64Player::BusWrite)),
      chip_(chip ? std::move(chip) : std::make_unique<Sid6581>()) {}

C64Player::~C64Player() = default;

// Reading a SID address gives the byte last stored there, not the chip's own state. tCurrentPlayer
// must be set, which holds only inside CallSubroutine.
std::uint8_t C64Player::BusRead(std::uint16_t address) {
    return tCurrentPlayer->ram_[address];
}

void C64Player::BusWrite(std::uint16_t address, std::uint8_t value) {
    C64Player* player = tCurrentPlayer;
    // The old share has to be taken out before the byte is overwritten. The difference may wrap
    // below zero, which is harmless in unsigned arithmetic, as the sum wraps the same way.
    if (player->stateTracked_ && player->InStateKey(address))
        player->stateHash_ += StateShare(address, value) - StateShare(address, player->ram_[address]);
    player->ram_[address] = value;
    if (address >= kSidBase && address <= kSidEnd)
        player->chip_->Write(address - kSidBase, value);
}

void C64Player::ShareFailure(std::shared_ptr<std::atomic<bool>> failed, std::string name, std::string loss) {
    sharedFailure_ = std::move(failed);
    name_ = std::move(name);
    loss_ = std::move(loss);
}

// Runs one routine to its return. X carries the argument; A, Y and the flags keep what the
// previous routine left, which is why a kept search outcome stores them.
bool C64Player::CallSubroutine(std::uint16_t address, std::uint8_t x, std::int64_t budget) {
    if (dead_)
        return false;
    if (sharedFailure_ && sharedFailure_->load()) {
        // Another player met the failure and said so.
        dead_ = true;
        deathUnreported_ = true;
        return false;
    }
    // The previous player is put back after the run, so the thread is left as it was found.
    C64Player* previous = tCurrentPlayer;
    tCurrentPlayer = this;
    ram_[kStub] = 0x20; // JSR address
    ram_[kStub + 1] = static_cast<std::uint8_t>(address & 0xFF);
    ram_[kStub + 2] = static_cast<std::uint8_t>(address >> 8);
    cpu_->SetPC(kStub);
    // Each call starts with an empty stack, so nothing a previous routine left there can build up.
    cpu_->SetS(0xFF);
    cpu_->SetX(x);
    const std::int64_t left = cpu_->RunTo(kStubReturn, budget, routineCycles_);
    // What was spent is the budget less what is left: 100000 with 99700 left adds 300.
    routineInstructions_ += static_cast<std::uint64_t>(budget - left);
    tCurrentPlayer = previous;
    // Both tests are needed: a spent budget leaves the counter elsewhere, and a stopped processor
    // has failed wherever it stands.
    if (cpu_->GetPC() == kStubReturn && !cpu_->IsStopped())
        return true;
    dead_ = true;
    deathUnreported_ = true;
    char why[96];
    if (cpu_->IsStopped())
        std::snprintf(why, sizeof why, "%s routine at $%04X met an undefined opcode",
                      RoutineName(address, loadAddress_), address);
    else
        std::snprintf(why, sizeof why, "%s routine at $%04X did not return within %lld instructions",
                      RoutineName(address, loadAddress_), address, static_cast<long long>(budget));
    // A failure is told in one of three ways: as a load error while loading, as a log line for a
    // player on its own, or through the shared flag, where exchange lets just the first player to
    // set it log.
    if (loading_) {
        loadError_ = std::string("its ") + why;
    } else if (!sharedFailure_) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "C64Player: %s, player silenced", why);
    } else if (!sharedFailure_->exchange(true)) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s silenced (its %s); %s", name_.c_str(), why,
                    loss_.c_str());
    }
    return false;
}

void C64Player::InitTune(int subtune) {
    // A dead player picked again still owes its caller an end: without one, whoever waits for
    // this tune to finish (the song rotation) would wait for good.
    if (dead_)
        deathUnreported_ = true;
    // The reset comes before the init routine, so the register values that routine writes survive
    // it.
    chip_->Reset();
    CallSubroutine(static_cast<std::uint16_t>(loadAddress_ + 3), static_cast<std::uint8_t>(subtune),
                   kC64RoutineBudget);
    tickCount_ = 0;
    // Zero cycles left makes the next Render run the play routine before its first sample.
    cyclesToTick_ = 0;
}

void C64Player::PlayTick() {
    CallSubroutine(loadAddress_, 0, kC64PlayRoutineBudget);
}

void C64Player::StopTune() {
    CallSubroutine(static_cast<std::uint16_t>(loadAddress_ + 6), 0, kC64RoutineBudget);
}

// Does by hand what BusWrite does for a routine, memory copy included, since no current player is
// set outside a routine. It runs no program code, so it reaches the chip of a dead player too.
void C64Player::WriteSid(int reg, std::uint8_t value) {
    if (reg < 0 || reg >= kSidRegisterCount)
        return;
    ram_[kSidBase + reg] = value;
    chip_->Write(reg, value);
}

bool C64Player::Load(const std::uint8_t* bytes, std::size_t size, int rate, C64LoopSearches* searches) {
    loadError_.clear();
    if (bytes == nullptr || size < kMinimumFileSize) {
        loadError_ = "shorter than 32 bytes";
        return false;
    }
    const std::uint32_t load = bytes[0] | (bytes[1] << 8);
    const std::size_t length = size - 2;
    // The sum is the address after the last byte, so a program may end at exactly $CFFF. It is
    // computed wider than 16 bits and cannot wrap past the check.
    if (load + length > kIoStart) {
        loadError_ = "does not end below the I/O area at $D000";
        return false;
    }
    // The JSR stub at 0x200-0x202 is written before every routine; a program lying there would
    // be overwritten under its own feet.
    if (load <= kStub + 2 && load + length > kStub) {
        loadError_ = "lies over the call stub at $0200";
        return false;
    }
    ram_.fill(0);
    std::copy(bytes + 2, bytes + size, ram_.begin() + load);
    if (ram_[load] != 0x4C) {
        loadError_ = "does not start with a JMP to its play routine";
        return false;
    }
    // The two bytes after the JMP opcode are its target, low byte first.
    const std::uint32_t play = ram_[load + 1] | (ram_[load + 2] << 8);
    activeFlag_ = 0;
    // Looks for the LDA absolute opcode at ten byte positions without decoding instructions. Bytes
    // AD 34 12 give the flag address $1234. The second bound keeps both operand bytes inside
    // memory.
    for (std::uint32_t at = play; at < play + 10 && at + 2 <= 0xFFFF; ++at) {
        if (ram_[at] == 0xAD) {
            activeFlag_ = static_cast<std::uint16_t>(ram_[at + 1] | (ram_[at + 2] << 8));
            break;
        }
    }
    if (activeFlag_ == 0) {
        loadError_ = "its play routine reads no active flag";
        return false;
    }
    // Address and length must be set before FindLoop: InitTune calls load + 3, and the state key
    // covers this range.
    loadAddress_ = static_cast<std::uint16_t>(load);
    programLength_ = static_cast<int>(length);
    if (const C64LoopSearches::Outcome* known = searches ? searches->Find(bytes, size) : nullptr) {
        loopStart_ = known->loopStart;
        loopEnd_ = known->loopEnd;
        // These put the processor where a search would have left it, so a player using a kept
        // outcome starts like the one that searched. Memory needs no such step, as FindLoop
        // restores it.
        cpu_->SetA(known->a);
        cpu_->SetY(known->y);
        cpu_->SetP(known->p);
        if (!known->loads) {
            loadError_ = known->refusal;
            return false;
        }
    } else {
        loading_ = true;
        const bool found = FindLoop();
        loading_ = false;
        // Refusals are kept as well, so a broken program is not run again. The list stops before
        // `failed`, whose default gives this program a flag of its own.
        if (searches) {
            searches->Add(
                bytes, size,
                {found, loadError_, loopStart_, loopEnd_, cpu_->GetA(), cpu_->GetY(), cpu_->GetP()});
        }
        if (!found)
            return false;
    }
    chip_->SetChipModel(SidChipModel::Mos6581);
    if (!chip_->SetSamplingParameters(kSidPalClock, SidSampling::Interpolate, rate, -1.0, 0.97)) {
        loadError_ = "the chip model refused the output rate";
        return false;
    }
    // Clears the register writes the loop search sent to the chip.
    chip_->Reset();
    cyclesToTick_ = 0;
    return true;
}

std::uint64_t C64Player::StateHash() const {
    // 64 bits: among 45,000 states a 32-bit hash would report a false repeat about one time in
    // five.
    std::uint64_t hash = 0;
    for (std::uint32_t address = 0; address < 0x100; ++address)
        hash += StateShare(address, ram_[address]);
    for (int i = 0; i < programLength_; ++i) {
        const std::uint32_t address = loadAddress_ + static_cast<std::uint32_t>(i);
        hash += StateShare(address, ram_[address]);
    }
    return hash;
}

// Plays the tune without rendering until its state repeats. True means that no routine failed, not
// that a loop was found; without one loopEnd_ stays 0.
bool C64Player::FindLoop() {
    const std::vector<std::uint8_t> kept(ram_.begin(), ram_.end());
    loopStart_ = 0;
    loopEnd_ = 0;
    const std::uint64_t startCycles = routineCycles_;
    InitTune(kC64MusicSubtune);
    // Hashed in full once, after init, and kept current by BusWrite from here on. Turning tracking
    // on earlier would count writes into a hash not yet computed.
    stateHash_ = StateHash();
    stateTracked_ = true;
    std::unordered_map<std::uint64_t, int> seen;
    seen.reserve(4096);
    for (int tick = 0; tick < kC64MaxLoopTicks && !dead_ && IsActive(); ++tick) {
        if (routineCycles_ - startCycles > kC64LoopSearchCycles) {
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                        "C64Player: no loop found within %llu cycles of its routines (%d ticks), the tune "
                        "plays without one",
                        static_cast<unsigned long long>(kC64LoopSearchCycles), tick);
            break;
        }
        // The state is recorded before the tick runs. If the state before tick 900 equals the one
        // before tick 100, the loop runs from 100 to 900 and is 800 ticks long.
        const auto [found, inserted] = seen.try_emplace(stateHash_, tick);
        if (!inserted) {
            loopStart_ = found->second;
            loopEnd_ = tick;
            break;
        }
        PlayTick();
    }
    stateTracked_ = false;
    std::copy(kept.begin(), kept.end(), ram_.begin());
    return !dead_;
}

bool C64Player::Render(std::int16_t* buffer, int frames) {
    bool ended = false;
    int position = 0;
    while (position < frames && !dead_) {
        if (cyclesToTick_ == 0) {
            // Taken before the tick so that just the change from active to inactive counts as an
            // end; an idle player does not report one on each tick.
            const bool wasActive = IsActive();
            PlayTick();
            if (dead_)
                break;
            ++tickCount_;
            if (loopEnd_ > 0 && tickCount_ == loopEnd_) {
                // The count goes back to the loop's start while the program plays on, so with a
                // loop from 100 to 900 the next end comes 800 ticks later.
                tickCount_ = loopStart_;
                ended = true;
            } else if (wasActive && !IsActive()) {
                ended = true;
            }
            cyclesToTick_ = kC64TickCycles;
        }
        const int before = cyclesToTick_;
        // Clock stops at the end of the tick or of the buffer, whichever comes first, and lowers
        // cyclesToTick_ by what it ran. The remainder carries over to the next Render, so ticks
        // need not line up with buffers.
        const int written = chip_->Clock(cyclesToTick_, buffer + position, frames - position);
        position += written;
        if (written == 0 && cyclesToTick_ == before)
            break; // a chip that neither renders nor runs would hold the audio thread forever
    }
    if (position < frames)
        std::fill(buffer + position, buffer + frames, std::int16_t{0});
    // Checked after the loop, so a death in InitTune or StopTune between two renders is reported
    // as well.
    if (deathUnreported_) {
        deathUnreported_ = false;
        ended = true;
    }
    return ended;
}
