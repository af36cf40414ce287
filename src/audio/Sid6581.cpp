#include "audio/Sid6581.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::array<std::uint16_t, 16> kRatePeriods = {9,   32,  63,   95,   149,  220,   267,   313,
                                                        392, 977, 1954, 3126, 3907, 11720, 19532, 31251};

constexpr std::uint32_t kAccumulatorMask = 0xFFFFFF;
constexpr std::uint32_t kMsb = 0x800000;
constexpr std::uint32_t kNoiseClockBit = 0x80000;
constexpr std::uint32_t kNoiseSeed = 0x7FFFF8;

constexpr std::uint8_t kGate = 0x01;
constexpr std::uint8_t kSync = 0x02;
constexpr std::uint8_t kRing = 0x04;
constexpr std::uint8_t kTest = 0x08;
constexpr std::uint8_t kTriangle = 0x10;
constexpr std::uint8_t kSawtooth = 0x20;
constexpr std::uint8_t kPulse = 0x40;
constexpr std::uint8_t kNoise = 0x80;

constexpr double kGridRate = kSidPalClock / kSidOutputStep;
constexpr double kPi = 3.14159265358979323846;

// The 6581's output stage, in mixer units (a voice's waveform spans 0-4095 times its envelope,
// 0-255). Its waveform DAC idles about a quarter of the way up its range, and each voice adds a
// DC offset of its own that the envelope scales; together they leave a note's waveform centred
// (a 50 % pulse gated on makes no step), while a gate without a waveform, whose DAC is left
// floating about 0x486, makes a soft thump. Voice 3 off cuts only the waveform, not the offset.
// The mixer adds a DC level as large as a voice's whole swing, which the master volume scales,
// so a volume write alone makes a step as big as a full-volume note (the trick C64 programs play
// samples with). The figures come from the steps of 6581 renderings, against a note's swing (a
// full-envelope 50 % pulse, -20.5 dBFS at volume 15).
constexpr float kWaveSwing = 4095.0f;
constexpr float kWaveCentre = kWaveSwing / 2.0f;
// A gate without a waveform steps by -0.22 of the swing: the floating DAC sits that far below a
// note's centre (1147, 0x47B).
constexpr std::uint16_t kFloatingWave = static_cast<std::uint16_t>(kWaveCentre - 0.22f * kWaveSwing + 0.5f);
// Voice 3 off on such a voice steps by -0.045: the floating DAC sits that far above the DAC's
// idle level.
constexpr float kWaveZero = kFloatingWave - 0.045f * kWaveSwing;
// The voice's offset brings a note's centre back to zero.
constexpr float kVoiceOffset = kWaveZero - kWaveCentre;
// A volume write alone steps by 0.98 of the swing at full envelope (1.02 and 0.95 in the two
// renderings).
constexpr float kMixerOffset = 0.98f * kWaveSwing * 255.0f;
// Mixer units per 16-bit output step at full volume.
constexpr float kOutputScale = 3.954e-4f;

// The band-pass peak in Hz at cut-off registers 0, 128, ... 1920 and 2047: a 6581's curve, flat
// over the lowest quarter and steep in the middle. Each anchor is the geometric mean of the peaks
// two 6581 renderings put at that register (resonance 15, white noise), so it sits between them,
// where real chips spread; at 0, for instance, sqrt(345 * 226) = 279.
constexpr std::array<double, 17> kCutoffAnchors = {279,  304,  441,  657,   943,   1690,  2417,  3667, 4949,
                                                   5760, 7263, 8720, 10468, 11039, 12196, 13853, 15722};

// Combined waveforms: on a 6581 the waveform outputs that are wired together pull each other's
// bits down, so far less survives than the data sheet's AND. A bit of the AND stays high only
// while its neighbours, weighted by 0.7 per bit of distance, are on average at least 65 % high,
// which keeps the long runs of ones at the top of each cycle and loses the rest. The sawtooth
// and the pulse together follow a rule of their own (below). Combinations with noise keep the
// AND: nothing measured them.
constexpr std::uint16_t CombinedWaveAt(int v) {
    std::array<double, 12> weight{};
    weight[0] = 1.0;
    for (std::size_t k = 1; k < 12; ++k)
        weight[k] = weight[k - 1] * 0.7;
    int out = 0;
    for (int i = 0; i < 12; ++i) {
        if (!(v >> i & 1))
            continue;
        double high = 0.0;
        double all = 0.0;
        for (int j = 0; j < 12; ++j) {
            if (j == i)
                continue;
            const double w = weight[static_cast<std::size_t>(i > j ? i - j : j - i)];
            all += w;
            high += (v >> j & 1) ? w : 0.0;
        }
        if (high >= 0.65 * all)
            out |= 1 << i;
    }
    return static_cast<std::uint16_t>(out);
}

