/*
 * Turns register writes into ready-made values, so that a frame can be generated without decoding
 * registers again. Ymf262Write wakes the idle slots, then hands the value to a slot, channel or
 * chip-wide handler, which stores the raw fields and recomputes what hangs on them: rates,
 * attenuation and phase step per slot, modulation and output sources per channel, and last the
 * mixer's weights. Everything lives in one Ymf262State. Ymf262Reset has to run before the first
 * write, because it links slots to channels and channels to partners. Ymf262QueueWrite only stamps
 * a write with a time and stores it, unless its ring is full.
 */
#include "audio/Ymf262.h"

#include "audio/Ymf262Internal.h"
#include "audio/Ymf262Tables.h"

#include <bit>
#include <cstring>
#include <type_traits>

// The register side of the YMF262 model: writes, the write queue, and the cached values that
// the frame generator (Ymf262Frame.cpp) reads.

using namespace ymf262;

// Ymf262SlotOutputSource and its siblings use offsetof, which is only guaranteed to work on
// standard-layout types.
static_assert(std::is_standard_layout_v<Ymf262State>, "sources are byte offsets into the state");
// Ymf262Reset relies on this as well: it clears the whole state with memset.
static_assert(std::is_trivially_copyable_v<Ymf262State>, "a copy of a state must be an independent chip");
static_assert(sizeof(Ymf262State) < 65536, "source offsets are 16-bit");

