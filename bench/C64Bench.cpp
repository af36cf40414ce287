// Speed of the C64 sound path.
//
// BM_C64Music_OneSecond: one second of a generated song through the music source (6502 routines,
// the 6581 model, the recording tap), as the audio callback asks for it; "real_time_factor" is
// emulated seconds per wall-clock second (needs 200 or more).
// BM_C64Player_CallPattern: the 6502 as the player drives it, one run per routine call that stops
// at the call stub's return; "c64_speed_factor" is emulated cycles over the C64's 985,248 a second
// (needs 500 or more; one Run call per instruction manages 440-460).
// BM_C64Player_LoadWithoutRepeat: loading a tune that never repeats, so the loop search plays all
// 45,000 ticks.
#include "audio/C64Player.h"
#include "audio/C64Sound.h"
#include "audio/Cpu6502.h"
#include "audio/PcmDump.h"
#include "support/C64ProgramWriter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using namespace testsupport;
using namespace testsupport::op6502;

constexpr double kC64CyclesPerSecond = 985248.0;

void BM_C64Music_OneSecond(benchmark::State& state) {
    const auto programs = MakeC64GamePrograms();
    SidC64Music music;
    music.AddSong("Intro", programs[0].second);
    music.OpenWithoutDevice();
    music.SetVolume(1.0f);
    music.Play();
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "quill_c64_bench";
    pcmdump::Start(base.string());
    std::vector<std::uint8_t> buffer(1024 * 4);
    for (auto _ : state) {
        for (int done = 0; done < 44100; done += 1024)
            music.Render(buffer.data(), static_cast<int>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    for (const pcmdump::Stream& s : pcmdump::Stop())
        std::filesystem::remove(s.path);
    state.counters["real_time_factor"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (44.0 * 1024.0) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_C64Music_OneSecond)->Unit(benchmark::kMillisecond);

std::array<std::uint8_t, 65536> gMemory{};
std::uint8_t BenchRead(std::uint16_t address) {
    return gMemory[address];
}
void BenchWrite(std::uint16_t address, std::uint8_t value) {
    gMemory[address] = value;
}

void BM_C64Player_CallPattern(benchmark::State& state) {
    // The Cpu6502 benchmark's loop, made a routine: 256 rounds of loads, stores, a call and
    // arithmetic, then RTS; called from the stub at 0x200 like a play routine.
    gMemory.fill(0);
    const std::uint8_t routine[] = {
        0xA0, 0x00,       // 1000 LDY #$00
        0xB1, 0xFB,       // 1002 LDA ($FB),Y
        0x20, 0x20, 0x10, // 1004 JSR $1020
        0x91, 0xFD,       // 1007 STA ($FD),Y
        0xC8,             // 1009 INY
        0xD0, 0xF6,       // 100A BNE $1002
        0x60,             // 100C RTS
    };
    const std::uint8_t sub[] = {0x18, 0x69, 0x03, 0x45, 0x10, 0x60};
    std::copy(std::begin(routine), std::end(routine), gMemory.begin() + 0x1000);
    std::copy(std::begin(sub), std::end(sub), gMemory.begin() + 0x1020);
    gMemory[0xFC] = 0x20;
    gMemory[0xFD] = 0x80;
    gMemory[0xFE] = 0x30;
    gMemory[0x200] = 0x20;
    gMemory[0x201] = 0x00;
    gMemory[0x202] = 0x10;
    Cpu6502 cpu(&BenchRead, &BenchWrite);
    std::uint64_t cycles = 0;
    for (auto _ : state) {
        cpu.SetPC(0x200);
        cpu.SetS(0xFF);
        cpu.RunTo(0x203, kC64RoutineBudget, cycles);
    }
    state.counters["c64_speed_factor"] =
        benchmark::Counter(static_cast<double>(cycles) / kC64CyclesPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_C64Player_CallPattern);

void BM_C64Player_LoadWithoutRepeat(benchmark::State& state) {
    // The play routine counts its ticks in two bytes of its own: no state comes back within
    // 45,000 ticks.
    Asm6502 a(0x1000);
    a.Abs(kJmp, "play");
    a.Abs(kJmp, "init");
    a.Abs(kJmp, "init");
    for (int i = 0; i < 9; ++i)
        a.Byte(0);
    a.Bytes({0, 1, 0, 0}); // parameter, active, counter low, counter high
    a.Label("play");
    a.Abs(kLdaAbs, 0x1013);
    a.Abs(kIncAbs, 0x1014);
    a.Branch(kBne, "done");
    a.Abs(kIncAbs, 0x1015);
    a.Label("done");
    a.Imm(kLdaImm, 0x21);
    a.Abs(kStaAbs, 0xD404);
    a.Label("init");
    a.Op(kRts);
    for (int i = 0; i < 8; ++i)
        a.Byte(0);
    const std::vector<std::uint8_t> file = a.Program();
    for (auto _ : state) {
        C64Player player;
        const bool loaded = player.Load(file.data(), file.size(), 44100);
        benchmark::DoNotOptimize(loaded);
        if (!loaded || player.GetLoopEnd() != 0)
            state.SkipWithError("the tune repeated or did not load");
    }
}
BENCHMARK(BM_C64Player_LoadWithoutRepeat)->Unit(benchmark::kMillisecond);

} // namespace
