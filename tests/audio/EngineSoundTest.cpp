/*
 * Checks the engine loop from its arithmetic up to an open SDL device. The functions that turn rpm
 * into period, loudness and playback multiplier are compared with fixed tables first. The
 * rendering tests then start an EngineSound through StartWithoutDevice, set rpm and mostly volume,
 * and pull 16-bit frames through the Render helper, so no audio hardware or timing takes part.
 * Those frames are measured, hashed against a stored file or compared with a recording. The last
 * two tests open a device and check its paused and playing states and how Start shares the loop
 * with the audio callback.
 */
#include "audio/EngineSound.h"

#include "audio/PcmDump.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(EnginePitch, RpmPeriodAndVolume) {
    struct Case {
        int rpm;
        int period;
        int volume;
    };
    // The last four: the highest rpm with a period, and past it, as the race can give, the same.
    const Case cases[] = {
        {1500, 594, 11}, {5499, 469, 27}, {5500, 409, 27}, {-200, 640, 6},  {0, 640, 6},     {5612, 405, 27},
        {5613, 405, 28}, {18559, 1, 78},  {18560, 1, 78},  {28500, 1, 117}, {32767, 1, 134},
    };
    // The periods fit 640 - rpm / 32 in whole numbers, with another 60 taken off from 5500 up:
    // 5499 gives 640 - 171 = 469, but 5500 gives 640 - 171 - 60 = 409. The result stays within 1
    // to 640, so 18560, which would reach 0, still gives 1, and a negative rpm counts as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        EXPECT_EQ(EngineRpmToPeriod(c.rpm), c.period);
        // The volumes fit 6 + (rpm + 19) / 256: 1500 gives 6 + 5 = 11, and 5613 gives 6 + 22 = 28.
        // The function itself does not stop at 28; 28500 gives 117.
        EXPECT_EQ(EngineRpmVolume(c.rpm), c.volume) << "full loudness (28) from 22 x 256 - 19 rpm on";
        // The multiplier falls as the period grows: 594 gives about 0.377, and a period of 0 would
        // divide by zero, which is why the period never drops below 1 in the table.
        EXPECT_FLOAT_EQ(EngineRpmToMultiplier(c.rpm), 3579545.0f / static_cast<float>(c.period) / 16000.0f);
    }

    // The way back loses the remainder of the division by 32: 1500 rpm became 594, which returns
    // as (640 - 594) x 32 = 1472. Period 400 lies beyond the jump at 5500 rpm, so the extra 60
    // comes off first: (640 - 60 - 400) x 32 = 5760. Periods above 640, zero and negative ones
    // give 0.
    const std::pair<int, int> periods[] = {{594, 1472}, {600, 1280}, {700, 0}, {0, 0}, {-5, 0}, {400, 5760}};
    for (auto [period, rpm] : periods) {
        SCOPED_TRACE(period);
        EXPECT_EQ(EnginePeriodToRpm(period), rpm);
    }
}

TEST(EnginePitch, DriveAndTuningPeriods) {
    // With the first flag set the period rises from 605, which lowers the pitch; with it clear the
    // period falls. The second flag changes the size of the step both ways: 6 or 195 up, 3 or 10
    // down.
    EXPECT_EQ(EngineSound::DrivePeriod(605, true, false), std::make_pair(611, 19));
    EXPECT_EQ(EngineSound::DrivePeriod(605, true, true), std::make_pair(800, 18));
    EXPECT_EQ(EngineSound::DrivePeriod(605, false, true), std::make_pair(595, 26));
    EXPECT_EQ(EngineSound::DrivePeriod(605, false, false), std::make_pair(602, 24));

    // Both values start at 670 for level 0. Each level above it takes off 13 and 12, each level
    // below adds 10 and 11: level 3 gives 670 - 39 = 631 and 670 - 36 = 634, level -8 gives 750
    // and 758.
    const int levels[][3] = {{0, 670, 670}, {3, 631, 634}, {-2, 690, 692}, {1, 657, 658}, {-8, 750, 758}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l[0]);
        EXPECT_EQ(EnginePitchValue1(l[0]), l[1]);
        EXPECT_EQ(EnginePitchValue2(l[0]), l[2]);
    }
    // Level 0 alone is quieter; levels on either side of it share one volume.
    EXPECT_EQ(EngineLoopVolume(0), 16);
    EXPECT_EQ(EngineLoopVolume(-1), 25);
    EXPECT_EQ(EngineLoopVolume(4), 25);
}