namespace {

// Combines a 4-bit rate register with the key-scale value `ks` (0-15) into a step-table index.
// Register 14 with ks 13 gives 14 + 3 = 17, held to 15, and so 15 * 4 + 1 = 61. The result never
// passes 63, which keeps it apart from the index for rate 0: a register of 0 stays "no movement"
// however high the note.
std::uint8_t RateIndex(int rateRegister, int ks) {
    if (rateRegister == 0) {
        return kRateZeroIndex;
    }
    int rateHigh = rateRegister + (ks >> 2);
    rateHigh = rateHigh > 15 ? 15 : rateHigh;
    return static_cast<std::uint8_t>(rateHigh * 4 + (ks & 3));
}

// Whether a frame whose step is 0 would leave the level and stage as they are: no stage ends, no
// key-on reset, no jump to silence.
bool EnvelopeQuietWithoutStep(const Ymf262Slot& slot) {
    // Keyed slots in attack, decay or sustain stay in their stage; losing the key sends them to
    // release. In release it is the other way round, since a key there means a key-on reset is
    // due.
    const bool keyed = slot.key != 0;
    const int level = slot.envelopeLevel;
    // Levels 504 to 510 count as silent and are about to snap to 511. At 511 the jump has already
    // happened, so nothing is pending.
    const bool jumpsToSilence = (level & 0x1F8) == 0x1F8 && level != 0x1FF;
    switch (slot.envelopeStage) {
    case kYmf262Attack:
        return keyed && level != 0;
    case kYmf262Decay:
        // Decay ends once the top five bits of the level equal the sustain level. With sustain
        // level 4 that is at level 64, as 64 >> 4 = 4.
        return keyed && (level >> 4) != slot.sustainLevel && !jumpsToSilence;
    case kYmf262Sustain:
        return keyed && !jumpsToSilence;
    default:
        return !keyed && !jumpsToSilence;
    }
}

// Recomputes every derived field of one slot from its registers, its channel and the vibrato
// position. It has to run after any of those inputs changes, or the frame generator goes on using
// the old values.
void RefreshSlot(const Ymf262State& state, Ymf262Slot& slot) {
    const Ymf262Channel& channel = state.channels[slot.channel];
    slot.tremoloMask = slot.tremoloSource == kYmf262TremoloState ? 0xFF : 0;
    slot.feedbackShift = static_cast<std::uint8_t>(9 - channel.feedback);
    // Only a channel's first slot takes its feedback input as modulation.
    const bool feedback = channel.feedback != 0 && channel.slots[0] == slot.number;
    // An all-ones or all-zeros mask, so the feedback can be switched off with an AND instead of a
    // branch.
    slot.feedbackMask = static_cast<std::int16_t>(feedback ? -1 : 0);
    if (!feedback) {
        // What the next frame would make of it: the frame generator skips the sum for such slots.
        slot.feedbackInput = 0;
    }
    // Without key-scale rate only the top two bits of the key-scale value count: 13 becomes 3,
    // which adds nothing to the high part of the rate and 3 to its low part.
    const int ks = channel.keyScaleValue >> (slot.keyScaleRate ? 0 : 2);
    slot.rateIndex[kYmf262Attack] = RateIndex(slot.attack, ks);
    slot.rateIndex[kYmf262Decay] = RateIndex(slot.decay, ks);
    // With the envelope type set, the sustain stage gets rate 0 and holds its level until key-off.
    // Otherwise the note goes on fading at the release rate while the key is still down.
    slot.rateIndex[kYmf262Sustain] = RateIndex(slot.envelopeType ? 0 : slot.release, ks);
    slot.rateIndex[kYmf262Release] = RateIndex(slot.release, ks);
    slot.attenuationBase = static_cast<std::uint16_t>(
        slot.totalLevel * 4 + (slot.keyScaleAttenuation >> kKeyScaleLevelShift[slot.keyScaleLevel]));

    int f = channel.fnumber;
    if (slot.vibrato) {
        // Vibrato depth comes from the top three bits of the frequency number. Over the eight
        // positions it is 0, half, full, half, then the same negated. For fnumber 1023 at position
        // 2 and shift 0 the offset is +7, at position 5 it is -3. The offset is at most f >> 7, so
        // f cannot drop below 0.
        int range = (f >> 7) & 7;
        const int position = state.vibratoPosition;
        if ((position & 3) == 0) {
            range = 0;
        } else if (position & 1) {
            range >>= 1;
        }
        range >>= state.vibratoShift;
        if (position & 4) {
            range = -range;
        }
        f += range;
    }
    // Each block doubles the frequency: fnumber 580 at block 4 gives (580 << 4) >> 1 = 4640. The
    // low bit is dropped here, before the multiplier is applied, so merging the two shifts would
    // change the result.
    const std::uint32_t base = (static_cast<std::uint32_t>(f) << channel.block) >> 1;
    slot.phaseIncrement = (base * kMultiplier[slot.multiplier]) >> 1;
    // Comes last because it reads the rate indices and the attenuation base set above.
    RefreshEnvelope(slot);
}

// Higher notes are attenuated more, by 32 per block. A table entry of 50 gives 200 - 64 = 136 at
// block 6 and 200 - 224 = -24 at block 1, which is clamped to 0. The slot's key-scale level is
// applied later, as a shift in RefreshSlot.
void UpdateKeyScaleAttenuation(Ymf262State& state, Ymf262Slot& slot) {
    const Ymf262Channel& channel = state.channels[slot.channel];
    const int attenuation = kKeyScaleLevel[channel.fnumber >> 6] * 4 - (8 - channel.block) * 32;
    slot.keyScaleAttenuation = static_cast<std::uint8_t>(attenuation < 0 ? 0 : attenuation);
    RefreshSlot(state, slot);
}

// Sets the frequency a channel really sounds at, which for the second channel of a four-operator
// pair differs from its own registers. The key-scale value is the block followed by one bit of the
// fnumber: bit 9, or bit 8 when noteSelect is 1. Both slots are then refreshed, since their rates,
// attenuation and phase step all depend on it.
void SetActiveFrequency(Ymf262State& state, Ymf262Channel& channel, std::uint16_t fnumber,
                        std::uint8_t block) {
    channel.fnumber = fnumber;
    channel.block = block;
    channel.keyScaleValue =
        static_cast<std::uint8_t>((block << 1) | ((fnumber >> (9 - state.noteSelect)) & 1));
    UpdateKeyScaleAttenuation(state, state.slots[channel.slots[0]]);
    UpdateKeyScaleAttenuation(state, state.slots[channel.slots[1]]);
}

void ApplyFrequency(Ymf262State& state, Ymf262Channel& channel) {
    // The second channel of a pair plays at its partner's frequency; its registers wait until the
    // pair is split.
    if (channel.kind == kYmf262FourOpSecond) {
        return;
    }
    SetActiveFrequency(state, channel, channel.fnumberRegister, channel.blockRegister);
    if (channel.kind == kYmf262FourOpFirst) {
        SetActiveFrequency(state, state.channels[channel.partner], channel.fnumber, channel.block);
    }
}

// Keys a channel's slots on or off. The first channel of a four-operator pair keys all four slots,
// and key writes to the second are ignored. Only the note bit changes, so a slot also held by a
// drum key stays keyed. The key affects none of the other derived fields, so RefreshEnvelope is
// enough.
void SetKey(Ymf262State& state, const Ymf262Channel& channel, bool on) {
    const auto apply = [&](const Ymf262Channel& c) {
        for (std::uint8_t s : c.slots) {
            if (on) {
                state.slots[s].key |= kYmf262NoteKey;
            } else {
                state.slots[s].key &= static_cast<std::uint8_t>(~kYmf262NoteKey);
            }
            RefreshEnvelope(state.slots[s]);
        }
    };
    switch (channel.kind) {
    case kYmf262TwoOp:
    case kYmf262Rhythm:
        apply(channel);
        break;
    case kYmf262FourOpFirst:
        apply(channel);
        apply(state.channels[channel.partner]);
        break;
    default:
        break;
    }
}

// Wires the slots of a channel, or of a whole pair, by its kind and algorithm. Both must be set
// beforehand, which is why callers change `kind` first.
void SetupConnections(Ymf262State& state, Ymf262Channel& channel) {
    const Ymf262Source zero = Ymf262ZeroSource();
    Ymf262Slot& first = state.slots[channel.slots[0]];
    Ymf262Slot& second = state.slots[channel.slots[1]];
    // The outputs are left alone here, as WriteRhythm has already set them for the drums. A later
    // connection write to such a channel thus keeps its drum outputs.
    if (channel.kind == kYmf262Rhythm) {
        if (channel.number == 7 || channel.number == 8) {
            first.modulation = zero;
            second.modulation = zero;
            return;
        }
        first.modulation = Ymf262SlotFeedbackSource(first.number);
        second.modulation = (channel.algorithm & 1) == 0 ? Ymf262SlotOutputSource(first.number) : zero;
        return;
    }
    // Marks the first channel of a pair; the wiring of all four slots is done through the second.
    if (channel.algorithm & 0x08) {
        return;
    }
    // `channel` is the second of the pair and `partner` the first, so the slots run p1, p2, c1,
    // c2. The first channel's outputs are silenced and everything audible goes through this
    // channel, whose masks alone decide where the pair is heard.
    if (channel.algorithm & 0x04) {
        Ymf262Channel& partner = state.channels[channel.partner];
        for (Ymf262Source& out : partner.outputs) {
            out = zero;
        }
        const int p1 = partner.slots[0];
        const int p2 = partner.slots[1];
        const int c1 = channel.slots[0];
        const int c2 = channel.slots[1];
        state.slots[p1].modulation = Ymf262SlotFeedbackSource(p1);
        for (Ymf262Source& out : channel.outputs) {
            out = zero;
        }
        switch (channel.algorithm & 3) {
        // One chain: p1 into p2 into c1 into c2, and only c2 is heard.
        case 0:
            state.slots[p2].modulation = Ymf262SlotOutputSource(p1);
            state.slots[c1].modulation = Ymf262SlotOutputSource(p2);
            state.slots[c2].modulation = Ymf262SlotOutputSource(c1);
            channel.outputs[0] = Ymf262SlotOutputSource(c2);
            break;
        // Two chains of two, p1 into p2 and c1 into c2, added together.
        case 1:
            state.slots[p2].modulation = Ymf262SlotOutputSource(p1);
            state.slots[c1].modulation = zero;
            state.slots[c2].modulation = Ymf262SlotOutputSource(c1);
            channel.outputs[0] = Ymf262SlotOutputSource(p2);
            channel.outputs[1] = Ymf262SlotOutputSource(c2);
            break;
        // p1 alone, plus the chain p2 into c1 into c2.
        case 2:
            state.slots[p2].modulation = zero;
            state.slots[c1].modulation = Ymf262SlotOutputSource(p2);
            state.slots[c2].modulation = Ymf262SlotOutputSource(c1);
            channel.outputs[0] = Ymf262SlotOutputSource(p1);
            channel.outputs[1] = Ymf262SlotOutputSource(c2);
            break;
        // p1 alone, p2 into c1, and c2 alone, all three added.
        default:
            state.slots[p2].modulation = zero;
            state.slots[c1].modulation = Ymf262SlotOutputSource(p2);
            state.slots[c2].modulation = zero;
            channel.outputs[0] = Ymf262SlotOutputSource(p1);
            channel.outputs[1] = Ymf262SlotOutputSource(c1);
            channel.outputs[2] = Ymf262SlotOutputSource(c2);
            break;
        }
        return;
    }
    // Connected even when the feedback is 0: RefreshSlot then keeps feedbackInput at 0, so a
    // change of feedback needs no rewiring.
    first.modulation = Ymf262SlotFeedbackSource(first.number);
    for (Ymf262Source& out : channel.outputs) {
        out = zero;
    }
    if ((channel.algorithm & 1) == 0) {
        second.modulation = Ymf262SlotOutputSource(first.number);
        channel.outputs[0] = Ymf262SlotOutputSource(second.number);
    } else {
        second.modulation = zero;
        channel.outputs[0] = Ymf262SlotOutputSource(first.number);
        channel.outputs[1] = Ymf262SlotOutputSource(second.number);
    }
}

// Derives the algorithm from the connection bits and rewires. For a pair, 0x04 marks four
// operators and the first channel's bit ranks above the second's: connections 1 and 0 give 0x06,
// case 2 in SetupConnections. Writing either channel of the pair leads to the same result, with
// 0x08 on the first.
void UpdateAlgorithm(Ymf262State& state, Ymf262Channel& channel) {
    if (channel.kind == kYmf262FourOpFirst) {
        Ymf262Channel& partner = state.channels[channel.partner];
        partner.algorithm = static_cast<std::uint8_t>(0x04 | (channel.connection << 1) | partner.connection);
        channel.algorithm = 0x08;
        SetupConnections(state, partner);
    } else if (channel.kind == kYmf262FourOpSecond) {
        Ymf262Channel& partner = state.channels[channel.partner];
        channel.algorithm = static_cast<std::uint8_t>(0x04 | (partner.connection << 1) | channel.connection);
        partner.algorithm = 0x08;
        SetupConnections(state, channel);
    } else {
        channel.algorithm = channel.connection;
        SetupConnections(state, channel);
    }
}

void WriteFourOpPairing(Ymf262State& state, std::uint8_t value) {
    for (int bit = 0; bit < 6; ++bit) {
        // Bits 0-2 pair channels 0-2 with 3-5, and bits 3-5 pair 9-11 with 12-14: bit 4 gives
        // channel 10 and its partner 13. The rhythm channels 6-8 are never touched, so overwriting
        // `kind` cannot take them out of rhythm mode.
        const int c = bit < 3 ? bit : bit + 6;
        Ymf262Channel& first = state.channels[c];
        Ymf262Channel& second = state.channels[c + 3];
        if ((value >> bit) & 1) {
            first.kind = kYmf262FourOpFirst;
            second.kind = kYmf262FourOpSecond;
            SetActiveFrequency(state, second, first.fnumber, first.block);
            UpdateAlgorithm(state, first);
        } else {
            first.kind = kYmf262TwoOp;
            second.kind = kYmf262TwoOp;
            // Back to the frequency in its own registers, including writes that arrived while it
            // was paired.
            SetActiveFrequency(state, second, second.fnumberRegister, second.blockRegister);
            UpdateAlgorithm(state, first);
            // Both need rewiring after a split, because the pair had silenced the first channel's
            // outputs and put its own sources in the second's.
            UpdateAlgorithm(state, second);
        }
    }
}

// Changes only the drum bit, so a note key on the same slot is kept.
void SetDrumKey(Ymf262Slot& slot, bool on) {
    if (on) {
        slot.key |= kYmf262DrumKey;
    } else {
        slot.key &= static_cast<std::uint8_t>(~kYmf262DrumKey);
    }
    RefreshEnvelope(slot);
}

void WriteRhythm(Ymf262State& state, std::uint8_t value) {
    state.tremoloShift = (value & 0x80) ? 2 : 4;
    state.vibratoShift = (value & 0x40) ? 0 : 1;
    // The vibrato depth goes into every slot's phase increment, so all of them have to be
    // recomputed.
    RefreshAllSlots(state);
    state.rhythm = value & 0x3F;
    Ymf262Channel& c6 = state.channels[6];
    Ymf262Channel& c7 = state.channels[7];
    Ymf262Channel& c8 = state.channels[8];
    if (state.rhythm & 0x20) {
        const Ymf262Source zero = Ymf262ZeroSource();
        // Drum slots are listed twice and so count double in the mix. Only the second slot of
        // channel 6 is heard, whatever its connection bit says.
        c6.outputs[0] = c6.outputs[1] = Ymf262SlotOutputSource(c6.slots[1]);
        c6.outputs[2] = c6.outputs[3] = zero;
        for (Ymf262Channel* c : {&c7, &c8}) {
            c->outputs[0] = c->outputs[1] = Ymf262SlotOutputSource(c->slots[0]);
            c->outputs[2] = c->outputs[3] = Ymf262SlotOutputSource(c->slots[1]);
        }
        for (Ymf262Channel* c : {&c6, &c7, &c8}) {
            c->kind = kYmf262Rhythm;
            SetupConnections(state, *c);
        }
        // A value of 0x31 turns rhythm mode on (0x20) and keys the bass drum (0x10) and the hi-hat
        // (0x01); the other drums are keyed off by the same write.
        SetDrumKey(state.slots[c7.slots[0]], state.rhythm & 0x01); // hi-hat
        SetDrumKey(state.slots[c8.slots[1]], state.rhythm & 0x02); // top cymbal
        SetDrumKey(state.slots[c8.slots[0]], state.rhythm & 0x04); // tom-tom
        SetDrumKey(state.slots[c7.slots[1]], state.rhythm & 0x08); // snare
        SetDrumKey(state.slots[c6.slots[0]], state.rhythm & 0x10); // bass drum
        SetDrumKey(state.slots[c6.slots[1]], state.rhythm & 0x10);
    } else {
        for (Ymf262Channel* c : {&c6, &c7, &c8}) {
            c->kind = kYmf262TwoOp;
            // Restores the melodic wiring from `algorithm`, which UpdateAlgorithm kept current
            // during rhythm mode.
            SetupConnections(state, *c);
            SetDrumKey(state.slots[c->slots[0]], false);
            SetDrumKey(state.slots[c->slots[1]], false);
        }
    }
}

// Counts how often each slot reaches each output, so the mixer can use one weighted sum instead of
// following sources. It must run after any change to a channel's outputs or masks. A drum slot
// listed twice on a channel open to A and B gets weight 2 in both.
void RebuildMixSources(Ymf262State& state) {
    std::memset(state.mixWeights, 0, sizeof state.mixWeights);
    for (const Ymf262Channel& channel : state.channels) {
        for (Ymf262Source source : channel.outputs) {
            for (int slot = 0; slot < kYmf262SlotCount; ++slot) {
                // The state's zero matches no slot offset, so unused outputs add nothing.
                if (source.offset != Ymf262SlotOutputSource(slot).offset) {
                    continue;
                }
                for (int out = 0; out < 4; ++out) {
                    state.mixWeights[out][slot] += channel.masks[out] != 0 ? 1 : 0;
                }
            }
        }
    }
    state.mixesCD = 0;
    for (int out = 2; out < 4; ++out) {
        for (int slot = 0; slot < kYmf262SlotCount; ++slot) {
            state.mixesCD |= state.mixWeights[out][slot] != 0 ? 1 : 0;
        }
    }
}

void WriteSlotRegister(Ymf262State& state, Ymf262Slot& slot, int group, std::uint8_t value) {
    switch (group) {
    case 0x20:
        slot.tremoloSource = (value & 0x80) ? kYmf262TremoloState : kYmf262TremoloZero;
        slot.vibrato = (value >> 6) & 1;
        slot.envelopeType = (value >> 5) & 1;
        slot.keyScaleRate = (value >> 4) & 1;
        slot.multiplier = value & 0x0F;
        break;
    case 0x40:
        slot.keyScaleLevel = (value >> 6) & 3;
        slot.totalLevel = value & 0x3F;
        UpdateKeyScaleAttenuation(state, slot);
        break;
    case 0x60:
        slot.attack = value >> 4;
        slot.decay = value & 0x0F;
        break;
    case 0x80:
        slot.sustainLevel = value >> 4;
        // The highest setting means decay almost to silence: 31 matches levels from 496 up,
        // whereas 15 would already stop at 240.
        if (slot.sustainLevel == 0x0F) {
            slot.sustainLevel = 0x1F;
        }
        slot.release = value & 0x0F;
        break;
    default: // 0xE0
        // The mask applies when the register is written; switching the mode in Ymf262Write leaves
        // a stored waveform as it is.
        slot.waveform = value & (state.opl3Mode ? 7 : 3);
        break;
    }
    RefreshSlot(state, slot);
}

void WriteChannelRegister(Ymf262State& state, Ymf262Channel& channel, int group, std::uint8_t value) {
    switch (group) {
    case 0xA0:
        // The 10-bit frequency number is spread over two registers, and each write keeps the
        // other's bits. 0x44 here followed by 0x32 in the 0xB0 group gives fnumber 0x244 = 580,
        // block 4 and key on.
        channel.fnumberRegister = static_cast<std::uint16_t>((channel.fnumberRegister & 0x300) | value);
        ApplyFrequency(state, channel);
        break;
    case 0xB0:
        channel.fnumberRegister =
            static_cast<std::uint16_t>((channel.fnumberRegister & 0xFF) | ((value & 3) << 8));
        channel.blockRegister = (value >> 2) & 7;
        ApplyFrequency(state, channel);
        SetKey(state, channel, (value & 0x20) != 0);
        break;
    default: // 0xC0
        channel.feedback = (value >> 1) & 7;
        channel.connection = value & 1;
        // The feedback shift and mask of the slots depend on the value just stored.
        RefreshSlot(state, state.slots[channel.slots[0]]);
        RefreshSlot(state, state.slots[channel.slots[1]]);
        UpdateAlgorithm(state, channel);
        if (state.opl3Mode) {
            for (int i = 0; i < 4; ++i) {
                // Bits 4 to 7 open outputs A to D: 0x31 opens A and B and sets the connection bit.
                // Ymf262Write rebuilds the mix weights after this.
                channel.masks[i] = ((value >> (4 + i)) & 1) ? 0xFFFF : 0;
            }
        } else {
            channel.masks[0] = channel.masks[1] = 0xFFFF;
            channel.masks[2] = channel.masks[3] = 0;
        }
        break;
    }
}

} // namespace

