#include "audio/PcSpeakerMusicPlayer.h"
#include "audio/PcSpeakerSfxPlayer.h"
#include "audio/PcmDump.h"
#include "support/PcSpeakerExeWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// One iteration is one second of both PC-speaker players at 44100 Hz, with a recording
// running, so the counter "x_realtime" is the real-time factor: the effects player plays an
// effect and a vibrato loop while the engine tone is re-pitched every 1/60 s, the music
// player the longest generated song.
void BM_PcSpeakerOneSecond(benchmark::State& state) {
    testsupport::TempDir dir("quill-pcspk-bench");
    PcSpeakerSfxPlayer sfx([](int n) { return n > 1 ? n / 2 : 0; });
    sfx.StartWithoutDevice(44100);
    sfx.SetLoops(testsupport::GeneratedVl1Loops());
    sfx.SetEngineRpm(2000);
    sfx.StartEngine();

    PcSpeakerMusicPlayer music;
    music.StartWithoutDevice(44100);
    const auto songs = testsupport::GeneratedVl1Songs();
    music.SetSong(*std::max_element(songs.begin(), songs.end(),
                                    [](const auto& a, const auto& b) { return a.size() < b.size(); }));
    music.SetGain(8000);
    music.Play();

    std::vector<std::int16_t> sfxBuffer(512 * 2);
    std::vector<std::int16_t> musicBuffer(512);
    pcmdump::Start((dir / "bench").string());
    int rpm = 2000;
    for (auto _ : state) {
        sfx.Play(pcspk::Effect::CrashBurst);
        sfx.PlayLoop(0, 0.5);
        // 44100 frames in slices of 735 (1/60 s), the engine re-pitched before each.
        for (int frames = 0; frames < 44100; frames += 735) {
            rpm = rpm >= 6000 ? 1500 : rpm + 37;
            sfx.SetEngineRpm(rpm);
            for (int done = 0; done < 735; done += 512) {
                const int n = std::min(512, 735 - done);
                sfx.Render(reinterpret_cast<std::uint8_t*>(sfxBuffer.data()), n * 4);
                music.Render(reinterpret_cast<std::uint8_t*>(musicBuffer.data()), n * 2);
            }
        }
        benchmark::DoNotOptimize(sfxBuffer.data());
        benchmark::DoNotOptimize(musicBuffer.data());
    }
    pcmdump::Stop();
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_PcSpeakerOneSecond)->Unit(benchmark::kMillisecond);
