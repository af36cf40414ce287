/*
 * Drives an emulated YMF262 (OPL3) FM chip through its registers and checks the samples and state
 * that come out. Many tests build a list of register writes stamped with frame numbers; RunScript
 * plays it into a freshly reset chip, and small helpers reduce the four-output frames to a pitch,
 * a peak or a checksum. Others poke a chip directly and read its slots and channels, or feed the
 * same writes to two chips rendered in different ways and demand equal samples. The closing test
 * pairs scripts with a property and a checksum kept in a text file. The order of writes matters,
 * because the mode bit affects how later ones are decoded.
 */
#include "audio/Ymf262.h"
#include "audio/Ymf262Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Frame = std::array<std::int16_t, 4>;

std::unique_ptr<Ymf262State> MakeChip() {
  auto state = std::make_unique<Ymf262State>();
  Ymf262Reset(*state);
  return state;
}

// Continues from wherever the state stands, so two calls in a row give one unbroken stretch of
// sound. Several tests drop the result and call this only to move the chip forward in time.
std::vector<Frame> Render(Ymf262State &state, int frames) {
  std::vector<Frame> out(static_cast<std::size_t>(frames));
  for (Frame &f : out) {
    Ymf262Render4(state, f.data());
  }
  return out;
}

struct Write {
  int frame; // applied before this frame is generated
  std::uint16_t reg;
  std::uint8_t value;
};

// The writes must be sorted by frame, because the cursor only moves forward: an early write listed
// behind a later one waits for it. All writes for frame 0 go in before the first sample, one
// stamped 20000 first affects out[20000], and one stamped at or past the frame count is not
// applied. Ymf262Write is used rather than the queue, so no queue delay comes in between.
std::vector<Frame> RunScript(const std::vector<Write> &writes, int frames) {
  auto chip = MakeChip();
  std::vector<Frame> out(static_cast<std::size_t>(frames));
  std::size_t next = 0;
  for (int i = 0; i < frames; ++i) {
    while (next < writes.size() && writes[next].frame <= i) {
      Ymf262Write(*chip, writes[next].reg, writes[next].value);
      ++next;
    }
    Ymf262Render4(*chip, out[static_cast<std::size_t>(i)].data());
  }
  return out;
}

// Picks one output (0 to 3 for A to D) over the half-open range from..to. A negative end means up
// to the last frame; an explicit end must not exceed the number of frames, as it is not clamped.
std::vector<std::int16_t> Output(const std::vector<Frame> &frames, int which,
                                 int from = 0, int to = -1) {
  if (to < 0) {
    to = static_cast<int>(frames.size());
  }
  std::vector<std::int16_t> out;
  for (int i = from; i < to; ++i) {
    out.push_back(
        frames[static_cast<std::size_t>(i)][static_cast<std::size_t>(which)]);
  }
  return out;
}

// Rises from "not above zero" to "above zero": once per period for most
// waveforms.
int CountRises(const std::vector<std::int16_t> &s) {
  int rises = 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    // Zero counts as "not above", so a wave that rests on zero on its way up is counted once: -3,
    // 0, 5 gives a single rise, at the 5.
    if (s[i - 1] <= 0 && s[i] > 0) {
      ++rises;
    }
  }
  return rises;
}

// From the first to the last rise, so that a window holding few periods still
// measures well.
double PitchHz(const std::vector<std::int16_t> &s) {
  std::vector<std::size_t> rises;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] <= 0 && s[i] > 0) {
      rises.push_back(i);
    }
  }
  // One rise bounds no period, so the answer is 0 Hz, which fails a comparison with a real pitch
  // instead of dividing by zero.
  if (rises.size() < 2) {
    return 0.0;
  }
  // N rises enclose N - 1 periods. Rises at 100, 200 and 300 are two periods in 200 frames, which
  // gives the frame rate divided by 100.
  return static_cast<double>(rises.size() - 1) * kYmf262FrameRate /
         static_cast<double>(rises.back() - rises.front());
}

int Peak(const std::vector<std::int16_t> &s) {
  int peak = 0;
  for (std::int16_t v : s) {
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits. An empty
    // input gives a peak of 0.
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  return peak;
}

bool AllZero(const std::vector<std::int16_t> &s) {
  return std::all_of(s.begin(), s.end(), [](std::int16_t v) { return v == 0; });
}

// A released operator still gives -1 through its negative half (the complement
// of 0); in rhythm mode ten operator outputs feed one output, so silence there
// is anything within -10..0.
bool Silent(const std::vector<std::int16_t> &s) {
  return std::all_of(s.begin(), s.end(),
                     [](std::int16_t v) { return v >= -10 && v <= 0; });
}

// True when some shift of 1..maxLag frames repeats the whole window exactly.
bool IsPeriodic(const std::vector<std::int16_t> &s, std::size_t window,
                std::size_t maxLag) {
  // The highest index read is window - 1 + maxLag, so the caller must supply at least window +
  // maxLag samples. The callers here pass 8000 samples with a window of 2000 and lags up to 4000,
  // which reads no further than index 5999. A constant signal counts as periodic, at lag 1.
  for (std::size_t lag = 1; lag <= maxLag; ++lag) {
    bool same = true;
    for (std::size_t i = 0; i < window && same; ++i) {
      same = s[i] == s[i + lag];
    }
    if (same) {
      return true;
    }
  }
  return false;
}

// FNV-1a over each sample's low byte and then its high byte, taken by shifting, so the sum does
// not depend on the byte order of the host. The cast to unsigned makes -1 hash as FF FF. Output
// order is part of the sum: swapping two outputs that differ changes it.
std::uint64_t Checksum(const std::vector<Frame> &frames) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const Frame &f : frames) {
    for (std::int16_t v : f) {
      const auto u = static_cast<std::uint16_t>(v);
      for (int b = 0; b < 2; ++b) {
        hash ^= (u >> (8 * b)) & 0xFF;
        hash *= 1099511628211ull;
      }
    }
  }
  return hash;
}

// A plain sine voice on channel `ch` of bank 0: the modulator is silent, the
// carrier holds at sustain level `sl` with the given attack, decay and release.
std::vector<Write> SineVoice(int ch, int attack, int decay, int sl, int release,
                             int wave = 0) {
  // Operator register offsets come in groups of eight with six in use, and the carrier sits three
  // above its modulator. Channels 0-2 start at 0x00, 3-5 at 0x08 and 6-8 at 0x10, so channel 4
  // gets modulator 0x09 and carrier 0x0C.
  const int mod = ch < 3 ? ch : (ch < 6 ? ch + 5 : ch + 10);
  const int car = mod + 3;
  // Neither pitch nor key is set here; the caller adds the 0xA0 and 0xB0 writes, and may override
  // a register by writing it again afterwards. Attack, decay, sl and release must each fit in four
  // bits, or they spill into the neighbouring field or out of the byte. The final 0x30 opens
  // outputs A and B with no feedback and the operators in series.
  return {
      {0, static_cast<std::uint16_t>(0x20 + mod), 0x01},
      {0, static_cast<std::uint16_t>(0x40 + mod), 0x3F},
      {0, static_cast<std::uint16_t>(0x60 + mod), 0xFF},
      {0, static_cast<std::uint16_t>(0x80 + mod), 0x0F},
      {0, static_cast<std::uint16_t>(0x20 + car), 0x21},
      {0, static_cast<std::uint16_t>(0x40 + car), 0x00},
      {0, static_cast<std::uint16_t>(0x60 + car),
       static_cast<std::uint8_t>(attack << 4 | decay)},
      {0, static_cast<std::uint16_t>(0x80 + car),
       static_cast<std::uint8_t>(sl << 4 | release)},
      {0, static_cast<std::uint16_t>(0xE0 + car),
       static_cast<std::uint8_t>(wave)},
      {0, static_cast<std::uint16_t>(0xC0 + ch), 0x30},
  };
}

std::vector<Write> Concat(std::vector<Write> a, const std::vector<Write> &b) {
  // The sort has to be stable: writes for the same frame keep their order, with those of `a` ahead
  // of those of `b`. Callers rely on this to set the mode bit before a voice, or to key a note
  // after its operators are set up.
  a.insert(a.end(), b.begin(), b.end());
  std::stable_sort(a.begin(), a.end(), [](const Write &x, const Write &y) {
    return x.frame < y.frame;
  });
  return a;
}