namespace ymf262 {

// Recomputes the fields that tell the frame generator whether the envelope can move. Needed after
// any change of level, stage, key or rates.
void RefreshEnvelope(Ymf262Slot& slot) {
    const int stage = slot.envelopeStage;
    // A key on a slot in release restarts the note, so the attack rate is already in force
    // although the stage has not changed yet.
    const bool reset = slot.key != 0 && stage == kYmf262Release;
    slot.envelopeRate = slot.rateIndex[reset ? int{kYmf262Attack} : stage];
    slot.quietRate = EnvelopeQuietWithoutStep(slot) ? slot.envelopeRate : kBusyRateIndex;
    slot.envelopeBase = static_cast<std::uint16_t>(slot.envelopeLevel + slot.attenuationBase);
}

// Every idle slot becomes active again, its phase brought up to where it would be had it been
// generated all along (its increment cannot have changed while it was idle: every change wakes
// the slots first).
void WakeAllSlots(Ymf262State& state) {
    // Masked because `activeSlots` has more bits than there are slots.
    std::uint64_t idle = ~state.activeSlots & kAllSlots;
    while (idle != 0) {
        Ymf262Slot& slot = state.slots[std::countr_zero(idle)];
        idle &= idle - 1;
        // For a slot idle since frame 100 and woken at frame 103, three frames were skipped. The
        // last of them would have output the phase after two increments and left it after three,
        // which is what the lines below restore. Truncating to 32 bits matches the wrap of adding
        // step by step.
        const std::uint64_t skipped = state.frameNumber - slot.idleSince;
        if (skipped > 0 && slot.phaseIncrement != 0) {
            const auto before = static_cast<std::uint32_t>(slot.phase + (skipped - 1) * slot.phaseIncrement);
            slot.phaseOutput = static_cast<std::uint16_t>(before >> 9);
            slot.phase = before + slot.phaseIncrement;
        }
    }
    state.activeSlots = kAllSlots;
    state.silentSlots = 0;
}

// For changes to an input all slots share, such as the vibrato depth.
void RefreshAllSlots(Ymf262State& state) {
    for (Ymf262Slot& slot : state.slots) {
        RefreshSlot(state, slot);
    }
}

} // namespace ymf262