// Built an eighth at a time: the whole table in one constant evaluation takes more steps than
// clang allows by default, and the fuzzing build compiles everything with clang.
template <int From>
constexpr std::array<std::uint16_t, 512> kCombinedWavePart = [] {
    std::array<std::uint16_t, 512> part{};
    for (int v = 0; v < 512; ++v)
        part[static_cast<std::size_t>(v)] = CombinedWaveAt(From + v);
    return part;
}();

constexpr std::array<std::uint16_t, 4096> kCombinedWave = [] {
    std::array<std::uint16_t, 4096> table{};
    const auto put = [&table](const std::array<std::uint16_t, 512>& part, int from) {
        for (std::size_t v = 0; v < 512; ++v)
            table[static_cast<std::size_t>(from) + v] = part[v];
    };
    put(kCombinedWavePart<0>, 0);
    put(kCombinedWavePart<512>, 512);
    put(kCombinedWavePart<1024>, 1024);
    put(kCombinedWavePart<1536>, 1536);
    put(kCombinedWavePart<2048>, 2048);
    put(kCombinedWavePart<2560>, 2560);
    put(kCombinedWavePart<3072>, 3072);
    put(kCombinedWavePart<3584>, 3584);
    return table;
}();

// The saw and the pulse together: on a 6581 the pulse's output pulls the saw's bits down
// wherever the pulse is low and, where it is high, over the whole upper half of the saw, so the
// sum is silent but for the steps just below half way (0x7xx: every bit high but the top one),
// where a short spike survives once a cycle. The spike is `height * (1 - e^(-d / rise)) *
// e^(-d / fall)` at d steps below 0x7FF, fitted to 6581 renderings of 440 Hz and 110 Hz notes:
// 15-17 dB below a 50 % pulse at pulse widths up to 0x700 (the pulse is high over the whole
// spike), 18-19 dB at 0x7C0, 27 dB at 0x7F0, 33 dB at 0x7F8 and silent from 0x7FF on (the pulse is
// high only above the spike). With the triangle as well the spike keeps only its first few steps
// (30-35 dB below the pulse, for every pulse width up to 0x7F8).
constexpr double kSpikeHeight = 2900.0;
constexpr double kSpikeRise = 2.0;
constexpr double kSpikeFall = 140.0;
constexpr double kSpikeFallWithTriangle = 5.0;

// e^x for the small |x| the spike's per-step factors need (a series; std::exp is not constexpr).
constexpr double SmallExp(double x) {
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 24; ++n) {
        term *= x / n;
        sum += term;
    }
    return sum;
}

// The spike by saw value, 0x000-0x7FF, without and with the triangle.
struct SawPulseSpikes {
    std::array<std::uint16_t, 2048> plain{};
    std::array<std::uint16_t, 2048> withTriangle{};
};

constexpr SawPulseSpikes kSawPulseSpikes = [] {
    SawPulseSpikes spikes;
    const double riseStep = SmallExp(-1.0 / kSpikeRise);
    const double fallStep = SmallExp(-1.0 / kSpikeFall);
    const double triangleStep = SmallExp(-1.0 / kSpikeFallWithTriangle);
    double rise = 1.0; // e^(-d / rise)
    double fall = 1.0;
    double triangle = 1.0; // e^(-(d - 1) / fall with the triangle) from d = 1 on
    for (int d = 1; d < 2048; ++d) {
        rise *= riseStep;
        fall *= fallStep;
        const std::size_t saw = static_cast<std::size_t>(0x7FF - d);
        spikes.plain[saw] = static_cast<std::uint16_t>(kSpikeHeight * (1.0 - rise) * fall + 0.5);
        spikes.withTriangle[saw] = static_cast<std::uint16_t>(kSpikeHeight * triangle + 0.5);
        triangle *= triangleStep;
    }
    return spikes;
}();