// f-number 0x244 at block 4 is 440 Hz at the chip's rate.
constexpr std::uint8_t kA440Low = 0x44;
// Bit 5 is the key, bits 2-4 the block and the low two bits the top of the f-number (0x244 >> 8 =
// 2), which makes 0x32. The key-off value, 0x12, differs only in the key bit, so the note keeps
// its pitch through the release.
constexpr std::uint8_t kA440HighKeyOn = 0x20 | (4 << 2) | 0x02;
constexpr std::uint8_t kA440HighKeyOff = (4 << 2) | 0x02;

// ---------------------------------------------------------------------------------------------

TEST(Ymf262Tables, AnchorsAndFormulas) {
  // The ends worked out by hand: -log2(sin(0.5 * pi / 512)) * 256 is about 2137.2, and 2^(255/256)
  // * 1024 about 2042.5. Entry 248 is the first whose logarithm rounds to 0, at about 0.39, while
  // entry 247 comes to about 0.503 and rounds to 1.
  EXPECT_EQ(ymf262::kLogSine[0], 2137);
  for (int i = 248; i < 256; ++i) {
    EXPECT_EQ(ymf262::kLogSine[static_cast<std::size_t>(i)], 0) << i;
  }
  EXPECT_EQ(ymf262::kExponent[0], 2042);
  EXPECT_EQ(ymf262::kExponent[255], 1024);
  // The compile-time maths must agree with the run-time library entry by entry.
  const double pi = std::acos(-1.0);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    // The half step places each entry in the middle of its slice of the quarter wave, so the sine
    // is never 0 and the logarithm stays finite.
    const double logSine = -std::log2(std::sin((i + 0.5) * pi / 512.0)) * 256.0;
    EXPECT_EQ(ymf262::kLogSine[static_cast<std::size_t>(i)],
              std::lround(std::max(0.0, logSine)));
    EXPECT_EQ(ymf262::kExponent[static_cast<std::size_t>(i)],
              std::lround(std::exp2((255 - i) / 256.0) * 1024.0));
    // Both tables must fall or stay level from one entry to the next. Entry 0 has no predecessor
    // to be compared with.
    if (i > 0) {
      EXPECT_LE(ymf262::kLogSine[static_cast<std::size_t>(i)],
                ymf262::kLogSine[static_cast<std::size_t>(i - 1)]);
      EXPECT_LE(ymf262::kExponent[static_cast<std::size_t>(i)],
                ymf262::kExponent[static_cast<std::size_t>(i - 1)]);
    }
  }
}

TEST(Ymf262, ResetChipIsSilentOnAllOutputs) {
  auto chip = MakeChip();
  Ymf262Write(*chip, 0x105, 1);
  for (const Frame &f : Render(*chip, 5000)) {
    // Demands exact zeros, which is stricter than Silent with its small negative allowance. ASSERT
    // stops at the first bad frame instead of reporting thousands.
    ASSERT_EQ(f, (Frame{0, 0, 0, 0}));
  }
}

TEST(Ymf262, CopiedStateIsAnIndependentChip) {
  auto a = MakeChip();
  for (const Write &w :
       Concat(SineVoice(0, 12, 4, 2, 6),
              {{0, 0xA0, kA440Low}, {0, 0xB0, kA440HighKeyOn}})) {
    Ymf262Write(*a, w.reg, w.value);
  }
  // The copy is taken after 100 frames, with the note under way, so it has to carry running phases
  // and envelopes and not just register contents. The original is then rendered to the end before
  // the copy starts; anything the two shared would have moved on by then and the outputs would
  // differ.
  Render(*a, 100);
  auto b = std::make_unique<Ymf262State>(*a);
  const auto fromA = Render(*a, 2000);
  const auto fromB = Render(*b, 2000);
  EXPECT_EQ(fromA, fromB);
  // Two silent chips would also compare equal, so the note has to be heard for the match to mean
  // anything.
  EXPECT_FALSE(AllZero(Output(fromB, 0)));
}

// ---------------------------------------------------------------------------------------------
// Register decoding

bool SameBytes(const Ymf262State &a, const Ymf262State &b) {
  // Compares raw bytes, padding included. That is why the caller clones the chip with memcpy: a
  // member-wise copy need not carry padding bytes over, and the comparison could then fail with
  // every field equal.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Ymf262Registers, WritesWithoutATargetChangeNothing) {
  const struct {
    const char *name;
    std::uint16_t reg;
  } cases[] = {
      {"slot offset 0x06 has no slot", 0x26},
      {"slot offset 0x0E has no slot", 0x4E},
      {"slot offset 0x16 has no slot", 0x76},
      {"slot offset 0x1F has no slot", 0xFF},
      {"channel 9 of bank 0 (f-number)", 0xA9},
      {"channel 9 of bank 0 (key)", 0xB9},
      {"channel 15 of bank 1 (connection)", 0x1CF},
      {"rhythm register in bank 1", 0x1BD},
      {"note select in bank 1", 0x108},
      {"pairing in bank 0", 0x004},
      {"mode bit in bank 0", 0x005},
      {"test register", 0x001},
      {"timer register", 0x002},
      {"unused 0xD0 group", 0x0D3},
  };
  auto base = MakeChip();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto chip = std::make_unique<Ymf262State>();
    std::memcpy(chip.get(), base.get(), sizeof(Ymf262State));
    // Writing 0xFF sets every data bit, so a register wrongly decoded into some field is likely to
    // leave a mark whichever bits that field uses.
    Ymf262Write(*chip, c.reg, 0xFF);
    EXPECT_TRUE(SameBytes(*chip, *base));
  }
}

// A slot number is the offset minus two for each full group of eight before it, plus 18 for bank
// 1. Offset 0x15 is 21 - 4 = 17, and 0x12D is 13 - 2 + 18 = 29. Only nine address bits count, so
// 0x321 acts as 0x121 and reaches slot 19.
TEST(Ymf262Registers, BankAndSlotAddressing) {
  const struct {
    const char *name;
    std::uint16_t reg;
    int slot;
  } cases[] = {
      {"bank 0 first slot", 0x20, 0},
      {"bank 0 offset 0x08", 0x28, 6},
      {"bank 0 offset 0x15", 0x35, 17},
      {"bank 1 first slot", 0x120, 18},
      {"bank 1 offset 0x0D", 0x12D, 29},
      {"bank 1 offset 0x15", 0x135, 35},
      {"bits above 8 ignored", 0x220, 0},
      {"bits above 8 ignored, bank 1", 0x321, 19},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto chip = MakeChip();
    Ymf262Write(*chip, c.reg, 0x07);
    // Every slot is looked at, not just the target, so a write that lands in a second slot as well
    // is caught.
    for (int s = 0; s < kYmf262SlotCount; ++s) {
      EXPECT_EQ(chip->slots[s].multiplier, s == c.slot ? 7 : 0) << "slot " << s;
    }
  }
  auto chip = MakeChip();
  // Channel 8 of bank 1 is channel 9 + 8 = 17. The value 0x0E splits into block 3 (0x0E >> 2) and
  // high f-number bits 2, which join the low byte 0x55 to give 0x255. Channel 8 must stay
  // untouched, which shows that the bank bit was not dropped.
  Ymf262Write(*chip, 0x1A8, 0x55);
  Ymf262Write(*chip, 0x1B8, 0x0E);
  EXPECT_EQ(chip->channels[17].fnumber, 0x255);
  EXPECT_EQ(chip->channels[17].block, 3);
  EXPECT_EQ(chip->channels[8].fnumber, 0);
}

