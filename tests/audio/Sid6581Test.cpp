#include "audio/Sid6581.h"

#include "audio/C64Player.h"
#include "audio/C64Sound.h"
#include "support/C64ProgramWriter.h"
#include "support/GoldenFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPalClock = 985248.0;

Sid6581State FreshState() {
    Sid6581State s;
    Sid6581Reset(s);
    return s;
}

// Cycles (to within 8) until the first voice's envelope level satisfies `done`.
template <typename Done> long CyclesUntil(Sid6581State& s, Done done, long limit) {
    long cycles = 0;
    while (!done(s.voices[0].level) && cycles < limit) {
        Sid6581Advance(s, 8);
        cycles += 8;
    }
    return cycles;
}

double Milliseconds(long cycles) {
    return cycles * 1000.0 / kPalClock;
}

// The data sheet's times are for a 1.0 MHz clock; the PAL C64 runs 1.5 % slower.
constexpr double kPalStretch = 1000000.0 / kPalClock;

TEST(Sid6581Envelope, AttackDecayAndReleaseTimesFollowTheDataSheet) {
    const double attackMs[16] = {2, 8, 16, 24, 38, 56, 68, 80, 100, 250, 500, 800, 1000, 3000, 5000, 8000};
    const double decayMs[16] = {6,   24,  48,   72,   114,  168,  204,   240,
                                300, 750, 1500, 2400, 3000, 9000, 15000, 24000};
    for (int rate = 0; rate < 16; ++rate) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        // Rate 0 steps every 9 cycles, which the sheet rounds to 2 ms.
        const double tolerance = rate == 0 ? 0.20 : 0.05;

        Sid6581State s = FreshState();
        Sid6581Write(s, 5, static_cast<std::uint8_t>(rate << 4 | rate)); // attack = decay = rate
        Sid6581Write(s, 6, 0x00);                                        // sustain 0
        Sid6581Write(s, 4, 0x21);
        const long attack = CyclesUntil(
            s, [](int level) { return level == 0xFF; }, 20000000);
        EXPECT_NEAR(Milliseconds(attack), attackMs[rate] * kPalStretch,
                    attackMs[rate] * kPalStretch * tolerance);
        const long decay = CyclesUntil(
            s, [](int level) { return level == 0; }, 40000000);
        EXPECT_NEAR(Milliseconds(decay), decayMs[rate] * kPalStretch,
                    decayMs[rate] * kPalStretch * tolerance);

        Sid6581State r = FreshState();
        Sid6581Write(r, 5, 0x00);
        Sid6581Write(r, 6, static_cast<std::uint8_t>(0xF0 | rate)); // sustain at the top
        Sid6581Write(r, 4, 0x21);
        CyclesUntil(
            r, [](int level) { return level == 0xFF; }, 10000);
        Sid6581Write(r, 4, 0x20);
        const long release = CyclesUntil(
            r, [](int level) { return level == 0; }, 40000000);
        EXPECT_NEAR(Milliseconds(release), decayMs[rate] * kPalStretch,
                    decayMs[rate] * kPalStretch * tolerance);
    }
}

TEST(Sid6581Envelope, ReleaseSlowsDownBelowTheChipsLevels) {
    Sid6581State s = FreshState();
    Sid6581Write(s, 5, 0x00);
    Sid6581Write(s, 6, 0xF0); // hold at 255, release rate 0 (9 cycles)
    Sid6581Write(s, 4, 0x11);
    while (s.voices[0].level != 0xFF)
        Sid6581Advance(s, 1);
    Sid6581Write(s, 4, 0x10);
    std::vector<long> cyclesAtLevel(256, 0);
    long guard = 0;
    while (s.voices[0].level != 0 && guard++ < 100000) {
        Sid6581Advance(s, 1);
        ++cyclesAtLevel[s.voices[0].level];
    }
    // Cycles the level stays at L before falling to L - 1.
    const struct {
        int level;
        long cycles;
    } cases[] = {{254, 9}, {200, 9}, {94, 9},   {93, 18}, {55, 18}, {54, 36}, {27, 36},
                 {26, 72}, {15, 72}, {14, 144}, {7, 144}, {6, 270}, {1, 270}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        EXPECT_EQ(cyclesAtLevel[static_cast<std::size_t>(c.level)], c.cycles);
    }
}

