/*
 * Unpacks and packs the run-length coding of picture planes. Packed data mixes three things:
 * marker bytes that stand for a pair of the table, a 0x00 or 0xFF followed by a count, and plain
 * bytes. UnpackRle understands all three, taking the markers from the picture's record, while
 * PackRle writes only the last two.
 */
#include "data/Rle.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <stdexcept>

const RleTable& AmigaRleTable() {
    // The position is the meaning: marker k selects pair k, so marker 5 stands for four zero
    // bytes. Reordering the pairs would change every picture unpacked with them.
    static const RleTable table = {{1, 0x00}, {1, 0xFF}, {2, 0x00}, {3, 0x00}, {2, 0xFF}, {4, 0x00},
                                   {5, 0x00}, {3, 0xFF}, {6, 0x00}, {4, 0xFF}, {7, 0x00}, {5, 0xFF},
                                   {8, 0x00}, {6, 0xFF}, {9, 0x00}, {7, 0xFF}};
    return table;
}

std::vector<unsigned char> UnpackRle(const RleTable& table, const BitmapEntry_t& entry,
                                     const std::vector<unsigned char>& packed) {
    if (table.size() != 16) {
        std::printf("No valid RLE table!\n");
        return {};
    }
    if (!PictureSizeIsReal(entry))
        throw std::runtime_error(kPictureOutsideLibrary);
    // Which marker, if any, each byte value stands for: the first match wins, and the
    // marker list ends at its first 0.
    constexpr int kNoMarker = -1;
    std::array<int, 256> markerOf;
    markerOf.fill(kNoMarker);
    // Since a 0 ends the list, 0x00 can never be a marker and always starts a counted run.
    for (int k = 0; k < 16 && entry.markers[k] != 0; ++k) {
        if (markerOf[entry.markers[k]] == kNoMarker)
            markerOf[entry.markers[k]] = k;
    }

    const uint64_t limit = uint64_t{entry.width / 8u} * entry.height * entry.depth;
    const uint64_t planarSize = PlanarSize(entry);
    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>(std::max(limit, planarSize)));

    const std::size_t n = packed.size();
    std::size_t pos = 0;
    while (out.size() < limit && pos < n) {
        const unsigned char b = packed[pos];
        // Markers are tested first, so a record that lists 0xFF as a marker loses it as a run
        // byte.
        if (const int k = markerOf[b]; k != kNoMarker) {
            if (table[k].count > 0)
                out.insert(out.end(), static_cast<std::size_t>(table[k].count), table[k].value);
            pos += 1;
        } else if (b == 0x00 || b == 0xFF) {
            // A run byte with no count after it ends the unpacking, and the fill below supplies
            // the rest.
            if (pos + 1 >= n)
                break;
            // The count is stored less one: 00 04 gives five zeros, and FF FF gives 256 bytes of
            // 0xFF.
            out.insert(out.end(), std::size_t{packed[pos + 1]} + 1, b);
            pos += 2;
        } else {
            out.push_back(b);
            pos += 1;
        }
    }
    if (out.size() < planarSize)
        out.resize(static_cast<std::size_t>(planarSize), 0);
    return out;
}

// The result unpacks to the same planes only with a record whose markers match none of the bytes
// written as they are, or a starting 0xFF, because UnpackRle would expand those as markers.
std::vector<unsigned char> PackRle(const BitmapEntry_t& entry, const std::vector<unsigned char>& planar) {
    if (planar.size() != PlanarSize(entry))
        throw std::runtime_error("Planar data size does not match bitmap dimensions.");
    std::vector<unsigned char> out;
    out.reserve(planar.size() / 2 + 16);
    const std::size_t n = planar.size();
    std::size_t pos = 0;
    while (pos < n) {
        const unsigned char b = planar[pos];
        if (b != 0x00 && b != 0xFF) {
            out.push_back(b);
            ++pos;
            continue;
        }
        std::size_t run = 1;
        // A run stops at 256 so that its length less one fits a byte. 300 zeros become 00 FF 00
        // 2B, runs of 256 and 44; a lone zero still takes two bytes, 00 00.
        while (run < 256 && pos + run < n && planar[pos + run] == b)
            ++run;
        out.push_back(b);
        out.push_back(static_cast<unsigned char>(run - 1));
        pos += run;
    }
    return out;
}

RleTable ReadRleTableFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    (void)bytes;
    return {};
}
