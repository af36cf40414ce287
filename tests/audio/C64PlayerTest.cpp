/*
 * Checks C64Player by building small 6502 programs in memory, loading them and watching what comes
 * out. Load is judged by its result, its error text and the loop it finds; after it, InitTune,
 * PlayTick, Render and StopTune are judged by samples, return values, log lines and instruction
 * counts. Where the exact SID traffic matters, a recording chip replaces the player's own and
 * writes to a log the test keeps. ProgramWithTrap supplies programs that behave while loading and
 * misbehave once the test sets a byte in their memory.
 */
#include "audio/C64Player.h"

#include "support/C64ProgramWriter.h"
#include "support/CpuTime.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testsupport;
using namespace testsupport::op6502;

// Stands in for the chip: records what the player asks of it and "renders" one sample of value
// 1 every 22 cycles.
struct ChipLog {
    // Register number and value of each write, in the order they arrived; tests clear it after
    // Load so that earlier writes do not mix with the ones they check.
    std::vector<std::pair<int, int>> writes;
    int resets = 0;
    // The cycles still to be run on entry to each Clock call, before the call uses any up. A full
    // tick's worth here marks the start of a tick.
    std::vector<int> clockCycles;
    double clock = 0, rate = 0, pass = 0, scale = 0;
    bool model6581 = false;
};

class RecordingChip final : public SidChip {
  public:
    explicit RecordingChip(ChipLog& log) : log_(log) {}
    void SetChipModel(SidChipModel model) override { log_.model6581 = model == SidChipModel::Mos6581; }
    bool SetSamplingParameters(double clock, SidSampling, double rate, double pass, double scale) override {
        log_.clock = clock;
        log_.rate = rate;
        log_.pass = pass;
        log_.scale = scale;
        return true;
    }
    void Reset() override { ++log_.resets; }
    void Write(int reg, std::uint8_t value) override { log_.writes.emplace_back(reg, value); }
    // Works like a chip that is paid in cycles: each 22 buy one sample, and cycles is updated in
    // place so the caller knows what is left. A tick of 19705 cycles asked for 100 frames returns
    // 100 and leaves 19705 - 2200 = 17505 for the next call.
    int Clock(int& cycles, std::int16_t* buffer, int frames) override {
        log_.clockCycles.push_back(cycles);
        int written = 0;
        while (cycles >= 22 && written < frames) {
            cycles -= 22;
            buffer[written++] = 1;
        }
        // Room left in the buffer means fewer than 22 cycles remain, too few for a sample.
        // Dropping them keeps every tick at 895 samples (895 * 22 = 19690, 15 dropped); carrying
        // them over would make some ticks 896 long and upset the tick count in the render test.
        // With a full buffer the rest stays for the next call.
        if (written < frames)
            cycles = 0;
        return written;
    }

  private:
    // Held by reference, so the log must outlive the chip. Tests declare the log before the player
    // that owns the chip, since locals are destroyed in reverse order.
    ChipLog& log_;
};

// A program whose play routine runs `body` when the parameter byte is not 0 (so the loop search,
// which runs with it 0, passes), else counts ticks in its active flag's neighbour.
std::vector<std::uint8_t> ProgramWithTrap(const std::function<void(Asm6502&)>& body,
                                          std::uint16_t load = 0x1000,
                                          const std::function<void(Asm6502&)>& init = nullptr) {
    Asm6502 a(load);
    // Three jumps take 9 bytes and the zeros after them 9 more, so the data starts at offset 18
    // and the play routine at 21. With load 0x1000 the parameter is at 0x1012 and the active flag
    // at 0x1013. Tests repeat these offsets as plain numbers, so changing the layout means
    // changing them too.
    const std::uint16_t param = load + 18, active = load + 19, counter = load + 20;
    a.Abs(kJmp, "play");
    a.Abs(kJmp, "init");
    a.Abs(kJmp, "stop");
    for (int i = 0; i < 9; ++i)
        a.Byte(0);
    a.Bytes({0, 0, 0}); // parameter, active, counter
    a.Label("play");
    // The value read here is overwritten by the next LDA and decides nothing. The load exists
    // because the player takes the active flag's address from an LDA absolute near the start of
    // the play routine.
    a.Abs(kLdaAbs, active);
    a.Abs(kLdaAbs, param);
    a.Branch(kBeq, "count");
    // A body that does not trap falls through to the counter, so it must leave the stack as it
    // found it for the RTS below to work.
    body(a);
    a.Label("count");
    // The byte wraps, so after 256 ticks with parameter 0 the program's memory is back in a state
    // it has been in before.
    a.Abs(kIncAbs, counter);
    a.Op(kRts);
    a.Label("init");
    // Runs before the flag is set, so an init that spins or hits a bad opcode never gets as far as
    // marking the tune active.
    if (init)
        init(a);
    a.Imm(kLdaImm, 1);
    a.Abs(kStaAbs, active);
    // Init has no RTS of its own: it runs on into this one, which is also the whole stop routine.
    a.Label("stop");
    a.Op(kRts);
    for (int i = 0; i < 8; ++i)
        a.Byte(0);
    return a.Program();
}

