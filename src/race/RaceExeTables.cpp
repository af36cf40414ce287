/*
 * Decodes two fixed-layout tables from the raw bytes of an executable. Both loaders compare the
 * end of the table with the file's size before reading a byte, and answer a short file with an
 * empty result instead of an error. The remaining functions work on a loaded roadside table: one
 * collects its picture numbers, and the other builds on that list to find numbers beyond a given
 * picture count.
 */
#include "race/RaceExeTables.h"

#include <algorithm>

namespace {

constexpr std::size_t kNeedleEnd = kNeedleTableOffset + kNeedleLines * 4;

NeedleLine ReadNeedle(std::span<const unsigned char> exe, std::size_t at) {
    return {static_cast<int8_t>(exe[at]), static_cast<int8_t>(exe[at + 1]), static_cast<int8_t>(exe[at + 2]),
            static_cast<int8_t>(exe[at + 3])};
}

} // namespace

std::vector<NeedleLine> LoadNeedleTable(std::span<const unsigned char> exe) {
    if (exe.size() < kNeedleEnd)
        return {};
    std::vector<NeedleLine> lines;
    lines.reserve(kNeedleLines);
    for (std::size_t i = 0; i < kNeedleLines; ++i)
        lines.push_back(ReadNeedle(exe, kNeedleTableOffset + 4 * i));
    // The first and last lines serve as a signature, so a long enough file with other bytes there
    // is rejected.
    if (lines.front() != NeedleLine{-2, 4, -10, 13} || lines.back() != NeedleLine{3, 4, 11, 13})
        return {};
    return lines;
}

RoadsideTable LoadRoadsideTable(std::span<const unsigned char> exe, std::size_t offset, int count) {
    RoadsideTable table;
    const int n = std::clamp(count, 0, kRoadsideRecords);
    const std::size_t need = offset + static_cast<std::size_t>(n) * kRoadsideRecordSize;
    if (exe.size() < need)
        return table;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = offset + static_cast<std::size_t>(i) * kRoadsideRecordSize;
        // Stored high byte first and counted from 1, so a stored 0 becomes -1 for no picture;
        // bytes 01 05 give 261 - 1 = 260.
        table.pictureIds[static_cast<std::size_t>(i)] = (exe[at] << 8 | exe[at + 1]) - 1;
        for (int j = 0; j < kRoadsideSteps; ++j) {
            // The rectangles follow a 10-byte head: 10 + 11 * 4 = 54, the record size.
            const std::size_t r = at + 10 + 4 * static_cast<std::size_t>(j);
            table.rects[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = {exe[r], exe[r + 1],
                                                                                     exe[r + 2], exe[r + 3]};
        }
    }
    table.count = n;
    return table;
}

RoadsideTable LoadGameRoadsideTable(std::span<const unsigned char> exe, bool game2) {
    return LoadRoadsideTable(exe, game2 ? kGame2RoadsideOffset : kGame1RoadsideOffset,
                             game2 ? kRoadsideRecords : kGame1RoadsideCount);
}

std::vector<int> RoadsidePictureNumbers(const RoadsideTable& table) {
    std::vector<int> numbers;
    for (int i = 0; i < std::clamp(table.count, 0, kRoadsideRecords); ++i)
        if (const int picture = table.pictureIds[static_cast<std::size_t>(i)]; picture >= 0)
            numbers.push_back(picture);
    return numbers;
}

RoadsidePicturesOutside FindRoadsidePicturesOutside(const RoadsideTable& table, std::size_t pictures) {
    RoadsidePicturesOutside found;
    for (const int picture : RoadsidePictureNumbers(table)) {
        ++found.named;
        // Numbers count from 0: with 100 pictures, 99 is inside and 100 outside. The cast cannot
        // wrap, as negative ids were left out of the list.
        if (static_cast<std::size_t>(picture) >= pictures)
            found.pictures.push_back(picture);
    }
    return found;
}