TEST(Ymf262Registers, OutputMasksFollowTheModeBit) {
  auto chip = MakeChip();
  Ymf262Write(*chip, 0xC0, 0xA0); // asks for B and D only
  // With the mode bit off the routing bits have no say: A and B are open and C and D shut,
  // although the value asks for the opposite in A and C's favour not at all and names B and D.
  EXPECT_EQ(chip->channels[0].masks[0], 0xFFFF);
  EXPECT_EQ(chip->channels[0].masks[1], 0xFFFF);
  EXPECT_EQ(chip->channels[0].masks[2], 0);
  EXPECT_EQ(chip->channels[0].masks[3], 0);
  Ymf262Write(*chip, 0x105, 1);
  // The same value is written again after the mode bit is set, and only then are the masks
  // checked. The test therefore promises nothing about masks set up before the mode change until
  // their register is rewritten.
  Ymf262Write(*chip, 0xC0, 0xA0);
  EXPECT_EQ(chip->channels[0].masks[0], 0);
  EXPECT_EQ(chip->channels[0].masks[1], 0xFFFF);
  EXPECT_EQ(chip->channels[0].masks[2], 0);
  EXPECT_EQ(chip->channels[0].masks[3], 0xFFFF);
}

TEST(Ymf262Registers, OutputsCarryTheirChannelsAndBAndDTrailByOneFrame) {
  // Channel 0 goes to A and C, channel 9 (bank 1) to B and D, with the same
  // voice.
  auto writes = Concat(SineVoice(0, 15, 0, 0, 0), {{0, 0x105, 1}});
  // Setting bit 8 of the address turns each write of the channel 0 voice into the matching write
  // for channel 9 in bank 1.
  for (const Write &w : SineVoice(0, 15, 0, 0, 0)) {
    writes.push_back({0, static_cast<std::uint16_t>(w.reg | 0x100), w.value});
  }
  // These routing writes must follow both the voices, whose own 0x30 they replace, and the mode
  // bit, without which C and D could not be chosen.
  writes.push_back({0, 0xC0, 0x50});
  writes.push_back({0, 0x1C0, 0xA0});
  writes.push_back({0, 0xA0, kA440Low});
  writes.push_back({0, 0xB0, kA440HighKeyOn});
  writes.push_back({0, 0x1A0, kA440Low});
  writes.push_back({0, 0x1B0, kA440HighKeyOn});
  const auto frames = RunScript(writes, 3000);
  EXPECT_FALSE(AllZero(Output(frames, 0)));
  // Starts at frame 1 because the last check looks one frame back: B must equal what A gave a
  // frame earlier. Frame 0 has no earlier frame to compare with.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i][0], frames[i][2]) << i;
    ASSERT_EQ(frames[i][1], frames[i][3]) << i;
    ASSERT_EQ(frames[i][1], frames[i - 1][0]) << i;
  }
}

TEST(Ymf262Registers, WaveformsAboveThreeNeedTheModeBit) {
  // Without the mode bit only the low two bits of the waveform number count, so 6 must sound
  // exactly like 2. The third run puts the mode bit ahead of the voice, so that it is already on
  // when the waveform register is decoded.
  for (int wave = 4; wave < 8; ++wave) {
    SCOPED_TRACE(wave);
    auto note =
        std::vector<Write>{{0, 0xA0, kA440Low}, {0, 0xB0, kA440HighKeyOn}};
    const auto asWritten =
        RunScript(Concat(SineVoice(0, 15, 0, 0, 0, wave), note), 1500);
    const auto lower =
        RunScript(Concat(SineVoice(0, 15, 0, 0, 0, wave - 4), note), 1500);
    const auto withMode = RunScript(
        Concat(Concat({{0, 0x105, 1}}, SineVoice(0, 15, 0, 0, 0, wave)), note),
        1500);
    EXPECT_EQ(asWritten, lower);
    EXPECT_NE(asWritten, withMode);
  }
}

// ---------------------------------------------------------------------------------------------
// Envelope

TEST(Ymf262Envelope, AttackRateExtremes) {
  // Envelope level is attenuation: 0 is full volume and 511 is silence. Register 0x63 belongs to
  // slot 3, the carrier of channel 0. Attack rate 15 must reach full level within one frame, and
  // decay rate 0 holds it there; attack rate 0 must never leave 511 or the attack stage.
  auto fast = MakeChip();
  auto stuck = MakeChip();
  Ymf262Write(*fast, 0x63, 0xF0);
  Ymf262Write(*stuck, 0x63, 0x00);
  for (Ymf262State *chip : {fast.get(), stuck.get()}) {
    Ymf262Write(*chip, 0xA0, kA440Low);
    Ymf262Write(*chip, 0xB0, kA440HighKeyOn);
  }
  Render(*fast, 1);
  EXPECT_EQ(fast->slots[3].envelopeLevel, 0);
  for (int i = 0; i < 20000; ++i) {
    Render(*stuck, 1);
    ASSERT_EQ(stuck->slots[3].envelopeLevel, 511) << i;
    ASSERT_EQ(stuck->slots[3].envelopeStage, kYmf262Attack) << i;
  }
}

TEST(Ymf262Envelope, SustainLevelFifteenEndsDecayAt496) {
  auto chip = MakeChip();
  Ymf262Write(*chip, 0x23, 0x20); // hold at sustain
  Ymf262Write(*chip, 0x63, 0xFC);
  Ymf262Write(*chip, 0x83, 0xF0);
  Ymf262Write(*chip, 0xA0, kA440Low);
  Ymf262Write(*chip, 0xB0, kA440HighKeyOn);
  Render(*chip, 1);
  int guard = 0;
  // Sustain level 15 is stored as 31, and 31 * 16 = 496 is where the decay has to stop. The level
  // is checked before every frame so that overshoot is caught, and the guard ends the loop if
  // sustain is never reached.
  while (chip->slots[3].envelopeStage != kYmf262Sustain && ++guard < 100000) {
    ASSERT_LE(chip->slots[3].envelopeLevel, 496);
    Render(*chip, 1);
  }
  EXPECT_EQ(chip->slots[3].envelopeLevel, 496);
  EXPECT_EQ(chip->slots[3].sustainLevel, 31);
}

TEST(Ymf262Envelope, KeyScaleLevelAttenuatesHighNotes) {
  // f-number 0x3FF at block 6: 192 units of key-scale attenuation before the
  // level's shift, 0.1875 dB each; levels 1, 2, 3 apply a half, a quarter and
  // all of it.
  const struct {
    int ksl;
    // Full attenuation is 192 * 0.1875 = 36 dB. Each 6 dB halves the amplitude, near enough, so 36
    // dB is 1/64, half of it (18 dB) is 1/8, and a quarter (9 dB) is 1/sqrt(8). Setting 1 gives
    // the half and setting 2 the quarter, so the ratios do not fall in order.
    double ratio;
  } cases[] = {
      {0, 1.0}, {1, 1.0 / 8.0}, {2, 1.0 / std::sqrt(8.0)}, {3, 1.0 / 64.0}};
  auto peakFor = [](int ksl) {
    auto writes = SineVoice(0, 15, 0, 0, 0);
    // Replaces the level the voice wrote to the same register, so it has to come later. The low
    // six bits stay 0, which leaves key scaling as the only attenuation.
    writes.push_back({0, 0x43, static_cast<std::uint8_t>(ksl << 6)});
    writes.push_back({0, 0xA0, 0xFF});
    writes.push_back({0, 0xB0, 0x20 | (6 << 2) | 0x03});
    return Peak(Output(RunScript(writes, 3000), 0, 1000));
  };
  const int full = peakFor(0);
  // The ratios divide by this peak, and the quietest case needs it large. At a peak of 3000, 1/64
  // is about 47, so the 5 % tolerance leaves just over two sample steps.
  ASSERT_GT(full, 3000);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ksl);
    EXPECT_NEAR(peakFor(c.ksl) / static_cast<double>(full), c.ratio,
                c.ratio * 0.05);
  }
}

TEST(Ymf262Envelope, KeyScaleRateShortensTheAttackOfHighNotes) {
  // Counts the frames until slot 3 reaches full level, giving up at 200000. Bit 4 of register 0x23
  // turns key-scale rate on; the note uses the highest block and f-number, where the effect on the
  // rate is greatest.
  auto attackFrames = [](int ksr) {
    auto chip = MakeChip();
    Ymf262Write(*chip, 0x23, static_cast<std::uint8_t>(0x21 | (ksr << 4)));
    Ymf262Write(*chip, 0x63, 0x6F);
    Ymf262Write(*chip, 0xA0, 0xFF);
    Ymf262Write(*chip, 0xB0, 0x20 | (7 << 2) | 0x03);
    int frames = 0;
    while (chip->slots[3].envelopeLevel != 0 && frames < 200000) {
      Render(*chip, 1);
      ++frames;
    }
    return frames;
  };
  const int plain = attackFrames(0);
  const int scaled = attackFrames(1);
  // Checked first because a plain attack that ran into the limit would also satisfy the next line
  // without having finished.
  EXPECT_LT(plain, 200000);
  EXPECT_LT(scaled * 2, plain);
}

