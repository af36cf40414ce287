#include "audio/Ymf262.h"

#include "audio/Ymf262Internal.h"
#include "audio/Ymf262Tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

// Runs of frames of a chip whose active slots are all keyed off at silence. Such a slot still turns
// its phase, and on a waveform with a negative half it outputs -1 while its phase lies there and 0
// elsewhere: a one-step square wave that modulates other slots and reaches the mix. Generated a
// frame at a time that is a dozen slots' work per frame for outputs that change a few times in a
// run, so here a run of up to 64 frames is worked out a slot at a time instead, each slot's outputs
// held as one bit per frame and found from the frames where its phase crosses the half's edges.

using namespace ymf262;

namespace {

constexpr int kMaxRun = 64;
// A waveform's period in phase units (the phase's low 19 bits).
constexpr std::uint32_t kPhaseCycle = 1u << 19;
// One step of the waveform's phase index.
constexpr std::uint32_t kPhaseIndexStep = 1u << 9;

// Where each waveform is negative, in phase units: [start, start + length) modulo a period.
struct NegativeHalf {
    std::uint32_t start;
    std::uint32_t length;
};
constexpr std::array<NegativeHalf, 8> kNegativeHalf = {{
    {512 * kPhaseIndexStep, 512 * kPhaseIndexStep},
    {0, 0},
    {0, 0},
    {0, 0},
    {256 * kPhaseIndexStep, 256 * kPhaseIndexStep},
    {0, 0},
    {512 * kPhaseIndexStep, 512 * kPhaseIndexStep},
    {512 * kPhaseIndexStep, 512 * kPhaseIndexStep},
}};

constexpr bool NegativeHalvesMatchTheWaveforms() {
    for (int w = 0; w < 8; ++w) {
        for (int p = 0; p < 1024; ++p) {
            const bool negative = (WaveformEntry(w, p) & 0x8000) != 0;
            const std::uint32_t r =
                (static_cast<std::uint32_t>(p) * kPhaseIndexStep - kNegativeHalf[w].start) &
                (kPhaseCycle - 1);
            if (negative != (r < kNegativeHalf[w].length)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(NegativeHalvesMatchTheWaveforms(), "each waveform is negative on one stretch at most");

constexpr std::uint64_t FramesBefore(int n) {
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// Bit t set when phase + t * increment lies on the negative half, for t < n.
std::uint64_t NegativeFrames(std::uint32_t phase, std::uint32_t increment, const NegativeHalf& half, int n) {
    if (half.length == 0) {
        return 0;
    }
    std::uint32_t r = (phase - half.start) & (kPhaseCycle - 1);
    if (increment == 0) {
        return r < half.length ? FramesBefore(n) : 0;
    }
    std::uint64_t bits = 0;
    if (increment >= kPhaseCycle / 8) {
        // An edge every few frames: frame by frame.
        for (int t = 0; t < n; ++t) {
            bits |= static_cast<std::uint64_t>(r < half.length) << t;
            r = (r + increment) & (kPhaseCycle - 1);
        }
        return bits;
    }
    // A step is shorter than either stretch (both are at least kPhaseCycle / 4), so no stretch is
    // stepped over: jump from edge to edge.
    int t = 0;
    while (t < n) {
        const bool negative = r < half.length;
        const std::uint32_t distance = (negative ? half.length : kPhaseCycle) - r;
        const std::uint32_t frames = (distance + increment - 1) / increment;
        const int end = frames >= static_cast<std::uint32_t>(n - t) ? n : t + static_cast<int>(frames);
        if (negative) {
            bits |= FramesBefore(end) & ~FramesBefore(t);
        }
        r = (r + frames * increment) & (kPhaseCycle - 1);
        t = end;
    }
    return bits;
}

// What FinishFrame does over `frames` frames in which the vibrato does not step, no queued write
// falls due and the envelope timer neither wraps nor carries an overflow.
void AdvanceQuietFrames(Ymf262State& state, int frames) {
    const int tremoloSteps = ((state.frameCounter & 63) + frames) >> 6;
    state.tremoloPosition = static_cast<std::uint8_t>((state.tremoloPosition + tremoloSteps) % 210);
    if (state.tremoloPosition < 105) {
        state.tremolo = static_cast<std::uint8_t>(state.tremoloPosition >> state.tremoloShift);
    } else {
        state.tremolo = static_cast<std::uint8_t>((210 - state.tremoloPosition) >> state.tremoloShift);
    }
    state.frameCounter = static_cast<std::uint16_t>(state.frameCounter + frames);
    // The timer counts on every other frame, and the step sizes follow its value on the last.
    const int counts = state.envelopePhase ? (frames + 1) / 2 : frames / 2;
    if (counts > 0) {
        const std::uint64_t last = state.envelopeTimer + static_cast<std::uint64_t>(counts) - 1;
        const auto low = static_cast<unsigned>(last & 0x1FFF);
        state.envelopeAdd = static_cast<std::uint8_t>(low == 0 ? 0 : std::countr_zero(low) + 1);
        state.envelopeTimerLow = static_cast<std::uint8_t>(last & 3);
        state.envelopeTimer = last + 1;
    }
    state.envelopePhase = static_cast<std::uint8_t>(state.envelopePhase ^ (frames & 1));
    state.queueTime += static_cast<std::uint64_t>(frames);
}

// A silent slot's output at frame t of the run, 0 or -1; frames -1 and -2 are before the run.
int OutputAt(const Ymf262Slot& slot, std::uint64_t bits, int t) {
    if (t >= 0) {
        return -static_cast<int>((bits >> t) & 1);
    }
    return t == -1 ? slot.output : slot.previousOutput;
}

bool IsStep(int value) {
    return value == 0 || value == -1;
}

// The slot whose output a source reads, or -1.
int OutputSourceSlot(Ymf262Source source) {
    const std::size_t slotsStart = offsetof(Ymf262State, slots);
    if (source.offset < slotsStart) {
        return -1;
    }
    const std::size_t within = source.offset - slotsStart;
    const auto slot = static_cast<int>(within / sizeof(Ymf262Slot));
    if (slot >= kYmf262SlotCount || within % sizeof(Ymf262Slot) != offsetof(Ymf262Slot, output)) {
        return -1;
    }
    return slot;
}

// How many frames from now, at most `limit`, pass with nothing but the phases moving: the run
// ends at the latest on the frame of the next vibrato step or queued write, whose own end of frame
// is then done as usual. 0 while the envelope timer is about to wrap (once in a month of sound).
int QuietRunLength(const Ymf262State& state, int limit) {
    int n = std::min(limit, 1024 - (state.frameCounter & 1023));
    const Ymf262QueuedWrite& next = state.writeQueue[state.queueHead];
    if ((next.reg & kPendingBit) && next.time - state.queueTime < static_cast<std::uint64_t>(n)) {
        n = static_cast<int>(next.time - state.queueTime) + 1;
    }
    if (state.envelopeTimerOverflow || state.envelopeTimer + kMaxRun >= (std::uint64_t{1} << 36) - 1) {
        return 0;
    }
    return n;
}

// The end of a run of n frames: the noise, the frame count and the timers.
void FinishRun(Ymf262State& state, int n) {
    state.noise = AdvanceNoiseFrames(state.noise, n);
    state.frameNumber += static_cast<std::uint64_t>(n);
    AdvanceQuietFrames(state, n - 1);
    FinishFrame(state);
}

} // namespace

int ymf262::RenderSilentRun(Ymf262State& state, std::int16_t* out, int maxFrames) {
    const int n = QuietRunLength(state, std::min({maxFrames, kMaxRun, int{state.idleCheckCountdown}}));
    if (n < 2) {
        return 0;
    }

    std::array<std::uint64_t, kYmf262SlotCount> bits{};
    for (std::uint64_t active = state.activeSlots; active != 0; active &= active - 1) {
        const int i = std::countr_zero(active);
        const Ymf262Slot& slot = state.slots[i];
        if (!IsStep(slot.output) || !IsStep(slot.previousOutput)) {
            return 0; // still leaving its last sound
        }
        const NegativeHalf& half = kNegativeHalf[slot.waveform];
        const std::uint64_t plain = NegativeFrames(slot.phase, slot.phaseIncrement, half, n);
        const auto lowered = [&] {
            return NegativeFrames(slot.phase - kPhaseIndexStep, slot.phaseIncrement, half, n);
        };
        const std::uint16_t source = slot.modulation.offset;
        if (source == Ymf262ZeroSource().offset) {
            bits[i] = plain;
        } else if (source == Ymf262SlotFeedbackSource(i).offset) {
            // Its own last two outputs, 0 or -1, shifted by the feedback, give -1 if either is -1.
            // That moves the phase index back by one, which matters only on the frames where it
            // steps off an edge: work those out in order.
            bits[i] = plain;
            if (slot.feedbackMask != 0) {
                for (std::uint64_t edges = plain ^ lowered(); edges != 0; edges &= edges - 1) {
                    const int t = std::countr_zero(edges);
                    if (OutputAt(slot, bits[i], t - 1) != 0 || OutputAt(slot, bits[i], t - 2) != 0) {
                        bits[i] ^= std::uint64_t{1} << t;
                    }
                }
            }
        } else {
            const int from = OutputSourceSlot(slot.modulation);
            if (from < 0) {
                return 0;
            }
            std::uint64_t modulated = 0;
            if ((state.activeSlots >> from) & 1) {
                if (from >= i) {
                    return 0; // would need its outputs of the frame before
                }
                modulated = bits[from];
            } else if (IsStep(state.slots[from].output)) {
                modulated = state.slots[from].output != 0 ? FramesBefore(n) : 0;
            } else {
                return 0;
            }
            bits[i] = modulated != 0 ? (plain & ~modulated) | (lowered() & modulated) : plain;
        }
    }

    // The mixes. Outputs A and C are summed after slot 14, B and D after slot 32: slots after that
    // point contribute their output of the frame before. Output B of a frame is the mix of the
    // frame before, like in the frame generator.
    constexpr int kMixedAfter[4] = {14, 32, 14, 32};
    const auto contribution = [&](int k, int s) -> std::uint64_t {
        if (s <= kMixedAfter[k]) {
            return bits[s];
        }
        return (bits[s] << 1) | static_cast<std::uint64_t>(state.slots[s].output != 0);
    };
    // A mix at frame t: the outputs as they stand (idle slots keep theirs), the active slots'
    // replaced by their contributions.
    const auto mixAt = [&](int k, int t) {
        std::int32_t sum = 0;
        for (int lane = 0; lane < kYmf262MixLanes; ++lane) {
            sum += state.slotOutputs[lane] * state.mixWeights[k][lane];
        }
        for (std::uint64_t active = state.activeSlots; active != 0; active &= active - 1) {
            const int s = std::countr_zero(active);
            const int value = -static_cast<int>((contribution(k, s) >> t) & 1);
            sum += (value - state.slotOutputs[s]) * state.mixWeights[k][s];
        }
        return sum;
    };
    // Outputs A and B change only on the frames where a contribution does.
    std::array<std::array<std::int32_t, kMaxRun>, 2> change{};
    std::uint64_t changed = 0;
    for (std::uint64_t active = state.activeSlots; active != 0; active &= active - 1) {
        const int s = std::countr_zero(active);
        for (int k = 0; k < 2; ++k) {
            const int weight = state.mixWeights[k][s];
            if (weight == 0) {
                continue;
            }
            const std::uint64_t c = contribution(k, s);
            const std::uint64_t steps = (c ^ (c << 1)) & FramesBefore(n) & ~std::uint64_t{1};
            changed |= steps;
            for (std::uint64_t rest = steps; rest != 0; rest &= rest - 1) {
                const int t = std::countr_zero(rest);
                change[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)] +=
                    ((c >> t) & 1) ? -weight : weight;
            }
        }
    }
    std::int32_t mixA = mixAt(0, 0);
    std::int32_t mixB = mixAt(1, 0);
    std::int16_t left = Clip(mixA);
    std::int16_t right = Clip(state.mix[1]); // output B of a frame is the mix of the frame before
    for (int t = 0;;) {
        const int next = changed != 0 ? std::countr_zero(changed) : n;
        out[2 * t] = left;
        out[2 * t + 1] = right;
        const std::int16_t steady = Clip(mixB);
        for (int u = t + 1; u < next; ++u) {
            out[2 * u] = left;
            out[2 * u + 1] = steady;
        }
        if (next >= n) {
            break;
        }
        changed &= changed - 1;
        right = steady;
        mixA += change[0][static_cast<std::size_t>(next)];
        mixB += change[1][static_cast<std::size_t>(next)];
        left = Clip(mixA);
        t = next;
    }
    state.mix[0] = mixA;
    state.mix[1] = mixB;
    state.mix[2] = state.mixesCD ? mixAt(2, n - 1) : 0;
    state.mix[3] = state.mixesCD ? mixAt(3, n - 1) : 0;

    for (std::uint64_t active = state.activeSlots; active != 0; active &= active - 1) {
        const int i = std::countr_zero(active);
        Ymf262Slot& slot = state.slots[i];
        const int sum = OutputAt(slot, bits[i], n - 3) + OutputAt(slot, bits[i], n - 2);
        slot.feedbackInput = static_cast<std::int16_t>((sum >> slot.feedbackShift) & slot.feedbackMask);
        const auto last = static_cast<std::int16_t>(OutputAt(slot, bits[i], n - 1));
        slot.previousOutput = static_cast<std::int16_t>(OutputAt(slot, bits[i], n - 2));
        slot.output = last;
        state.slotOutputs[i] = last;
        const std::uint32_t lastPhase = slot.phase + static_cast<std::uint32_t>(n - 1) * slot.phaseIncrement;
        slot.phaseOutput = static_cast<std::uint16_t>(lastPhase >> 9);
        slot.phase = lastPhase + slot.phaseIncrement;
    }

    state.idleCheckCountdown = static_cast<std::uint8_t>(state.idleCheckCountdown - (n - 1));
    FinishRun(state, n);
    return n;
}

int ymf262::RenderIdleRun(Ymf262State& state, std::int16_t* out, int maxFrames) {
    const int n = QuietRunLength(state, std::min(maxFrames, kMaxRun));
    if (n < 2) {
        return 0;
    }
    std::int32_t mix[4] = {};
    for (int k = 0; k < 4; ++k) {
        for (int lane = 0; lane < kYmf262MixLanes; ++lane) {
            mix[k] += state.slotOutputs[lane] * state.mixWeights[k][lane];
        }
    }
    const std::int16_t left = Clip(mix[0]);
    const std::int16_t right = Clip(mix[1]);
    out[0] = left;
    out[1] = Clip(state.mix[1]);
    for (int t = 1; t < n; ++t) {
        out[2 * t] = left;
        out[2 * t + 1] = right;
    }
    std::copy(std::begin(mix), std::end(mix), std::begin(state.mix));
    FinishRun(state, n);
    return n;
}