TEST(Sid6581Envelope, DecayStopsAtTheSustainLevelAndZeroHoldsUntilTheNextGate) {
    for (int sustain : {0, 1, 7, 8, 15}) {
        SCOPED_TRACE("sustain " + std::to_string(sustain));
        Sid6581State s = FreshState();
        Sid6581Write(s, 5, 0x00);
        Sid6581Write(s, 6, static_cast<std::uint8_t>(sustain << 4));
        Sid6581Write(s, 4, 0x41);
        Sid6581Advance(s, 200000);
        EXPECT_EQ(s.voices[0].level, sustain * 17);
    }
    Sid6581State s = FreshState();
    Sid6581Write(s, 5, 0x00);
    Sid6581Write(s, 6, 0x80);
    Sid6581Write(s, 4, 0x41);
    Sid6581Advance(s, 100000);
    Sid6581Write(s, 4, 0x40);
    Sid6581Advance(s, 100000);
    ASSERT_EQ(s.voices[0].level, 0);
    // Neither time nor new rates wake the envelope up: only a gate does.
    Sid6581Write(s, 6, 0xF0);
    Sid6581Write(s, 5, 0x00);
    Sid6581Advance(s, 100000);
    EXPECT_EQ(s.voices[0].level, 0);
    Sid6581Write(s, 4, 0x41);
    Sid6581Advance(s, 100);
    EXPECT_GT(s.voices[0].level, 0);
}

TEST(Sid6581Envelope, APeriodSetBelowTheCounterWaitsForTheCounterToWrap) {
    Sid6581State s = FreshState();
    Sid6581Write(s, 5, 0xF0); // attack 15: 31251 cycles a step
    Sid6581Write(s, 4, 0x41);
    Sid6581Advance(s, 20000);
    ASSERT_EQ(s.voices[0].level, 0);
    Sid6581Write(s, 5, 0x00); // attack 0: 9 cycles, far below the counter
    const long firstStep = 20000 + (0x8000 - 20000) + 9;
    long cycle = 20000;
    while (s.voices[0].level == 0 && cycle < 100000) {
        Sid6581Advance(s, 1);
        ++cycle;
    }
    EXPECT_EQ(cycle, firstStep);
}

TEST(Sid6581Voice, WaveformsAtSetAccumulators) {
    const struct {
        const char* name;
        std::uint8_t control;
        std::uint32_t accumulator;
        std::uint16_t pulseWidth;
        std::uint32_t ringAccumulator;
        std::uint16_t expected;
    } cases[] = {
        {"saw", 0x20, 0x123456, 0, 0, 0x123},
        {"saw top", 0x20, 0xFFFFFF, 0, 0, 0xFFF},
        {"triangle rising", 0x10, 0x400000, 0, 0, 0x800},
        {"triangle peak", 0x10, 0x7FFFFF, 0, 0, 0xFFF},
        {"triangle falling", 0x10, 0xC00000, 0, 0, 0x7FF},
        {"triangle bottom", 0x10, 0xFFFFFF, 0, 0, 0x000},
        {"ring flips the triangle", 0x14, 0x400000, 0, 0x800000, 0x7FF},
        {"ring with a low source", 0x14, 0x400000, 0, 0x7FFFFF, 0x800},
        {"ring without triangle is a saw", 0x24, 0x400000, 0, 0x800000, 0x400},
        {"pulse width 0 is always high", 0x40, 0x000000, 0x000, 0, 0xFFF},
        {"pulse 0x800 low half", 0x40, 0x7FF000, 0x800, 0, 0x000},
        {"pulse 0x800 high half", 0x40, 0x800000, 0x800, 0, 0xFFF},
        {"pulse 0xFFF below the top", 0x40, 0xFFEFFF, 0xFFF, 0, 0x000},
        {"pulse 0xFFF at the top", 0x40, 0xFFF000, 0xFFF, 0, 0xFFF},
        {"test bit holds the pulse high", 0x48, 0x000000, 0xFFF, 0, 0xFFF},
        // Combined waveforms keep only the AND's bits whose neighbours are mostly high.
        {"saw and triangle: a lone bit is pulled down", 0x30, 0x600000, 0, 0, 0x000},
        {"saw and triangle near the top lose the run's low end", 0x30, 0x7F0000, 0, 0, 0x780},
        {"pulse and triangle: a long run survives", 0x50, 0x800000, 0x800, 0, 0xFFF},
        {"pulse and triangle: alternating bits do not", 0x50, 0xAAA000, 0x800, 0, 0x000},
        {"saw and pulse pull every bit down", 0x60, 0xFFF000, 0x800, 0, 0x000},
        {"all three pull every bit down", 0x70, 0xFFF000, 0x800, 0, 0x000},
        {"no waveform", 0x01, 0x9AB000, 0, 0, 0x000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SidWaveform(c.control, c.accumulator, c.pulseWidth, 0x7FFFF8, c.ringAccumulator),
                  c.expected);
    }
    // Noise: register bits 20, 18, 14, 11, 9, 5, 2, 0 make output bits 11 to 4.
    const std::uint32_t taps[8] = {20, 18, 14, 11, 9, 5, 2, 0};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("noise tap " + std::to_string(taps[i]));
        EXPECT_EQ(SidWaveform(0x80, 0, 0, 1u << taps[i], 0), 0x800 >> i);
    }
}