// ---------------------------------------------------------------------------------------------
// Rhythm and pairing

TEST(Ymf262Rhythm, DrumKeysAreSeparateFromNoteKeys) {
  auto chip = MakeChip();
  // 0x20 turns rhythm mode on and 0x10 keys the bass drum, the one drum made of two operators, so
  // slots 12 and 15 are both keyed.
  Ymf262Write(*chip, 0xBD, 0x30);
  EXPECT_EQ(chip->slots[12].key, kYmf262DrumKey);
  EXPECT_EQ(chip->slots[15].key, kYmf262DrumKey);
  EXPECT_EQ(chip->channels[6].kind, kYmf262Rhythm);

  // Channel 7 owns slots 13 and 16, which are also the hi-hat and the snare drum. Each slot has to
  // remember the two key sources as separate bits, or releasing the drum would also release the
  // note.
  Ymf262Write(*chip, 0xB7, 0x20); // note key on channel 7 while in rhythm mode
  Ymf262Write(*chip, 0xBD, 0x29); // hi-hat and snare drum keys, bass drum off
  EXPECT_EQ(chip->slots[12].key, 0);
  EXPECT_EQ(chip->slots[13].key, kYmf262NoteKey | kYmf262DrumKey);
  EXPECT_EQ(chip->slots[16].key, kYmf262NoteKey | kYmf262DrumKey);

  // All five drum bits are still set in 0x1F, but with bit 5 clear they must not count.
  Ymf262Write(*chip, 0xBD, 0x1F); // rhythm off: drum keys go, note keys stay
  for (int s : {12, 13, 14, 15, 16, 17}) {
    EXPECT_EQ(chip->slots[s].key & kYmf262DrumKey, 0) << s;
  }
  EXPECT_EQ(chip->slots[13].key, kYmf262NoteKey);
  EXPECT_EQ(chip->channels[7].kind, kYmf262TwoOp);
}

std::vector<Write> FourOpVoice() {
  // Channels 0 and 3 paired, the chain P1 -> P2 -> C1 -> C2 with the modulators
  // silent, so the pair sounds a sine at the first channel's pitch.
  std::vector<Write> w = {
      {0, 0x105, 1}, {0, 0x104, 0x01}, {0, 0xC0, 0x30}, {0, 0xC3, 0x30}};
  // These are register offsets, not slot numbers: 0 and 3 are the operators of channel 0, and 8
  // and 0x0B those of channel 3. Offset 0x0B, the last in the chain, is the only one left at full
  // level, in the writes that follow.
  for (int slot : {0, 3, 8}) {
    w.push_back({0, static_cast<std::uint16_t>(0x40 + slot), 0x3F});
    w.push_back({0, static_cast<std::uint16_t>(0x60 + slot), 0xF0});
  }
  w.push_back({0, 0x2B, 0x21});
  w.push_back({0, 0x4B, 0x00});
  w.push_back({0, 0x6B, 0xF0});
  return w;
}

TEST(Ymf262FourOp, SecondChannelOfAPairKeepsItsRegistersUntilSplit) {
  auto chip = MakeChip();
  for (const Write &w : FourOpVoice()) {
    Ymf262Write(*chip, w.reg, w.value);
  }
  Ymf262Write(*chip, 0xA0, kA440Low);
  Ymf262Write(*chip, 0xB0, kA440HighKeyOn);
  Render(*chip, 2000);
  auto shadow = std::make_unique<Ymf262State>(*chip);
  // A different note and a key written to the second channel change nothing
  // while paired.
  Ymf262Write(*chip, 0xA3, 0x81);
  Ymf262Write(*chip, 0xB3, 0x20 | (5 << 2) | 0x01);
  // The two fields differ on purpose. fnumberRegister holds what was last written to channel 3,
  // while fnumber is what it plays, still the pair's 0x244. Splitting the pair must bring the
  // written values back into use without a new write.
  EXPECT_EQ(chip->channels[3].fnumberRegister, 0x181);
  EXPECT_EQ(chip->channels[3].fnumber, 0x244);
  // The chip that took the extra writes and the copy made before them are both rendered from the
  // same moment, so equal samples show that the writes were not heard.
  const auto paired = Render(*chip, 5000);
  EXPECT_EQ(paired, Render(*shadow, 5000));
  EXPECT_NEAR(PitchHz(Output(paired, 0)), 440.0, 440.0 * 0.01);
  // Split: channel 3 plays its own registers again.
  Ymf262Write(*chip, 0x104, 0x00);
  EXPECT_EQ(chip->channels[3].fnumber, 0x181);
  EXPECT_EQ(chip->channels[3].block, 5);
}

// ---------------------------------------------------------------------------------------------
// Write queue

TEST(Ymf262Queue, BackToBackWritesTakeEffectTwoFramesApart) {
  auto chip = MakeChip();
  Ymf262QueueWrite(*chip, 0x20, 1);
  Ymf262QueueWrite(*chip, 0x21, 2);
  Ymf262QueueWrite(*chip, 0x22, 3);
  // frame (1-based) at whose end each write shows
  const int expected[3] = {3, 5, 7};
  int seen[3] = {0, 0, 0};
  for (int frame = 1; frame <= 10; ++frame) {
    Render(*chip, 1);
    for (int i = 0; i < 3; ++i) {
      // Write i sets slot i to i + 1, so each one is recognised by its own slot and value. Frames
      // count from 1, which leaves 0 free to mean "not seen yet".
      if (seen[i] == 0 && chip->slots[i].multiplier == i + 1) {
        seen[i] = frame;
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i], expected[i]) << "write " << i;
  }
  // After a pause the next write is not held back: it lands at the end of the
  // next frame, and the one after it two frames later.
  Render(*chip, 20);
  Ymf262QueueWrite(*chip, 0x23, 9);
  Ymf262QueueWrite(*chip, 0x24, 10);
  Render(*chip, 1);
  EXPECT_EQ(chip->slots[3].multiplier, 9);
  Render(*chip, 1);
  EXPECT_EQ(chip->slots[4].multiplier, 0);
  Render(*chip, 1);
  EXPECT_EQ(chip->slots[4].multiplier, 10);
}

