// Runs in a process of its own: the disk audio driver must be chosen before SDL starts its
// audio, and it writes whatever the device plays to a file.
#include "audio/AudioManager.h"

#include "audio/PcmDump.h"
#include "support/GameFolderWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// A constant clock keeps the recording independent of the time of day.
std::uint64_t FixedClock() {
    return 0;
}

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(OneShotDevice, PlaysExactlyWhatTheRecordingGets) {
    testsupport::TempDir dir("quill-diskaudio");
    const std::string deviceFile = (dir / "device.raw").string();
    // Here 1 replaces any driver already set, since the test needs the disk driver's file.
    // Quitting the audio subsystem after both variables are set makes the next start read them.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", deviceFile.c_str(), 1);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    pcmdump::SetClock(&FixedClock);
    std::vector<char> recorded;
    {
        AudioManager audio;
        ASSERT_TRUE(audio.Initialize(nullptr, 0));
        if (audio.GetOneShotDevice() == 0)
            GTEST_SKIP() << "the disk audio driver is not available";
        const auto vll0 = testsupport::MakeWaveFile(40000, true);
        audio.CutVll0Samples(vll0.data(), vll0.size());
        audio.SetSfxVolume(10);
        pcmdump::Start((dir / "rec").string());
        audio.PlaySound(6, 1.0f, 0);
        audio.PlaySound(7, 0.5f, 0);
        const auto streams = pcmdump::Stop();
        ASSERT_EQ(streams.size(), 1u);
        recorded = ReadAll(streams[0].path);
        // The queue drains at playback speed. The deadline turns a stalled device into a failure
        // instead of an endless wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (SDL_GetQueuedAudioSize(audio.GetOneShotDevice()) > 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(SDL_GetQueuedAudioSize(audio.GetOneShotDevice()), 0u);
    }
    // The AudioManager is gone by now, so the device file is read only after its owner has
    // finished.
    pcmdump::SetClock(nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    // Both effects, one after the other, between the silence of an idle device.
    const std::size_t siren = (9766u * 22050u + 11024u) / 11025u * 4u;
    ASSERT_GT(recorded.size(), siren);
    const auto played = ReadAll(deviceFile);
    // Searching for the whole recording as one run also proves that the device put no gap between
    // the effects.
    const auto at = std::search(played.begin(), played.end(), recorded.begin(), recorded.end());
    ASSERT_NE(at, played.end()) << "the device file holds " << played.size() << " bytes";
    EXPECT_TRUE(std::all_of(played.begin(), at, [](char c) { return c == 0; }));
}

} // namespace
