// The PC speaker's effect recipes, engine and vibrato helpers and the effects player, rendered
// without a device.
#include "audio/PcSpeakerEffects.h"
#include "audio/PcSpeakerSfxPlayer.h"
#include "audio/PcmDump.h"
#include "support/GoldenFile.h"
#include "support/PcSpeakerExeWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using pcspk::Effect;
using pcspk::Segment;

// A fixed random source: 0, 1, 2, ... each reduced into [0, n-1].
pcspk::RandomSource Counting() {
    auto next = std::make_shared<int>(0);
    return [next](int n) { return n > 0 ? (*next)++ % n : 0; };
}

std::vector<std::int16_t> Render(PcSpeakerSfxPlayer& player, int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    for (int done = 0; done < frames; done += 512) {
        const int n = std::min(512, frames - done);
        player.Render(reinterpret_cast<std::uint8_t*>(out.data() + 2 * done), n * 4);
    }
    return out;
}

// The divisors the speaker takes over `frames` frames, each change once.
std::vector<std::uint16_t> DivisorChanges(PcSpeakerSfxPlayer& player, int frames) {
    std::vector<std::uint16_t> changes;
    std::int16_t frame[2];
    for (int f = 0; f < frames; ++f) {
        player.Render(reinterpret_cast<std::uint8_t*>(frame), 4);
        const std::uint16_t d = player.SpeakerState().divisor;
        if (changes.empty() || changes.back() != d)
            changes.push_back(d);
    }
    return changes;
}

std::unique_ptr<PcSpeakerSfxPlayer> Player() {
    auto player = std::make_unique<PcSpeakerSfxPlayer>(Counting());
    player->StartWithoutDevice(44100);
    return player;
}

constexpr int kFramesPerTick = 606; // 44100 / 72.826, rounded up

} // namespace

TEST(PcSpeakerEffects, RecipesBuildTheirSegments) {
    // Every list closes with the speaker off and no length.
    for (int kind = 0; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        const auto segments = pcspk::BuildEffect(static_cast<Effect>(kind), Counting());
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(segments.back().gate, 0);
        EXPECT_EQ(segments.back().micros, 0.0);
    }
    // Kind 7 and above: only the closing segment.
    EXPECT_EQ(pcspk::BuildEffect(static_cast<Effect>(7), Counting()), (std::vector<Segment>{{0, 0, 0}}));

    // Slow warble: 9 times up (2990, 3000) and down (3010, 3000), 60 units each.
    const auto slow = pcspk::BuildEffect(Effect::SlowWarble, Counting());
    ASSERT_EQ(slow.size(), 37u);
    const std::uint16_t warble[4] = {1193180 / 2990, 1193180 / 3000, 1193180 / 3010, 1193180 / 3000};
    for (std::size_t i = 0; i < 36; ++i)
        EXPECT_EQ(slow[i], (Segment{60 * 4.47 + 20, warble[i % 4], 3})) << i;

    // Low sweep: 130 Hz down to 90 Hz in steps of 4, 1000 units each.
    const auto sweep = pcspk::BuildEffect(Effect::LowSweep, Counting());
    ASSERT_EQ(sweep.size(), 12u);
    EXPECT_EQ(sweep[0], (Segment{4490, 1193180 / 130, 3}));
    EXPECT_EQ(sweep[10], (Segment{4490, 1193180 / 90, 3}));
    EXPECT_EQ(sweep[11].divisor, 1193180 / 90) << "the closing segment keeps the divisor";

    // Click run: the speaker toggles by itself (gate bit 1 only) for (10 | rnd(200)) units.
    const auto clicks = pcspk::BuildEffect(Effect::ClickRun, Counting());
    ASSERT_EQ(clicks.size(), 61u);
    for (std::size_t i = 0; i < 60; ++i) {
        EXPECT_EQ(clicks[i].gate, i % 2 == 0 ? 2 : 0) << i;
        EXPECT_EQ(clicks[i].micros, (10 | static_cast<int>(i)) * 4.47 + 25) << i;
        EXPECT_EQ(clicks[i].divisor, 1193180 / 25000);
    }

    // Fast warbles: 10 x 16 tones of 1 unit; the random one is centred 6200 + rnd(100).
    const auto fast = pcspk::BuildEffect(Effect::FastWarble, Counting());
    ASSERT_EQ(fast.size(), 161u);
    EXPECT_EQ(fast[0].divisor, 1193180 / 5160);
    const auto random = pcspk::BuildEffect(Effect::FastWarbleRandom, [](int n) { return n - 1; });
    EXPECT_EQ(random[0].divisor, 1193180 / (6299 - 40));
    EXPECT_EQ(random[7].divisor, 1193180 / (6299 + 30));
}

