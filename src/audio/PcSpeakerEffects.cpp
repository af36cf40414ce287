/*
 * Turns effect recipes into lists of timed speaker settings and computes divisors for the engine
 * tone and for vibrato. SegmentBuilder keeps a current divisor and gate, and AddSegment stores
 * both with a length, so settings must be made before the segment they are meant for. BuildEffect
 * runs one recipe on a fresh builder and closes it with Finish. EngineDivisor and VibratoStep are
 * plain arithmetic on their arguments.
 */
#include "audio/PcSpeakerEffects.h"

#include <algorithm>

namespace pcspk {

void SegmentBuilder::SetFrequency(int hz) {
    // The games divide 1193180, not the timer's 1193182.
    divisor_ = static_cast<std::uint16_t>(1193180 / std::max(hz, 19));
}

void SegmentBuilder::AddSegment(double micros) {
    segments_.push_back({micros, divisor_, gate_});
}

// Adds no segment itself; 25000 Hz, divisor 47, stays set until a tone replaces it.
void SegmentBuilder::SpeakerOn() {
    SetFrequency(25000);
    gate_ |= kGateWave | kGateSpeaker;
}

void SegmentBuilder::SpeakerOff() {
    gate_ &= static_cast<std::uint8_t>(~(kGateWave | kGateSpeaker));
}

void SegmentBuilder::Tone(int hz, int units) {
    SetFrequency(hz);
    // Lengths are in microseconds: 60 units last 60 * 4.47 + 20 = 288.2.
    AddSegment(units * 4.47 + 20);
}

void SegmentBuilder::RandomTones(int low, int high, int units, int count) {
    for (int i = 0; i < count; ++i)
        Tone(low + Random(high - low), units);
}

// The limit itself is played: 130 down to 90 in steps of 4 is 11 tones.
void SegmentBuilder::SweepDown(int hz, int limit, int step, int units) {
    for (; hz >= limit; hz -= step)
        Tone(hz, units);
}

// The upward half stops short of the top, and the downward half starts there. Centre 3000 with
// width and step 10 gives 2990, 3000, 3010, 3000 per round.
void SegmentBuilder::Warble(int centre, int width, int step, int units, int count) {
    for (int c = 0; c < count; ++c) {
        int hz = centre - width;
        for (int i = 0; i < 2 * width; i += step, hz += step)
            Tone(hz, units);
        hz = centre + width;
        for (int i = 0; i < 2 * width; i += step, hz -= step)
            Tone(hz, units);
    }
}

void SegmentBuilder::Clicks(int range, int base, int count) {
    SpeakerOff();
    for (int i = 0; i < count; ++i) {
        // With the wave bit cleared, the speaker bit alone sets the level, so each flip is an edge
        // and the first segment is high.
        gate_ ^= kGateSpeaker;
        // The bits are combined, not added: base 10 with random 5 gives 15, with random 2 it gives
        // 10.
        AddSegment((base | Random(range)) * 4.47 + 25);
    }
}

void SegmentBuilder::ClicksDown(int hz, int limit, int s1, int s2, int count) {
    for (; hz > limit; hz -= s2)
        Clicks(hz, hz - s1, count);
}

void SegmentBuilder::ClicksUp(int hz, int limit, int s1, int s2, int count) {
    for (; hz < limit; hz += s2)
        Clicks(hz, hz - s1, count);
}

std::vector<Segment> SegmentBuilder::Finish() {
    SpeakerOff();
    AddSegment(0);
    return std::move(segments_);
}

std::vector<Segment> BuildEffect(Effect kind, const RandomSource& random) {
    SegmentBuilder b(random);
    switch (kind) {
    case Effect::SlowWarble:
        b.SpeakerOn();
        b.Warble(3000, 10, 10, 60, 9);
        break;
    case Effect::FastWarbleRandom:
        b.SpeakerOn();
        b.Warble(6200 + b.Random(100), 40, 10, 1, 10);
        break;
    case Effect::FastWarble:
        b.SpeakerOn();
        b.Warble(5200, 40, 10, 1, 10);
        break;
    case Effect::ClickRun:
        b.SpeakerOn();
        b.Clicks(200, 10, 60);
        break;
    case Effect::CrashBurst:
        for (int i = 0; i < 3; ++i) {
            // Needed in every round, because the clicks at the end of a round leave the wave bit
            // off and tones would then be silent.
            b.SpeakerOn();
            b.RandomTones(3000, 8000, 60, 10);
            const int down = 18 + b.Random(30);
            b.ClicksDown(200, down, 15, 5, 2);
            const int range = 40 + b.Random(300);
            b.Clicks(range, 2, 30);
            const int up = 50 + b.Random(100);
            b.ClicksUp(16, up, 15, 5, 4);
        }
        break;
    case Effect::ToneBursts:
        b.SpeakerOn();
        b.RandomTones(2000, 8000, 100, 10);
        b.Clicks(120, 2, 30);
        b.SpeakerOn();
        b.RandomTones(4000, 9000, 100, 10);
        b.Clicks(220, 2, 20);
        break;
    case Effect::LowSweep:
        b.SpeakerOn();
        b.SweepDown(130, 90, 4, 1000);
        break;
    }
    return b.Finish();
}

// The square is taken in 64 bits, and results wrap to 16. At 2000 rpm c is 3906; the alternate
// mode gives 60000 - 3906 - 976 - 488 = 54630. In the normal mode s is 4 and j is 30, which gives
// 46064.
std::uint16_t EngineDivisor(int rpm, bool alternate) {
    const long long r = rpm;
    const unsigned c = static_cast<unsigned>(((r * r) >> 10) & 0xFFFF);
    if (alternate) {
        const long long d = 60000LL - c - (c >> 2) - (c >> 3) - (rpm == 5700 ? 6000 : 0);
        return static_cast<std::uint16_t>(d & 0xFFFF);
    }
    const unsigned s = ((c & 0xFF) + 2) % 32;
    const unsigned j = s <= 15 ? (c >> s) >> 3 : 0;
    const long long d = 50000LL - (c + j) - (rpm == 5700 ? 10000 : 0);
    return static_cast<std::uint16_t>(d & 0xFFFF);
}

std::uint16_t VibratoStep(const LoopSong& loop, std::uint16_t divisor) {
    const long long depth = loop.depth;
    if (loop.coarseStep)
        return static_cast<std::uint16_t>(((divisor / 500) * depth) & 0xFFFF);
    // The product is cut to 16 bits before the division: divisor 3000 at depth 30 gives 90000,
    // then 24464, and so a step of 24 rather than 90.
    return static_cast<std::uint16_t>(((divisor * depth) & 0xFFFF) / 1000);
}

} // namespace pcspk