// Silent slots are skipped and a silent chip only steps its timers; neither may
// change a sample. The reference chip gets a write that changes nothing before
// every frame, which keeps every slot generated.
TEST(Ymf262Idle, SkippingSilentSlotsChangesNoSample) {
  struct Script {
    const char *what;
    bool opl3;
    bool rhythm;
    unsigned seed;
  };
  int quietRounds = 0;
  for (const Script &script : {Script{"two-operator notes", false, false, 1},
                               Script{"with drums", false, true, 2},
                               Script{"OPL3 waveforms", true, false, 3},
                               Script{"more notes", false, false, 4}}) {
    SCOPED_TRACE(script.what);
    auto fast = MakeChip();
    auto reference = MakeChip();
    std::uint32_t random = script.seed * 2654435761u;
    const auto next = [&](int n) {
      // A fixed seed per script makes each run repeatable. Unsigned arithmetic wraps by
      // definition, and the shift drops the lowest bits, which have very short cycles in this kind
      // of generator.
      random = random * 1664525u + 1013904223u;
      return static_cast<int>((random >> 8) % static_cast<std::uint32_t>(n));
    };
    const auto write = [&](int reg, int value, bool queued) {
      // The value is drawn once by the caller and then sent to both chips, so the two cannot drift
      // apart through the random sequence.
      for (Ymf262State *chip : {fast.get(), reference.get()}) {
        if (queued)
          Ymf262QueueWrite(*chip, static_cast<std::uint16_t>(reg),
                           static_cast<std::uint8_t>(value));
        else
          Ymf262Write(*chip, static_cast<std::uint16_t>(reg),
                      static_cast<std::uint8_t>(value));
      }
    };
    if (script.opl3)
      write(0x105, 1, false);
    std::vector<std::int16_t> got;
    std::vector<std::int16_t> want;
    for (int round = 0; round < 24; ++round) {
      // A few notes with random operators, keyed on, then off.
      for (int n = 0; n < 1 + next(3); ++n) {
        // The loop bound above is drawn again before each pass, so a round has one to three notes,
        // and the extra draws are part of the sequence. The same channel may come up twice, in
        // which case the later note overwrites the earlier one.
        const int channel = next(9);
        const int op[2] = {channel % 3 + (channel / 3) * 8,
                           channel % 3 + (channel / 3) * 8 + 3};
        for (int o : op) {
          write(0x20 + o, next(256), false);
          write(0x40 + o, next(64), false);
          write(0x60 + o, 0x80 | next(128), false);
          // A release rate of at least 4 and, above, an attack rate of at least 8 make notes that
          // are heard soon and die away again, so that the silent part has a chance to become
          // silent.
          write(0x80 + o, (next(16) << 4) | (4 + next(12)), false);
          write(0xE0 + o, next(8), false);
        }
        write(0xC0 + channel, 0x30 | next(16), false);
        write(0xA0 + channel, next(256), false);
        write(0xB0 + channel, 0x20 | next(32), next(2) == 1);
      }
      if (script.rhythm)
        write(0xBD, 0x20 | next(64), true);
      const int sounding = 200 + next(3000);
      const int silent = 1000 + next(30000);
      for (int part = 0; part < 2; ++part) {
        const int frames = part == 0 ? sounding : silent;
        if (part == 1) {
          // next(32) leaves bit 5 clear, so this keys off all nine channels while giving them new
          // pitches. About a quarter of the writes go through the queue, so some keys are released
          // after the silent part has begun rendering.
          for (int c = 0; c < 9; ++c)
            write(0xB0 + c, next(32), next(4) == 0);
          if (script.rhythm)
            write(0xBD, 0x20, false);
          // Every other silence on waveforms without a negative half, which let
          // a silent chip skip all its slots however its phases turn.
          if (round % 2 == 0)
            for (int o : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18,
                          19, 20, 21})
              write(0xE0 + o, 1 + next(3), false);
        }
        std::vector<std::int16_t> block(static_cast<std::size_t>(frames) * 2);
        for (int at = 0; at < frames;) {
          // Random run lengths, cut to what is left of the part, make run boundaries fall at
          // arbitrary points in the notes and in the queue. The buffer holds two samples per
          // frame, hence 2 * at.
          const int run = std::min(frames - at, 1 + next(2000));
          Ymf262RenderStereoFrames(*fast, block.data() + 2 * at, run);
          at += run;
        }
        got.insert(got.end(), block.begin(), block.end());
        for (int i = 0; i < frames; ++i) {
          std::int16_t out[2];
          Ymf262Write(*reference, 0x00, 0);
          Ymf262RenderStereo(*reference, out);
          want.push_back(out[0]);
          want.push_back(out[1]);
        }
      }
      // Counts the rounds that end with no slot active. The check at the end needs at least three
      // over all scripts, or the comparison could pass without the silent path having been used.
      quietRounds += fast->activeSlots == 0 ? 1 : 0;
      ASSERT_EQ(got.size(), want.size());
      // Both vectors keep growing through a script, so the index reported counts frames from the
      // start of the script, not of the round.
      for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "round " << round << ", sample " << i / 2;
    }
  }
  EXPECT_GE(quietRounds, 3) << "the chip fell silent often enough to test that";
}

// Runs of frames rendered at once on one chip and frame by frame on a twin (the
// zero write before each frame keeps the twin off the run paths), each run
// followed by one frame of all four outputs, which shows the mixes the run left.
struct RunsAgainstFrames {
  // Both chips are held by reference, so they must outlive this object and must have received the
  // same writes. Any write between two Render calls has to go to both, or the runs after it
  // differ.
  Ymf262State &fast;
  Ymf262State &reference;
  std::vector<std::int16_t> got;
  std::vector<std::int16_t> want;

  // Returns the twin's four outputs after the run.
  Frame Render(int frames) {
    std::vector<std::int16_t> block(static_cast<std::size_t>(frames) * 2);
    Ymf262RenderStereoFrames(fast, block.data(), frames);
    got.insert(got.end(), block.begin(), block.end());
    for (int i = 0; i < frames; ++i) {
      std::int16_t out[2];
      Ymf262Write(reference, 0x00, 0);
      Ymf262RenderStereo(reference, out);
      want.insert(want.end(), out, out + 2);
    }
    Frame four[2];
    // Each run adds 2 * frames stereo samples and then four values from this frame, to both
    // vectors. Output C and D are compared only here, since the stereo buffer has no room for
    // them.
    Ymf262Render4(fast, four[0].data());
    Ymf262Write(reference, 0x00, 0);
    Ymf262Render4(reference, four[1].data());
    got.insert(got.end(), four[0].begin(), four[0].end());
    want.insert(want.end(), four[1].begin(), four[1].end());
    return four[1];
  }

  void ExpectSame() const {
    // ASSERT returns from this function only; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], want[i]) << "value " << i;
  }
};

// Notes on the sine and the square, with feedback and in four-operator chains,
// that have died away: their phases keep turning and their one-step outputs
// still reach all four outputs and modulate each other. Rendered in runs of
// awkward lengths, with frequency writes queued into the silence, each run
// followed by one frame of all four outputs.
TEST(Ymf262Idle, DyingNotesSoundTheSameInRunsOfAnyLength) {
  auto fast = MakeChip();
  auto reference = MakeChip();
  const auto write = [&](int reg, int value, bool queued) {
    for (Ymf262State *chip : {fast.get(), reference.get()}) {
      if (queued)
        Ymf262QueueWrite(*chip, static_cast<std::uint16_t>(reg),
                         static_cast<std::uint8_t>(value));
      else
        Ymf262Write(*chip, static_cast<std::uint16_t>(reg),
                    static_cast<std::uint8_t>(value));
    }
  };
  write(0x105, 1, false);
  write(0x104, 0x09, false); // channels 0+3 of each bank as four-operator pairs
  for (int bank = 0; bank < 2; ++bank) {
    for (int channel = 0; channel < 9; ++channel) {
      // Adds the bank bit to the same offset rule as above: channel 7 of bank 1 has its modulator
      // at 0x100 + 1 + 16 = 0x111.
      const int base = (bank << 8) + channel % 3 + (channel / 3) * 8;
      for (int o : {base, base + 3}) {
        // Bit 5 is left clear, so these operators do not hold at the sustain level; the
        // multipliers run from 1 to 3.
        write(0x20 + o, 0x01 + (channel + bank) % 3, false);
        write(0x40 + o, 0x08, false);
        write(0x60 + o, 0xF2, false);
        write(0x80 + o, 0x0C + (channel % 4), false);
        write(0xE0 + o, channel % 2 == 0 ? 0 : (channel % 4 == 1 ? 6 : 4),
              false);
      }
      // Outputs A-D in turn, both connections, feedback on most channels.
      write((bank << 8) + 0xC0 + channel,
            (0x10 << (channel % 4)) | 0x30 | ((channel % 8) << 1) |
                (channel & 1),
            false);
      // The sum can pass 255 and is cut to eight bits by the cast in write: channel 8 of bank 1
      // gives 65 + 232 + 7 = 304, which is written as 48. Both chips get the same cut value.
      write((bank << 8) + 0xA0 + channel, 0x41 + 29 * channel + 7 * bank,
            false);
      write((bank << 8) + 0xB0 + channel,
            0x20 | ((2 + channel % 5) << 2) | (channel & 1), false);
    }
  }
  RunsAgainstFrames runs{*fast, *reference, {}, {}};
  runs.Render(3000);
  // Clears the key bits and the high f-number bits together. Odd channels had 1 in those, so what
  // is written for them also lowers the pitch at which they turn on.
  for (int bank = 0; bank < 2; ++bank)
    for (int channel = 0; channel < 9; ++channel)
      write((bank << 8) + 0xB0 + channel, (2 + channel % 5) << 2, false);
  int round = 0;
  for (int frames :
       {20000, 1, 2, 3, 63, 64, 65, 127, 128, 700, 1023, 1024, 1025, 5000}) {
    // Queued before every third run, here those of 2, 64, 128 and 1024 frames, so that a write
    // falls due inside a run that is otherwise silent. The lengths sit on and around powers of
    // two, where an off-by-one in splitting a run would show.
    if (++round % 3 == 0)
      write(0xA0 + round % 9, 0x30 + 17 * round, true);
    runs.Render(frames);
  }
  // Makes sure the slots still active are just the silent ones; if notes were still sounding, the
  // comparison would not cover the case this test is for.
  EXPECT_EQ(fast->activeSlots, fast->silentSlots)
      << "the notes died away to silence";
  runs.ExpectSame();
}