Ymf262Source Ymf262ZeroSource() {
    return {static_cast<std::uint16_t>(offsetof(Ymf262State, zero))};
}

Ymf262Source Ymf262SlotOutputSource(int slot) {
    return {static_cast<std::uint16_t>(offsetof(Ymf262State, slots) + slot * sizeof(Ymf262Slot) +
                                       offsetof(Ymf262Slot, output))};
}

Ymf262Source Ymf262SlotFeedbackSource(int slot) {
    return {static_cast<std::uint16_t>(offsetof(Ymf262State, slots) + slot * sizeof(Ymf262Slot) +
                                       offsetof(Ymf262Slot, feedbackInput))};
}

void Ymf262Reset(Ymf262State& state) {
    // Also empties the write queue, since no entry keeps its pending bit.
    std::memset(&state, 0, sizeof state);
    const Ymf262Source zero = Ymf262ZeroSource();
    for (int i = 0; i < kYmf262SlotCount; ++i) {
        Ymf262Slot& slot = state.slots[i];
        slot.modulation = zero;
        slot.tremoloSource = kYmf262TremoloZero;
        slot.envelopeLevel = 0x1FF;
        slot.envelopeOutput = 0x1FF;
        // Silent and in release, so that the first key-on counts as a reset and starts an attack.
        slot.envelopeStage = kYmf262Release;
        slot.number = static_cast<std::uint8_t>(i);
    }
    for (int c = 0; c < kYmf262ChannelCount; ++c) {
        Ymf262Channel& channel = state.channels[c];
        channel.slots[0] = kChannelFirstSlot[c];
        // The two slots of a channel are always three apart.
        channel.slots[1] = static_cast<std::uint8_t>(kChannelFirstSlot[c] + 3);
        state.slots[channel.slots[0]].channel = static_cast<std::uint8_t>(c);
        state.slots[channel.slots[1]].channel = static_cast<std::uint8_t>(c);
        // In each bank of nine the first three channels pair with the next three and the last
        // three have no partner: 10 goes with 13, 13 with 10, and 16 stays alone.
        const int inBank = c % 9;
        if (inBank < 3) {
            channel.partner = static_cast<std::uint8_t>(c + 3);
        } else if (inBank < 6) {
            channel.partner = static_cast<std::uint8_t>(c - 3);
        } else {
            channel.partner = kYmf262NoPartner;
        }
        for (Ymf262Source& out : channel.outputs) {
            out = zero;
        }
        channel.kind = kYmf262TwoOp;
        channel.masks[0] = channel.masks[1] = 0xFFFF;
        channel.masks[2] = channel.masks[3] = 0;
        channel.number = static_cast<std::uint8_t>(c);
        SetupConnections(state, channel);
    }
    // A feedback shift register that started at 0 would never leave it.
    state.noise = 1;
    state.tremoloShift = 4;
    state.vibratoShift = 1;
    state.activeSlots = kAllSlots;
    state.idleCheckCountdown = kIdleCheckAfterWrite;
    // Has to wait until both loops are done, as it needs each slot's channel and number; the mix
    // weights need the finished outputs and masks.
    RefreshAllSlots(state);
    RebuildMixSources(state);
}