// AC level in dB of one cycle of a waveform against the 50 % pulse (the full swing).
double CycleLevelDb(std::uint8_t control) {
    double sum = 0.0;
    double sumSquares = 0.0;
    const int points = 1 << 14;
    for (int i = 0; i < points; ++i) {
        const double w = SidWaveform(control, static_cast<std::uint32_t>(i) << 10, 0x800, 0x7FFFF8, 0);
        sum += w;
        sumSquares += w * w;
    }
    const double mean = sum / points;
    const double rms = std::sqrt(std::max(sumSquares / points - mean * mean, 0.0));
    return 20.0 * std::log10(std::max(rms, 1e-9) / 2047.5);
}

TEST(Sid6581Voice, CombinedWaveformsAreFarWeakerThanTheirAnd) {
    // 6581 renderings put saw and triangle 22-31 dB below the pulse, pulse and triangle 8-10 dB,
    // and any combination of saw and pulse out of hearing at a 50 % pulse width.
    const struct {
        const char* name;
        std::uint8_t control;
        double low;
        double high;
    } cases[] = {
        {"saw and triangle", 0x30, -26.0, -21.0},
        {"pulse and triangle", 0x50, -9.5, -6.5},
        {"pulse and saw", 0x60, -400.0, -100.0},
        {"all three", 0x70, -400.0, -100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double level = CycleLevelDb(c.control);
        EXPECT_GT(level, c.low);
        EXPECT_LT(level, c.high);
    }
}

TEST(Sid6581Voice, FrequencyNoiseClockAndHardSync) {
    // Register 7382 gives 7382 * 985248 / 2^24 = 433.5 Hz: 433 wraps in one second.
    Sid6581State s = FreshState();
    Sid6581Write(s, 0, 7382 & 0xFF);
    Sid6581Write(s, 1, 7382 >> 8);
    int wraps = 0;
    for (long c = 0; c < 985248; c += 8) {
        const std::uint32_t before = s.voices[0].accumulator;
        Sid6581Advance(s, 8);
        wraps += s.voices[0].accumulator < before;
    }
    EXPECT_EQ(wraps, 433);

    // The noise register shifts when accumulator bit 19 rises, and only then.
    Sid6581State n = FreshState();
    Sid6581Write(n, 0, 0x10);
    n.voices[0].accumulator = 0x7FFE0;
    Sid6581Advance(n, 1);
    EXPECT_EQ(n.voices[0].noise, 0x7FFFF8u);
    Sid6581Advance(n, 1);
    EXPECT_EQ(n.voices[0].noise, ((0x7FFFF8u << 1) | 0) & 0x7FFFFF);
    Sid6581Advance(n, 7);
    EXPECT_EQ(n.voices[0].noise, ((0x7FFFF8u << 1) | 0) & 0x7FFFFF);

    // Voice 1 synced to voice 3 restarts in the cycle voice 3's top bit rises; voice 2 follows
    // voice 1 the same way.
    Sid6581State y = FreshState();
    Sid6581Write(y, 0, 0x00);
    Sid6581Write(y, 1, 0x01); // voice 1: 0x100
    Sid6581Write(y, 4, 0x22);
    Sid6581Write(y, 14, 0x10); // voice 3: 0x10
    y.voices[0].accumulator = 0x1000;
    y.voices[2].accumulator = 0x7FFFE0;
    Sid6581Advance(y, 1);
    EXPECT_EQ(y.voices[0].accumulator, 0x1100u);
    Sid6581Advance(y, 1);
    EXPECT_EQ(y.voices[0].accumulator, 0u);
    Sid6581Advance(y, 3);
    EXPECT_EQ(y.voices[0].accumulator, 0x300u);

    // The test bit holds the accumulator at 0.
    Sid6581Write(y, 4, 0x28);
    Sid6581Advance(y, 100);
    EXPECT_EQ(y.voices[0].accumulator, 0u);
}

struct Write {
    long cycle;
    int reg;
    std::uint8_t value;
};

// Renders `cycles` cycles at 44.1 kHz, applying the writes at their cycles and splitting the
// clocking with `split` (cycles and frames of the next call).
template <typename Split>
std::vector<std::int16_t> Render(const std::vector<Write>& writes, long cycles, Split split) {
    Sid6581 chip;
    chip.SetSamplingParameters(kPalClock, SidSampling::Interpolate, 44100.0, -1.0, 0.97);
    chip.Reset();
    std::vector<std::int16_t> out(static_cast<std::size_t>(cycles / 22 + 16));
    std::size_t written = 0;
    std::size_t next = 0;
    long now = 0;
    while (now < cycles) {
        while (next < writes.size() && writes[next].cycle <= now) {
            chip.Write(writes[next].reg, writes[next].value);
            ++next;
        }
        long until = next < writes.size() ? writes[next].cycle : cycles;
        const auto [want, frames] = split();
        int run = static_cast<int>(std::min<long>(until - now, want));
        const int asked = run;
        const int room = std::min<int>(frames, static_cast<int>(out.size() - written));
        written += static_cast<std::size_t>(chip.Clock(run, out.data() + written, room));
        EXPECT_GE(run, 0);
        now += asked - run;
    }
    out.resize(written);
    return out;
}

// A note on each voice with every waveform, ring, sync and filter mode in turn.
std::vector<Write> Tune() {
    std::vector<Write> w;
    long t = 0;
    auto at = [&](long dt, std::vector<std::pair<int, int>> regs) {
        t += dt;
        for (auto [r, v] : regs)
            w.push_back({t, r, static_cast<std::uint8_t>(v)});
    };
    at(0, {{24, 0x1F}, {21, 0x03}, {22, 0x40}, {23, 0xF1}});
    at(100, {{0, 0xD6}, {1, 0x1C}, {2, 0x00}, {3, 0x08}, {5, 0x22}, {6, 0xA4}, {4, 0x41}});
    at(3000, {{7, 0x00}, {8, 0x30}, {12, 0x11}, {13, 0xF3}, {11, 0x21}});
    at(5123, {{14, 0x40}, {15, 0x05}, {19, 0x00}, {20, 0xF0}, {18, 0x81}});
    at(7777, {{4, 0x40}, {24, 0x2F}, {23, 0x73}});
    at(9001, {{11, 0x15}, {4, 0x43}, {24, 0x4C}});
    at(6000, {{22, 0xF0}, {24, 0x9F}, {18, 0x80}, {11, 0x20}});
    at(12000, {{24, 0x18}});
    return w;
}

TEST(Sid6581Clock, SplitsAndCycleByCycleClockingGiveTheSameSamples) {
    const std::vector<Write> writes = Tune();
    const long cycles = 80000;
    const auto whole = Render(writes, cycles, [] { return std::pair<int, int>{1 << 30, 1 << 30}; });
    ASSERT_GT(whole.size(), 3000u);
    const auto single = Render(writes, cycles, [] { return std::pair<int, int>{1, 1 << 30}; });
    EXPECT_EQ(single, whole);
    std::mt19937 random(37);
    const auto splits = Render(writes, cycles, [&] {
        return std::pair<int, int>{static_cast<int>(random() % 300) + 1, static_cast<int>(random() % 5)};
    });
    EXPECT_EQ(splits, whole);
}

double Rms(const std::vector<std::int16_t>& samples, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(samples.size() - from));
}