// Cuts a fixed 512-byte window out of the generated wave. The log texts and the golden checksums
// below depend on its length and content, so moving the window means updating them too.
std::vector<std::int8_t> EngineSample() {
    const auto wave = testsupport::MakeWaveFile(40000, true);
    return {wave.begin() + 472, wave.begin() + 984};
}

// Pulls the sound in pieces of at most chunk frames, the way a device callback would, and joins
// them. The last piece is shorter when chunk does not divide frames. Positions count frames, so
// the offset is multiplied by channels, and the byte count by 2 more for 16-bit samples.
std::vector<std::int16_t> Render(EngineSound& sound, int frames, int channels, int chunk) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames * channels));
    for (int f = 0; f < frames; f += chunk) {
        const int n = std::min(chunk, frames - f);
        sound.Render(reinterpret_cast<std::uint8_t*>(out.data() + f * channels), n * channels * 2);
    }
    return out;
}

std::uint64_t Checksum(const std::vector<std::int16_t>& values) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::int16_t v : values) {
        for (int byte = 0; byte < 2; ++byte) {
            // The low byte goes in first whatever the byte order of the host, so the stored
            // checksums hold on every machine. Xor before multiply is the FNV-1a order; swapping
            // them gives another hash.
            hash ^= static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> (8 * byte));
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

TEST(EngineSoundRender, SilentUntilStartedAndOnEmptySamples) {
    EngineSound sound;
    // The nonzero fill shows that Render writes the silence itself rather than leaving the buffer
    // alone. 128 bytes are exactly the 64 samples.
    std::vector<std::int16_t> out(64, 123);
    sound.Render(reinterpret_cast<std::uint8_t*>(out.data()), 128);
    EXPECT_EQ(out, std::vector<std::int16_t>(64, 0));

    testsupport::LogCapture log;
    EXPECT_FALSE(sound.Initialize({}));
    EXPECT_TRUE(log.Contains("EngineSound::Initialize - Empty sample data provided"));
}

TEST(EngineSoundRender, HeadsStartAQuarterApartAndMonoAveragesThem) {
    EngineSound stereo;
    stereo.StartWithoutDevice(EngineSample(), 22050, 2);
    stereo.SetRpm(3000);
    stereo.SetVolume(1.0f);
    const auto s = Render(stereo, 512, 2, 512);
    EngineSound mono;
    mono.StartWithoutDevice(EngineSample(), 22050, 1);
    mono.SetRpm(3000);
    mono.SetVolume(1.0f);
    const auto m = Render(mono, 512, 1, 512);
    bool differ = false;
    for (int f = 0; f < 512; ++f) {
        const int a = s[static_cast<std::size_t>(2 * f)];
        const int b = s[static_cast<std::size_t>(2 * f + 1)];
        differ = differ || a != b;
        // Both sounds are fresh and get the same rpm and volume, so frame f is the same moment in
        // each. The sum is made in int, where two 16-bit samples cannot overflow, and halving
        // rounds toward zero: -3 becomes -1.
        ASSERT_EQ(m[static_cast<std::size_t>(f)], (a + b) / 2) << f;
    }
    EXPECT_TRUE(differ) << "the second head plays a quarter of the sample later";

    // Four channels: the extra ones repeat the first head.
    EngineSound quad;
    quad.StartWithoutDevice(EngineSample(), 22050, 4);
    quad.SetRpm(3000);
    quad.SetVolume(1.0f);
    const auto q = Render(quad, 512, 4, 512);
    for (int f = 0; f < 512; ++f) {
        ASSERT_EQ(q[static_cast<std::size_t>(4 * f)], s[static_cast<std::size_t>(2 * f)]);
        ASSERT_EQ(q[static_cast<std::size_t>(4 * f + 1)], s[static_cast<std::size_t>(2 * f + 1)]);
        ASSERT_EQ(q[static_cast<std::size_t>(4 * f + 2)], q[static_cast<std::size_t>(4 * f)]);
    }
}

TEST(EngineSoundRender, LoudnessFollowsVolumeAndRpm) {
    // Each call builds a new sound, so the heads start from the same place and peaks of different
    // calls can be compared. Samples are widened to int before abs, as -32768 has no positive
    // 16-bit counterpart.
    auto peak = [](int rpm, float volume) {
        EngineSound sound;
        sound.StartWithoutDevice(EngineSample(), 22050, 2);
        sound.SetRpm(rpm);
        sound.SetVolume(volume);
        int p = 0;
        for (std::int16_t v : Render(sound, 4096, 2, 2048))
            p = std::max(p, std::abs(static_cast<int>(v)));
        return p;
    };
    EXPECT_EQ(peak(3000, 0.0f), 0);
    // 6000 rpm lies above 5613, where full loudness begins, so this peak is the reference for the
    // ratios below.
    const int full = peak(6000, 1.0f);
    EXPECT_GT(full, 20000);
    EXPECT_LE(full, 96 * 256);
    EXPECT_NEAR(peak(6000, 0.5f), full / 2, 2);
    // 1500 rpm: 11 of 28.
    EXPECT_NEAR(peak(1500, 1.0f), full * 11 / 28, full / 20);
    EXPECT_EQ(peak(3000, 7.0f), peak(3000, 1.0f)) << "volume is clamped to 1";
    // EngineRpmVolume keeps growing up there, so equal peaks show that the loop does not follow
    // its raw value.
    EXPECT_EQ(peak(28500, 1.0f), peak(kHighestEngineRpm, 1.0f))
        << "past the highest rpm the loop plays as at it";
}

// The path leads into the source tree, so a rewrite changes the stored file itself and not a copy
// in the build folder.
std::string GoldenPath() {
    return std::string(QUILL_SOURCE_DIR) + "/tests/audio/EngineSoundGolden.txt";
}

TEST(EngineSoundRender, GoldenChecksums) {
    const char* update = std::getenv("QUILL_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites; anything else, even "true", still compares.
    const bool rewrite = update != nullptr && std::string(update) == "1";
    std::map<std::string, std::string> stored;
    {
        // The block closes the input before the same file may be truncated below. Comments, empty
        // lines and lines without two fields are skipped, and a missing file just leaves the map
        // empty.
        std::ifstream in(GoldenPath());
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string name, sum;
            if (!line.empty() && line[0] != '#' && fields >> name >> sum)
                stored[name] = sum;
        }
    }
    std::ostringstream file;
    file << "# FNV-1a 64 over 4096 stereo frames (16-bit little-endian) of the engine loop at 22050 Hz.\n"
            "# Rewrite on purpose only: QUILL_UPDATE_GOLDEN=1 test_audio_EngineSoundTest\n";
    for (int rpm : {1500, 6200}) {
        EngineSound sound;
        sound.StartWithoutDevice(EngineSample(), 22050, 2);
        sound.SetRpm(rpm);
        sound.SetVolume(0.8f);
        // Sixteen hex digits and the terminating zero.
        char text[17];
        std::snprintf(text, sizeof text, "%016llx",
                      static_cast<unsigned long long>(Checksum(Render(sound, 4096, 2, 2048))));
        const std::string name = "rpm" + std::to_string(rpm);
        file << name << ' ' << text << '\n';
        if (!rewrite) {
            SCOPED_TRACE(name);
            // The check must come before stored[name], which would insert an empty checksum for a
            // missing name.
            ASSERT_EQ(stored.count(name), 1u) << "no stored checksum; run with QUILL_UPDATE_GOLDEN=1";
            EXPECT_EQ(stored[name], text);
        }
    }
    if (rewrite) {
        std::ofstream out(GoldenPath(), std::ios::trunc);
        out << file.str();
        ASSERT_TRUE(out.good());
    }
}

// A constant clock, so that nothing the recording takes from the time varies between runs.
std::uint64_t FixedClock() {
    return 1000;
}

TEST(EngineSoundRender, EveryBufferGoesToTheRecording) {
    testsupport::TempDir dir("quill-engine");
    pcmdump::SetClock(&FixedClock);
    EngineSound sound;
    sound.StartWithoutDevice(EngineSample(), 22050, 2);
    sound.SetRpm(2500);
    pcmdump::Start((dir / "rec").string());
    // Four buffers of 1024 frames must land in one stream, in order and without gaps: 4096 x 2
    // channels x 2 bytes = 16384 bytes.
    const auto out = Render(sound, 4096, 2, 1024);
    const auto streams = pcmdump::Stop();
    // Restored before the first ASSERT, which would leave the test and keep the fixed clock for
    // later ones.
    pcmdump::SetClock(nullptr);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].path, (dir / "rec.engine.pcm").string());
    EXPECT_EQ(streams[0].rate, 22050);
    EXPECT_EQ(streams[0].channels, 2);
    std::ifstream in(streams[0].path, std::ios::binary);
    std::vector<std::int16_t> file(out.size());
    in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size() * 2));
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(out.size() * 2));
    EXPECT_EQ(file, out);
}