// The filter's pass band is about 2 dB below the direct path (-2.9 / -2.7 dB for a 200 Hz pulse
// through a wide-open low pass in 6581 renderings; -2.2 dB here, between them).
constexpr float kFilterGain = 0.78f;
// A voice's largest swing from its centre, in mixer units.
constexpr float kVoiceSwing = kWaveCentre * 255.0f;
// A 6581 filter gives less than the sum of several loud voices: in renderings three unison
// pulses through a resonant low pass play 3-6 dB above one, through low and band pass together
// 2-5 dB, through a high pass above its cut-off 0 dB, where the state-variable filter alone gives
// 9.5. Each output of ours is limited softly
// (linear for a small signal, flattening towards the limit): the high pass to one swing of a
// voice, and the sum of the selected outputs to 2.75; fitted to renderings of one to three
// voices in every mode at resonance and in the pass band, which now lie within 3.5 dB of the
// nearer rendering and no longer clip at the game's full volume.
constexpr float kHighPassLimit = 1.0f * kVoiceSwing;
constexpr float kFilterOutputLimit = 2.75f * kVoiceSwing;
// The 6581's high-pass output comes out weaker than the state-variable filter's: with the pass
// band's gain and the limit, a 440 Hz saw through the high pass at cut-offs 512 to 1536, with and
// without resonance, lands between two 6581 renderings or within 1 dB of them.
constexpr float kHighPassGain = 0.95f;

// x, limited softly towards +-limit: unchanged up to half the limit (so quiet passages cost only a
// comparison), then bending towards the limit with no step in value or slope.
inline float SoftLimit(float x, float limit) {
    const float knee = 0.5f * limit;
    const float a = std::abs(x);
    if (a <= knee)
        return x;
    const float over = a - knee;
    return std::copysign(knee + over / (1.0f + over / knee), x);
}

// Per-step coefficients of the filter integrators, one per cut-off value, and the damping of
// each resonance nibble.
struct FilterTables {
    std::array<float, 2048> cutoff{};
    std::array<float, 16> damping{};
    float outputLowPass = 0.0f;
    float outputHighPass = 0.0f;
};

const FilterTables& Tables() {
    static const FilterTables tables = [] {
        FilterTables t;
        for (int i = 0; i < 2048; ++i)
            t.cutoff[static_cast<std::size_t>(i)] =
                static_cast<float>(2.0 * std::sin(kPi * SidCutoffHz(i) / kGridRate));
        for (int r = 0; r < 16; ++r)
            t.damping[static_cast<std::size_t>(r)] = static_cast<float>(1.0 / SidResonanceQ(r));
        // The C64's output stage: a low pass with its corner at 16 kHz and a high pass with its
        // corner at 16 Hz.
        t.outputLowPass = static_cast<float>(1.0 - std::exp(-2.0 * kPi * 16000.0 / kGridRate));
        t.outputHighPass = static_cast<float>(1.0 - std::exp(-2.0 * kPi * 16.0 / kGridRate));
        return t;
    }();
    return tables;
}

std::uint8_t ExponentialPeriodAt(std::uint8_t level, std::uint8_t current) {
    switch (level) {
    case 0xFF:
    case 0x00:
        return 1;
    case 0x5D:
        return 2;
    case 0x36:
        return 4;
    case 0x1A:
        return 8;
    case 0x0E:
        return 16;
    case 0x06:
        return 30;
    default:
        return current;
    }
}

void SetRatePeriod(SidVoice& v) {
    int rate = 0;
    switch (v.envelopeState) {
    case kSidAttack:
        rate = v.attackDecay >> 4;
        break;
    case kSidDecaySustain:
        rate = v.attackDecay & 0x0F;
        break;
    default:
        rate = v.sustainRelease & 0x0F;
        break;
    }
    v.ratePeriod = kRatePeriods[static_cast<std::size_t>(rate)];
}

