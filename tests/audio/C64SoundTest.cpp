/*
 * Checks the C64 music, effect and engine players by pulling samples straight from Render, so time
 * advances by exact frame counts and not by a clock. Small generated programs stand in for game
 * data, and the routines leave traces in the emulated memory that the tests read back through
 * C64Player. Songs are added before the music player is opened, and volume is set before sound is
 * compared. The last test measures instructions instead of samples, to bound the work done by one
 * game call or one audio callback.
 */
#include "audio/C64Sound.h"

#include "support/C64ProgramWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// A frame is two 16-bit samples, hence two vector elements and four bytes: 1024 frames make 2048
// samples in 4096 bytes. Each call also moves the player on, so helpers and tests must not render
// just to look.
std::vector<std::int16_t> RenderStereo(SoundPlayer& player, int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    player.Render(reinterpret_cast<std::uint8_t*>(out.data()), frames * 4);
    return out;
}

bool Silent(const std::vector<std::int16_t>& samples) {
    for (std::int16_t s : samples)
        if (s != 0)
            return false;
    return true;
}

// The rows pin down the formulas with their limits. The frequency is 256 plus a quarter of the
// rpm, with rpm held to 0..65535: 1500 gives 256 + 375 = 631. The tune parameter is 44 minus 4 for
// each level away from zero, in either direction, and stays at 4 beyond level 10. The volume
// scales 0..1 to 0..384, so 0.3 gives 115.
TEST(C64SoundRules, EngineFrequencyTuneParamAndVolume) {
    const struct {
        int rpm, frequency;
    } rpms[] = {{-5, 256}, {0, 256}, {3, 256}, {1500, 631}, {65535, 256 + 0x3FFF}, {70000, 16639}};
    for (const auto& c : rpms)
        EXPECT_EQ(C64EngineFrequency(c.rpm), c.frequency) << c.rpm;
    const struct {
        int level, param;
    } levels[] = {{0, 44}, {1, 40}, {-3, 32}, {10, 4}, {-10, 4}, {11, 4}, {12, 4}};
    for (const auto& c : levels)
        EXPECT_EQ(C64TuneParam(c.level), c.param) << c.level;
    const struct {
        float level;
        int volume;
    } volumes[] = {{1.0f, 384}, {0.5f, 192}, {0.0f, 0}, {-1.0f, 0}, {2.0f, 384}, {0.3f, 115}};
    for (const auto& c : volumes)
        EXPECT_EQ(C64Volume(c.level), c.volume) << c.level;
}

// Three regular songs (the first loops after 11 ticks) and a victory song (loops after 5).
struct MusicFixture {
    SidC64Music music;
    // The argument regular must be 0 to 3, the length of the songs array. Songs go in before
    // OpenWithoutDevice, since the selection test expects later additions to be refused.
    MusicFixture(int regular, bool victory) {
        const std::vector<std::uint8_t> songs[3] = {
            MakeC64SongProgram({0x10, 0x14}, 5, C64SongEnd::Loop),
            MakeC64SongProgram({0x18, 0x1C}, 5, C64SongEnd::Loop),
            MakeC64SongProgram({0x20}, 5, C64SongEnd::Loop),
        };
        for (int i = 0; i < regular; ++i)
            EXPECT_TRUE(music.AddSong("Song " + std::to_string(i), songs[i]));
        if (victory) {
            EXPECT_TRUE(music.AddWinSong("Victory", MakeC64SongProgram({0x30, 0x28}, 2, C64SongEnd::Loop)));
        }
        music.OpenWithoutDevice();
        music.SetVolume(1.0f);
    }
};