// Whether the file loads, and what the player says when it does not.
std::pair<bool, std::string> Loads(const std::vector<std::uint8_t>& file) {
    C64Player player;
    const bool loads = player.Load(file.data(), file.size(), 44100);
    // The message is returned on success as well, so the table can demand that it is empty then.
    return {loads, player.GetLoadError()};
}

TEST(C64PlayerLoad, RefusesBrokenProgramsAndAcceptsTheLimits) {
    const std::vector<std::uint8_t> song = MakeC64SongProgram({0x10, 0x20}, 4, C64SongEnd::Loop);
    // The first two bytes of a file hold the load address and are not copied into memory, so they
    // do not count towards where the program ends.
    const std::uint16_t length = static_cast<std::uint16_t>(song.size() - 2);
    auto at = [](std::vector<std::uint8_t> file, std::uint16_t load) {
        // The program is position-independent only through its labels: assemble it again there.
        (void)file;
        // Notes, ticks and ending must match those of song, because the load addresses in the
        // table are worked out from the length of song.
        return MakeC64SongProgram({0x10, 0x20}, 4, C64SongEnd::Loop, load);
    };
    std::vector<std::uint8_t> noJump = song;
    noJump[2] = 0xEA;
    // Both LDA absolute opcodes of the play routine are replaced, at file positions 23 and 26
    // (offsets 21 and 24 plus the two header bytes). Replacing just one would leave the other to
    // be taken as the flag's read.
    std::vector<std::uint8_t> noLda = ProgramWithTrap([](Asm6502&) {});
    // The play routine starts at the first byte after the jump table and the three data bytes.
    noLda[2 + 21] = 0xEA;
    noLda[2 + 24] = 0xEA;
    std::vector<std::uint8_t> zeroFlag = ProgramWithTrap([](Asm6502&) {});
    // Keeps the LDA opcode but clears its two operand bytes, so the routine appears to read its
    // flag from address 0.
    zeroFlag[2 + 21 + 1] = 0;
    zeroFlag[2 + 21 + 2] = 0;
    zeroFlag[2 + 24] = 0xEA; // no second LDA absolute to fall back on
    // Here() is evaluated before the jump is emitted, so the jump targets itself and loops
    // forever.
    const std::vector<std::uint8_t> initSpins =
        ProgramWithTrap([](Asm6502&) {}, 0x1000, [](Asm6502& a) { a.Abs(kJmp, a.Here()); });
    const std::vector<std::uint8_t> initStops =
        ProgramWithTrap([](Asm6502&) {}, 0x1000, [](Asm6502& a) { a.Op(0x02); });

    // The address cases come in pairs around each limit. Loading at 0xD000 - length puts the last
    // byte at 0xCFFF, and one higher puts it at 0xD000. The stub fills 0x0200 to 0x0202, so 0x0202
    // is refused and 0x0203 is the first free address above it.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        bool loads;
        std::string why; // what a refusal says
    } cases[] = {
        {"generated song", song, true, ""},
        {"31 bytes", std::vector<std::uint8_t>(song.begin(), song.begin() + 31), false,
         "shorter than 32 bytes"},
        {"first byte not JMP", noJump, false, "does not start with a JMP to its play routine"},
        {"no LDA absolute in the play routine's first 10 bytes", noLda, false,
         "its play routine reads no active flag"},
        {"active flag address 0", zeroFlag, false, "its play routine reads no active flag"},
        {"ends exactly at 0xD000", at(song, static_cast<std::uint16_t>(0xD000 - length)), true, ""},
        {"one byte into the I/O area", at(song, static_cast<std::uint16_t>(0xD001 - length)), false,
         "does not end below the I/O area at $D000"},
        {"covers the call stub", at(song, 0x01F0), false, "lies over the call stub at $0200"},
        {"starts on the call stub's last byte", at(song, 0x0202), false, "lies over the call stub at $0200"},
        {"starts just after the call stub", at(song, 0x0203), true, ""},
        {"init never returns", initSpins, false,
         "its init routine at $1003 did not return within 100000 instructions"},
        {"init meets an undefined opcode", initStops, false,
         "its init routine at $1003 met an undefined opcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EXPECT_EQ(Loads(c.file), std::make_pair(c.loads, c.why));
        EXPECT_TRUE(capture.lines().empty()) << "the caller reports a refusal";
    }
}