// One step of the envelope, taken when the rate counter meets its period.
void EnvelopeStep(SidVoice& v) {
    if (v.envelopeState == kSidAttack) {
        // The attack rises linearly and ignores the exponential counter.
        v.exponentialCounter = 0;
        ++v.level;
        if (v.level == 0xFF) {
            v.envelopeState = kSidDecaySustain;
            SetRatePeriod(v);
        }
    } else {
        if (++v.exponentialCounter < v.exponentialPeriod)
            return;
        v.exponentialCounter = 0;
        if (v.holdZero)
            return;
        if (v.envelopeState == kSidDecaySustain && v.level == (v.sustainRelease >> 4) * 0x11)
            return;
        --v.level;
        if (v.level == 0)
            v.holdZero = true;
    }
    v.exponentialPeriod = ExponentialPeriodAt(v.level, v.exponentialPeriod);
}

// Runs the rate counter `cycles` cycles (at most 8, below every period). The counter counts up and
// steps when it meets the period; a period set below the counter is only met after the 15-bit
// counter wraps round.
inline void EnvelopeAdvance(SidVoice& v, int cycles) {
    const int counter = v.rateCounter;
    const int period = v.ratePeriod;
    if (counter < period && counter + cycles >= period) {
        v.rateCounter = static_cast<std::uint16_t>(counter + cycles - period);
        EnvelopeStep(v);
    } else {
        v.rateCounter = static_cast<std::uint16_t>((counter + cycles) & 0x7FFF);
    }
}

inline void ClockNoise(SidVoice& v) {
    const std::uint32_t feedback = ((v.noise >> 22) ^ (v.noise >> 17)) & 1;
    v.noise = ((v.noise << 1) | feedback) & 0x7FFFFF;
}

// Oscillators without hard sync: the accumulator adds at most 8 * 0xFFFF, so bit 19 rises at most
// once in a call and the noise register is clocked exactly as often as cycle by cycle.
inline void OscillatorAdvance(SidVoice& v, int cycles) {
    if (v.control & kTest)
        return;
    const std::uint32_t before = v.accumulator;
    v.accumulator = (before + static_cast<std::uint32_t>(cycles) * v.frequency) & kAccumulatorMask;
    if (!(before & kNoiseClockBit) && (v.accumulator & kNoiseClockBit))
        ClockNoise(v);
}

// One cycle of all three oscillators with hard sync: a voice restarts when its sync source's
// top bit rises in the same cycle.
void OscillatorCycleWithSync(Sid6581State& s) {
    bool rose[3];
    for (int i = 0; i < 3; ++i) {
        SidVoice& v = s.voices[static_cast<std::size_t>(i)];
        rose[i] = false;
        if (v.control & kTest)
            continue;
        const std::uint32_t before = v.accumulator;
        v.accumulator = (before + v.frequency) & kAccumulatorMask;
        rose[i] = !(before & kMsb) && (v.accumulator & kMsb);
        if (!(before & kNoiseClockBit) && (v.accumulator & kNoiseClockBit))
            ClockNoise(v);
    }
    for (int i = 0; i < 3; ++i) {
        SidVoice& v = s.voices[static_cast<std::size_t>(i)];
        if ((v.control & kSync) && rose[(i + 2) % 3])
            v.accumulator = 0;
    }
}

// A voice's waveform and its envelope-scaled offset, apart because voice 3 off cuts only the first.
struct VoiceOut {
    float wave;
    float offset;
};

VoiceOut VoiceOutput(const Sid6581State& s, int i) {
    const SidVoice& v = s.voices[static_cast<std::size_t>(i)];
    if (v.level == 0)
        return {0.0f, 0.0f};
    const std::uint16_t wave = (v.control & 0xF0)
                                   ? SidWaveform(v.control, v.accumulator, v.pulseWidth, v.noise,
                                                 s.voices[static_cast<std::size_t>((i + 2) % 3)].accumulator)
                                   : kFloatingWave;
    const float level = static_cast<float>(v.level);
    return {(static_cast<float>(wave) - kWaveZero) * level, kVoiceOffset * level};
}

