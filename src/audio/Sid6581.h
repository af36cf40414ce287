#pragma once
// Software model of the MOS 6581 SID, built from the chip's data-sheet behaviour and, where the
// sheet is silent or wrong for the 6581, from measured renderings of the chip: three voices
// (24-bit phase accumulators, four waveforms, whose combinations pull each other's bits down far
// below their AND, ring modulation, hard sync, test bit), an ADSR envelope per voice with the
// chip's rate counter and its exponential decay, a multimode resonant filter on a 6581's cut-off
// curve, the output stage's DC offsets (each voice's, scaled by its envelope, and the mixer's,
// scaled by the master volume), and the C64's output stage behind it. It takes register writes
// and renders 16-bit samples; nothing here allocates, locks, logs or touches a device.
//
// The oscillators and envelopes run exact to the cycle. The mixed output (filter and output
// stage) is produced every kSidOutputStep cycles on a grid counted from reset, and samples
// interpolate linearly between the two latest grid outputs, so the samples depend only on the
// cycle at which each write happens, never on how the clocking was split into calls.
#include <array>
#include <cstdint>

inline constexpr int kSidRegisterCount = 25;
inline constexpr double kSidPalClock = 985248.0;
inline constexpr int kSidOutputStep = 8;

enum class SidChipModel { Mos6581 };
enum class SidSampling { Interpolate };

// The calls a C64 player makes on its chip; tests stand a recording chip in its place.
class SidChip {
  public:
    virtual ~SidChip() = default;
    virtual void SetChipModel(SidChipModel model) = 0;
    // Clock and output rate in Hz. The pass frequency and filter scale are accepted for the
    // callers' sake and change nothing: the output stage has fixed corners. False when the rate
    // or clock cannot be used (not positive, or a rate above the clock).
    virtual bool SetSamplingParameters(double clock, SidSampling method, double rate, double passFrequency,
                                       double filterScale) = 0;
    virtual void Reset() = 0;
    // Registers 0-24; others are ignored.
    virtual void Write(int reg, std::uint8_t value) = 0;
    // Runs until `cycles` or `frames` run out; subtracts the cycles used and returns the
    // samples written.
    virtual int Clock(int& cycles, std::int16_t* buffer, int frames) = 0;
};

enum SidEnvelopeState : std::uint8_t { kSidAttack = 0, kSidDecaySustain = 1, kSidRelease = 2 };

struct SidVoice {
    std::uint32_t accumulator = 0;  // 24 bits
    std::uint32_t noise = 0x7FFFF8; // 23-bit shift register
    std::uint16_t frequency = 0;
    std::uint16_t pulseWidth = 0; // 12 bits
    std::uint8_t control = 0;
    std::uint8_t attackDecay = 0;
    std::uint8_t sustainRelease = 0;
    // Envelope.
    std::uint8_t level = 0;
    std::uint8_t envelopeState = kSidRelease;
    bool holdZero = true;
    std::uint16_t rateCounter = 0; // 15 bits
    std::uint16_t ratePeriod = 9;
    std::uint8_t exponentialCounter = 0;
    std::uint8_t exponentialPeriod = 1;
};

struct Sid6581State {
    std::array<SidVoice, 3> voices{};
    std::array<std::uint8_t, kSidRegisterCount> registers{};
    std::uint16_t cutoff = 0; // 11 bits
    std::uint8_t resonanceRouting = 0;
    std::uint8_t modeVolume = 0;
    // Filter integrators and the output stage.
    float bandPass = 0.0f;
    float lowPass = 0.0f;
    float outputLow = 0.0f;  // the output stage's low-pass
    float outputBase = 0.0f; // what its high-pass takes away
    // Sampling.
    int cyclesToStep = kSidOutputStep;
    float previousOutput = 0.0f;
    float currentOutput = 0.0f;
    std::int64_t cyclesPerSample = 0; // 16.16 fixed point
    std::int64_t nextSample = 0;      // 16.16 fixed point, cycles until the next sample is due
};

// The 12-bit waveform output of a voice with this control byte and accumulator (0 without a
// waveform); the ring source's accumulator only matters with ring modulation and the triangle.
std::uint16_t SidWaveform(std::uint8_t control, std::uint32_t accumulator, std::uint16_t pulseWidth,
                          std::uint32_t noise, std::uint32_t ringAccumulator);
// The cut-off frequency in Hz of the 11-bit cut-off register, on our 6581 curve.
double SidCutoffHz(int cutoff);
// The filter's Q of a resonance nibble.
double SidResonanceQ(int resonance);
// The envelope's cycles per step of a rate nibble.
int SidRatePeriod(int rate);

void Sid6581Reset(Sid6581State& state);
void Sid6581Write(Sid6581State& state, int reg, std::uint8_t value);
// Advances the oscillators and envelopes by `cycles` (no output): used by Clock and by tests
// of the voices.
void Sid6581Advance(Sid6581State& state, int cycles);
int Sid6581Clock(Sid6581State& state, int& cycles, std::int16_t* buffer, int frames);

class Sid6581 final : public SidChip {
  public:
    Sid6581();
    void SetChipModel(SidChipModel) override {}
    bool SetSamplingParameters(double clock, SidSampling method, double rate, double passFrequency,
                               double filterScale) override;
    void Reset() override { Sid6581Reset(state_); }
    void Write(int reg, std::uint8_t value) override { Sid6581Write(state_, reg, value); }
    int Clock(int& cycles, std::int16_t* buffer, int frames) override {
        return Sid6581Clock(state_, cycles, buffer, frames);
    }
    Sid6581State& State() { return state_; }

  private:
    Sid6581State state_;
};