TEST(C64PlayerLoad, FindsTheLoopAndLeavesMemoryAsLoaded) {
    const std::vector<std::uint8_t> file =
        MakeC64SongProgram({0x10, 0x14, 0x18}, 5, C64SongEnd::Loop, 0x2000);
    ChipLog log;
    C64Player player(std::make_unique<RecordingChip>(log));
    ASSERT_TRUE(player.Load(file.data(), file.size(), 44100));
    // Three notes of 5 ticks, then the tick that starts over brings back the state after init.
    EXPECT_EQ(player.GetLoopStart(), 0);
    EXPECT_EQ(player.GetLoopEnd(), 16);
    EXPECT_EQ(player.GetLoadAddress(), 0x2000);
    EXPECT_EQ(player.GetActiveFlagAddress(), 0x2000 + 19);
    // Load has run the program to find its loop, so this proves that the search's changes are
    // undone, the stack and the call stub included: outside the program every byte must read 0.
    // The counter is an int because a 16-bit one would wrap at 65535 and never end the loop.
    for (int address = 0; address < 65536; ++address) {
        const int offset = address - 0x2000;
        const std::uint8_t expected = offset >= 0 && offset < static_cast<int>(file.size()) - 2
                                          ? file[static_cast<std::size_t>(offset + 2)]
                                          : 0;
        ASSERT_EQ(player.ReadMemory(static_cast<std::uint16_t>(address)), expected) << address;
    }
    EXPECT_TRUE(log.model6581);
    EXPECT_EQ(log.clock, 985248.0);
    EXPECT_EQ(log.rate, 44100.0);
    EXPECT_EQ(log.pass, -1.0);
    EXPECT_EQ(log.scale, 0.97);

    const std::vector<std::uint8_t> stops = MakeC64SongProgram({0x10, 0x14}, 5, C64SongEnd::Stop);
    C64Player stopping;
    ASSERT_TRUE(stopping.Load(stops.data(), stops.size(), 44100));
    // A tune that stops by itself has no loop, which shows as a loop end of 0.
    EXPECT_EQ(stopping.GetLoopEnd(), 0);
}