TEST(C64MusicTest, SongListSelectionAndRefusals) {
    MusicFixture f(3, true);
    SidC64Music& m = f.music;
    EXPECT_EQ(m.GetSongCount(), 3);
    EXPECT_TRUE(m.HasWinSong());
    EXPECT_FALSE(m.AddSong("Late", MakeC64SongProgram({0x10}, 5, C64SongEnd::Loop)));
    EXPECT_FALSE(m.AddWinSong("Again", MakeC64SongProgram({0x10}, 5, C64SongEnd::Stop)));
    EXPECT_EQ(m.GetSongCount(), 3);
    // Out-of-range selections wrap around the three regular songs: -1 becomes 2, and 7 becomes 7 -
    // 6 = 1. The victory song cannot be reached this way.
    m.SelectSong(-1);
    EXPECT_EQ(m.GetCurrentIndex(), 2);
    m.SelectSong(7);
    EXPECT_EQ(m.GetCurrentIndex(), 1);
    // The victory song takes the index just past the regular ones, 3 here, although GetSongCount
    // still reports 3.
    m.PlayWinSong();
    EXPECT_EQ(m.GetCurrentIndex(), 3);
    EXPECT_EQ(m.GetCurrentName(), "Victory");
    m.Play(); // from the victory song back to the first regular song
    EXPECT_EQ(m.GetCurrentIndex(), 0);
    EXPECT_EQ(m.GetCurrentName(), "Song 0");
    m.Pause();
    EXPECT_TRUE(m.IsPaused());
    m.Resume();
    EXPECT_FALSE(m.IsPaused());
    m.Clear();
    EXPECT_EQ(m.GetSongCount(), 0);
    EXPECT_FALSE(m.HasWinSong());
    EXPECT_EQ(m.GetCurrentName(), "C64");
    EXPECT_TRUE(Silent(RenderStereo(m, 512)));

    // A program that is refused must leave the list as it was, with no empty entry behind.
    SidC64Music broken;
    EXPECT_FALSE(broken.AddSong("Short", std::vector<std::uint8_t>(20, 0x4C)));
    EXPECT_EQ(broken.GetSongCount(), 0);
}

