#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "data/VlLibColor.h"

// A two-plane icon in the Amiga executable: per row two big-endian 16-bit plane words
// (plane 0 first). Value 0 is transparent, values 1-3 take `colors`. `out` receives
// width x height pixels, or nothing when the executable is too short for the icon or the
// size does not fit a 16-pixel row.
void DecodeExeIcon(std::span<const unsigned char> exe, uint64_t offset, const std::array<Rgb12, 3>& colors,
                   int width, int height, std::vector<VlLibColor>& out);

// The six icons at fixed places of game 1's executable (game 2's executable is passed
// from byte 11012 on); any other row gives nothing.
inline constexpr int kExeIconRows = 6;
void DecodeExeIconByRow(std::span<const unsigned char> exe, int row, std::vector<VlLibColor>& out);

// The size of the icon of a row (0 x 0 for any other row).
struct ExeIconSize {
    int width = 0;
    int height = 0;
};
ExeIconSize GetExeIconSize(int row);