// One grid step of the mixer, filter and output stage.
float MixStep(Sid6581State& s) {
    const FilterTables& t = Tables();
    float filterInput = 0.0f;
    float direct = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const VoiceOut out = VoiceOutput(s, i);
        if (s.resonanceRouting & (1 << i))
            filterInput += out.wave + out.offset;
        else if (i != 2 || !(s.modeVolume & 0x80))
            direct += out.wave + out.offset;
        else
            direct += out.offset;
    }
    const float w = t.cutoff[s.cutoff];
    const float damping = t.damping[s.resonanceRouting >> 4];
    const float highPass = filterInput * kFilterGain - s.lowPass - damping * s.bandPass;
    s.bandPass += w * highPass;
    s.lowPass += w * s.bandPass;
    float filtered = 0.0f;
    if (s.modeVolume & 0x10)
        filtered += s.lowPass;
    if (s.modeVolume & 0x20)
        filtered += s.bandPass;
    if (s.modeVolume & 0x40)
        filtered += SoftLimit(highPass, kHighPassLimit) * kHighPassGain;
    filtered = SoftLimit(filtered, kFilterOutputLimit);
    const float mixed = (direct + filtered + kMixerOffset) * static_cast<float>(s.modeVolume & 0x0F);
    s.outputLow += t.outputLowPass * (mixed - s.outputLow);
    s.outputBase += t.outputHighPass * (s.outputLow - s.outputBase);
    return (s.outputLow - s.outputBase) * kOutputScale;
}

} // namespace

std::uint16_t SidWaveform(std::uint8_t control, std::uint32_t accumulator, std::uint16_t pulseWidth,
                          std::uint32_t noise, std::uint32_t ringAccumulator) {
    std::uint16_t out = 0xFFF;
    if (!(control & 0xF0))
        return 0;
    if (control & kTriangle) {
        std::uint32_t msb = accumulator & kMsb;
        if (control & kRing)
            msb ^= ringAccumulator & kMsb;
        const std::uint32_t folded = msb ? ~accumulator : accumulator;
        out &= static_cast<std::uint16_t>((folded >> 11) & 0xFFF);
    }
    if (control & kSawtooth)
        out &= static_cast<std::uint16_t>(accumulator >> 12);
    bool pulseHigh = false;
    if (control & kPulse) {
        pulseHigh = (control & kTest) || (accumulator >> 12) >= pulseWidth;
        out &= pulseHigh ? 0xFFF : 0;
    }
    const std::uint8_t tones = control & (kTriangle | kSawtooth | kPulse);
    if ((tones & (tones - 1)) && !(control & kNoise)) {
        if ((tones & kSawtooth) && (tones & kPulse)) {
            const std::uint32_t saw = accumulator >> 12;
            if (!pulseHigh || saw >= 0x800)
                return 0;
            return (tones & kTriangle) ? kSawPulseSpikes.withTriangle[saw] : kSawPulseSpikes.plain[saw];
        }
        out = kCombinedWave[out];
    }
    if (control & kNoise) {
        const std::uint32_t n = noise;
        const std::uint32_t bits = ((n >> 9) & 0x800) | ((n >> 8) & 0x400) | ((n >> 5) & 0x200) |
                                   ((n >> 3) & 0x100) | ((n >> 2) & 0x080) | ((n << 1) & 0x040) |
                                   ((n << 3) & 0x020) | ((n << 4) & 0x010);
        out &= static_cast<std::uint16_t>(bits);
    }
    return out;
}

double SidCutoffHz(int cutoff) {
    cutoff = std::clamp(cutoff, 0, 2047);
    // Straight lines in log frequency between the anchors.
    const int span = cutoff == 2047 ? 15 : cutoff / 128;
    const int from = span * 128;
    const int to = span == 15 ? 2047 : from + 128;
    const double t = static_cast<double>(cutoff - from) / (to - from);
    const double low = kCutoffAnchors[static_cast<std::size_t>(span)];
    const double high = kCutoffAnchors[static_cast<std::size_t>(span + 1)];
    return low * std::pow(high / low, t);
}

double SidResonanceQ(int resonance) {
    return 0.707 + (1.7 - 0.707) * std::clamp(resonance, 0, 15) / 15.0;
}

int SidRatePeriod(int rate) {
    return kRatePeriods[static_cast<std::size_t>(rate & 0x0F)];
}

void Sid6581Reset(Sid6581State& s) {
    const std::int64_t cyclesPerSample = s.cyclesPerSample;
    s = Sid6581State{};
    s.cyclesPerSample = cyclesPerSample;
    s.nextSample = cyclesPerSample;
    for (SidVoice& v : s.voices)
        SetRatePeriod(v);
}