TEST(C64PlayerLoad, TheLoopSearchIsShortWhateverTheProgramDoesAndStillFindsLongLoops) {
    // Seconds of this thread's processor time, which a busy machine hardly stretches; generous
    // for a debug or sanitizer build. A search without bounds takes minutes even in release.
    constexpr double kLimitSeconds = 10.0;
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        bool loads;
        int loopEnd;
        // A refused program logs nothing and says why; a loaded one logs this line (or none).
        const char* note;
    } cases[] = {
        {"each play call runs almost two million instructions", MakeC64BusyProgram(15, 0, 0, 67), false, 0,
         "did not return"},
        {"each play call takes a busy tick's work, never repeating", MakeC64BusyProgram(1, 190), true, 0,
         "no loop found"},
        {"the largest program, never repeating", MakeC64BusyProgram(0, 0, 0, 0xD000 - 0x0300 + 2, 0x0300),
         true, 0, nullptr},
        // Five minutes of music, each tick using an eighth of the processor: game music at its
        // heaviest.
        {"a tune looping after five minutes", MakeC64BusyProgram(1, 2, 15000), true, 15000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        C64Player player;
        const double start = testsupport::ThreadCpuSeconds();
        EXPECT_EQ(player.Load(c.file.data(), c.file.size(), 44100), c.loads);
        EXPECT_LT(testsupport::ThreadCpuSeconds() - start, kLimitSeconds);
        EXPECT_EQ(player.GetLoopStart(), 0);
        EXPECT_EQ(player.GetLoopEnd(), c.loopEnd);
        if (!c.loads) {
            EXPECT_TRUE(capture.lines().empty());
            // The note is looked for in two places: in the load error for a refused program, in
            // the log for one that loaded.
            EXPECT_NE(player.GetLoadError().find(c.note), std::string::npos) << player.GetLoadError();
        } else if (c.note == nullptr) {
            EXPECT_TRUE(capture.lines().empty());
        } else {
            ASSERT_EQ(capture.lines().size(), 1u);
            EXPECT_NE(capture.lines()[0].text.find(c.note), std::string::npos) << capture.lines()[0].text;
        }
    }
}

TEST(C64PlayerLoad, EveryRoutineCallEndsWithinItsBudget) {
    // Each call's instructions, counted by the player: a routine at the edge of its budget runs to
    // its end; one past it is cut at the budget and silences the player, so a crafted init or
    // stop costs its caller (who holds the device's lock) no more than 100,000 instructions.
    const struct {
        const char* name;
        // As the rows show, the four numbers are the costs of play, of an effect's init, of the
        // music's init and of stop. Load depends on the music's init, while InitTune(3) runs the
        // effect's; that is why a bad effect still loads and fails later.
        C64EdgeShape shape;
        bool loads;
        std::uint64_t init, play, stop; // instructions of InitTune(3), PlayTick, StopTune
        const char* log;                // the one line of a silenced player, or null
    } cases[] = {
        {"every routine at the edge", {99990, 99990, 99990, 99990}, true, 99990, 99990, 99990, nullptr},
        {"an effect's init past the edge",
         {99990, 1999990, 100, 3},
         true,
         100000,
         0,
         0,
         "init routine at $1003 did not return within 100000 instructions"},
        {"an effect's init just past the edge",
         {99990, 100001, 100, 3},
         true,
         100000,
         0,
         0,
         "init routine at $1003 did not return within 100000 instructions"},
        {"stop past the edge",
         {99990, 100, 100, 1999990},
         true,
         100,
         99990,
         100000,
         "stop routine at $1006 did not return within 100000 instructions"},
        {"the music's init past the edge", {99990, 100, 100001, 3}, false, 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = MakeC64EdgeProgram(c.shape);
        C64Player player;
        LogCapture capture;
        ASSERT_EQ(player.Load(file.data(), file.size(), 44100), c.loads);
        if (!c.loads) {
            EXPECT_EQ(player.GetLoadError(),
                      "its init routine at $1003 did not return within 100000 instructions");
            // The refusal must cost exactly one budget: the init was cut at 100000 and nothing
            // else ran after it.
            EXPECT_EQ(player.GetRoutineInstructions(), 100000u);
            continue;
        }
        // Measures a difference because the counter already includes the instructions that Load
        // spent on its search.
        auto cost = [&](const std::function<void()>& call) {
            const std::uint64_t before = player.GetRoutineInstructions();
            call();
            return player.GetRoutineInstructions() - before;
        };
        EXPECT_EQ(cost([&] { player.InitTune(3); }), c.init);
        EXPECT_EQ(cost([&] { player.PlayTick(); }), c.play);
        EXPECT_EQ(cost([&] { player.StopTune(); }), c.stop);
        // The loop search's own line, and the silenced player's.
        std::vector<std::string> warnings;
        // The capture began before Load, so it may hold the search's "no loop found" line. That
        // one has info priority, so keeping warnings alone leaves what the silenced player said.
        for (const auto& line : capture.lines())
            if (line.priority == SDL_LOG_PRIORITY_WARN)
                warnings.push_back(line.text);
        if (c.log == nullptr) {
            EXPECT_FALSE(player.IsDead());
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_TRUE(player.IsDead());
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.log), std::string::npos) << warnings[0];
        }
    }
}