void Ymf262Write(Ymf262State& state, std::uint16_t reg, std::uint8_t value) {
    // Comes before anything is changed, because the skipped frames have to be caught up with the
    // old phase increments.
    if (state.activeSlots != kAllSlots) {
        WakeAllSlots(state);
    }
    state.idleCheckCountdown = kIdleCheckAfterWrite;
    const int bank = (reg >> 8) & 1;
    const int low = reg & 0xFF;
    const int group = low & 0xF0;
    switch (group) {
    case 0x00:
        if (bank == 0 && low == 0x08) {
            // Only stored here; a channel's key-scale value takes it up when its frequency is next
            // set.
            state.noteSelect = (value >> 6) & 1;
        } else if (bank == 1 && low == 0x04) {
            WriteFourOpPairing(state, value);
            RebuildMixSources(state);
        } else if (bank == 1 && low == 0x05) {
            state.opl3Mode = value & 1;
        }
        break;
    case 0x20:
    case 0x30:
    case 0x40:
    case 0x50:
    case 0x60:
    case 0x70:
    case 0x80:
    case 0x90:
    case 0xE0:
    case 0xF0: {
        // Slot registers cover 32 addresses per group, and the table gives a negative number for
        // those without a slot.
        const int slot = kRegisterSlot[low & 0x1F];
        if (slot >= 0) {
            WriteSlotRegister(state, state.slots[18 * bank + slot], group & 0xE0, value);
        }
        break;
    }
    case 0xA0:
    case 0xB0:
    case 0xC0:
        // Tested first because 0xBD lies in the 0xB0 group but belongs to no channel. In bank 1
        // the same address does nothing, as 13 is above 8.
        if (bank == 0 && low == 0xBD) {
            WriteRhythm(state, value);
            RebuildMixSources(state);
        } else if ((low & 0x0F) <= 8) {
            // Register 0x1B2 is bank 1, group 0xB0, and so channel 9 + 2 = 11.
            WriteChannelRegister(state, state.channels[9 * bank + (low & 0x0F)], group, value);
            if (group == 0xC0) {
                RebuildMixSources(state);
            }
        }
        break;
    default:
        break;
    }
}