TEST(C64MusicTest, FadesAfterALoopOnlyWithMoreThanOneSongOrForTheVictorySong) {
    const struct {
        const char* name;
        int regular;
        bool victory;
        bool playVictory;
        bool fades;
    } cases[] = {
        {"one regular song repeats", 1, false, false, false},
        {"one regular song with a victory song waiting", 1, true, false, false},
        {"two regular songs", 2, false, false, true},
        {"the victory song alone", 0, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MusicFixture f(c.regular, c.victory);
        if (c.playVictory)
            f.music.PlayWinSong();
        else
            f.music.Play();
        // 11 ticks (0.22 s) a pass; render 5 s in device-sized buffers.
        int finished = 0;
        int lastLoud = -1;
        // The limit is 220500 / 1024 rounded down, so 215 buffers numbered 0 to 214, just under
        // five seconds.
        for (int call = 0; call < 5 * 44100 / 1024; ++call) {
            const auto out = RenderStereo(f.music, 1024);
            if (!Silent(out))
                lastLoud = call;
            // TakeFinished hands over its flag and clears it, so the sum counts how often a song
            // reported its end, not how many buffers followed it.
            finished += f.music.TakeFinished();
        }
        EXPECT_EQ(finished, c.fades ? 1 : 0);
        if (c.fades) {
            // Silent from 3 s after the end of the first pass (0.2 s, or 0.08 s for the victory
            // song), and the flag came once.
            EXPECT_LT(lastLoud, 3.3 * 44100 / 1024);
            // The lower bound, buffer 107, shows that the song fades gradually and is not cut off
            // when its first pass ends.
            EXPECT_GT(lastLoud, 2.5 * 44100 / 1024);
            // The position stops at 4 x 44100 frames: three seconds of fade and one of silence. A
            // player that is not fading reports -1.
            EXPECT_EQ(f.music.GetFadePosition(), 176400);
        } else {
            EXPECT_EQ(lastLoud, 5 * 44100 / 1024 - 1);
            EXPECT_EQ(f.music.GetFadePosition(), -1);
        }
    }
}

TEST(C64MusicTest, FadeGainFallsLinearlyOverThreeSeconds) {
    // The same song with a second song behind it (so it fades) and alone (so it does not).
    MusicFixture fading(2, false);
    MusicFixture alone(1, false);
    for (MusicFixture* f : {&fading, &alone}) {
        f->music.SetVolume(2.0f / 3.0f); // 256: unity
        f->music.Play();
    }
    // Both players render in step, so plain holds what faded would have been at full gain, sample
    // for sample. One channel is enough because the two are asserted equal.
    std::vector<std::int16_t> faded, plain;
    for (int call = 0; call < 180; ++call) {
        const auto a = RenderStereo(fading.music, 1000);
        const auto b = RenderStereo(alone.music, 1000);
        for (std::size_t i = 0; i < a.size(); i += 2) {
            ASSERT_EQ(a[i], a[i + 1]);
            faded.push_back(a[i]);
            plain.push_back(b[i]);
        }
    }
    // Two notes of 5 ticks and the tick that starts over: the 11th play call, at cycle
    // 10 * 19705, reports the loop, and the fade starts with that buffer.
    const int start = static_cast<int>(10LL * kC64TickCycles * 44100 / 985248) / 1000 * 1000;
    // The division above gives sample 8820, rounded down to its 1000-frame buffer at 8000. From
    // there the gain drops from 256 to 0 over 132300 frames: at position 66150 it is 128, half
    // volume. Multiplying before dividing by 256 matches the player's integer rounding exactly.
    for (int i = 0; i < static_cast<int>(faded.size()); ++i) {
        const int position = i - start;
        const long gain = position < 0 ? 256 : position < 132300 ? (132300L - position) * 256 / 132300 : 0;
        ASSERT_EQ(faded[static_cast<std::size_t>(i)], gain * plain[static_cast<std::size_t>(i)] / 256) << i;
    }
    EXPECT_FALSE(fading.music.TakeFinished()); // 180000 frames: 4 s after the start not yet reached
}

TEST(C64SfxTest, ATimedEffectStopsOnItsExactSampleAndAnUntimedOnePlaysOn) {
    SidC64Sfx sfx;
    ASSERT_TRUE(sfx.Init(MakeC64EffectsProgram(1000), false));
    sfx.SetVolume(1.0f);
    C64Player* player = sfx.GetPlayer();
    sfx.Play(4, 0.5);
    // Half a second is 22050 samples. These 22000 and the next 49 leave the effect one sample
    // short of its end, so the single frame after them must stop it.
    for (int i = 0; i < 22; ++i)
        RenderStereo(sfx, 1000);
    EXPECT_FALSE(Silent(RenderStereo(sfx, 49)));
    EXPECT_TRUE(player->IsActive());
    RenderStereo(sfx, 1); // sample 22050
    EXPECT_FALSE(player->IsActive());

    // A duration of 0 means no time limit: the effect is still active after 44000 samples and ends
    // by Stop.
    sfx.Play(4, 0);
    for (int i = 0; i < 44; ++i)
        RenderStereo(sfx, 1000);
    EXPECT_TRUE(player->IsActive());
    sfx.Stop();
    EXPECT_FALSE(player->IsActive());

    // Shorter than one sample: stopped before it sounds.
    sfx.Play(4, 0.00001);
    RenderStereo(sfx, 100);
    EXPECT_FALSE(player->IsActive());

    SidC64Sfx refused;
    EXPECT_FALSE(refused.Init(std::vector<std::uint8_t>(10, 0), false));
    EXPECT_TRUE(Silent(RenderStereo(refused, 100)));
}

TEST(C64EngineTest, SetupRpmTuneSoundAndStop) {
    SidC64Engine engine;
    ASSERT_TRUE(engine.Init(MakeC64EffectsProgram(), false));
    engine.SetVolume(1.0f);
    C64Player* player = engine.GetPlayer();
    engine.Start();
    const std::uint8_t expected[25] = {240, 0,   0,   10, 65, 0,   199, 0, 28, 0,   0,   0,   0,
                                       248, 255, 255, 0,  0,  129, 0,   0, 0,  224, 241, 0x17};
    // The position in the table is the register's offset from 0xD400, so a failure prints the
    // offset that differs.
    for (int reg = 0; reg < 25; ++reg)
        EXPECT_EQ(player->ReadMemory(static_cast<std::uint16_t>(0xD400 + reg)), expected[reg]) << reg;
    // The frequency goes out as two bytes, low first: 631 is 2 x 256 + 119.
    engine.SetRpm(1500);
    EXPECT_EQ(player->ReadMemory(0xD400), 631 % 256);
    EXPECT_EQ(player->ReadMemory(0xD401), 631 / 256);
    EXPECT_FALSE(Silent(RenderStereo(engine, 4410)));

    const std::uint16_t load = player->GetLoadAddress();
    // The test program keeps the parameter it was given at load + 18 and its latest subtune at
    // load + 23. Level -3 gives 44 - 12 = 32.
    engine.StartTuneSound(-3);
    EXPECT_EQ(player->ReadMemory(static_cast<std::uint16_t>(load + 18)), 32);
    EXPECT_EQ(player->ReadMemory(static_cast<std::uint16_t>(load + 23)), 11); // the subtune it was given
    // Changing the parameter must leave the subtune at 11; level 12 is past the limit, so the
    // value is 4.
    engine.SetTuneParam(12);
    EXPECT_EQ(player->ReadMemory(static_cast<std::uint16_t>(load + 18)), 4);
    EXPECT_EQ(player->ReadMemory(static_cast<std::uint16_t>(load + 23)), 11);
    engine.SetMoving(true);
    EXPECT_EQ(player->ReadMemory(static_cast<std::uint16_t>(load + 23)), 12);
    engine.SetMoving(false);
    EXPECT_EQ(player->ReadMemory(static_cast<std::uint16_t>(load + 23)), 16);
    engine.Stop();
    EXPECT_FALSE(player->IsActive());
    // Start wrote 65 (0x41) here, so stopping clears the lowest bit and keeps the rest.
    EXPECT_EQ(player->ReadMemory(0xD404), 0x40);
}

TEST(C64SoundLock, NoHoldOfADeviceLockRunsMoreThanTwoRoutineBudgets) {
    // What runs under a device's lock, counted in the program's instructions: a call from the
    // game (its frame waits) runs one routine, within 100,000; an audio callback (the game's next
    // call waits) at most two, an effect's stop and the next tick or two ticks of music, within
    // 200,000. Init and stop at 199,990 used to give 299,980 in one callback of the effects.
    const struct {
        const char* name;
        C64EdgeShape shape;
    } programs[] = {
        {"every routine at the edge", {99990, 99990, 99990, 99990}},
        {"init and stop at the old edge", {99990, 199990, 100, 199990}},
        {"the music's init at the old edge", {99990, 100, 199990, 3}},
        {"effect inits and stop of almost two million", {99990, 1999990, 100, 1999990}},
    };
    constexpr std::uint64_t kMostPerCall = 100000;
    constexpr std::uint64_t kMostPerCallback = 200000;
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        const std::vector<std::uint8_t> file = MakeC64EdgeProgram(program.shape);
        // As in the game, one loop search for every player; a program refused at load runs nothing.
        const auto searches = std::make_shared<C64LoopSearches>();
        SidC64Sfx sfx(searches);
        SidC64Engine engine(searches);
        SidC64Music music(searches);
        const bool loads = sfx.Init(file, false);
        EXPECT_EQ(engine.Init(file, false), loads);
        // The second add runs only if the first succeeded. Both must agree with the effects
        // player's verdict on the same file.
        const bool songLoads = music.AddSong("Song", file) && music.AddSong("Again", file);
        EXPECT_EQ(songLoads, loads);
        music.OpenWithoutDevice();
        // Takes the difference of a running instruction counter around the call. With no player
        // the call still runs but costs 0, which covers songs refused at load.
        auto cost = [](C64Player* player, const std::function<void()>& run) {
            const std::uint64_t before = player ? player->GetRoutineInstructions() : 0;
            run();
            return player ? player->GetRoutineInstructions() - before : 0;
        };
        // The most one callback of each device ran.
        std::uint64_t mostPerCallback = 0;
        // Keeps one maximum across the three devices and all rounds. Music gets 1024 frames, more
        // than the 882 between ticks, so two ticks can fall in a single callback.
        auto callbacks = [&](int count) {
            for (int i = 0; i < count; ++i) {
                mostPerCallback = std::max(
                    {mostPerCallback, cost(sfx.GetPlayer(), [&] { RenderStereo(sfx, 512); }),
                     cost(engine.GetPlayer(), [&] { RenderStereo(engine, 512); }),
                     cost(music.GetSongPlayer(music.GetCurrentIndex()), [&] { RenderStereo(music, 1024); })});
            }
        };
        const struct {
            const char* what;
            C64Player* player;
            std::function<void()> call;
        } calls[] = {
            // Ends 600 samples in: its stop and the tick at 882 fall in the second callback.
            {"a timed effect", sfx.GetPlayer(), [&] { sfx.Play(3, 600.0 / 44100); }},
            {"another effect", sfx.GetPlayer(), [&] { sfx.Play(16, 0); }},
            {"effect stopped", sfx.GetPlayer(), [&] { sfx.Stop(); }},
            {"engine started", engine.GetPlayer(), [&] { engine.Start(); }},
            {"drive-by", engine.GetPlayer(), [&] { engine.SetMoving(true); }},
            {"tune sound", engine.GetPlayer(), [&] { engine.StartTuneSound(3); }},
            {"engine stopped", engine.GetPlayer(), [&] { engine.Stop(); }},
            {"music", songLoads ? music.GetSongPlayer(0) : nullptr, [&] { music.Play(); }},
            {"next song", songLoads ? music.GetSongPlayer(1) : nullptr, [&] { music.SelectSong(1); }},
        };
        // The second round starts from what the first left behind, so songs and effects are also
        // started over used state.
        for (int round = 0; round < 2; ++round) {
            for (const auto& c : calls) {
                SCOPED_TRACE(c.what);
                EXPECT_LE(cost(c.player, c.call), kMostPerCall);
                callbacks(4);
                EXPECT_LE(mostPerCallback, kMostPerCallback);
            }
        }
    }
}

} // namespace