// A song whose play routine leaves the processor in decimal mode, so what its init writes to the
// first voice's frequency depends on the status the search left behind.
std::vector<std::uint8_t> DecimalProgram() {
    constexpr std::uint8_t kSed = 0xF8;
    Asm6502 a(0x1000);
    // Two 3-byte jumps, a lone RTS in the stop slot and two filler bytes put the flag at offset 9,
    // with the play routine right behind it.
    const std::uint16_t active = 0x1000 + 9;
    a.Abs(kJmp, "play");
    a.Abs(kJmp, "init");
    a.Op(kRts); // stop
    a.Bytes({0, 0});
    a.Byte(0); // active
    a.Label("play");
    a.Abs(kLdaAbs, active);
    a.Op(kSed);
    a.Op(kRts);
    a.Label("init");
    a.Imm(kLdaImm, 1);
    a.Abs(kStaAbs, active);
    a.Imm(kLdaImm, 0x09);
    // Clears the carry so that the sum depends on the decimal flag alone; a carry left over from
    // earlier code would add one more.
    a.Op(kClc);
    a.Imm(kAdcImm, 0x01); // 0x10 in decimal mode, 0x0A otherwise
    a.Abs(kStaAbs, 0xD401);
    // Gate, sustain level and volume are set so the voice can be heard. In silence, a wrong
    // frequency would not show up in the samples being compared.
    a.Imm(kLdaImm, 0x11);
    a.Abs(kStaAbs, 0xD404);
    a.Imm(kLdaImm, 0xF0);
    a.Abs(kStaAbs, 0xD406);
    a.Imm(kLdaImm, 0x0F);
    a.Abs(kStaAbs, 0xD418);
    a.Op(kRts);
    for (int i = 0; i < 8; ++i)
        a.Byte(0);
    return a.Program();
}

TEST(C64PlayerLoad, PlayersSharingTheirSearchesSearchEachProgramOnceAndSoundTheSame) {
    C64EdgeShape edge;
    // Brings both inits just under the budget. The default shape is refused at load, which the
    // last row of the table relies on.
    edge.init = edge.musicInit = 99990;
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        int subtune;
        bool loads;
        int searchLines; // "no loop found" lines of the one search
    } cases[] = {
        {"a tune at the edge that never repeats", MakeC64EdgeProgram(edge), 10, true, 1},
        {"the effects program", MakeC64EffectsProgram(), 4, true, 0},
        {"a tune leaving the processor in decimal mode", DecimalProgram(), 10, true, 0},
        {"an init past its budget", MakeC64EdgeProgram(C64EdgeShape{}), 10, false, 0},
    };
    // Renders one second, 441 blocks of 100 samples at 44100 Hz, starting from InitTune, so two
    // players can be compared sample by sample.
    auto render = [](C64Player& player, int subtune) {
        player.InitTune(subtune);
        std::vector<std::int16_t> out(44100);
        for (int i = 0; i < 441; ++i)
            player.Render(out.data() + i * 100, 100);
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference player does its own search. It loads before the capture starts, so its log
        // line is not counted with those of the sharing players.
        C64Player alone;
        ASSERT_EQ(alone.Load(c.file.data(), c.file.size(), 44100), c.loads);
        C64LoopSearches searches;
        LogCapture capture;
        std::vector<std::unique_ptr<C64Player>> players;
        for (int i = 0; i < 3; ++i) {
            players.push_back(std::make_unique<C64Player>());
            EXPECT_EQ(players.back()->Load(c.file.data(), c.file.size(), 44100, &searches), c.loads);
            EXPECT_EQ(players.back()->GetLoadError(), alone.GetLoadError());
        }
        // A refused program counts as well: its failure is shared, and the second and third player
        // repeat the error text without running the init again.
        EXPECT_EQ(searches.GetSearchCount(), 1);
        EXPECT_EQ(capture.Count(SDL_LOG_PRIORITY_INFO, "no loop found"), c.searchLines);
        // Starts at 1 because player 0 is the one that ran the search.
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(players[i]->GetRoutineInstructions(), 0u) << "player " << i << " ran the search again";
            EXPECT_EQ(players[i]->GetLoopStart(), alone.GetLoopStart());
            EXPECT_EQ(players[i]->GetLoopEnd(), alone.GetLoopEnd());
        }
        if (c.loads) {
            // Uses a player that took over the search's result. It must also take over the
            // processor state the search ended in, or the decimal tune would write 0x0A instead of
            // 0x10 as its frequency.
            EXPECT_EQ(render(*players[2], c.subtune), render(alone, c.subtune));
        }
    }
}