// Appends a write to the ring, with its time stamp. The pending bit tells a used entry from a free
// one, so a tail entry still pending means the ring is full and that entry is the oldest.
void Ymf262QueueWrite(Ymf262State& state, std::uint16_t reg, std::uint8_t value) {
    Ymf262QueuedWrite& entry = state.writeQueue[state.queueTail];
    if (entry.reg & kPendingBit) {
        // Full: the oldest write goes to the chip now rather than the new one being lost.
        Ymf262Write(state, entry.reg & 0x1FF, entry.value);
        state.queueHead = (state.queueTail + 1) % kYmf262QueueSize;
        // Moves the queue's clock to the time that write was due, so the new entry cannot be
        // stamped earlier.
        state.queueTime = entry.time;
    }
    entry.reg = static_cast<std::uint16_t>((reg & 0x1FF) | kPendingBit);
    entry.value = value;
    // Two after the previous write, but not before the queue's present time. With the last write
    // at 100 and the clock at 90 this gives 102; with the clock at 500 it gives 500, and the next
    // write gets 502.
    std::uint64_t time = state.queueLastTime + 2;
    if (time < state.queueTime) {
        time = state.queueTime;
    }
    entry.time = time;
    state.queueLastTime = time;
    state.queueTail = (state.queueTail + 1) % kYmf262QueueSize;
}