// A few notes sounding on all four outputs, with feedback and a slot keyed off
// midway: runs of frames with few slots at work mix outputs C and D as well as
// A and B. Each run is followed by one frame of all four outputs, which shows
// the mixes the run left.
TEST(Ymf262Idle, FewSoundingSlotsMixAllFourOutputsInRunsOfAnyLength) {
  auto fast = MakeChip();
  auto reference = MakeChip();
  const auto write = [&](int reg, int value) {
    for (Ymf262State *chip : {fast.get(), reference.get()})
      Ymf262Write(*chip, static_cast<std::uint16_t>(reg),
                  static_cast<std::uint8_t>(value));
  };
  write(0x105, 1);
  // Channels 0 and 1: A and C, then B and D; channel 1 plays both operators.
  for (int channel = 0; channel < 2; ++channel) {
    for (int o : {channel, channel + 3}) {
      // Channel 0 uses waveforms 0 and 1 and channel 1 uses 2 and 3, with multipliers 1 and 2. All
      // four operators have the hold bit set, so they keep sounding until keyed off.
      write(0x20 + o, 0x21 + channel);
      write(0x40 + o, 0x04 + 6 * channel);
      write(0x60 + o, 0xF3);
      write(0x80 + o, 0x25);
      write(0xE0 + o, 2 * channel + (o > 2 ? 1 : 0));
    }
    // Works out to 0x5A for channel 0 (outputs A and C, operators in series) and 0xAB for channel
    // 1 (outputs B and D, operators added). Both have feedback 5.
    write(0xC0 + channel, (channel == 0 ? 0x50 : 0xA0) | 0x0A | channel);
    write(0xA0 + channel, 0x81 + 57 * channel);
    write(0xB0 + channel, 0x32 - 4 * channel);
  }
  RunsAgainstFrames runs{*fast, *reference, {}, {}};
  int round = 0;
  for (int frames : {3000, 1, 2, 5, 63, 64, 65, 700, 1023, 1025, 4000}) {
    // The sixth run is the one of 64 frames. The value also moves channel 1 from block 3 to block
    // 4, so the note dies away an octave higher.
    if (++round == 6)
      write(0xB1, 0x12); // channel 1 keyed off: its note dies during the runs
    // The frame returned comes from the twin, so the check that C or D sounds does not lean on the
    // run code being tested. It is no longer demanded from round 6 on, once channel 1 is released.
    const Frame four = runs.Render(frames);
    EXPECT_TRUE(four[2] != 0 || four[3] != 0 || round >= 6)
        << "outputs C and D sound in round " << round;
  }
  runs.ExpectSame();
}

TEST(Ymf262Queue, FullQueueAppliesItsOldestWriteAtOnce) {
  auto chip = MakeChip();
  for (int i = 0; i < kYmf262QueueSize; ++i) {
    // Nothing is rendered while the queue fills, so no write has a chance to take effect and the
    // multiplier stays 0. The first write carries 1, which tells it apart when the next write
    // pushes it out.
    Ymf262QueueWrite(*chip, 0x20, static_cast<std::uint8_t>(1 + i % 15));
  }
  EXPECT_EQ(chip->slots[0].multiplier, 0);
  Ymf262QueueWrite(*chip, 0x20, 15);
  EXPECT_EQ(chip->slots[0].multiplier, 1);
  // Nothing is lost: the last write lands once the queue drains.
  Render(*chip, 2 * kYmf262QueueSize + 4);
  EXPECT_EQ(chip->slots[0].multiplier, 15);
}

// ---------------------------------------------------------------------------------------------
// Golden scripts: each one pinned by a checksum and checked for a property that
// a broken model would miss.

std::vector<Write> NoteScript() {
  auto w = SineVoice(0, 10, 6, 4, 9);
  w.push_back({0, 0xA0, kA440Low});
  w.push_back({0, 0xB0, kA440HighKeyOn});
  w.push_back({20000, 0xB0, kA440HighKeyOff});
  return w;
}

double Hz(int fnumber, int block) {
  // Each step up in block doubles the pitch. 0x244 at block 4 is 580 / 65536 of the frame rate;
  // 0x200 at block 2 is 1/512 of it, one period every 512 frames.
  return fnumber * static_cast<double>(kYmf262FrameRate) / (1 << (20 - block));
}

std::vector<Write> DrumScript(int drumBit, bool deep) {
  std::vector<Write> w;
  // Channels 6, 7, 8 (slots 12-17) held at full level while keyed, so that
  // whatever changes from frame to frame comes from the phases and the noise
  // alone.
  for (int slot : {12, 13, 14, 15, 16, 17}) {
    // Slots 12-17 lie after two groups of eight offsets with two gaps each, so their registers are
    // four higher: 0x10 to 0x15. Slot 12 alone is silenced: it modulates the bass drum, which then
    // sounds as a plain sine with a measurable pitch.
    const int offset = slot + 4;
    w.push_back({0, static_cast<std::uint16_t>(0x20 + offset), 0x21});
    w.push_back({0, static_cast<std::uint16_t>(0x40 + offset),
                 static_cast<std::uint8_t>(slot == 12 ? 0x3F : 0)});
    w.push_back({0, static_cast<std::uint16_t>(0x60 + offset), 0xF4});
    w.push_back({0, static_cast<std::uint16_t>(0x80 + offset), 0x08});
  }
  w.push_back({0, 0xC6, 0x00});
  w.push_back({0, 0xA6, 0x00});
  // All three channels use f-number 0x200, at blocks 2, 4 and 3. The key bit is left clear, so
  // only the drum keys start the slots. The pitch checks for the bass drum and the tom-tom use the
  // same blocks, 2 and 3, and must change with these.
  w.push_back({0, 0xB6, 0x02 | (2 << 2)});
  w.push_back({0, 0xA7, 0x00});
  w.push_back({0, 0xB7, 0x02 | (4 << 2)});
  w.push_back({0, 0xA8, 0x00});
  w.push_back({0, 0xB8, 0x02 | (3 << 2)});
  const std::uint8_t depth = deep ? 0xC0 : 0x00;
  w.push_back(
      {0, 0xBD, static_cast<std::uint8_t>(depth | 0x20 | (1 << drumBit))});
  // Bit 5 stays set, so the drum is released while rhythm mode goes on; clearing it would change
  // how the slots are used in the middle of the release.
  w.push_back({12000, 0xBD, static_cast<std::uint8_t>(depth | 0x20)});
  return w;
}

struct Golden {
  // Also the key in the stored file, where fields are split at white space, so a name must contain
  // none and must not begin with '#'.
  const char *name;
  std::function<std::vector<Write>()> script;
  int frames;
  std::function<void(const std::vector<Frame> &)> property;
};

void ExpectPitch(const std::vector<Frame> &f, int from, int to, double hz) {
  EXPECT_NEAR(PitchHz(Output(f, 0, from, to)), hz, hz * 0.01);
}

void ExpectSilentEnd(const std::vector<Frame> &f, int frames) {
  // A script that never made a sound would pass the silence check below, so it first has to be
  // heard in its opening 4000 frames.
  EXPECT_GT(Peak(Output(f, 0, 0, 4000)), 100);
  EXPECT_TRUE(Silent(Output(f, 0, static_cast<int>(f.size()) - frames)));
}

void ExpectNoise(const std::vector<Frame> &f) {
  // The range skips the start and ends before the drum is released at frame 12000, so a fading
  // envelope cannot pass for noise. It is also long enough for the window and the largest lag
  // together.
  const auto s = Output(f, 0, 2000, 10000);
  EXPECT_GT(Peak(s), 100);
  EXPECT_FALSE(IsPeriodic(s, 2000, 4000));
}