TEST(C64PlayerRender, TicksEvery19705CyclesAndReportsLoopsAndStopsOnce) {
    const std::vector<std::uint8_t> file = MakeC64SongProgram({0x10, 0x14, 0x18}, 5, C64SongEnd::Loop);
    ChipLog log;
    C64Player player(std::make_unique<RecordingChip>(log));
    ASSERT_TRUE(player.Load(file.data(), file.size(), 44100));
    player.InitTune(10);
    // Taken after InitTune, so the comparison below shows that going round the loop does not reset
    // the chip.
    const int resetsBefore = log.resets;
    std::vector<std::int16_t> buffer(1000);
    int reports = 0;
    int ticks = 0;
    for (int call = 0; call < 4500; ++call) {
        log.clockCycles.clear();
        reports += player.Render(buffer.data(), 100);
        // A tick spread over several Render calls reaches the chip in pieces, 19705 cycles first,
        // then 17505 and so on down. Counting only the full amount counts each tick once.
        for (int cycles : log.clockCycles)
            ticks += cycles == kC64TickCycles;
    }
    // 895 samples a tick (the last 15 cycles of each make no sample): ticks start at samples
    // 0, 895, ..., 449290.
    EXPECT_EQ(ticks, 503);
    // Whole division: 31 loops take 496 ticks, and the 7 ticks left over do not complete another.
    EXPECT_EQ(reports, 503 / 16); // every 16 ticks
    EXPECT_EQ(log.resets, resetsBefore);

    // A tune that stops itself reports it once, in the buffer where it happens.
    const std::vector<std::uint8_t> stops = MakeC64SongProgram({0x10, 0x14}, 5, C64SongEnd::Stop);
    ChipLog stopLog;
    C64Player stopping(std::make_unique<RecordingChip>(stopLog));
    ASSERT_TRUE(stopping.Load(stops.data(), stops.size(), 44100));
    stopping.InitTune(10);
    std::vector<int> reportedAt;
    for (int call = 0; call < 40; ++call) {
        if (stopping.Render(buffer.data(), 895)) // one tick a call
            reportedAt.push_back(call);
    }
    // Two notes of 5 ticks fill calls 0 to 9, and the tick of call 10 finds the end. The 29 calls
    // after it must not report again.
    EXPECT_EQ(reportedAt, std::vector<int>{10});
}

TEST(C64PlayerRender, SidWritesReachTheChipAndReadsComeFromMemory) {
    // Play: LDA #$21 : STA $D404 : INC $D404 : STA $D419 (not a SID register) : LDA $D404 : STA $1100.
    const std::vector<std::uint8_t> file = ProgramWithTrap([](Asm6502& a) {
        a.Imm(kLdaImm, 0x21);
        a.Abs(kStaAbs, 0xD404);
        a.Abs(kIncAbs, 0xD404);
        a.Abs(kStaAbs, 0xD419);
        a.Abs(kLdaAbs, 0xD404);
        a.Abs(kStaAbs, 0x1100);
    });
    ChipLog log;
    C64Player player(std::make_unique<RecordingChip>(log));
    ASSERT_TRUE(player.Load(file.data(), file.size(), 44100));
    // Removes whatever loading wrote, so that the comparison below can be exact.
    log.writes.clear();
    player.WriteMemory(0x1000 + 18, 1);
    player.PlayTick();
    // INC has to read 0x21 back from memory to write 0x22, and it reaches the chip as a single
    // write. The store to $D419 is missing because the last register passed on is 24, at $D418.
    EXPECT_EQ(log.writes, (std::vector<std::pair<int, int>>{{4, 0x21}, {4, 0x22}}));
    EXPECT_EQ(player.ReadMemory(0x1100), 0x22);
    player.WriteSid(24, 0x1F);
    // A direct register write is mirrored in memory at $D400 plus the register number, so the
    // program would read it back like a value of its own.
    EXPECT_EQ(player.ReadMemory(0xD418), 0x1F);
    EXPECT_EQ(log.writes.back(), (std::pair<int, int>{24, 0x1F}));
}

