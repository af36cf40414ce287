// Speed of the 6502 model on a loop shaped like the C64 music routines: indirect-indexed
// loads and stores, a subroutine call, arithmetic and a counted branch.
//
// "c64_speed_factor" is emulated cycles per wall-clock second over the C64's own
// 985,248 cycles a second; the music player needs it well above 500.
#include "audio/Cpu6502.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace {

std::array<uint8_t, 65536> gMemory{};

uint8_t BenchRead(uint16_t address) {
    return gMemory[address];
}
void BenchWrite(uint16_t address, uint8_t value) {
    gMemory[address] = value;
}

constexpr double kC64CyclesPerSecond = 985248.0;

void LoadProgram() {
    gMemory.fill(0);
    const uint8_t main[] = {
        0xA0, 0x00,       // 1000 LDY #$00
        0xB1, 0xFB,       // 1002 LDA ($FB),Y
        0x20, 0x20, 0x10, // 1004 JSR $1020
        0x91, 0xFD,       // 1007 STA ($FD),Y
        0xC8,             // 1009 INY
        0xD0, 0xF6,       // 100A BNE $1002
        0x4C, 0x00, 0x10, // 100C JMP $1000
    };
    const uint8_t sub[] = {
        0x18,       // 1020 CLC
        0x69, 0x03, // 1021 ADC #$03
        0x45, 0x10, // 1023 EOR $10
        0x60,       // 1025 RTS
    };
    for (size_t i = 0; i < sizeof(main); ++i)
        gMemory[0x1000 + i] = main[i];
    for (size_t i = 0; i < sizeof(sub); ++i)
        gMemory[0x1020 + i] = sub[i];
    gMemory[0xFB] = 0x00; // source $2000
    gMemory[0xFC] = 0x20;
    gMemory[0xFD] = 0x80; // destination $3080, so the stores cross a page half the time
    gMemory[0xFE] = 0x30;
    gMemory[0x10] = 0x5A;
}

void Report(benchmark::State& state, uint64_t instructions, uint64_t cycles) {
    state.counters["instructions_per_second"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.counters["c64_speed_factor"] =
        benchmark::Counter(static_cast<double>(cycles) / kC64CyclesPerSecond, benchmark::Counter::kIsRate);
}

// Long runs: one call executes a million instructions.
void BM_Cpu6502_LongRun(benchmark::State& state) {
    LoadProgram();
    Cpu6502 cpu(BenchRead, BenchWrite);
    cpu.SetPC(0x1000);
    constexpr int64_t kStepsPerCall = 1'000'000;
    uint64_t cycles = 0;
    uint64_t instructions = 0;
    for (auto _ : state) {
        cpu.Run(kStepsPerCall, cycles, Cpu6502::kCountInstructions);
        instructions += kStepsPerCall;
    }
    benchmark::DoNotOptimize(cycles);
    Report(state, instructions, cycles);
}
BENCHMARK(BM_Cpu6502_LongRun);

// The tune player's pattern: one instruction per call, checking PC in between.
void BM_Cpu6502_SingleSteps(benchmark::State& state) {
    LoadProgram();
    Cpu6502 cpu(BenchRead, BenchWrite);
    cpu.SetPC(0x1000);
    constexpr int64_t kStepsPerIteration = 1'000'000;
    uint64_t cycles = 0;
    uint64_t instructions = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < kStepsPerIteration && cpu.GetPC() != 0x0203; ++i)
            cpu.Run(1, cycles, Cpu6502::kCountInstructions);
        instructions += kStepsPerIteration;
    }
    benchmark::DoNotOptimize(cycles);
    Report(state, instructions, cycles);
}
BENCHMARK(BM_Cpu6502_SingleSteps);

} // namespace
