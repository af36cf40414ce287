#pragma once

// Fixed tables of the YMF262 model. The log-sine and exponent tables are generated at compile time
// from the formulas the chip's ROMs follow; the small tables are plain data.

#include <array>
#include <cstdint>

namespace ymf262 {

// Compile-time maths: the standard library's functions are not constexpr in C++20. Double
// precision is ample: no entry lies within 1e-9 of a rounding boundary (the tests compare every
// entry with the run-time library).
namespace cmath {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kLn2 = 0.69314718055994530942;

constexpr double Sin(double x) {
    // Only called for 0 < x < pi/2, where the series converges fast.
    double term = x;
    double sum = x;
    for (int n = 1; n < 30; ++n) {
        term *= -x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

constexpr double Ln(double x) {
    // x > 0: bring it into [1, 2) by powers of two, then ln(m) = 2 atanh((m - 1) / (m + 1)).
    int exponent = 0;
    while (x >= 2.0) {
        x /= 2.0;
        ++exponent;
    }
    while (x < 1.0) {
        x *= 2.0;
        --exponent;
    }
    const double y = (x - 1.0) / (x + 1.0);
    const double y2 = y * y;
    double power = y;
    double sum = 0.0;
    for (int n = 0; n < 60; ++n) {
        sum += power / (2.0 * n + 1.0);
        power *= y2;
    }
    return 2.0 * sum + exponent * kLn2;
}

constexpr double Exp2(double x) {
    // 0 <= x < 1 here.
    const double t = x * kLn2;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 30; ++n) {
        term *= t / n;
        sum += term;
    }
    return sum;
}

constexpr int RoundPositive(double x) {
    return static_cast<int>(x + 0.5);
}

} // namespace cmath

constexpr std::array<std::uint16_t, 256> MakeLogSineTable() {
    std::array<std::uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double s = cmath::Sin((i + 0.5) * cmath::kPi / 512.0);
        const double value = -cmath::Ln(s) / cmath::kLn2 * 256.0;
        table[i] = static_cast<std::uint16_t>(value <= 0.0 ? 0 : cmath::RoundPositive(value));
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> MakeExponentTable() {
    std::array<std::uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<std::uint16_t>(cmath::RoundPositive(cmath::Exp2((255 - i) / 256.0) * 1024.0));
    }
    return table;
}

inline constexpr std::array<std::uint16_t, 256> kLogSine = MakeLogSineTable();
inline constexpr std::array<std::uint16_t, 256> kExponent = MakeExponentTable();

// Twice the chip's frequency factor, by the 4-bit multiplier register.
inline constexpr std::array<std::uint8_t, 16> kMultiplier = {1,  2,  4,  6,  8,  10, 12, 14,
                                                             16, 18, 20, 20, 24, 24, 30, 30};
// By the top four f-number bits.
inline constexpr std::array<std::uint8_t, 16> kKeyScaleLevel = {0,  32, 40, 45, 48, 51, 53, 55,
                                                                56, 58, 59, 60, 61, 62, 63, 64};
inline constexpr std::array<std::uint8_t, 4> kKeyScaleLevelShift = {8, 1, 2, 0};
// [rate low bits][envelope timer low bits]
inline constexpr std::uint8_t kEnvelopeIncrementStep[4][4] = {
    {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
// Low 5 bits of a slot register to the slot of bank 0; -1 where the chip has no slot.
inline constexpr std::array<std::int8_t, 32> kRegisterSlot = {0,  1,  2,  3,  4,  5,  -1, -1, 6,  7,  8,
                                                              9,  10, 11, -1, -1, 12, 13, 14, 15, 16, 17,
                                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
inline constexpr std::array<std::uint8_t, 18> kChannelFirstSlot = {0,  1,  2,  6,  7,  8,  12, 13, 14,
                                                                   18, 19, 20, 24, 25, 26, 30, 31, 32};

// log attenuation meaning silence
inline constexpr int kSilence = 4096;

// Log attenuation of waveform `waveform` at phase p (10 bits), with bit 15 set where the output is
// negative. Derived from the log-sine table per the waveform's shape.
constexpr std::uint16_t WaveformEntry(int waveform, int p) {
    p &= 0x3FF;
    const auto sine = [](int q) -> int { return (q & 0x100) ? kLogSine[(~q) & 0xFF] : kLogSine[q & 0xFF]; };
    const auto alternating = [](int q) -> int {
        if (q & 0x200) {
            return kSilence;
        }
        return (q & 0x80) ? kLogSine[((q ^ 0xFF) << 1) & 0xFF] : kLogSine[(q << 1) & 0xFF];
    };
    int level = 0;
    bool negative = false;
    switch (waveform & 7) {
    case 0:
        level = sine(p);
        negative = (p & 0x200) != 0;
        break;
    case 1:
        level = (p & 0x200) ? kSilence : sine(p);
        break;
    case 2:
        level = sine(p);
        break;
    case 3:
        level = (p & 0x100) ? kSilence : kLogSine[p & 0xFF];
        break;
    case 4:
        level = alternating(p);
        negative = (p & 0x300) == 0x100;
        break;
    case 5:
        level = alternating(p);
        break;
    case 6:
        level = 0;
        negative = (p & 0x200) != 0;
        break;
    case 7: {
        const int q = (p & 0x200) ? ((p & 0x1FF) ^ 0x1FF) : p;
        level = q << 3;
        negative = (p & 0x200) != 0;
        break;
    }
    }
    return static_cast<std::uint16_t>(level | (negative ? 0x8000 : 0));
}

// E(x) = (exponent[x & 0xFF] * 2) >> (x >> 8) for 0 <= x < 3072; the last entry (3072) stands for
// every larger x, all of which give 0.
inline constexpr int kExpTableSize = 3073;

} // namespace ymf262
