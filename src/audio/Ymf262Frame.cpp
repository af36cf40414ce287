#include "audio/Ymf262.h"

#include "audio/Ymf262Internal.h"
#include "audio/Ymf262Tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

using namespace ymf262;

namespace {

constexpr auto kWaveTable = [] {
    std::array<std::array<std::uint16_t, 1024>, 8> table{};
    for (int w = 0; w < 8; ++w) {
        for (int p = 0; p < 1024; ++p) {
            table[w][p] = WaveformEntry(w, p);
        }
    }
    return table;
}();

constexpr auto kExpTable = [] {
    std::array<std::int16_t, kExpTableSize> table{};
    for (int x = 0; x < kExpTableSize - 1; ++x) {
        table[x] = static_cast<std::int16_t>((kExponent[x & 0xFF] * 2) >> (x >> 8));
    }
    table[kExpTableSize - 1] = 0;
    return table;
}();

// Waveforms without a negative half: a silent slot playing one always outputs 0.
constexpr auto kSignFreeWave = [] {
    std::array<bool, 8> free{};
    for (int w = 0; w < 8; ++w) {
        free[w] = true;
        for (int p = 0; p < 1024; ++p) {
            if (WaveformEntry(w, p) & 0x8000) {
                free[w] = false;
            }
        }
    }
    return free;
}();

// ---------------------------------------------------------------------------------------------
// Frame side
//
// The per-slot work runs 1.8 million times a second per chip, so everything that depends only on
// the frame's global counters is looked up from tables generated at compile time, and the
// per-slot path avoids unpredictable branches. Each step keeps the exact arithmetic of the chip.

#define YMF262_ALWAYS_INLINE [[gnu::always_inline]] inline

// Envelope step size by [envelope phase][envelope add][envelope timer low][rate index]; index 64
// stands for a rate register of 0, which never steps, and index 65 for a slot that is not quiet.
constexpr auto kStepTables = [] {
    std::array<std::array<std::array<std::array<std::uint8_t, kBusyRateIndex + 1>, 4>, 14>, 2> tables{};
    for (int phase = 0; phase < 2; ++phase) {
        for (int add = 0; add < 14; ++add) {
            for (int timerLow = 0; timerLow < 4; ++timerLow) {
                for (int rateHigh = 0; rateHigh < 16; ++rateHigh) {
                    for (int rateLow = 0; rateLow < 4; ++rateLow) {
                        int step = 0;
                        if (rateHigh < 12) {
                            if (phase) {
                                const int shift = rateHigh + add;
                                step = shift == 12   ? 1
                                       : shift == 13 ? (rateLow >> 1) & 1
                                       : shift == 14 ? rateLow & 1
                                                     : 0;
                            }
                        } else {
                            step = (rateHigh & 3) + kEnvelopeIncrementStep[rateLow][timerLow];
                            if (step >= 4) {
                                step = 3;
                            }
                            if (step == 0) {
                                step = phase;
                            }
                        }
                        tables[phase][add][timerLow][rateHigh * 4 + rateLow] =
                            static_cast<std::uint8_t>(step);
                    }
                }
                tables[phase][add][timerLow][kBusyRateIndex] = 0xFF;
            }
        }
    }
    return tables;
}();

// The mixes of a run of frames with few active slots, kept as running sums: each new output
// adds its change, where summing every lane would load the lanes the frame has just stored.
struct MixSums {
    std::int32_t out[4];
};

struct FrameContext {
    const std::uint8_t* steps;
    int tremolo;
    MixSums* sums; // the run's sums where it keeps them
};

// A frame in which the envelope steps or changes stage: the full rules. Rare enough (a few frames
// per note for fast rates, one in many for slow ones) to stay out of line.
[[gnu::noinline]] void StepEnvelope(const FrameContext& frame, Ymf262Slot& slot) {
    const int stage = slot.envelopeStage;
    const bool keyed = slot.key != 0;
    const bool reset = keyed && stage == kYmf262Release;
    const int rateIndex = slot.envelopeRate;
    slot.phaseReset = reset;
    const int step = frame.steps[rateIndex];
    const bool rateIsMax = (rateIndex >> 2) == 15;

    const int level = slot.envelopeLevel;
    int newLevel = level;
    if (reset && rateIsMax) {
        newLevel = 0;
    }
    const bool off = (level & 0x1F8) == 0x1F8;
    if (stage != kYmf262Attack && !reset && off) {
        newLevel = 0x1FF;
    }
    int increment = 0;
    int newStage = stage;
    if (stage == kYmf262Attack) {
        if (level == 0) {
            newStage = kYmf262Decay;
        } else if (keyed && step > 0 && !rateIsMax) {
            increment = (-(level + 1)) >> (4 - step);
        }
    } else if (stage == kYmf262Decay && (level >> 4) == slot.sustainLevel) {
        newStage = kYmf262Sustain;
    } else if (!off && !reset && step > 0) {
        increment = 1 << (step - 1);
    }
    slot.envelopeLevel = static_cast<std::uint16_t>((newLevel + increment) & 0x1FF);
    if (reset) {
        newStage = kYmf262Attack;
    }
    if (!keyed) {
        newStage = kYmf262Release;
    }
    slot.envelopeStage = static_cast<std::uint8_t>(newStage);
    RefreshEnvelope(slot);
}

// Returns the slot's phase reset.
YMF262_ALWAYS_INLINE bool ProcessEnvelope(const FrameContext& frame, Ymf262Slot& slot) {
    slot.envelopeOutput = static_cast<std::uint16_t>(slot.envelopeBase + (frame.tremolo & slot.tremoloMask));
    if (frame.steps[slot.quietRate] == 0) [[likely]] {
        slot.phaseReset = false;
        return false;
    }
    StepEnvelope(frame, slot);
    return slot.phaseReset;
}

// k (at most 9) steps of the noise register at once: for that many steps every new bit still comes
// from bits of the starting value.
YMF262_ALWAYS_INLINE std::uint32_t AdvanceNoise(std::uint32_t noise, int k) {
    const std::uint32_t bits = (noise ^ (noise >> 14)) & ((1u << k) - 1);
    return (noise >> k) | (bits << (23 - k));
}

template <int kRhythmSlot>
YMF262_ALWAYS_INLINE void ProcessPhase(Ymf262State& state, Ymf262Slot& slot, bool reset) {
    const std::uint16_t phaseOutput = static_cast<std::uint16_t>(slot.phase >> 9);
    const std::uint32_t phase = reset ? 0 : slot.phase;
    slot.phase = phase + slot.phaseIncrement;
    slot.phaseOutput = phaseOutput;

    if constexpr (kRhythmSlot != 0) {
        std::uint8_t* bits = state.rhythmPhaseBits;
        if constexpr (kRhythmSlot == 13) {
            bits[kYmf262HiHatBit2] = (phaseOutput >> 2) & 1;
            bits[kYmf262HiHatBit3] = (phaseOutput >> 3) & 1;
            bits[kYmf262HiHatBit7] = (phaseOutput >> 7) & 1;
            bits[kYmf262HiHatBit8] = (phaseOutput >> 8) & 1;
        }
        if (state.rhythm & 0x20) {
            if constexpr (kRhythmSlot == 17) {
                bits[kYmf262CymbalBit3] = (phaseOutput >> 3) & 1;
                bits[kYmf262CymbalBit5] = (phaseOutput >> 5) & 1;
            }
            const int x = (bits[kYmf262HiHatBit2] ^ bits[kYmf262HiHatBit7]) |
                          (bits[kYmf262HiHatBit3] ^ bits[kYmf262CymbalBit5]) |
                          (bits[kYmf262CymbalBit3] ^ bits[kYmf262CymbalBit5]);
            const int noiseBit = state.noise & 1;
            const int hh8 = bits[kYmf262HiHatBit8];
            if constexpr (kRhythmSlot == 13) {
                slot.phaseOutput = static_cast<std::uint16_t>((x << 9) | ((x ^ noiseBit) ? 0xD0 : 0x34));
            } else if constexpr (kRhythmSlot == 16) {
                slot.phaseOutput = static_cast<std::uint16_t>((hh8 << 9) | ((hh8 ^ noiseBit) << 8));
            } else {
                slot.phaseOutput = static_cast<std::uint16_t>((x << 9) | 0x80);
            }
        }
    }
}

// Everything of a slot that depends on the slot alone: feedback, envelope, phase. kRhythmSlot: 13,
// 16 or 17 for the slots whose phase rhythm mode replaces, else 0.
// The feedback input from the last two outputs. Only the channels' first slots have feedback, and
// a slot without it keeps an input of 0 (RefreshSlot clears it), so most slots skip the sum.
YMF262_ALWAYS_INLINE void ProcessFeedback(Ymf262Slot& slot) {
    if (slot.feedbackMask != 0) {
        slot.feedbackInput =
            static_cast<std::int16_t>((slot.previousOutput + slot.output) >> slot.feedbackShift);
    }
    slot.previousOutput = slot.output;
}

template <int kRhythmSlot = 0>
YMF262_ALWAYS_INLINE void AdvanceSlot(Ymf262State& state, const FrameContext& frame, Ymf262Slot& slot) {
    ProcessFeedback(slot);
    ProcessPhase<kRhythmSlot>(state, slot, ProcessEnvelope(frame, slot));
}

// A slot's new output, in its lane of the mixes and, when kSums, in the running sums.
template <bool kSums>
YMF262_ALWAYS_INLINE void SetOutput(Ymf262State& state, const FrameContext& frame, Ymf262Slot& slot,
                                    int index, std::int16_t output) {
    if constexpr (kSums) {
        const int change = output - state.slotOutputs[index];
        MixSums& sums = *frame.sums;
        sums.out[0] += change * state.mixWeights[0][index];
        sums.out[1] += change * state.mixWeights[1][index];
        if (state.mixesCD) {
            sums.out[2] += change * state.mixWeights[2][index];
            sums.out[3] += change * state.mixWeights[3][index];
        }
    }
    slot.output = output;
    state.slotOutputs[index] = output;
}

// The waveform of the modulated phase.
template <bool kSums>
YMF262_ALWAYS_INLINE void OutputSlot(Ymf262State& state, const FrameContext& frame, Ymf262Slot& slot,
                                     int index) {
    const int phase = (slot.phaseOutput + Ymf262ReadSource(state, slot.modulation)) & 0x3FF;
    const std::uint16_t entry = kWaveTable[slot.waveform][static_cast<std::size_t>(phase)];
    int x = (entry & 0x7FFF) + slot.envelopeOutput * 8;
    x = x > kExpTableSize - 1 ? kExpTableSize - 1 : x;
    const int magnitude = kExpTable[static_cast<std::size_t>(x)];
    // The chip complements negative values, so a silent negative half gives -1.
    SetOutput<kSums>(state, frame, slot, index,
                     static_cast<std::int16_t>(magnitude ^ -static_cast<int>(entry >> 15)));
}

// A slot's own state advances before its output is formed; the outputs are formed in slot order,
// so that a slot modulated by an earlier slot sees that slot's output of this frame.
template <int kRhythmSlot = 0, bool kSums = false>
YMF262_ALWAYS_INLINE void ProcessSlot(Ymf262State& state, const FrameContext& frame, int index) {
    Ymf262Slot& slot = state.slots[index];
    AdvanceSlot<kRhythmSlot>(state, frame, slot);
    OutputSlot<kSums>(state, frame, slot, index);
}

YMF262_ALWAYS_INLINE void ProcessSlots(Ymf262State& state, const FrameContext& frame, int first, int last) {
    for (int i = first; i <= last; ++i) {
        ProcessSlot(state, frame, i);
    }
}

// The weighted sum stands for the chip's wrapping 16-bit channel sums only while four outputs of
// the largest size cannot wrap.
static_assert(4 * (kExponent[0] * 2 + 1) <= 32767, "a channel's sum of four outputs must not wrap");

YMF262_ALWAYS_INLINE std::int32_t MixOutput(const Ymf262State& state, int out) {
    std::int32_t sum = 0;
    for (int i = 0; i < kYmf262MixLanes; ++i) {
        sum += state.slotOutputs[i] * state.mixWeights[out][i];
    }
    return sum;
}

// Whether generating the slot would change nothing of what any output depends on: keyed off,
// its envelope at silence for good, and an output that stays as it is, either because its
// waveform has no negative half (a silent slot then always outputs 0) or because neither its
// phase nor its modulation moves. `idle` holds the slots found idle so far.
// Keyed off with the envelope at silence for good: the slot's output is 0 or -1 by the sign of its
// waveform, and only its phase and feedback move.
bool SlotIsSilent(const Ymf262State& state, int index) {
    const Ymf262Slot& slot = state.slots[index];
    if (slot.key != 0 || slot.envelopeStage != kYmf262Release || slot.envelopeLevel != 0x1FF ||
        slot.phaseReset) {
        return false;
    }
    // In rhythm mode these take their phase from the noise and the other drums.
    return !((state.rhythm & 0x20) && (index == 13 || index == 16 || index == 17));
}

bool SlotCanIdle(const Ymf262State& state, int index, std::uint64_t idle) {
    const Ymf262Slot& slot = state.slots[index];
    if (!SlotIsSilent(state, index)) {
        return false;
    }
    if (kSignFreeWave[slot.waveform]) {
        return slot.output == 0 && slot.previousOutput == 0 && slot.feedbackInput == 0;
    }
    if (slot.phaseIncrement != 0 || slot.phaseOutput != static_cast<std::uint16_t>(slot.phase >> 9)) {
        return false;
    }
    const std::uint16_t source = slot.modulation.offset;
    const std::size_t slotsStart = offsetof(Ymf262State, slots);
    if (source != Ymf262ZeroSource().offset && source >= slotsStart &&
        source < slotsStart + sizeof state.slots) {
        const auto from = static_cast<int>((source - slotsStart) / sizeof(Ymf262Slot));
        if (from != index && !((idle >> from) & 1)) {
            return false;
        }
    }
    const int phase = (slot.phaseOutput + Ymf262ReadSource(state, slot.modulation)) & 0x3FF;
    const int output = -static_cast<int>(kWaveTable[slot.waveform][static_cast<std::size_t>(phase)] >> 15);
    const auto feedback = static_cast<std::int16_t>(((2 * output) >> slot.feedbackShift) & slot.feedbackMask);
    return slot.output == output && slot.previousOutput == output && slot.feedbackInput == feedback;
}

void FindIdleSlots(Ymf262State& state) {
    std::uint64_t idle = ~state.activeSlots & kAllSlots;
    std::uint64_t silent = 0;
    for (int i = 0; i < kYmf262SlotCount; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (idle & bit) {
            continue;
        }
        if (SlotCanIdle(state, i, idle)) {
            idle |= bit;
            state.slots[i].idleSince = state.frameNumber;
        } else if (SlotIsSilent(state, i)) {
            silent |= bit;
        }
    }
    state.activeSlots = ~idle & kAllSlots;
    state.silentSlots = silent;
}

// A silent slot's frame: what ProcessSlot does when the envelope stands at silence.
template <bool kSums>
YMF262_ALWAYS_INLINE void ProcessSilentSlot(Ymf262State& state, const FrameContext& frame, int index) {
    Ymf262Slot& slot = state.slots[index];
    ProcessFeedback(slot);
    slot.phaseOutput = static_cast<std::uint16_t>(slot.phase >> 9);
    slot.phase += slot.phaseIncrement;
    const int phase = (slot.phaseOutput + Ymf262ReadSource(state, slot.modulation)) & 0x3FF;
    SetOutput<kSums>(
        state, frame, slot, index,
        static_cast<std::int16_t>(-(kWaveTable[slot.waveform][static_cast<std::size_t>(phase)] >> 15)));
}

// Modes of a frame: every slot generated, only the active ones, only the active ones when all
// of them are silent, or only the few active ones of a run that keeps its mixes as running sums.
enum FrameMode { kAllActive, kSomeActive, kAllSilent, kFewActive };

// At most this many active slots make a run keep running sums (cheaper than whole mixes only
// while few slots change their outputs).
constexpr int kFewActiveSlots = 8;

// The slots first..last that are active; all of them when every slot is.
template <FrameMode kMode>
YMF262_ALWAYS_INLINE void ProcessActiveSlots(Ymf262State& state, const FrameContext& frame, int first,
                                             int last) {
    if constexpr (kMode == kAllActive) {
        ProcessSlots(state, frame, first, last);
    } else {
        const std::uint64_t range = ((std::uint64_t{2} << last) - 1) & ~((std::uint64_t{1} << first) - 1);
        std::uint64_t bits = state.activeSlots & range;
        const std::uint64_t silent = state.silentSlots;
        while (bits != 0) {
            const int i = std::countr_zero(bits);
            bits &= bits - 1;
            if (kMode == kAllSilent || ((silent >> i) & 1)) {
                ProcessSilentSlot<kMode == kFewActive>(state, frame, i);
            } else {
                ProcessSlot<0, kMode == kFewActive>(state, frame, i);
            }
        }
    }
}

template <FrameMode kMode, int kRhythmSlot>
YMF262_ALWAYS_INLINE void ProcessActiveSlot(Ymf262State& state, const FrameContext& frame, int index) {
    if (kMode == kAllActive || ((state.activeSlots >> index) & 1)) {
        if (kMode == kAllSilent ||
            ((kMode == kSomeActive || kMode == kFewActive) && ((state.silentSlots >> index) & 1))) {
            ProcessSilentSlot<kMode == kFewActive>(state, frame, index);
        } else {
            ProcessSlot<kRhythmSlot, kMode == kFewActive>(state, frame, index);
        }
    }
}

YMF262_ALWAYS_INLINE void AdvanceNoiseFrame(Ymf262State& state, int part) {
    // A frame steps the noise register once per slot, in runs up to the rhythm slots that read it.
    switch (part) {
    case 0:
        state.noise = AdvanceNoise(AdvanceNoise(state.noise, 9), 4);
        break;
    case 1:
        state.noise = AdvanceNoise(state.noise, 3);
        break;
    case 2:
        state.noise = AdvanceNoise(state.noise, 1);
        break;
    default:
        state.noise = AdvanceNoise(AdvanceNoise(AdvanceNoise(state.noise, 9), 9), 1);
        break;
    }
}

// One pair of the frame's mixes, A and C (`first` 0) or B and D (`first` 1): from the running
// sums when few slots are active, otherwise summed over the lanes; C and D stay 0 unless mixed.
template <FrameMode kMode>
YMF262_ALWAYS_INLINE void TakeMixes(Ymf262State& state, const MixSums* sums, int first) {
    if constexpr (kMode == kFewActive) {
        state.mix[first] = sums->out[first];
        state.mix[first + 2] = sums->out[first + 2];
    } else {
        state.mix[first] = MixOutput(state, first);
        state.mix[first + 2] = state.mixesCD ? MixOutput(state, first + 2) : 0;
    }
}

// The slots' part of a frame: outputs A-D and the mixes. Outputs A and C are mixed after slot 14,
// B and D after slot 32 (B and D leave the frame a frame late). With the drums on, the noise steps
// once per slot, in runs up to the drum slots that read it, and those slots take their phases from
// it; with them off, nothing reads it during the frame, and slots 13, 16 and 17 are like any other.
template <FrameMode kMode, bool kDrums>
void GenerateSlots(Ymf262State& state, std::int16_t out[4], MixSums* sums = nullptr) {
    out[1] = Clip(state.mix[1]);
    out[3] = Clip(state.mix[3]);
    const FrameContext frame = {
        kStepTables[state.envelopePhase & 1][state.envelopeAdd][state.envelopeTimerLow & 3].data(),
        state.tremolo,
        sums,
    };
    if constexpr (kDrums) {
        if (state.noiseLag != 0) {
            SettleNoise(state);
        }
        ProcessActiveSlots<kMode>(state, frame, 0, 12);
        AdvanceNoiseFrame(state, 0);
        ProcessActiveSlot<kMode, 13>(state, frame, 13);
        ProcessActiveSlot<kMode, 0>(state, frame, 14);
    } else {
        ProcessActiveSlots<kMode>(state, frame, 0, 14);
    }
    TakeMixes<kMode>(state, sums, 0);
    out[0] = Clip(state.mix[0]);
    out[2] = Clip(state.mix[2]);
    if constexpr (kDrums) {
        ProcessActiveSlot<kMode, 0>(state, frame, 15);
        AdvanceNoiseFrame(state, 1);
        ProcessActiveSlot<kMode, 16>(state, frame, 16);
        AdvanceNoiseFrame(state, 2);
        ProcessActiveSlot<kMode, 17>(state, frame, 17);
        ProcessActiveSlots<kMode>(state, frame, 18, 32);
    } else {
        ProcessActiveSlots<kMode>(state, frame, 15, 32);
    }
    TakeMixes<kMode>(state, sums, 1);
    ProcessActiveSlots<kMode>(state, frame, 33, 35);
    if constexpr (kDrums) {
        AdvanceNoiseFrame(state, 3);
    } else {
        OweNoiseFrame(state);
    }
    ++state.frameNumber;
}

// The start of a frame: now and then, a look for slots that have fallen idle or silent.
void StartFrame(Ymf262State& state) {
    if (--state.idleCheckCountdown == 0) {
        FindIdleSlots(state);
        state.idleCheckCountdown = kIdleCheckPeriod;
    }
}

template <FrameMode kMode> void GenerateSlots(Ymf262State& state, std::int16_t out[4]) {
    if (state.rhythm & 0x20) {
        GenerateSlots<kMode, true>(state, out);
    } else {
        GenerateSlots<kMode, false>(state, out);
    }
}

void GenerateFrame(Ymf262State& state, std::int16_t out[4]) {
    if (state.activeSlots == kAllSlots) {
        GenerateSlots<kAllActive>(state, out);
    } else if (state.activeSlots == state.silentSlots) {
        GenerateSlots<kAllSilent>(state, out);
    } else {
        GenerateSlots<kSomeActive>(state, out);
    }
}

YMF262_ALWAYS_INLINE void StepTremolo(Ymf262State& state) {
    if ((state.frameCounter & 63) == 63) {
        state.tremoloPosition = static_cast<std::uint8_t>((state.tremoloPosition + 1) % 210);
    }
    if (state.tremoloPosition < 105) {
        state.tremolo = static_cast<std::uint8_t>(state.tremoloPosition >> state.tremoloShift);
    } else {
        state.tremolo = static_cast<std::uint8_t>((210 - state.tremoloPosition) >> state.tremoloShift);
    }
}

YMF262_ALWAYS_INLINE void StepEnvelopeTimer(Ymf262State& state) {
    if (state.envelopePhase) {
        const auto low = static_cast<unsigned>(state.envelopeTimer & 0x1FFF);
        state.envelopeAdd = static_cast<std::uint8_t>(low == 0 ? 0 : std::countr_zero(low) + 1);
        state.envelopeTimerLow = static_cast<std::uint8_t>(state.envelopeTimer & 3);
    }
    if (state.envelopeTimerOverflow || state.envelopePhase) {
        if (state.envelopeTimer == (std::uint64_t{1} << 36) - 1) {
            state.envelopeTimer = 0;
            state.envelopeTimerOverflow = 1;
        } else {
            ++state.envelopeTimer;
            state.envelopeTimerOverflow = 0;
        }
    }
    state.envelopePhase ^= 1;
}

// The end of a frame on which the vibrato does not step and no queued write falls due.
YMF262_ALWAYS_INLINE void FinishPlainFrame(Ymf262State& state) {
    StepTremolo(state);
    ++state.frameCounter;
    StepEnvelopeTimer(state);
    ++state.queueTime;
}

// How many frames from now, at most maxFrames, can be generated back to back: up to the frame of
// the next idle check, vibrato step or queued write, which ends the run. Called after the first
// frame's StartFrame.
int PlainRunLength(const Ymf262State& state, int maxFrames) {
    if (state.activeSlots == 0) {
        return 1; // every slot idle: the caller's idle path takes over after this frame
    }
    int n = std::min({maxFrames, int{state.idleCheckCountdown}, 1024 - (state.frameCounter & 1023)});
    const Ymf262QueuedWrite& next = state.writeQueue[state.queueHead];
    if ((next.reg & kPendingBit) && next.time - state.queueTime < static_cast<std::uint64_t>(n)) {
        n = static_cast<int>(next.time - state.queueTime) + 1;
    }
    return n;
}

// n stereo frames, the first one's StartFrame done. Nothing within the run changes the frame mode:
// only idle checks, writes and vibrato steps do, and those come at its end.
template <FrameMode kMode, bool kDrums> void GenerateRun(Ymf262State& state, std::int16_t* out, int n) {
    // No weight changes within a run, and only the generated slots change their outputs.
    MixSums sums{};
    if constexpr (kMode == kFewActive) {
        for (int k = 0; k < 4; ++k) {
            sums.out[k] = MixOutput(state, k);
        }
    }
    for (int f = 0;; ++f) {
        std::int16_t four[4];
        GenerateSlots<kMode, kDrums>(state, four, &sums);
        out[2 * f] = four[0];
        out[2 * f + 1] = four[1];
        if (f == n - 1) {
            break;
        }
        FinishPlainFrame(state);
        --state.idleCheckCountdown; // the next frame's StartFrame, never due for a check here
    }
    FinishFrame(state);
}

template <FrameMode kMode> void GenerateRun(Ymf262State& state, std::int16_t* out, int n) {
    if (state.rhythm & 0x20) {
        GenerateRun<kMode, true>(state, out, n);
    } else {
        GenerateRun<kMode, false>(state, out, n);
    }
}

void GenerateRun(Ymf262State& state, std::int16_t* out, int n) {
    if (state.activeSlots == kAllSlots) {
        GenerateRun<kAllActive>(state, out, n);
    } else if (state.activeSlots == state.silentSlots) {
        GenerateRun<kAllSilent>(state, out, n);
    } else if (std::popcount(state.activeSlots) <= kFewActiveSlots) {
        GenerateRun<kFewActive>(state, out, n);
    } else {
        GenerateRun<kSomeActive>(state, out, n);
    }
}

} // namespace

