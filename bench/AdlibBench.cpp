// Game 2's AdLib sound at full load, and a silent chip.
#include "audio/AdlibPlayers.h"
#include "audio/PcmDump.h"
#include "support/AdlibWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 49716;

// One second of all three AdLib sources as their devices pull it: the busiest generated song,
// an effect every 100 ms, the engine-bay drone, the engine re-pitched every 1/60 s, and every
// buffer recorded.
void BM_AdlibWholeMix(benchmark::State& state) {
    const std::vector<vl2mus::Patch> patches = testsupport::GeneratedAdlibPatches();
    const std::vector<unsigned char> bank = testsupport::MakeAdlibBank(patches);
    std::vector<unsigned char> busiest;
    for (const auto& [name, bytes] : testsupport::GeneratedAdlibSongs())
        if (name == "MVL2.MUS")
            busiest = bytes;
    AdlibMusicPlayer music;
    music.LoadBank(bank.data(), bank.size());
    music.InitWithoutDevice();
    music.SetVolume(0.8f);
    music.AddSong("Song 2", busiest.data(), busiest.size());
    music.Start();
    AdlibSfxPlayer sfx;
    sfx.InitWithoutDevice(patches);
    sfx.SetVolume(0.8f);
    sfx.SetRandomForTesting([] { return 2; });
    sfx.StartDrone();
    sfx.SetDrone(3);
    AdlibEnginePlayer engine;
    engine.InitWithoutDevice();
    engine.Start();

    testsupport::TempDir dir("quill-bench");
    pcmdump::Start((dir.path() / "bench").string());
    std::vector<std::uint8_t> musicBuffer(1024 * 4);
    std::vector<std::uint8_t> buffer(512 * 4);
    std::int64_t frames = 0;
    int kind = 0;
    int rpm = 1500;
    for (auto _ : state) {
        // Ten effects and sixty engine pitches in the second, between the callbacks.
        int musicFrames = 0;
        for (int done = 0; done < kRate; done += 512) {
            if (done % (kRate / 10) < 512)
                sfx.Play(kind++ % 15, 1.0);
            if (done % (kRate / 60) < 512) {
                rpm = rpm >= 7000 ? 1500 : rpm + 97;
                engine.SetRpm(rpm);
            }
            sfx.Render(buffer.data(), static_cast<int>(buffer.size()));
            engine.Render(buffer.data(), static_cast<int>(buffer.size()));
            while (musicFrames < done + 512) {
                music.Render(musicBuffer.data(), static_cast<int>(musicBuffer.size()));
                musicFrames += 1024;
            }
        }
        benchmark::ClobberMemory();
        frames += kRate;
    }
    pcmdump::Stop();
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdlibWholeMix)->Unit(benchmark::kMillisecond);

// A chip whose notes have all died away, as the effects and engine chips are between sounds.
// Arg 0: a chip just reset; arg 1: after notes on waveforms without a negative half; arg 2:
// after notes on the sine, whose silent phases keep turning.
void BM_Ymf262SilentChip(benchmark::State& state) {
    auto chip = std::make_unique<Ymf262State>();
    Ymf262Reset(*chip);
    const int wave = state.range(0) == 1 ? 1 : 0;
    if (state.range(0) > 0) {
        for (int c = 0; c < 6; ++c) {
            const int op = c % 3 + (c / 3) * 8;
            for (int o : {op, op + 3}) {
                Ymf262Write(*chip, static_cast<std::uint16_t>(0x20 + o), 0x01);
                Ymf262Write(*chip, static_cast<std::uint16_t>(0x40 + o), 0x10);
                Ymf262Write(*chip, static_cast<std::uint16_t>(0x60 + o), 0xF4);
                Ymf262Write(*chip, static_cast<std::uint16_t>(0x80 + o), 0x4F);
                Ymf262Write(*chip, static_cast<std::uint16_t>(0xE0 + o), static_cast<std::uint8_t>(wave));
            }
            Ymf262Write(*chip, static_cast<std::uint16_t>(0xC0 + c), 0x06);
            Ymf262Write(*chip, static_cast<std::uint16_t>(0xA0 + c), 0x57);
            Ymf262Write(*chip, static_cast<std::uint16_t>(0xB0 + c), 0x31);
        }
        std::vector<std::int16_t> warm(2 * kRate);
        Ymf262RenderStereoFrames(*chip, warm.data(), kRate / 10);
        for (int c = 0; c < 6; ++c)
            Ymf262Write(*chip, static_cast<std::uint16_t>(0xB0 + c), 0x11);
        Ymf262RenderStereoFrames(*chip, warm.data(), kRate);
    }
    constexpr int kBlock = 512;
    std::int16_t out[kBlock * 2];
    std::int64_t frames = 0;
    for (auto _ : state) {
        Ymf262RenderStereoFrames(*chip, out, kBlock);
        benchmark::DoNotOptimize(out);
        frames += kBlock;
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Ymf262SilentChip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
