#pragma once
// The PC speaker's effects as lists of timed 8253 timer settings, built from the games' sound
// recipes, and the tones the effects player derives from the engine and the sound loops.
#include "audio/PcSpeakerData.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pcspk {

// Gate bit 0: the timer's square wave reaches the speaker; bit 1: the speaker is on. The
// speaker is high when bit 1 is set and either bit 0 is clear or the wave is in its first half.
inline constexpr std::uint8_t kGateWave = 1;
inline constexpr std::uint8_t kGateSpeaker = 2;

struct Segment {
    double micros = 0;
    std::uint16_t divisor = 0;
    std::uint8_t gate = 0;
    bool operator==(const Segment&) const = default;
};

// An integer in [0, n-1] (0 when n <= 0).
using RandomSource = std::function<int(int)>;

// The recipes' building blocks; frequencies in Hz, lengths in the games' delay-loop units.
class SegmentBuilder {
  public:
    explicit SegmentBuilder(RandomSource random) : random_(std::move(random)) {}

    void SetFrequency(int hz);
    void AddSegment(double micros);
    void SpeakerOn();
    void SpeakerOff();
    void Tone(int hz, int units);
    void RandomTones(int low, int high, int units, int count);
    void SweepDown(int hz, int limit, int step, int units);
    void Warble(int centre, int width, int step, int units, int count);
    void Clicks(int range, int base, int count);
    void ClicksDown(int hz, int limit, int s1, int s2, int count);
    void ClicksUp(int hz, int limit, int s1, int s2, int count);
    // Turns the speaker off with a closing segment of no length and hands the list over.
    std::vector<Segment> Finish();

    int Random(int n) const { return random_ && n > 0 ? random_(n) : 0; }

  private:
    RandomSource random_;
    std::vector<Segment> segments_;
    std::uint16_t divisor_ = 0;
    std::uint8_t gate_ = 0;
};

// The segments of one effect; kinds outside 0..6 give a list that only turns the speaker off.
std::vector<Segment> BuildEffect(Effect kind, const RandomSource& random);

// The engine tone's divisor at an rpm, in the normal or game 2's alternate mode.
std::uint16_t EngineDivisor(int rpm, bool alternate);
// How far one vibrato offset moves a loop note of this divisor.
std::uint16_t VibratoStep(const LoopSong& loop, std::uint16_t divisor);

} // namespace pcspk
