/*
 * Copies two tables, texts and palettes, out of the executable of game 2 at fixed byte positions.
 * Each reader first checks that its whole table fits and returns an empty vector if not.
 */
#include "data/ExeTables.h"

#include "data/ByteReader.h"
#include "data/GameTexts.h"

#include <cstdint>

namespace {

constexpr uint64_t kTextTable = 242938;
constexpr int kTextRecords = 122;
constexpr uint64_t kTextRecordSize = 10;

constexpr uint64_t kPaletteTable = 248068;
constexpr int kPalettes = 9;
constexpr int kPaletteColors = 32;

} // namespace

std::vector<std::vector<std::string>> ReadExeTextTable(std::span<const unsigned char> exe) {
    if (exe.size() < kTextTable + kTextRecords * kTextRecordSize)
        return {};
    std::vector<std::vector<std::string>> table(kTextRecords);
    // Game 2's message table, walked as the game texts are; a line past the end ends its record.
    ForEachGameTextLine(exe, true, [&](int row, int, std::uint64_t position) {
        // The size test above covers the table itself, not the place a line's text lies at, so
        // each position is tested too.
        if (position >= exe.size())
            return false;
        table[static_cast<std::size_t>(row)].push_back(ReadCStringAt(exe, position));
        return true;
    });
    return table;
}

std::vector<Palette12> ReadExePaletteTable(std::span<const unsigned char> exe) {
    if (exe.size() < kPaletteTable + kPalettes * kPaletteColors * 2)
        return {};
    std::vector<Palette12> palettes(kPalettes, Palette12(kPaletteColors));
    for (int p = 0; p < kPalettes; ++p) {
        for (int c = 0; c < kPaletteColors; ++c) {
            // Palettes lie back to back at two bytes a colour: palette 1, colour 3 is at 248068 +
            // 2 * (32 + 3) = 248138.
            const uint32_t value = ReadBE16(exe.data(), kPaletteTable + 2 * (p * kPaletteColors + c));
            if (value > 0xFFF)
                return {};
            palettes[p][c] = static_cast<Rgb12>(value);
        }
    }
    return palettes;
}
