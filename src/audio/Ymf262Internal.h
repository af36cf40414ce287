#pragma once

// Shared by the two halves of the YMF262 model: the register side (Ymf262.cpp) and the frame
// generator (Ymf262Frame.cpp). Not part of the model's interface.

#include "audio/Ymf262.h"

#include <array>
#include <cstdint>

namespace ymf262 {

// Marks a queued write not yet applied.
inline constexpr std::uint16_t kPendingBit = 0x200;

inline constexpr std::uint64_t kAllSlots = (std::uint64_t{1} << kYmf262SlotCount) - 1;
// How often the active slots are checked for idleness, and how soon after a write.
inline constexpr std::uint8_t kIdleCheckPeriod = 64;
inline constexpr std::uint8_t kIdleCheckAfterWrite = 2;

// Step-table index of a rate register of 0, which never steps.
inline constexpr std::uint8_t kRateZeroIndex = 64;
// Never a quiet rate: its entry in every step table is non-zero.
inline constexpr std::uint8_t kBusyRateIndex = 65;

// Re-derives the slot's envelope shortcuts from its level, stage, key and rates.
void RefreshEnvelope(Ymf262Slot& slot);
// Re-derives every slot's cached values (after the vibrato moves or a global register changes).
void RefreshAllSlots(Ymf262State& state);
// Brings every idle slot back into the frame generator, its phase caught up.
void WakeAllSlots(Ymf262State& state);

// The end of a frame: the low-frequency oscillators, the envelope timer and the write queue.
void FinishFrame(Ymf262State& state);

// Renders a run of stereo frames, at most maxFrames, of a chip whose active slots are all silent,
// the first frame's idle check done; returns how many, or 0 when the state needs frame-by-frame
// generation (the run would be a single frame, or a slot is still leaving its last sound).
int RenderSilentRun(Ymf262State& state, std::int16_t* out, int maxFrames);
// The same for a chip whose slots are all idle.
int RenderIdleRun(Ymf262State& state, std::int16_t* out, int maxFrames);

inline std::int16_t Clip(std::int32_t value) {
    if (value > 32767) {
        return 32767;
    }
    if (value < -32768) {
        return -32768;
    }
    return static_cast<std::int16_t>(value);
}

// The noise register steps once per slot, 36 times a frame. Its step is linear over GF(2), so
// 2^j frames of it are a fixed map of the 23 bits, applied from tables a nibble at a time: far
// shorter a chain than stepping it, where nothing reads it in between.
inline constexpr std::uint32_t StepNoise(std::uint32_t noise) {
    const std::uint32_t bit = (noise ^ (noise >> 14)) & 1;
    return (noise >> 1) | (bit << 22);
}

inline constexpr int kNoiseBits = 23;
inline constexpr int kNoiseNibbles = (kNoiseBits + 3) / 4;
inline constexpr int kNoiseJumps = 7; // 1, 2, 4, ... 64 frames

inline constexpr auto kNoiseJump = [] {
    std::array<std::array<std::array<std::uint32_t, 16>, kNoiseNibbles>, kNoiseJumps> tables{};
    std::array<std::uint32_t, kNoiseBits> columns{}; // image of each bit under the current map
    for (int c = 0; c < kNoiseBits; ++c) {
        std::uint32_t v = std::uint32_t{1} << c;
        for (int s = 0; s < kYmf262SlotCount; ++s) {
            v = StepNoise(v);
        }
        columns[c] = v;
    }
    const auto apply = [](const std::array<std::uint32_t, kNoiseBits>& map, std::uint32_t v) {
        std::uint32_t image = 0;
        for (int c = 0; c < kNoiseBits; ++c) {
            if ((v >> c) & 1) {
                image ^= map[c];
            }
        }
        return image;
    };
    for (int j = 0; j < kNoiseJumps; ++j) {
        for (int nibble = 0; nibble < kNoiseNibbles; ++nibble) {
            for (std::uint32_t v = 0; v < 16; ++v) {
                tables[j][nibble][v] = apply(columns, (v << (4 * nibble)) & ((1u << kNoiseBits) - 1));
            }
        }
        std::array<std::uint32_t, kNoiseBits> squared{};
        for (int c = 0; c < kNoiseBits; ++c) {
            squared[c] = apply(columns, columns[c]);
        }
        columns = squared;
    }
    return tables;
}();

inline std::uint32_t AdvanceNoiseFrames(std::uint32_t noise, int frames) {
    for (int j = 0; frames != 0; ++j, frames >>= 1) {
        if (frames & 1) {
            std::uint32_t image = 0;
            for (int nibble = 0; nibble < kNoiseNibbles; ++nibble) {
                image ^= kNoiseJump[j][nibble][(noise >> (4 * nibble)) & 15];
            }
            noise = image;
        }
    }
    return noise;
}

// Applies the noise steps a run of frames without drums left owing.
inline void SettleNoise(Ymf262State& state) {
    state.noise = AdvanceNoiseFrames(state.noise, state.noiseLag);
    state.noiseLag = 0;
}

// One frame of noise steps that nothing reads yet.
inline void OweNoiseFrame(Ymf262State& state) {
    constexpr int kLagLimit = 64;
    if (++state.noiseLag == kLagLimit) {
        SettleNoise(state);
    }
}

} // namespace ymf262