TEST(PcSpeakerEffects, RandomDrawsComeInTheWrittenOrder) {
    struct Case {
        Effect kind;
        std::vector<int> firstDraws;
        std::size_t draws;
    };
    // Crash burst with rnd = 0: ten tones of rnd(5000), rnd(30) for the downward clicks' limit
    // 18, two clicks per step from 200 down to 20 (37 steps), rnd(300), 30 clicks of rnd(40),
    // rnd(100), four clicks per step from 16 up to 46 (7 steps); three times.
    const std::size_t burst = 10 + 1 + 37 * 2 + 1 + 30 + 1 + 7 * 4;
    const Case cases[] = {
        {Effect::CrashBurst,
         {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 30, 200, 200, 195},
         3 * burst},
        {Effect::ToneBursts,
         {6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000, 120, 120},
         10 + 30 + 10 + 20},
        {Effect::FastWarbleRandom, {100}, 1},
        {Effect::SlowWarble, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        std::vector<int> asked;
        pcspk::BuildEffect(c.kind, [&asked](int n) {
            asked.push_back(n);
            return 0;
        });
        ASSERT_EQ(asked.size(), c.draws);
        EXPECT_TRUE(std::equal(c.firstDraws.begin(), c.firstDraws.end(), asked.begin()));
    }
    std::vector<int> asked;
    pcspk::BuildEffect(Effect::ToneBursts, [&asked](int n) {
        asked.push_back(n);
        return 0;
    });
    EXPECT_EQ(asked[40], 5000) << "the second burst draws from 4000..9000";
    EXPECT_EQ(asked[50], 220);
}

TEST(PcSpeakerEffects, EngineDivisorAndVibratoStep) {
    struct EngineCase {
        int rpm;
        bool alternate;
        std::uint16_t divisor;
    };
    // c = rpm^2 >> 10; normal: 50000 - c - ((c >> s) >> 3) with s = (c % 256 + 2) % 32.
    const EngineCase engine[] = {
        {1500, false, 47803},                               // c 2197, s 23: no j
        {5700, false, 50000 - 31728 - 10000},               // c 31728, s 18
        {5699, false, 50000 - 31717 - ((31717 >> 7) >> 3)}, // s 7
        {5701, false, 50000 - 31739 - 0},                   // c % 256 = 251, s 29
        {1000, false, 50000 - 976},                         // s 18
        {5700, true, 60000 - 31728 - 7932 - 3966 - 6000},
        {5699, true, 60000 - 31717 - 7929 - 3964},
        {1500, true, 60000 - 2197 - 549 - 274},
        {9000, false, 50000 - 13565}, // c wraps: 79101 - 65536, s 31
        {0, false, 50000},
    };
    for (const EngineCase& c : engine) {
        SCOPED_TRACE(std::to_string(c.rpm) + (c.alternate ? " alternate" : " normal"));
        EXPECT_EQ(pcspk::EngineDivisor(c.rpm, c.alternate), c.divisor);
    }
    EXPECT_LT(pcspk::EngineDivisor(5700, false), pcspk::EngineDivisor(5701, false) - 9000);

    struct VibratoCase {
        bool coarse;
        int depth;
        std::uint16_t divisor;
        std::uint16_t step;
    };
    const VibratoCase vibrato[] = {
        {false, 30, 2000, 60},                     // 60000 / 1000
        {false, 30, 3000, (90000 - 65536) / 1000}, // the product wraps first
        {true, 3, 2000, 12},                       // (2000 / 500) x 3
        {true, 3, 1999, 9},                        // 3 x 3
        {true, 40000, 2000, static_cast<std::uint16_t>(160000 - 2 * 65536)},
        {false, 0, 2000, 0},
    };
    for (const VibratoCase& c : vibrato) {
        pcspk::LoopSong loop;
        loop.coarseStep = c.coarse;
        loop.depth = c.depth;
        EXPECT_EQ(pcspk::VibratoStep(loop, c.divisor), c.step)
            << c.coarse << " " << c.depth << " " << c.divisor;
    }
}

TEST(PcSpeakerSfxPlayer, EffectsSoundOverTheTickAndAreCutOff) {
    auto player = Player();
    player->SetFixedTone(20000);
    Render(*player, 2 * kFramesPerTick);
    EXPECT_EQ(player->SpeakerState().divisor, 20000);
    player->Play(Effect::LowSweep);
    EXPECT_TRUE(player->SpeakerState().effectPlaying);
    Render(*player, 441); // 10 ms of 49
    EXPECT_TRUE(player->SpeakerState().effectPlaying);
    // Kind 7 plays nothing but cuts the sweep off.
    player->Play(static_cast<Effect>(7));
    Render(*player, 1);
    EXPECT_FALSE(player->SpeakerState().effectPlaying);
    // The effect never touched the tick's own setting.
    EXPECT_EQ(player->SpeakerState().divisor, 20000);
    EXPECT_EQ(player->SpeakerState().gate, 3);

    // A sweep runs its 49.39 ms (2178 frames), then the tick's tone is back.
    player->Play(Effect::LowSweep);
    Render(*player, 2178);
    EXPECT_TRUE(player->SpeakerState().effectPlaying);
    Render(*player, 1);
    EXPECT_FALSE(player->SpeakerState().effectPlaying);

    // Without a device and before rendering starts nothing plays.
    PcSpeakerSfxPlayer idle(Counting());
    idle.Play(Effect::SlowWarble);
    EXPECT_FALSE(idle.SpeakerState().effectPlaying);
}

TEST(PcSpeakerSfxPlayer, TickSoundsTakeTurns) {
    struct Case {
        const char* name;
        std::function<void(PcSpeakerSfxPlayer&)> set;
        std::vector<std::uint16_t> divisors; // over 12 ticks, each change once
        std::uint8_t gate;
    };
    const std::uint16_t engine = pcspk::EngineDivisor(1500, false);
    const Case cases[] = {
        {"nothing on", [](auto&) {}, {30}, 0},
        {"fixed tone", [](auto& p) { p.SetFixedTone(12345); }, {30, 12345}, 3},
        {"engine over a fixed tone",
         [](auto& p) {
             p.SetFixedTone(12345);
             p.StartEngine();
         },
         {30, engine},
         3},
        {"fixed tone over siren and screech",
         [](auto& p) {
             p.SetFixedTone(12345);
             p.StartSiren(5);
             p.StartScreech(5);
         },
         {30, 12345},
         3},
        // Normal mode: of every four ticks one is idle, one is the engine's, two the siren's.
        {"siren over the engine",
         [](auto& p) {
             p.StartEngine();
             p.StartSiren(5);
         },
         {30, 1355, engine, 1355, engine, 1355, engine, 1355},
         3},
        {"screech every second siren tick", [](auto& p) { p.StartScreech(5); }, {30, 149}, 3},
        {"engine override",
         [](auto& p) {
             p.StartEngine();
             p.SetEngineDivisor(40000);
         },
         {30, 40000},
         3},
        {"engine stopped",
         [](auto& p) {
             p.StartEngine();
             p.StopEngine();
         },
         {30},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = Player();
        c.set(*player);
        EXPECT_EQ(DivisorChanges(*player, 12 * kFramesPerTick), c.divisors);
        EXPECT_EQ(player->SpeakerState().gate, c.gate);
    }
}

TEST(PcSpeakerSfxPlayer, SirenAlternatesTenAndElevenTicks) {
    auto player = Player();
    player->StartSiren(10);
    // Without the engine the engine ticks keep the siren's tone: record the tone per tick.
    std::vector<std::uint16_t> perTick;
    std::int16_t frame[2];
    int tickCounter = player->SpeakerState().tickCounter;
    for (int f = 0; f < 200 * kFramesPerTick && perTick.size() < 84; ++f) {
        player->Render(reinterpret_cast<std::uint8_t*>(frame), 4);
        const auto state = player->SpeakerState();
        if (state.tickCounter != tickCounter && state.tickCounter != 1 && tickCounter != 0)
            perTick.push_back(state.divisor);
        tickCounter = state.tickCounter;
    }
    // Siren ticks only: 10 high, 11 low, twice.
    ASSERT_GE(perTick.size(), 42u);
    for (std::size_t i = 0; i < 42; ++i)
        EXPECT_EQ(perTick[i], i % 21 < 10 ? 1355 : 1810) << i;
}

TEST(PcSpeakerSfxPlayer, MufflerPopsInTheAlternateMode) {
    const std::uint16_t d = pcspk::EngineDivisor(3000, true);
    const std::uint16_t pop = static_cast<std::uint16_t>(0xF000 + (d & 0xFF));
    struct Case {
        bool alternate;
        bool removed;
        std::uint16_t override;
        std::vector<std::uint16_t> divisors;
    };
    const std::uint16_t o = 45000;
    const std::uint16_t opop = static_cast<std::uint16_t>(0xF000 + (o & 0xFF));
    const Case cases[] = {
        {true, false, 0, {30, d}},
        {true, true, 0, {30, pop, d, pop, d, pop, d}},
        {true, true, o, {30, opop, o, opop, o}}, // two pops, one plain
        {false, true, 0, {30, pcspk::EngineDivisor(3000, false)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alternate) + std::to_string(c.removed) + std::to_string(c.override));
        auto player = Player();
        player->SetAltMode(c.alternate);
        player->SetMufflerRemoved(c.removed);
        player->SetEngineRpm(3000);
        player->StartEngine();
        if (c.override)
            player->SetEngineDivisor(c.override);
        auto changes = DivisorChanges(*player, 12 * kFramesPerTick);
        changes.resize(std::min(changes.size(), c.divisors.size()));
        EXPECT_EQ(changes, c.divisors);
    }
    // With an override two of every three engine ticks pop: count them over 12 engine ticks.
    auto player = Player();
    player->SetAltMode(true);
    player->SetMufflerRemoved(true);
    player->StartEngine();
    player->SetEngineDivisor(o);
    int pops = 0;
    int plain = 0;
    std::int16_t frame[2];
    int tick = player->SpeakerState().tickCounter;
    for (int f = 0; f < 24 * kFramesPerTick; ++f) {
        player->Render(reinterpret_cast<std::uint8_t*>(frame), 4);
        const auto s = player->SpeakerState();
        if (s.tickCounter != tick && tick % 2 == 1) { // an engine tick just ran
            pops += s.divisor == opop;
            plain += s.divisor == o;
        }
        tick = s.tickCounter;
    }
    EXPECT_EQ(pops, 2 * plain);
}

TEST(PcSpeakerSfxPlayer, LoopsStepVibratoAndSilenceTheTick) {
    pcspk::LoopSong loop;
    loop.notes = {{3, 2000}, {2, 0}, {2, 3000}};
    loop.vibrato = true;
    loop.depth = 30;
    loop.offsets = {1, -1, 2, 0, 0, 0, 0, 0};
    loop.offsetCount = 3;
    std::vector<pcspk::LoopSong> loops(6);
    loops[1] = loop;
    auto player = Player();
    player->SetLoops(loops);
    player->StartEngine();
    player->StartSiren(100);
    Render(*player, 3 * kFramesPerTick);
    const int tickCounter = player->SpeakerState().tickCounter;
    player->PlayLoop(5, 0); // empty: nothing
    player->PlayLoop(1, 0);
    // Step 60 for 2000 (60000 / 1000), 90000 mod 65536 / 1000 = 24 for 3000; the vibrato
    // position runs on across notes.
    std::vector<std::uint16_t> got;
    std::vector<std::uint8_t> gates;
    for (int t = 0; t < 8; ++t) {
        Render(*player, kFramesPerTick);
        got.push_back(player->SpeakerState().divisor);
        gates.push_back(player->SpeakerState().gate);
    }
    EXPECT_EQ(got[0], 2000);
    EXPECT_EQ(got[1], 2060);
    EXPECT_EQ(got[2], 1940);
    EXPECT_EQ(gates[3], 0) << "a rest";
    EXPECT_EQ(got[5], 3000);
    EXPECT_EQ(got[6], 3000 + 24 * 2) << "vibrato position 2 after the rest";
    EXPECT_EQ(got[7], 2000);
    EXPECT_EQ(player->SpeakerState().tickCounter, tickCounter) << "the tick counter waits";
    // Asking for the same loop again does not restart it.
    player->PlayLoop(1, 0);
    Render(*player, kFramesPerTick);
    EXPECT_EQ(player->SpeakerState().divisor, 2000 + 60) << "the vibrato goes on with offset 0 of 3";
    // Stopped, the siren comes back; asked again, the loop starts from its first note.
    player->StopLoop();
    Render(*player, 3 * kFramesPerTick);
    EXPECT_EQ(player->SpeakerState().currentLoop, -1);
    EXPECT_NE(player->SpeakerState().tickCounter, tickCounter);
    player->PlayLoop(1, 0.05);
    Render(*player, kFramesPerTick);
    EXPECT_EQ(player->SpeakerState().divisor, 2000);
    EXPECT_EQ(player->SpeakerState().currentLoop, 1);
    // A timed loop ends by itself.
    Render(*player, 4 * kFramesPerTick);
    EXPECT_EQ(player->SpeakerState().currentLoop, -1);
}

TEST(PcSpeakerSfxPlayer, DivisorZeroSoundsAt18Hz) {
    // A coarse vibrato that takes a note of 1000 to divisor 0: step 2, offset -500.
    pcspk::LoopSong loop;
    loop.notes = {{60000, 1000}};
    loop.vibrato = true;
    loop.coarseStep = true;
    loop.depth = 1;
    loop.offsets.fill(-500);
    loop.offsetCount = 1;
    auto player = Player();
    player->SetLoops({loop});
    player->PlayLoop(0, 0);
    Render(*player, 2 * kFramesPerTick);
    ASSERT_EQ(player->SpeakerState().divisor, 0);
    const auto pcm = Render(*player, 44100);
    int crossings = 0;
    for (std::size_t i = 2; i < pcm.size(); i += 2)
        crossings += (pcm[i] >= 0) != (pcm[i - 2] >= 0);
    EXPECT_NEAR(crossings, 2 * 1193182.0 / 65536, 3);
}

TEST(PcSpeakerSfxPlayer, EveryBufferGoesToTheRecording) {
    testsupport::TempDir dir("quill-pcspk-sfx");
    pcmdump::SetClock([] { return std::uint64_t{1000}; });
    auto player = Player();
    player->StartEngine();
    player->Play(Effect::CrashBurst);
    pcmdump::Start((dir / "rec").string());
    const auto out = Render(*player, 5000);
    const auto streams = pcmdump::Stop();
    pcmdump::SetClock(nullptr);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].path, (dir / "rec.pc_speaker_sfx.pcm").string());
    EXPECT_EQ(streams[0].rate, 44100);
    EXPECT_EQ(streams[0].channels, 2);
    std::ifstream in(streams[0].path, std::ios::binary);
    std::vector<std::int16_t> file(out.size() + 1);
    in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size() * 2));
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(out.size() * 2));
    file.resize(out.size());
    EXPECT_EQ(file, out);
}
