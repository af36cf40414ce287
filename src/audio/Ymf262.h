#pragma once

// Software model of the YMF262 (OPL3) FM synthesiser, sample-exact at the chip's own frame rate.
// Plain state plus free functions: nothing here allocates, locks, logs or touches a device, so an
// audio callback may call every operation. Links between records are indices and byte offsets
// rather than pointers, which keeps a state freely copyable (a copy is an independent chip).

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int kYmf262FrameRate = 49716;
inline constexpr int kYmf262ChannelCount = 18;
inline constexpr int kYmf262SlotCount = 36;
inline constexpr int kYmf262QueueSize = 1024;
inline constexpr std::uint8_t kYmf262NoPartner = 0xFF;
inline constexpr int kYmf262MixLanes = 40;

// Where a slot takes its modulation from, or a channel one of its outputs: the byte offset of a
// signed 16-bit value inside the owning Ymf262State (a slot's output or feedback input, or the
// state's zero). Offsets instead of pointers so that copying a state never aliases the original.
struct Ymf262Source {
    std::uint16_t offset;
};

enum Ymf262ChannelKind : std::uint8_t {
    kYmf262TwoOp = 0,
    kYmf262FourOpFirst = 1,
    kYmf262FourOpSecond = 2,
    kYmf262Rhythm = 3,
};

enum Ymf262EnvelopeStage : std::uint8_t {
    kYmf262Attack = 0,
    kYmf262Decay = 1,
    kYmf262Sustain = 2,
    kYmf262Release = 3,
};

enum Ymf262KeyBits : std::uint8_t {
    kYmf262NoteKey = 1,
    kYmf262DrumKey = 2,
};

enum Ymf262TremoloSource : std::uint8_t {
    kYmf262TremoloZero = 0,
    kYmf262TremoloState = 1,
};

struct Ymf262Channel {
    std::uint8_t slots[2];   // first and second operator (slot numbers)
    std::uint8_t partner;    // four-operator partner channel, or kYmf262NoPartner
    Ymf262Source outputs[4]; // the channel's sample is the sum of these
    std::uint8_t kind;       // Ymf262ChannelKind
    std::uint16_t fnumber;   // active, 10 bits
    std::uint16_t fnumberRegister;
    std::uint8_t block; // active, 0-7
    std::uint8_t blockRegister;
    std::uint8_t feedback;   // 0-7
    std::uint8_t connection; // 0 or 1
    std::uint8_t algorithm;
    std::uint8_t keyScaleValue; // 4 bits
    std::uint16_t masks[4];     // outputs A, B, C, D: 0xFFFF or 0
    std::uint8_t number;
};

struct Ymf262Slot {
    std::uint8_t channel; // channel number; the state is the one the slot lives in
    std::int16_t output;
    std::int16_t feedbackInput;
    Ymf262Source modulation;
    std::int16_t previousOutput;
    std::uint16_t envelopeLevel;  // 9 bits, 0 loudest, 511 silent
    std::uint16_t envelopeOutput; // attenuation handed to the waveform
    std::uint8_t envelopeStage;   // Ymf262EnvelopeStage
    std::uint8_t keyScaleAttenuation;
    std::uint8_t tremoloSource; // Ymf262TremoloSource
    std::uint8_t vibrato;
    std::uint8_t envelopeType; // 1 = hold at sustain
    std::uint8_t keyScaleRate;
    std::uint8_t multiplier;
    std::uint8_t keyScaleLevel;
    std::uint8_t totalLevel;
    std::uint8_t attack;
    std::uint8_t decay;
    std::uint8_t sustainLevel; // 15 is stored as 31
    std::uint8_t release;
    std::uint8_t waveform;
    std::uint8_t key; // Ymf262KeyBits
    bool phaseReset;
    std::uint32_t phase;
    std::uint16_t phaseOutput;
    std::uint8_t number;

    // Derived from the fields above, the channel's active frequency and the vibrato position; kept
    // up to date by every write and frame that changes their inputs, so the frame generator does
    // not recompute them 36 times a frame.
    std::uint8_t rateIndex[4];     // per stage: step-table index (rate high * 4 + rate low), 64 = rate 0
    std::uint16_t attenuationBase; // total level * 4 + the shifted key-scale attenuation
    std::uint32_t phaseIncrement;  // added to the phase each frame (vibrato included)
    // The envelope of most slots stands still for most frames: it moves only on a frame where its
    // rate steps, or when its stage is about to change. These let the frame generator tell such
    // frames apart with one table look-up; they follow the level, stage, key and rates.
    std::uint8_t envelopeRate;  // rateIndex of the stage in force (attack on a key-on reset)
    std::uint8_t quietRate;     // envelopeRate while a frame without a step changes nothing, else busy
    std::uint16_t envelopeBase; // envelope level + attenuationBase
    std::uint8_t tremoloMask;   // 0xFF when the tremolo source is the state's tremolo, else 0
    std::uint8_t feedbackShift; // 9 - the channel's feedback (any value when the feedback is 0)
    std::int16_t feedbackMask;  // -1 on the first slot of a channel whose feedback is not 0, else 0
    // The frame number (Ymf262State::frameNumber) at which the slot was last set aside as idle.
    std::uint64_t idleSince;
};