std::vector<Write> WaveScript(int wave) {
  auto w = Concat({{0, 0x105, 1}}, SineVoice(0, 15, 0, 0, 0, wave));
  w.push_back({0, 0xA0, kA440Low});
  w.push_back({0, 0xB0, kA440HighKeyOn});
  return w;
}

void ExpectWaveShape(const std::vector<Frame> &f, int risesPerPeriod,
                     bool negative) {
  const auto s = Output(f, 0, 1000);
  // The 5000 frames left after the first 1000 hold 5000 * 580 / 65536, or about 44, periods. A
  // wave with one rise per period must show about 44 and one with two about 88. The tolerance of 2
  // covers partial periods at both ends.
  EXPECT_NEAR(CountRises(s),
              risesPerPeriod * 440.0 * s.size() / kYmf262FrameRate, 2.0);
  EXPECT_EQ(*std::min_element(s.begin(), s.end()) < 0, negative);
  EXPECT_GT(Peak(s), 3000);
}

std::vector<Write> FeedbackScript(int feedback) {
  // The modulator alone is heard (additive connection, silent carrier) with
  // feedback.
  std::vector<Write> w = {
      {0, 0x20, 0x21},
      {0, 0x40, 0x00},
      {0, 0x60, 0xF0},
      {0, 0x80, 0x00},
      {0, 0x23, 0x01},
      {0, 0x43, 0x3F},
      {0, 0xC0, static_cast<std::uint8_t>(0x31 | (feedback << 1))},
      {0, 0xA0, kA440Low},
      {0, 0xB0, kA440HighKeyOn},
  };
  return w;
}

std::vector<Write> KeyScaleScript() {
  auto w = SineVoice(0, 6, 4, 2, 8);
  // This and the next write replace what SineVoice put in the same registers, so they have to stay
  // behind it.
  w.push_back({0, 0x23, 0x31}); // key-scale rate
  w.push_back({0, 0x43, 0x80}); // key-scale level 2
  w.push_back({0, 0xA0, 0xFF});
  w.push_back({0, 0xB0, 0x20 | (6 << 2) | 0x03});
  w.push_back({8000, 0xB0, (6 << 2) | 0x03});
  return w;
}

std::vector<Write> FourOpScript() {
  // All four operators audible in algorithm 0, with feedback on the first,
  // vibrato and tremolo.
  std::vector<Write> w = {{0, 0x105, 1},
                          {0, 0x104, 0x01},
                          {0, 0xC0, 0x3A},
                          {0, 0xC3, 0x30},
                          {0, 0xBD, 0xC0}};
  const std::uint8_t levels[4] = {0x24, 0x20, 0x18, 0x00};
  const int offsets[4] = {0x00, 0x03, 0x08, 0x0B}; // P1, P2, C1, C2
  // The multipliers are 1 to 4 along the chain, and 0xE0 switches on tremolo, vibrato and the hold
  // bit. The second operator, for example, gets 0xE2 in register 0x23. Only the last one, at level
  // 0, is at full volume; the others set how strongly they modulate.
  for (int i = 0; i < 4; ++i) {
    w.push_back({0, static_cast<std::uint16_t>(0x20 + offsets[i]),
                 static_cast<std::uint8_t>(0xE0 | (i + 1))});
    w.push_back({0, static_cast<std::uint16_t>(0x40 + offsets[i]), levels[i]});
    w.push_back({0, static_cast<std::uint16_t>(0x60 + offsets[i]), 0xC3});
    w.push_back({0, static_cast<std::uint16_t>(0x80 + offsets[i]), 0x2A});
  }
  w.push_back({0, 0xA0, kA440Low});
  w.push_back({0, 0xB0, kA440HighKeyOn});
  w.push_back({15000, 0xB0, kA440HighKeyOff});
  return w;
}

// Everything at once: the stream the benchmark renders, minus its length.
std::vector<Write> BusyScript() {
  std::vector<Write> w = {{0, 0x105, 1}, {0, 0x104, 0x00}};
  for (int bank = 0; bank < 2; ++bank) {
    const std::uint16_t b = static_cast<std::uint16_t>(bank << 8);
    for (int offset :
         {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21}) {
      const auto o = static_cast<std::uint16_t>(b + offset);
      w.push_back({0, static_cast<std::uint16_t>(o + 0x20),
                   static_cast<std::uint8_t>(0xC0 | (offset % 4 + 1))});
      w.push_back({0, static_cast<std::uint16_t>(o + 0x40),
                   static_cast<std::uint8_t>(offset % 3 == 0 ? 0x10 : 0x48)});
      w.push_back({0, static_cast<std::uint16_t>(o + 0x60), 0xE5});
      w.push_back({0, static_cast<std::uint16_t>(o + 0x80), 0x46});
      w.push_back({0, static_cast<std::uint16_t>(o + 0xE0),
                   static_cast<std::uint8_t>(offset % 8)});
    }
    for (int ch = 0; ch < 9; ++ch) {
      const auto c = static_cast<std::uint16_t>(b + ch);
      // The largest f-number is 344 + 296 + 11 = 651 (0x28B), which fits in ten bits, so fnum >> 8
      // stays within the two bits it has in the key register and cannot touch the block. Channel 8
      // of bank 1 is keyed with 0x20 | 5 << 2 | 2 = 0x36.
      const int fnum = 0x158 + 37 * ch + 11 * bank;
      w.push_back({0, static_cast<std::uint16_t>(c + 0xC0),
                   static_cast<std::uint8_t>(0xF0 | (ch % 8) << 1 | (ch & 1))});
      w.push_back({0, static_cast<std::uint16_t>(c + 0xA0),
                   static_cast<std::uint8_t>(fnum & 0xFF)});
      w.push_back(
          {0, static_cast<std::uint16_t>(c + 0xB0),
           static_cast<std::uint8_t>(0x20 | (3 + ch % 3) << 2 | fnum >> 8)});
    }
  }
  // Turns on rhythm mode, all five drums and both depth bits, so channels 6-8 of bank 0 play drums
  // on top of their keyed notes.
  w.push_back({0, 0xBD, 0xFF});
  return w;
}

// Random writes to every kind of register, at least three frames apart, over a
// base of keyed notes: pins the exact output across paths the hand-written
// scripts do not reach.
std::vector<Write> FuzzScript() {
  std::vector<Write> w = BusyScript();
  // The fixed seed makes every call return the same script. The golden property calls this
  // function a second time and depends on that.
  std::uint32_t seed = 0x5EED1234u;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  static const std::uint16_t groups[] = {0x20, 0x40, 0x60, 0x80,
                                         0xE0, 0xA0, 0xB0, 0xC0};
  // Steps are 3 to 42 frames. The least of 3 keeps at most one write per frame and leaves the
  // queue, which spaces writes two frames apart, free again before the next; the golden property
  // that replays the script through the queue needs both.
  for (int frame = 10; frame < 39000; frame += 3 + static_cast<int>(next(40))) {
    const std::uint16_t bank = static_cast<std::uint16_t>(next(2) << 8);
    std::uint16_t reg = 0;
    switch (next(12)) {
    case 0:
      reg = 0xBD;
      break;
    case 1:
      reg = 0x104;
      break;
    case 2:
      // The mode bit's register is picked only one time in four here, as each change of it affects
      // how later writes are decoded; otherwise the note-select register is written.
      reg = next(4) == 0 ? 0x105 : 0x08;
      break;
    default: {
      const std::uint16_t group = groups[next(8)];
      reg = static_cast<std::uint16_t>(bank | group |
                                       next(group >= 0xA0 ? 16 : 32));
      break;
    }
    }
    w.push_back({frame, reg, static_cast<std::uint8_t>(next(256))});
  }
  return w;
}