namespace ymf262 {

// The rest of a frame: the low-frequency oscillators, the envelope timer and the write queue.
void FinishFrame(Ymf262State& state) {
    StepTremolo(state);
    if ((state.frameCounter & 1023) == 1023) {
        state.vibratoPosition = (state.vibratoPosition + 1) & 7;
        if (state.activeSlots != kAllSlots) {
            WakeAllSlots(state);
        }
        state.idleCheckCountdown = kIdleCheckAfterWrite;
        RefreshAllSlots(state);
    }
    ++state.frameCounter;
    StepEnvelopeTimer(state);

    for (;;) {
        Ymf262QueuedWrite& entry = state.writeQueue[state.queueHead];
        if (!(entry.reg & kPendingBit) || entry.time > state.queueTime) {
            break;
        }
        entry.reg &= static_cast<std::uint16_t>(~kPendingBit);
        Ymf262Write(state, entry.reg, entry.value);
        state.queueHead = (state.queueHead + 1) % kYmf262QueueSize;
    }
    ++state.queueTime;
}

} // namespace ymf262

void Ymf262Render4(Ymf262State& state, std::int16_t out[4]) {
    StartFrame(state);
    GenerateFrame(state, out);
    FinishFrame(state);
}

void Ymf262RenderStereo(Ymf262State& state, std::int16_t out[2]) {
    std::int16_t four[4];
    Ymf262Render4(state, four);
    out[0] = four[0];
    out[1] = four[1];
}

