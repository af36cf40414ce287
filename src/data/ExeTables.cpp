#include "data/ExeTables.h"

#include "data/ByteReader.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint64_t kTextTable = 242938;
constexpr int kTextRecords = 122;
constexpr uint64_t kTextRecordSize = 10;
constexpr uint64_t kTextAddressBase = 238500;
constexpr uint16_t kTwoStrings = 2;

constexpr uint64_t kPaletteTable = 248068;
constexpr int kPalettes = 9;
constexpr int kPaletteColors = 32;

} // namespace

std::vector<std::vector<std::string>> ReadExeTextTable(std::span<const unsigned char> exe) {
    if (exe.size() < kTextTable + kTextRecords * kTextRecordSize)
        return {};
    std::vector<std::vector<std::string>> table(kTextRecords);
    for (int r = 0; r < kTextRecords; ++r) {
        const uint64_t record = kTextTable + r * kTextRecordSize;
        const int strings = ReadBE16(exe.data(), record) == kTwoStrings ? 2 : 1;
        for (int s = 0; s < strings; ++s) {
            const uint32_t address = ReadBE32(exe.data(), record + 2 + 4 * s);
            const uint64_t at = uint64_t{address} + kTextAddressBase;
            if (address == 0 || at >= exe.size())
                break;
            const auto first = exe.begin() + static_cast<std::ptrdiff_t>(at);
            table[r].emplace_back(first, std::find(first, exe.end(), 0));
        }
    }
    return table;
}

std::vector<Palette12> ReadExePaletteTable(std::span<const unsigned char> exe) {
    if (exe.size() < kPaletteTable + kPalettes * kPaletteColors * 2)
        return {};
    std::vector<Palette12> palettes(kPalettes, Palette12(kPaletteColors));
    for (int p = 0; p < kPalettes; ++p) {
        for (int c = 0; c < kPaletteColors; ++c) {
            const uint32_t value = ReadBE16(exe.data(), kPaletteTable + 2 * (p * kPaletteColors + c));
            if (value > 0xFFF)
                return {};
            palettes[p][c] = static_cast<Rgb12>(value);
        }
    }
    return palettes;
}