void Sid6581Write(Sid6581State& s, int reg, std::uint8_t value) {
    if (reg < 0 || reg >= kSidRegisterCount)
        return;
    s.registers[static_cast<std::size_t>(reg)] = value;
    if (reg < 21) {
        SidVoice& v = s.voices[static_cast<std::size_t>(reg / 7)];
        const int base = (reg / 7) * 7;
        switch (reg - base) {
        case 0:
        case 1:
            v.frequency = static_cast<std::uint16_t>(s.registers[static_cast<std::size_t>(base)] |
                                                     (s.registers[static_cast<std::size_t>(base + 1)] << 8));
            break;
        case 2:
        case 3:
            v.pulseWidth =
                static_cast<std::uint16_t>(s.registers[static_cast<std::size_t>(base + 2)] |
                                           ((s.registers[static_cast<std::size_t>(base + 3)] & 0x0F) << 8));
            break;
        case 4: {
            const std::uint8_t before = v.control;
            v.control = value;
            if (value & kTest) {
                v.accumulator = 0;
                v.noise = kNoiseSeed;
            }
            if (!(before & kGate) && (value & kGate)) {
                v.envelopeState = kSidAttack;
                v.holdZero = false;
                SetRatePeriod(v);
            } else if ((before & kGate) && !(value & kGate)) {
                v.envelopeState = kSidRelease;
                SetRatePeriod(v);
            }
            break;
        }
        case 5:
            v.attackDecay = value;
            SetRatePeriod(v);
            break;
        default:
            v.sustainRelease = value;
            SetRatePeriod(v);
            break;
        }
        return;
    }
    switch (reg) {
    case 21:
    case 22:
        s.cutoff = static_cast<std::uint16_t>((s.registers[21] & 0x07) | (s.registers[22] << 3));
        break;
    case 23:
        s.resonanceRouting = value;
        break;
    default:
        s.modeVolume = value;
        break;
    }
}

void Sid6581Advance(Sid6581State& s, int cycles) {
    const bool sync = ((s.voices[0].control | s.voices[1].control | s.voices[2].control) & kSync) != 0;
    while (cycles > 0) {
        const int n = std::min(cycles, kSidOutputStep);
        if (sync) {
            for (int c = 0; c < n; ++c)
                OscillatorCycleWithSync(s);
        } else {
            for (SidVoice& v : s.voices)
                OscillatorAdvance(v, n);
        }
        for (SidVoice& v : s.voices)
            EnvelopeAdvance(v, n);
        cycles -= n;
    }
}

int Sid6581Clock(Sid6581State& s, int& cycles, std::int16_t* buffer, int frames) {
    if (s.cyclesPerSample <= 0)
        return 0;
    int written = 0;
    while (cycles > 0 && written < frames) {
        const int untilSample = static_cast<int>((s.nextSample + 0xFFFF) >> 16);
        const int n = std::min({cycles, s.cyclesToStep, std::max(untilSample, 1)});
        Sid6581Advance(s, n);
        cycles -= n;
        s.cyclesToStep -= n;
        s.nextSample -= static_cast<std::int64_t>(n) << 16;
        if (s.cyclesToStep == 0) {
            s.previousOutput = s.currentOutput;
            s.currentOutput = MixStep(s);
            s.cyclesToStep = kSidOutputStep;
        }
        if (s.nextSample <= 0) {
            // The sample was due `-nextSample` before now; it is read one grid step late, between
            // the two latest grid outputs, so it never waits for cycles not yet clocked.
            const std::int64_t since =
                (static_cast<std::int64_t>(kSidOutputStep - s.cyclesToStep) << 16) + s.nextSample;
            const float fraction =
                static_cast<float>(std::max<std::int64_t>(since, 0)) / (kSidOutputStep * 65536.0f);
            const float value = s.previousOutput + (s.currentOutput - s.previousOutput) * fraction;
            const float clamped = std::clamp(value, -32768.0f, 32767.0f);
            buffer[written++] = static_cast<std::int16_t>(std::lrint(clamped));
            s.nextSample += s.cyclesPerSample;
        }
    }
    return written;
}

Sid6581::Sid6581() {
    Sid6581Reset(state_);
}

bool Sid6581::SetSamplingParameters(double clock, SidSampling, double rate, double, double) {
    if (!(clock > 0.0) || !(rate > 0.0) || rate > clock)
        return false;
    state_.cyclesPerSample = std::llround(clock / rate * 65536.0);
    state_.nextSample = state_.cyclesPerSample;
    return true;
}