void Ymf262RenderStereoFrames(Ymf262State& state, std::int16_t* out, int frames) {
    int i = 0;
    while (i < frames) {
        if (state.activeSlots != 0) {
            StartFrame(state);
            if (state.activeSlots == state.silentSlots && state.activeSlots != 0) {
                const int run = RenderSilentRun(state, out + 2 * i, frames - i);
                if (run > 0) {
                    i += run;
                    continue;
                }
            }
            const int run = PlainRunLength(state, frames - i);
            GenerateRun(state, out + 2 * i, run);
            i += run;
            continue;
        }
        // Every slot idle: the outputs stand still until a write or the vibrato wakes the slots,
        // and a frame is the mixes and the timers.
        const std::int32_t mix[4] = {MixOutput(state, 0), MixOutput(state, 1), MixOutput(state, 2),
                                     MixOutput(state, 3)};
        const std::int16_t left = Clip(mix[0]);
        while (i < frames && state.activeSlots == 0) {
            const int run = RenderIdleRun(state, out + 2 * i, frames - i);
            if (run > 0) {
                i += run;
                continue;
            }
            out[2 * i] = left;
            out[2 * i + 1] = Clip(state.mix[1]);
            std::memcpy(state.mix, mix, sizeof mix);
            state.noise = AdvanceNoiseFrames(state.noise, 1);
            ++state.frameNumber;
            FinishFrame(state);
            ++i;
        }
    }
}
