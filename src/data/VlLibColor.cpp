/*
 * Builds colour tables from stored palettes, with any half-bright block laid straight after the
 * normal colours.
 */
#include "data/VlLibColor.h"

#include <algorithm>

std::vector<VlLibColor> MakeColorTable(const Palette12& palette, bool halfBright) {
    std::vector<VlLibColor> table;
    table.reserve(palette.size() * (halfBright ? 2 : 1));
    for (Rgb12 c : palette)
        table.push_back(Rgb12ToColor(c));
    if (halfBright) {
        // The length is fixed first because the loop grows the table it reads from.
        const std::size_t n = table.size();
        for (std::size_t k = 0; k < n; ++k)
            table.push_back(HalfBright(table[k]));
    }
    return table;
}

std::vector<VlLibColor> MakePaintColorTable(const std::vector<Rgb12>& ramp) {
    constexpr std::size_t kEntries = 32;
    constexpr std::size_t kShades = 9;
    std::vector<VlLibColor> table(kEntries, VlLibColor{0, 0, 0, 255});
    const std::size_t shades = std::min(kShades, ramp.size());
    // Entry 0 and entries 10 to 31 stay black, whatever the ramp holds.
    for (std::size_t i = 0; i < shades; ++i)
        table[1 + i] = Rgb12ToColor(ramp[i]);
    for (std::size_t k = 0; k < kEntries; ++k)
        table.push_back(HalfBright(table[k]));
    return table;
}
