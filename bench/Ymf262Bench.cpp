#include "audio/Ymf262.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// The busiest stream the chip is given: OPL3 mode, all 18 channels keyed with feedback and
// tremolo and vibrato on every operator at full depth, rhythm mode with all five drums, and the
// notes re-keyed through the write queue as a song would.
void SetUpBusyChip(Ymf262State& chip) {
    Ymf262Reset(chip);
    Ymf262Write(chip, 0x105, 1);
    for (int bank = 0; bank < 2; ++bank) {
        const auto b = static_cast<std::uint16_t>(bank << 8);
        for (int offset : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21}) {
            const auto o = static_cast<std::uint16_t>(b + offset);
            Ymf262Write(chip, o + 0x20, static_cast<std::uint8_t>(0xC0 | (offset % 4 + 1)));
            Ymf262Write(chip, o + 0x40, static_cast<std::uint8_t>(offset % 3 == 0 ? 0x10 : 0x48));
            Ymf262Write(chip, o + 0x60, 0xE5);
            Ymf262Write(chip, o + 0x80, 0x46);
            Ymf262Write(chip, o + 0xE0, static_cast<std::uint8_t>(offset % 8));
        }
        for (int ch = 0; ch < 9; ++ch) {
            const auto c = static_cast<std::uint16_t>(b + ch);
            const int fnum = 0x158 + 37 * ch + 11 * bank;
            Ymf262Write(chip, c + 0xC0, static_cast<std::uint8_t>(0xF0 | (ch % 8) << 1 | (ch & 1)));
            Ymf262Write(chip, c + 0xA0, static_cast<std::uint8_t>(fnum & 0xFF));
            Ymf262Write(chip, c + 0xB0, static_cast<std::uint8_t>(0x20 | (3 + ch % 3) << 2 | fnum >> 8));
        }
    }
    Ymf262Write(chip, 0xBD, 0xFF);
}

void RekeyAll(Ymf262State& chip, int round) {
    for (int bank = 0; bank < 2; ++bank) {
        for (int ch = 0; ch < 9; ++ch) {
            const auto c = static_cast<std::uint16_t>((bank << 8) + ch);
            const int fnum = 0x158 + 37 * ch + 11 * bank + 5 * (round % 7);
            Ymf262QueueWrite(chip, c + 0xB0, static_cast<std::uint8_t>((3 + ch % 3) << 2 | fnum >> 8));
            Ymf262QueueWrite(chip, c + 0xA0, static_cast<std::uint8_t>(fnum & 0xFF));
            Ymf262QueueWrite(chip, c + 0xB0, static_cast<std::uint8_t>(0x20 | (3 + ch % 3) << 2 | fnum >> 8));
        }
    }
    Ymf262QueueWrite(chip, 0xBD, 0xE0);
    Ymf262QueueWrite(chip, 0xBD, 0xFF);
}

void BM_Ymf262BusyStream(benchmark::State& state) {
    auto chip = std::make_unique<Ymf262State>();
    SetUpBusyChip(*chip);
    // One audio-callback block at a time, as the sound sources pull them.
    constexpr int kBlock = 1024;
    std::int16_t out[kBlock * 2];
    std::int64_t frames = 0;
    int round = 0;
    for (auto _ : state) {
        if (frames % (kBlock * 8) == 0) {
            RekeyAll(*chip, round++);
        }
        for (int i = 0; i < kBlock; ++i) {
            Ymf262RenderStereo(*chip, out + 2 * i);
        }
        benchmark::DoNotOptimize(out);
        frames += kBlock;
    }
    // Seconds of sound per second of work.
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(frames) / kYmf262FrameRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_Ymf262BusyStream)->Unit(benchmark::kMicrosecond);

} // namespace