std::vector<std::int16_t> RenderWhole(const std::vector<Write>& writes, long cycles) {
    return Render(writes, cycles, [] { return std::pair<int, int>{1 << 30, 1 << 30}; });
}

// AC level in dBFS from sample `from` on.
double AcLevelDb(const std::vector<std::int16_t>& samples, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < samples.size(); ++i)
        sum += samples[i];
    const double mean = sum / static_cast<double>(samples.size() - from);
    double squares = 0.0;
    for (std::size_t i = from; i < samples.size(); ++i)
        squares += (samples[i] - mean) * (samples[i] - mean);
    return 20.0 * std::log10(std::sqrt(squares / static_cast<double>(samples.size() - from)) / 32768.0);
}

// A 440 Hz note at full envelope and volume 15 with this control byte; the gate is set.
std::vector<Write> Note(std::uint8_t control) {
    return {{0, 24, 0x0F}, {0, 0, 0x4B}, {0, 1, 0x1D}, {0, 2, 0x00},
            {0, 3, 0x08},  {0, 5, 0x00}, {0, 6, 0xF0}, {0, 4, static_cast<std::uint8_t>(control | 1)}};
}

TEST(Sid6581Mixer, PlainWaveformsPlayAtA6581sLevel) {
    // 6581 renderings of the same notes: pulse -20.9 / -20.1, saw -25.9 / -25.2, triangle
    // -25.8 / -25.1, noise -26.4 / -25.6 dBFS.
    const struct {
        const char* name;
        std::uint8_t control;
        double dbfs;
    } cases[] = {
        {"pulse", 0x40, -20.5}, {"saw", 0x20, -25.5}, {"triangle", 0x10, -25.4}, {"noise", 0x80, -26.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(AcLevelDb(RenderWhole(Note(c.control), 985248 / 2), 4000), c.dbfs, 0.75);
    }
}

TEST(Sid6581Mixer, SawAndPulseSoundOnlyWhileThePulseIsHighBelowHalfWay) {
    // 440 Hz notes against the 50 % pulse. 6581 renderings: saw and pulse -15.5 / -17.2 dB at pulse
    // widths 0x000 and 0x400, -18.0 / -19.2 at 0x7C0; all three -34.4 / -34.7; from 0x800 on both
    // are silent (below -90 dBFS). A sound is held to 6 dB of the nearer rendering, silence to
    // -60 dBFS.
    const double pulse = AcLevelDb(RenderWhole(Note(0x40), 985248 / 4), 4000);
    const struct {
        std::uint8_t control;
        int pulseWidth;
        double low; // dB against the pulse; both 0 for silence
        double high;
    } cases[] = {
        {0x60, 0x000, -23.2, -9.5},  {0x60, 0x400, -23.2, -9.4},  {0x60, 0x7C0, -25.2, -12.0},
        {0x60, 0x800, 0.0, 0.0},     {0x60, 0xC00, 0.0, 0.0},     {0x70, 0x000, -40.6, -28.4},
        {0x70, 0x400, -40.7, -28.3}, {0x70, 0x7C0, -40.7, -28.5}, {0x70, 0x800, 0.0, 0.0},
        {0x70, 0xC00, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("control " + std::to_string(c.control) + " pulse width " + std::to_string(c.pulseWidth));
        // Written after the note's own pulse width, before the first cycle.
        std::vector<Write> writes = Note(c.control);
        writes.push_back({0, 2, static_cast<std::uint8_t>(c.pulseWidth & 0xFF)});
        writes.push_back({0, 3, static_cast<std::uint8_t>(c.pulseWidth >> 8)});
        const double level = AcLevelDb(RenderWhole(writes, 985248 / 4), 4000);
        if (c.low == 0.0) {
            EXPECT_LT(level, -60.0);
        } else {
            EXPECT_GT(level - pulse, c.low);
            EXPECT_LT(level - pulse, c.high);
        }
    }
}

TEST(Sid6581Mixer, VolumeWritesGatesAndVoiceThreeOffStepLikeA6581) {
    const double swing =
        2.0 * 32768.0 * std::pow(10.0, AcLevelDb(RenderWhole(Note(0x40), 985248 / 2), 4000) / 20.0);
    // The output's change across a write at cycle 40000 (sample 1790), `after` samples on.
    auto stepAt = [&](std::vector<Write> writes, std::size_t after) {
        const auto out = RenderWhole(writes, 60000);
        return (out[1790 + after] - out[1788]) / swing;
    };
    // Against the full swing of a note, 6581 renderings step by 1.02 / 0.95 for a volume write
    // alone, -0.22 for a gate without a waveform (the envelope scales the voice's offset) and
    // -0.045 / -0.05 for voice 3 off on such a voice.
    const double volume = stepAt({{0, 24, 0x00}, {40000, 24, 0x0F}}, 10);
    EXPECT_GT(volume, 0.9);
    EXPECT_LT(volume, 1.06);
    const double gate = stepAt({{0, 24, 0x0F}, {0, 5, 0x00}, {0, 6, 0xF0}, {40000, 4, 0x01}}, 110);
    EXPECT_LT(gate, -0.15);
    EXPECT_GT(gate, -0.25);
    const double voice3 =
        stepAt({{0, 24, 0x0F}, {0, 19, 0x00}, {0, 20, 0xF0}, {0, 18, 0x01}, {40000, 24, 0x8F}}, 10);
    EXPECT_LT(voice3, -0.03);
    EXPECT_GT(voice3, -0.065);
    // A note's waveform stays centred: gating a 50 % pulse moves the average (over whole cycles,
    // against the same render without the gate) by next to nothing.
    std::vector<Write> writes = {{0, 24, 0x0F}, {0, 0, 0x4B}, {0, 1, 0x1D},
                                 {0, 3, 0x08},  {0, 5, 0x00}, {0, 6, 0xF0}};
    const auto silent = RenderWhole(writes, 60000);
    writes.push_back({40000, 4, 0x41});
    const auto note = RenderWhole(writes, 60000);
    double moved = 0.0;
    for (std::size_t i = 1900; i < 2301; ++i)
        moved += note[i] - silent[i];
    EXPECT_LT(std::abs(moved) / 401.0 / swing, 0.02);
}

TEST(Sid6581Mixer, NothingClipsAtTheGamesFullVolume) {
    // Three low pulses, all filtered through the resonant high-pass and band-pass at volume 15,
    // gated again and again while the cut-off moves: the loudest the chip gets.
    std::vector<Write> loud = {{0, 21, 0}, {0, 22, 0x20}, {0, 23, 0xF7}, {0, 24, 0x6F}};
    const int pitches[3] = {0x0E9B, 0x15E8, 0x1D36};
    for (int v = 0; v < 3; ++v) {
        const int base = v * 7;
        for (auto [r, value] : std::initializer_list<std::pair<int, int>>{
                 {0, pitches[v] & 0xFF}, {1, pitches[v] >> 8}, {3, 0x08}, {5, 0x00}, {6, 0xF0}})
            loud.push_back({0, base + r, static_cast<std::uint8_t>(value)});
    }
    long t = 0;
    for (int round = 0; round < 4; ++round) {
        for (int v = 0; v < 3; ++v)
            loud.push_back({t, v * 7 + 4, 0x41});
        t += 20 * 19705;
        for (int v = 0; v < 3; ++v)
            loud.push_back({t, v * 7 + 4, 0x40});
        t += 3 * 19705;
        loud.push_back({t, 22, static_cast<std::uint8_t>(0x20 + round * 24)});
    }
    const auto out = RenderWhole(loud, t);
    int peak = 0;
    for (std::int16_t sample : out)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    // The sound sources scale by up to 384/256.
    EXPECT_LT(peak * 384 / 256, 32767);
    EXPECT_GT(peak, 3000);
}

TEST(Sid6581Mixer, ThreeUnisonVoicesThroughAResonantFilterDoNotClip) {
    // Three 50 % pulses gated together at the same pitch, all filtered at resonance 15, volume 15:
    // the filter gives far less than their sum, as 6581 renderings of these cases (none clips,
    // at -12 to -21 dBFS) do.
    const struct {
        const char* name;
        std::uint8_t mode;
        int cutoff;
        double hz;
    } cases[] = {
        {"low pass at the cut-off", 0x10, 896, 3667},     {"band pass at the cut-off", 0x20, 896, 3667},
        {"low and band pass", 0x30, 896, 3667},           {"high pass at the cut-off", 0x40, 896, 3667},
        {"low pass at a low cut-off", 0x10, 256, 400},    {"low and band pass at a low cut-off", 0x30, 256, 400},
        {"high pass above a low cut-off", 0x40, 256, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int f = static_cast<int>(c.hz * 16777216.0 / kPalClock);
        std::vector<Write> writes = {{0, 21, static_cast<std::uint8_t>(c.cutoff & 7)},
                                     {0, 22, static_cast<std::uint8_t>(c.cutoff >> 3)},
                                     {0, 23, 0xF7},
                                     {0, 24, static_cast<std::uint8_t>(c.mode | 0x0F)}};
        for (int base : {0, 7, 14})
            for (auto [r, value] : std::initializer_list<std::pair<int, int>>{
                     {0, f & 0xFF}, {1, f >> 8}, {3, 0x08}, {5, 0x00}, {6, 0xF0}, {4, 0x41}})
                writes.push_back({0, base + r, static_cast<std::uint8_t>(value)});
        int peak = 0;
        for (std::int16_t sample : RenderWhole(writes, 985248 / 2))
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        // The sound sources scale by up to 384/256.
        EXPECT_LT(peak * 384 / 256, 32767);
        EXPECT_GT(peak, 4000);
    }
}

// Level of a filtered triangle at `hz` through the given mode byte and cut-off.
double FilteredLevel(double hz, int mode, int cutoff, int resonance) {
    const int f = static_cast<int>(hz * 16777216.0 / kPalClock);
    const std::vector<Write> writes = {
        {0, 21, static_cast<std::uint8_t>(cutoff & 7)},
        {0, 22, static_cast<std::uint8_t>(cutoff >> 3)},
        {0, 23, static_cast<std::uint8_t>(resonance << 4 | 1)},
        {0, 24, static_cast<std::uint8_t>(mode | 0x0F)},
        {0, 0, static_cast<std::uint8_t>(f & 0xFF)},
        {0, 1, static_cast<std::uint8_t>(f >> 8)},
        {0, 5, 0x00},
        {0, 6, 0xF0},
        {0, 4, 0x11},
    };
    return Rms(Render(writes, 985248 / 4, [] { return std::pair<int, int>{1 << 30, 1 << 30}; }), 4000);
}

TEST(Sid6581Filter, ModesPassTheirBandsAndResonanceLiftsTheCutoff) {
    const int lowCut = 320; // about 540 Hz on our curve
    const double corner = SidCutoffHz(lowCut);
    ASSERT_GT(corner, 400.0);
    ASSERT_LT(corner, 700.0);
    const double lowLp = FilteredLevel(100, 0x10, lowCut, 0);
    // 3 kHz is near the top of the oscillator's range (register 0xFFFF is 3.85 kHz).
    const double highLp = FilteredLevel(3000, 0x10, lowCut, 0);
    EXPECT_GT(lowLp, 8 * highLp);
    const double lowHp = FilteredLevel(100, 0x40, lowCut, 0);
    const double highHp = FilteredLevel(3000, 0x40, lowCut, 0);
    EXPECT_GT(highHp, 8 * lowHp);
    const double atBp = FilteredLevel(corner, 0x20, lowCut, 0);
    EXPECT_GT(atBp, 2 * FilteredLevel(60, 0x20, lowCut, 0));
    EXPECT_GT(atBp, 2 * FilteredLevel(3500, 0x20, lowCut, 0));
    // Low-pass and high-pass together notch the cut-off.
    EXPECT_LT(FilteredLevel(corner, 0x50, lowCut, 0), 0.5 * FilteredLevel(corner, 0x10, lowCut, 0));
    // Resonance 15 (Q 1.7) against 0 (Q 0.7) at the cut-off.
    const double ratio = FilteredLevel(corner, 0x10, lowCut, 15) / FilteredLevel(corner, 0x10, lowCut, 0);
    EXPECT_GT(ratio, 1.8);
    EXPECT_LT(ratio, 3.0);
    // No mode selected: the filtered voice is gone.
    EXPECT_LT(FilteredLevel(1000, 0x00, lowCut, 0), 5.0);
}

TEST(Sid6581Filter, TheHighPassIsWeakerThanTheDirectVoice) {
    // Far above the cut-off the 6581's high-pass passes a tone about 4 dB below the unfiltered
    // voice: that puts a 440 Hz saw through our high pass between two 6581 renderings at cut-offs
    // 512 to 1536, with and without resonance, where the state-variable filter alone was up to 5 dB
    // above both.
    const int f = static_cast<int>(3000 * 16777216.0 / kPalClock);
    const std::vector<Write> unfiltered = {{0, 24, 0x0F},
                                           {0, 0, static_cast<std::uint8_t>(f & 0xFF)},
                                           {0, 1, static_cast<std::uint8_t>(f >> 8)},
                                           {0, 5, 0x00},
                                           {0, 6, 0xF0},
                                           {0, 4, 0x11}};
    const double plain = Rms(RenderWhole(unfiltered, 985248 / 4), 4000);
    const double ratio = FilteredLevel(3000, 0x40, 0, 0) / plain;
    EXPECT_GT(ratio, 0.55);
    EXPECT_LT(ratio, 0.75);
}

TEST(Sid6581Filter, CurveAndResonanceAnchors) {
    // The band-pass peak (resonance 15, white noise) of two 6581 renderings at each cut-off; ours
    // lies between them, where real chips spread.
    const struct {
        int cutoff;
        double low;
        double high;
    } peaks[] = {{0, 226, 345},      {256, 291, 668},     {512, 377, 2358},
                 {640, 840, 3402},   {832, 1744, 5706},   {1088, 3252, 8086},
                 {1280, 6019, 8764}, {1600, 8839, 12478}, {2047, 12608, 19606}};
    for (const auto& p : peaks) {
        SCOPED_TRACE("cut-off " + std::to_string(p.cutoff));
        EXPECT_GT(SidCutoffHz(p.cutoff), p.low);
        EXPECT_LT(SidCutoffHz(p.cutoff), p.high);
    }
    for (int c = 1; c < 2048; ++c)
        ASSERT_GT(SidCutoffHz(c), SidCutoffHz(c - 1)) << c;
    EXPECT_NEAR(SidResonanceQ(0), 0.707, 0.001);
    EXPECT_NEAR(SidResonanceQ(15), 1.7, 0.001);
    // The highest cut-off at full resonance on a full-scale square stays bounded.
    const std::vector<Write> writes = {{0, 21, 7},    {0, 22, 0xFF}, {0, 23, 0xF7}, {0, 24, 0x7F},
                                       {0, 1, 0x40},  {0, 3, 0x08},  {0, 6, 0xF0},  {0, 4, 0x41},
                                       {0, 11, 0x81}, {0, 18, 0x21}, {0, 8, 0x90},  {0, 15, 0x03},
                                       {0, 13, 0xF0}, {0, 20, 0xF0}};
    const auto out = Render(writes, 200000, [] { return std::pair<int, int>{1 << 30, 1 << 30}; });
    EXPECT_LT(Rms(out, 2000), 30000.0);
    EXPECT_GT(Rms(out, 2000), 100.0);
}

TEST(Sid6581Mixer, VolumeWritesAloneAreHeardAndVoiceThreeOffMutesOnlyTheDirectVoice) {
    std::vector<Write> clicks;
    for (long t = 0; t < 100000; t += 2000)
        clicks.push_back({t, 24, static_cast<std::uint8_t>((t / 2000) % 2 ? 0x0F : 0x00)});
    EXPECT_GT(Rms(Render(clicks, 100000, [] { return std::pair<int, int>{1 << 30, 1 << 30}; }), 0), 500.0);

    auto voice3 = [](std::uint8_t routing, std::uint8_t mode) {
        const std::vector<Write> writes = {{0, 23, routing}, {0, 24, mode}, {0, 21, 7},   {0, 22, 0xFF},
                                           {0, 15, 0x10},    {0, 20, 0xF0}, {0, 18, 0x21}};
        // From 70 ms on, when the output stage has taken away the step of the first volume write.
        return Rms(Render(writes, 100000, [] { return std::pair<int, int>{1 << 30, 1 << 30}; }), 3000);
    };
    EXPECT_GT(voice3(0x00, 0x0F), 1000.0);
    EXPECT_LT(voice3(0x00, 0x8F), 20.0);
    EXPECT_GT(voice3(0x04, 0x9F), 1000.0); // filtered, voice 3 off does not apply
}

TEST(Sid6581Golden, RegisterScripts) {
    testsupport::GoldenFile golden(std::string(QUILL_SOURCE_DIR) + "/tests/audio/Sid6581Golden.txt",
                                   "# FNV-1a 64 over the 16-bit samples of each register script in "
                                   "Sid6581Test.cpp and of the generated C64 programs.\n# Rewrite on purpose "
                                   "only: QUILL_UPDATE_GOLDEN=1 "
                                   "test_audio_Sid6581Test\n");
    auto check = [&](const std::string& name, const std::vector<Write>& writes, long cycles) {
        const auto out = Render(writes, cycles, [] { return std::pair<int, int>{1 << 30, 1 << 30}; });
        golden.Check(name, testsupport::HexOf(testsupport::Fnv1a64(out.data(), out.size() * 2)));
    };
    check("tune", Tune(), 80000);
    auto pcm = [&](const std::string& name, const std::vector<std::int16_t>& out) {
        golden.Check(name, testsupport::HexOf(testsupport::Fnv1a64(out.data(), out.size() * 2)));
    };
    // Two seconds of each generated song, each effect subtune, and the engine at two rpms.
    for (const auto& [file, program] : testsupport::MakeC64GamePrograms()) {
        C64Player player;
        ASSERT_TRUE(player.Load(program.data(), program.size(), 44100)) << file;
        player.InitTune(10);
        std::vector<std::int16_t> out(88200);
        for (int at = 0; at < 88200; at += 1024)
            player.Render(out.data() + at, std::min(1024, 88200 - at));
        pcm("song_" + file, out);
    }
    for (int subtune : testsupport::C64EffectSubtunes()) {
        const auto program = testsupport::MakeC64EffectsProgram();
        C64Player player;
        ASSERT_TRUE(player.Load(program.data(), program.size(), 44100));
        player.InitTune(subtune);
        std::vector<std::int16_t> out(44100);
        player.Render(out.data(), 44100);
        pcm("effect_" + std::to_string(subtune), out);
    }
    for (int rpm : {1500, 6000}) {
        SidC64Engine engine;
        ASSERT_TRUE(engine.Init(testsupport::MakeC64EffectsProgram(), false));
        engine.SetVolume(1.0f);
        engine.Start();
        engine.SetRpm(rpm);
        std::vector<std::int16_t> out(2 * 22050);
        engine.Render(reinterpret_cast<std::uint8_t*>(out.data()), 22050 * 4);
        pcm("engine_" + std::to_string(rpm), out);
    }
    check("noise_bandpass",
          {{0, 24, 0x2F}, {0, 23, 0x81}, {0, 22, 0x60}, {0, 1, 0x30}, {0, 6, 0xF0}, {0, 4, 0x81}}, 60000);
    check("sync_ring",
          {{0, 24, 0x0F},
           {0, 1, 0x11},
           {0, 15, 0x07},
           {0, 6, 0xF0},
           {0, 4, 0x17},
           {0, 20, 0xF0},
           {0, 18, 0x20},
           {20000, 4, 0x23}},
          60000);
    golden.Finish();
}

} // namespace