std::vector<Golden> Goldens() {
  std::vector<Golden> g;
  g.push_back({"note", NoteScript, 36000, [](const std::vector<Frame> &f) {
                 ExpectPitch(f, 8000, 20000, 440.0);
                 // The attack peak has to be louder than the sustained part, which shows that the
                 // decay ran.
                 EXPECT_GT(Peak(Output(f, 0, 0, 3000)),
                           Peak(Output(f, 0, 15000, 20000)));
                 ExpectSilentEnd(f, 4000);
               }});
  const struct {
    // Expected rises per period, and whether the wave goes below zero. Waveform 2 is listed with
    // no rises because it stays above zero throughout, so it never crosses.
    int rises;
    bool negative;
  } shapes[8] = {{1, true}, {1, false}, {0, false}, {2, false},
                 {1, true}, {1, false}, {1, true},  {1, true}};
  static const char *const waveNames[8] = {"wave0", "wave1", "wave2", "wave3",
                                           "wave4", "wave5", "wave6", "wave7"};
  for (int wave = 0; wave < 8; ++wave) {
    const auto shape = shapes[wave];
    // wave and shape are captured by value because the stored functions are called long after this
    // loop has ended.
    g.push_back({waveNames[wave], [wave] { return WaveScript(wave); }, 6000,
                 [shape](const std::vector<Frame> &f) {
                   ExpectWaveShape(f, shape.rises, shape.negative);
                 }});
  }
  g.push_back({"fourop", FourOpScript, 30000, [](const std::vector<Frame> &f) {
                 ExpectSilentEnd(f, 3000);
                 // Keys and notes sent to the second channel of the pair are
                 // not heard.
                 auto extra = FourOpScript();
                 extra.push_back({100, 0xA3, 0x81});
                 extra.push_back({100, 0xB3, 0x20 | (5 << 2) | 0x01});
                 EXPECT_EQ(RunScript(extra, static_cast<int>(f.size())), f);
               }});
  g.push_back({"bassdrum", [] { return DrumScript(4, false); }, 30000,
               [](const std::vector<Frame> &f) {
                 ExpectPitch(f, 1000, 6000, Hz(0x200, 2));
                 ExpectSilentEnd(f, 2000);
               }});
  g.push_back({"snare", [] { return DrumScript(3, false); }, 30000,
               [](const std::vector<Frame> &f) {
                 ExpectNoise(f);
                 ExpectSilentEnd(f, 2000);
               }});
  g.push_back({"tomtom", [] { return DrumScript(2, true); }, 30000,
               [](const std::vector<Frame> &f) {
                 ExpectPitch(f, 1000, 6000, Hz(0x200, 3));
                 ExpectSilentEnd(f, 2000);
               }});
  g.push_back({"cymbal", [] { return DrumScript(1, false); }, 30000,
               [](const std::vector<Frame> &f) {
                 // The cymbal mixes two phases and no noise: periodic, unlike
                 // its neighbours.
                 EXPECT_TRUE(IsPeriodic(Output(f, 0, 2000, 10000), 2000, 4000));
                 ExpectSilentEnd(f, 2000);
               }});
  g.push_back({"hihat", [] { return DrumScript(0, false); }, 30000,
               [](const std::vector<Frame> &f) {
                 ExpectNoise(f);
                 ExpectSilentEnd(f, 2000);
               }});
  g.push_back({"feedback", [] { return FeedbackScript(3); }, 8000,
               [](const std::vector<Frame> &f) {
                 ExpectPitch(f, 1000, 8000, 440.0);
                 // The right pitch alone would also come from a plain sine, so the result must
                 // differ from the same script without feedback.
                 EXPECT_NE(RunScript(FeedbackScript(0), 8000), f);
               }});
  g.push_back(
      {"keyscale", KeyScaleScript, 20000, [](const std::vector<Frame> &f) {
         ExpectPitch(f, 2000, 8000, Hz(0x3FF, 6));
         ExpectSilentEnd(f, 2000);
       }});
  g.push_back(
      {"fuzz", FuzzScript, 40000, [](const std::vector<Frame> &f) {
         EXPECT_GT(Peak(Output(f, 0)), 1000);
         // The same writes through the queue, each sent one frame early, land
         // before the same frames.
         auto chip = MakeChip();
         const auto script = FuzzScript();
         std::size_t next = 0;
         Frame frame{};
         for (int i = 0; i < static_cast<int>(f.size()); ++i) {
           // Writes for frame 0 go in directly; through the queue they would be spread out two
           // frames apart and the note setup would arrive late.
           while (next < script.size() && script[next].frame == 0) {
             Ymf262Write(*chip, script[next].reg, script[next].value);
             ++next;
           }
           // A queued write lands at the end of the next frame rendered, so one meant for frame 10
           // is queued before frame 9 is generated. Only one write is taken per pass and the frame
           // must match exactly, so two writes for the same later frame would leave the cursor
           // stuck.
           if (next < script.size() && script[next].frame == i + 1) {
             Ymf262QueueWrite(*chip, script[next].reg, script[next].value);
             ++next;
           }
           Ymf262Render4(*chip, frame.data());
           ASSERT_EQ(frame, f[static_cast<std::size_t>(i)]) << "frame " << i;
         }
       }});
  g.push_back({"busy", BusyScript, 20000, [](const std::vector<Frame> &f) {
                 for (int out = 0; out < 4; ++out) {
                   EXPECT_GT(Peak(Output(f, out)), 1000) << out;
                 }
               }});
  return g;
}

std::string GoldenPath() {
  // The source directory is supplied by the build as a string macro, so the file is found, and
  // rewritten, whatever the working directory.
  return std::string(QUILL_SOURCE_DIR) + "/tests/audio/Ymf262Golden.txt";
}

std::map<std::string, std::string> ReadGoldens() {
  std::map<std::string, std::string> out;
  std::ifstream in(GoldenPath());
  std::string line;
  // A file that cannot be opened ends the loop at once and gives an empty map, which later shows
  // up as missing checksums. Blank lines, '#' lines and lines with fewer than two fields are
  // skipped; if a name occurs twice, the later line wins.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string sum;
    if (line.empty() || line[0] == '#' || !(fields >> name >> sum)) {
      continue;
    }
    out[name] = sum;
  }
  return out;
}

std::string Hex(std::uint64_t value) {
  char text[17];
  // Sixteen zero-padded digits plus the terminator fill the 17 bytes exactly. The fixed width and
  // lower case matter because sums are compared as text.
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(value));
  return text;
}

TEST(Ymf262Golden, ScriptsMatchTheirChecksumsAndProperties) {
  const char *update = std::getenv("QUILL_UPDATE_GOLDEN");
  const bool rewrite = update != nullptr && std::string(update) == "1";
  // Read before anything is written, so that a rewrite can still print each old sum beside the new
  // one.
  const auto stored = ReadGoldens();
  std::ostringstream file;
  file << "# FNV-1a 64 over outputs A-D (16-bit little-endian) of each "
          "register script in "
          "Ymf262Test.cpp.\n# Rewrite on purpose only: QUILL_UPDATE_GOLDEN=1 "
          "test_audio_Ymf262Test\n";
  for (const Golden &golden : Goldens()) {
    SCOPED_TRACE(golden.name);
    const auto frames = RunScript(golden.script(), golden.frames);
    // Runs in rewrite mode too, so a new checksum that comes with a broken property is still
    // reported as a failure.
    golden.property(frames);
    const std::string sum = Hex(Checksum(frames));
    file << golden.name << ' ' << sum << '\n';
    const auto found = stored.find(golden.name);
    if (rewrite) {
      const std::string old = found == stored.end() ? "(none)" : found->second;
      std::printf("golden %-10s %s -> %s%s\n", golden.name, old.c_str(),
                  sum.c_str(), old == sum ? "" : "  CHANGED");
    } else {
      // Has to be fatal, since the next line reads through the iterator.
      ASSERT_NE(found, stored.end())
          << "no stored checksum; run with QUILL_UPDATE_GOLDEN=1";
      EXPECT_EQ(found->second, sum);
    }
  }
  if (rewrite) {
    // Opened only after every script has run, because truncating discards the old file. The new
    // content comes wholly from Goldens(), so entries for scripts no longer listed there
    // disappear.
    std::ofstream out(GoldenPath(), std::ios::trunc);
    out << file.str();
    ASSERT_TRUE(out.good()) << "could not write " << GoldenPath();
    std::printf("rewrote %s\n", GoldenPath().c_str());
  }
}

} // namespace