TEST(EngineSoundDevice, OpensPausedAndStartsAndStops) {
    // The last argument 0 keeps a driver the caller has already chosen.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        GTEST_SKIP() << SDL_GetError();
    testsupport::LogCapture log;
    {
        // The inner block destroys the sound before SDL's audio is shut down below.
        EngineSound sound;
        ASSERT_TRUE(sound.Initialize(EngineSample()));
        EXPECT_TRUE(log.Contains("EngineSound::Initialize - Loaded 512 bytes of engine sound"));
        // By the multiplier formula of the first test, 0.699 belongs to a period of 320.
        EXPECT_TRUE(
            log.Contains("Engine sound initialized: 512 bytes, device freq=22050, initial mult=0.699"));
        ASSERT_NE(sound.GetDevice(), 0u);
        EXPECT_EQ(SDL_GetAudioDeviceStatus(sound.GetDevice()), SDL_AUDIO_PAUSED);
        sound.Start();
        EXPECT_TRUE(log.Contains("EngineSound::Start - freqMult=0.699"));
        EXPECT_EQ(SDL_GetAudioDeviceStatus(sound.GetDevice()), SDL_AUDIO_PLAYING);
        sound.Stop();
        EXPECT_EQ(SDL_GetAudioDeviceStatus(sound.GetDevice()), SDL_AUDIO_PAUSED);
        sound.Close();
        EXPECT_EQ(sound.GetDevice(), 0u);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// After a game pause the device of a stopped loop can be playing again; a restart must not
// reset the play heads while the callback may be reading them.
TEST(EngineSoundDevice, RestartResetsTheHeadsUnderTheDeviceLock) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        GTEST_SKIP() << SDL_GetError();
    {
        EngineSound sound;
        ASSERT_TRUE(sound.Initialize(EngineSample()));
        sound.Start();
        sound.Stop();
        SDL_PauseAudioDevice(sound.GetDevice(), 0); // what the end of a game pause does
        SDL_LockAudioDevice(sound.GetDevice());
        std::atomic<bool> started{false};
        // Until the join below only EXPECT may be used: an ASSERT would return and destroy a
        // thread that is still joinable, which ends the process.
        std::thread starter([&] {
            sound.Start();
            started = true;
        });
        // Gives the thread time to reach the lock. Without the wait Render could run before Start
        // was even called, and the silence would prove nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Holding the device lock stands in for a callback in progress: it must not see a
        // half-restarted loop, so it still renders the stopped loop's silence.
        std::vector<std::uint8_t> buffer(4096, 0xAA);
        sound.Render(buffer.data(), static_cast<int>(buffer.size()));
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()))
            << "Start changed the loop while the callback held the device lock";
        // Must come before the join, since Start waits for this lock.
        SDL_UnlockAudioDevice(sound.GetDevice());
        starter.join();
        EXPECT_TRUE(started.load());
        EXPECT_EQ(SDL_GetAudioDeviceStatus(sound.GetDevice()), SDL_AUDIO_PLAYING);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace
