#include "audio/AmigaMusicPlayer.h"
#include "audio/AudioManager.h"
#include "audio/EngineSound.h"
#include "audio/PcmDump.h"
#include "audio/SoundPlayers.h"
#include "support/AmigaMusicWriter.h"
#include "support/GameFolderWriter.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Game 1's generated music files on a player without a device at 44100 Hz.
bool LoadGeneratedMusic(AmigaMusicPlayer& music) {
    music.StartWithoutDevice(44100);
    const auto notes = testsupport::MakeAmigaNoteFile();
    const auto wave1 = testsupport::MakeWaveFile(2500, false);
    const auto wave0 = testsupport::MakeWaveFile(40000, true);
    const auto ins = testsupport::MakeAmigaInstrumentFile(1);
    const auto env = testsupport::MakeAmigaEnvelopeFile();
    return music.Load(notes.data(), notes.size(), wave1.data(), wave1.size(), wave0.data(), wave0.size(),
                      ins.data(), ins.size(), env.data(), env.size(), false);
}

// One iteration is one second of sound from the front end's own sources, with a recording
// running, so the counter "x_realtime" is the real-time factor.
void BM_OneSecondOfSound(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testsupport::TempDir dir("quill-audio-bench");
    // No engine-loop device: the dummy driver opens one output device only, and the one-shots
    // need it. The samples are cut by hand.
    AudioManager audio;
    if (!audio.Initialize(nullptr, 0) || audio.GetOneShotDevice() == 0) {
        state.SkipWithError("no audio device");
        return;
    }
    const auto vll0 = testsupport::MakeWaveFile(40000, true);
    audio.CutVll0Samples(vll0.data(), vll0.size());
    audio.SetSfxVolume(8);

    const AudioSample* engineSample = audio.FindSample(0);
    EngineSound engine;
    engine.StartWithoutDevice(engineSample->data, 22050, 2);
    engine.SetRpm(4200);
    engine.SetVolume(0.8f);
    std::vector<std::int16_t> engineBuffer(2048 * 2);

    // The Amiga music player on the generated disk's busiest song, rendered as its device
    // callback would (the buffer goes to the recording, 1 channel).
    std::mt19937 random{1};
    AmigaMusicPlayer music{&random};
    if (!LoadGeneratedMusic(music)) {
        state.SkipWithError("generated music did not load");
        return;
    }
    music.PlaySequence(0, 35000, {-1, -1, -1, -1}, {-1, -1, -1, -1});
    std::vector<std::int16_t> musicBuffer(1024);

    const int effects[] = {1, 3, 5, 6, 7, 8, 9, 10, 11, 12};
    pcmdump::Start((dir / "bench").string());
    for (auto _ : state) {
        for (int frames = 0; frames < 22050; frames += 2048) {
            const int n = std::min(2048, 22050 - frames);
            engine.Render(reinterpret_cast<std::uint8_t*>(engineBuffer.data()), n * 4);
        }
        for (int id : effects)
            audio.PlaySound(id, 1.0f, 0);
        for (int frames = 0; frames < 44100; frames += 1024) {
            const int n = std::min(1024, 44100 - frames);
            music.Render(reinterpret_cast<std::uint8_t*>(musicBuffer.data()), n * 2);
        }
        SDL_ClearQueuedAudio(audio.GetOneShotDevice());
        benchmark::DoNotOptimize(engineBuffer.data());
    }
    pcmdump::Stop();
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneSecondOfSound)->Unit(benchmark::kMillisecond);

// The Amiga music's mixer alone: four channels holding enveloped notes, one second at 44100 Hz
// in 1024-sample buffers, no recording.
void BM_FourEnvelopedChannels(benchmark::State& state) {
    std::mt19937 random{1};
    AmigaMusicPlayer music{&random};
    if (!LoadGeneratedMusic(music)) {
        state.SkipWithError("generated music did not load");
        return;
    }
    // Instruments 0, 1, 3 and 5 rise and hold under their envelopes for as long as they sound.
    const int instruments[] = {0, 1, 3, 5};
    for (int channel = 0; channel < 4; ++channel)
        music.PlayNote(channel, instruments[channel], 200 + 37 * channel, 64);
    std::vector<std::int16_t> buffer(1024);
    for (auto _ : state) {
        for (int frames = 0; frames < 44100; frames += 1024)
            music.Render(buffer.data(), std::min(1024, 44100 - frames));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FourEnvelopedChannels)->Unit(benchmark::kMicrosecond);

// The engine loop alone: 22050 stereo frames in 2048-frame buffers.
void BM_EngineLoopSecond(benchmark::State& state) {
    EngineSound engine;
    const auto wave = testsupport::MakeWaveFile(40000, true);
    engine.StartWithoutDevice({wave.begin() + 472, wave.begin() + 984}, 22050, 2);
    engine.SetRpm(4200);
    std::vector<std::int16_t> buffer(2048 * 2);
    for (auto _ : state) {
        for (int frames = 0; frames < 22050; frames += 2048) {
            const int n = std::min(2048, 22050 - frames);
            engine.Render(reinterpret_cast<std::uint8_t*>(buffer.data()), n * 4);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineLoopSecond)->Unit(benchmark::kMicrosecond);

} // namespace