struct Ymf262QueuedWrite {
    std::uint64_t time;
    std::uint16_t reg; // bit 9 = pending
    std::uint8_t value;
};

enum Ymf262RhythmBit : int {
    kYmf262HiHatBit2 = 0,
    kYmf262HiHatBit3 = 1,
    kYmf262HiHatBit7 = 2,
    kYmf262HiHatBit8 = 3,
    kYmf262CymbalBit3 = 4,
    kYmf262CymbalBit5 = 5,
};

struct Ymf262State {
    Ymf262Channel channels[kYmf262ChannelCount]; // 0-8 bank 0, 9-17 bank 1
    Ymf262Slot slots[kYmf262SlotCount];          // 0-17 bank 0, 18-35 bank 1
    std::uint16_t frameCounter;
    std::uint64_t envelopeTimer; // wraps after 2^36 - 1
    std::uint8_t envelopeTimerOverflow;
    std::uint8_t envelopePhase;
    std::uint8_t envelopeAdd;
    std::uint8_t envelopeTimerLow;
    std::uint8_t opl3Mode;
    std::uint8_t noteSelect;
    std::uint8_t rhythm;
    std::uint8_t vibratoPosition;
    std::uint8_t vibratoShift;
    std::uint8_t tremolo;
    std::uint8_t tremoloPosition;
    std::uint8_t tremoloShift;
    std::uint32_t noise; // 23-bit shift register
    // Frames whose noise steps are still to be applied to `noise` (fewer than 64): with the drums
    // off nothing reads it, and the steps of many frames are one table step.
    std::uint8_t noiseLag;
    std::int16_t zero;
    std::int32_t mix[4];
    std::uint8_t rhythmPhaseBits[6]; // indexed by Ymf262RhythmBit
    std::uint64_t queueTime;
    std::uint32_t queueHead;
    std::uint32_t queueTail;
    std::uint64_t queueLastTime;
    Ymf262QueuedWrite writeQueue[kYmf262QueueSize];

    // Slots keyed off whose envelope has reached silence, and whose output can no longer change
    // (it is always 0, or neither its phase nor its modulation moves), are idle: the frame
    // generator skips them, and a chip of idle slots only produces its constant output and
    // steps its timers. Their phases catch up when any write or the vibrato wakes every slot.
    std::uint64_t activeSlots;       // bit per slot processed each frame
    std::uint64_t silentSlots;       // active slots keyed off at silence: only their phases turn
    std::uint64_t frameNumber;       // frames generated since the reset
    std::uint8_t idleCheckCountdown; // frames until the active slots are checked for idleness

    // Derived, for the mixer: a packed copy of every slot's output, and for outputs A, B, C, D how
    // many times each slot's output is summed into it (rebuilt by the writes that change the
    // channels' output sources or masks). Every output lies within +-4085, so a channel's 16-bit
    // sum of four never wraps and a mix is this weighted sum. Padded to whole vectors.
    alignas(16) std::int16_t slotOutputs[kYmf262MixLanes];
    alignas(16) std::int16_t mixWeights[4][kYmf262MixLanes];
    std::uint8_t mixesCD; // whether any slot reaches outputs C or D (their mixes are 0 otherwise)
};

// Sources as the register logic hands them out.
Ymf262Source Ymf262ZeroSource();
Ymf262Source Ymf262SlotOutputSource(int slot);
Ymf262Source Ymf262SlotFeedbackSource(int slot);

inline std::int16_t Ymf262ReadSource(const Ymf262State& state, Ymf262Source source) {
    std::int16_t value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&state) + source.offset, sizeof value);
    return value;
}

void Ymf262Reset(Ymf262State& state);
// Applies one write at once. Bit 8 of reg selects bank 1; higher bits are ignored.
void Ymf262Write(Ymf262State& state, std::uint16_t reg, std::uint8_t value);
// Queues one write for the frame generator, at least 2 frames after the previous queued write.
void Ymf262QueueWrite(Ymf262State& state, std::uint16_t reg, std::uint8_t value);
// One chip frame: outputs A, B, C, D.
void Ymf262Render4(Ymf262State& state, std::int16_t out[4]);
// One chip frame: left = output A, right = output B.
void Ymf262RenderStereo(Ymf262State& state, std::int16_t out[2]);
// `frames` chip frames into out[0..2 * frames), left and right interleaved: the same samples as
// that many calls of Ymf262RenderStereo.
void Ymf262RenderStereoFrames(Ymf262State& state, std::int16_t* out, int frames);