TEST(C64PlayerRender, ARoutineThatNeverReturnsOrStopsSilencesThePlayerAndEachNewStartEnds) {
    const struct {
        const char* name;
        std::function<void(Asm6502&)> body;
        const char* log;
    } cases[] = {
        {"endless loop", [](Asm6502& a) { a.Abs(kJmp, a.Here()); }, "did not return"},
        {"undefined opcode", [](Asm6502& a) { a.Op(0x02); }, "undefined opcode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = ProgramWithTrap(c.body);
        C64Player player;
        ASSERT_TRUE(player.Load(file.data(), file.size(), 44100));
        player.InitTune(10);
        // Filled with a value other than 0, so silence has to be written by Render and cannot be
        // left over from the buffer's start state.
        std::vector<std::int16_t> buffer(1000, 7);
        EXPECT_FALSE(player.Render(buffer.data(), 1000));
        LogCapture capture;
        // Arms the trap. A tick lasts about 882 samples at this rate, so the next 1000 samples are
        // sure to contain one, and with it the failing play call. That buffer is not checked for
        // silence, since its first samples come before the failure.
        player.WriteMemory(0x1000 + 18, 1);
        std::fill(buffer.begin(), buffer.end(), 7);
        EXPECT_TRUE(player.Render(buffer.data(), 1000));
        EXPECT_TRUE(player.IsDead());
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_NE(capture.lines()[0].text.find(c.log), std::string::npos) << capture.lines()[0].text;
        std::fill(buffer.begin(), buffer.end(), 7);
        EXPECT_FALSE(player.Render(buffer.data(), 1000));
        EXPECT_EQ(buffer, std::vector<std::int16_t>(1000, 0));
        // Picked again, the dead tune ends at once (silently), once per start.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // InitTune does not revive the player, but it does make the next Render report an end
            // again. StopTune in between must not swallow that report.
            player.InitTune(10);
            player.StopTune();
            std::fill(buffer.begin(), buffer.end(), 7);
            EXPECT_TRUE(player.Render(buffer.data(), 1000));
            EXPECT_EQ(buffer, std::vector<std::int16_t>(1000, 0));
            EXPECT_FALSE(player.Render(buffer.data(), 1000));
        }
        // Still the line from the first failure: starting the dead tune three more times has added
        // nothing to the log.
        EXPECT_EQ(capture.lines().size(), 1u);
    }
}

TEST(C64PlayerRender, PlayersOnTwoThreadsKeepTheirOwnMemory) {
    const std::vector<std::uint8_t> a = MakeC64SongProgram({0x10, 0x14, 0x18}, 3, C64SongEnd::Loop);
    const std::vector<std::uint8_t> b = MakeC64SongProgram({0x30, 0x08}, 7, C64SongEnd::Loop);
    auto render = [](const std::vector<std::uint8_t>& file) {
        C64Player player;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a lambda that returns samples.
        EXPECT_TRUE(player.Load(file.data(), file.size(), 44100));
        player.InitTune(10);
        std::vector<std::int16_t> out(44100);
        for (int i = 0; i < 441; ++i)
            player.Render(out.data() + i * 100, 100);
        return out;
    };
    // Each song is first rendered with no other thread running, as the reference for the threaded
    // results.
    const auto aAlone = render(a);
    const auto bAlone = render(b);
    std::vector<std::int16_t> aThreaded, bThreaded;
    std::thread first([&] { aThreaded = render(a); });
    std::thread second([&] { bThreaded = render(b); });
    first.join();
    second.join();
    EXPECT_EQ(aThreaded, aAlone);
    EXPECT_EQ(bThreaded, bAlone);
    // Guards the two checks above: if both songs sounded alike, players mixing up their memory
    // could go unnoticed.
    EXPECT_NE(aAlone, bAlone);
}

} // namespace
