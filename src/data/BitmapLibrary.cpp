/*
 * Parses, checks and rebuilds Amiga picture libraries held in memory as whole files. Record
 * offsets count from the end of the index, so DataAreaStart links a record to its bytes. Decoding
 * goes from ReadBitmapLibrary through ReadBitmapData to UnpackRle; RebuildBitmapLibrary goes the
 * other way and must write records just as the reader expects them.
 */
#include "data/BitmapLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "data/ByteReader.h"
#include "data/Counted.h"
#include "data/Rle.h"

// The 2 is the count field: three records put the data at 2 + 28 * 3 = 86. The 64-bit result lets
// callers add a 32-bit offset without wrapping.
uint64_t DataAreaStart(uint16_t count) {
    return 2 + uint64_t{kBitmapEntrySize} * count;
}

BitmapLibrary ReadBitmapLibrary(const std::vector<unsigned char>& bytes) {
    ByteReader reader(bytes);
    BitmapLibrary library;
    // Throws on a file under two bytes, which keeps the size() - 2 below from wrapping round.
    library.count = reader.ReadU16BE();
    // Never trust the count for the reservation: a damaged header would ask for up to
    // 65535 records before the reader finds out the file is short.
    const uint64_t fitting = (bytes.size() - 2) / kBitmapEntrySize;
    library.entries.reserve(static_cast<std::size_t>(std::min<uint64_t>(library.count, fitting)));
    for (uint32_t i = 0; i < library.count; ++i) {
        BitmapEntry_t e;
        e.width = reader.ReadU16BE();
        e.height = reader.ReadU16BE();
        e.depth = reader.ReadU8();
        e.unknown1 = reader.ReadU8();
        const std::vector<unsigned char> markers = reader.ReadBytes(sizeof e.markers);
        std::memcpy(e.markers, markers.data(), sizeof e.markers);
        e.offset = reader.ReadU32BE();
        e.sizePacked = reader.ReadU16BE();
        library.entries.push_back(e);
    }
    return library;
}

// The checks go from count to index to records, so when ReadBitmapLibrary runs the whole index is
// known to fit and its reads do not throw. Problems come back as a message, not as an exception.
std::string LibraryUnusable(const std::vector<unsigned char>& bytes) {
    const std::string size = Counted(bytes.size(), "byte", "bytes");
    if (bytes.size() < 2)
        return "it is too short for its picture count (" + size + ")";
    const uint16_t count = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    if (bytes.size() < DataAreaStart(count))
        return "its index of " + std::to_string(count) + " pictures runs past its end (" + size + ", " +
               std::to_string(DataAreaStart(count)) + " needed)";
    // The pictures the start decodes, as it takes them: a record claiming an impossible size,
    // or one past the library's total, is left out on its own and never read.
    const BitmapLibrary library = ReadBitmapLibrary(bytes);
    uint64_t pixels = 0;
    int outside = 0;
    int first = -1;
    for (std::size_t i = 0; i < library.entries.size(); ++i) {
        const BitmapEntry_t& entry = library.entries[i];
        const uint64_t picture = uint64_t{entry.width} * entry.height;
        // A skipped record adds nothing to the total, so a smaller picture after it can still be
        // taken.
        if (!PictureSizeIsReal(entry) || pixels + picture > kMaxLibraryPixels)
            continue;
        pixels += picture;
        const uint64_t start = DataAreaStart(count) + entry.offset;
        // The first test keeps the subtraction from wrapping. With 100 bytes and a start of 96, a
        // packed size of 4 fits and 5 counts as outside.
        if (bytes.size() >= start && bytes.size() - start >= entry.sizePacked)
            continue;
        if (outside++ == 0)
            first = static_cast<int>(i);
    }
    if (outside == 0)
        return {};
    return std::to_string(outside) + " of its " + std::to_string(count) + " pictures run past its end (" +
           size + ", the first: picture " + std::to_string(first) + ")";
}

std::vector<unsigned char> ReadBitmapData(const std::vector<unsigned char>& bytes, const BitmapEntry_t& entry,
                                          uint16_t count) {
    // In 64 bits so that an offset near 4 GiB cannot wrap around into the file.
    const uint64_t start = DataAreaStart(count) + entry.offset;
    if (bytes.size() < start || bytes.size() - start < entry.sizePacked)
        throw std::runtime_error(kPictureOutsideLibrary);
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(start);
    return std::vector<unsigned char>(first, first + entry.sizePacked);
}

std::vector<unsigned char> DecodeLibPEntry(const std::vector<unsigned char>& bytes,
                                           const BitmapEntry_t& entry, uint16_t count) {
    return UnpackRle(AmigaRleTable(), entry, ReadBitmapData(bytes, entry, count));
}

void WriteU16BE(std::vector<unsigned char>& out, uint16_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void WriteU32BE(std::vector<unsigned char>& out, uint32_t value) {
    WriteU16BE(out, static_cast<uint16_t>(value >> 16));
    WriteU16BE(out, static_cast<uint16_t>(value));
}

// Must mirror the field order in ReadBitmapLibrary and come to 28 bytes, since DataAreaStart finds
// the data by that size.
void WriteBitmapEntry(std::vector<unsigned char>& out, const BitmapEntry_t& entry) {
    WriteU16BE(out, entry.width);
    WriteU16BE(out, entry.height);
    out.push_back(entry.depth);
    out.push_back(entry.unknown1);
    out.insert(out.end(), std::begin(entry.markers), std::end(entry.markers));
    WriteU32BE(out, entry.offset);
    WriteU16BE(out, entry.sizePacked);
}

// Works in two passes, because the index comes before the data but needs the packed sizes: first
// the blocks are made, then offsets are assigned and records written. Blocks are copied per
// picture, so two records that shared bytes each get their own. Replacement numbers with no
// matching picture are ignored.
std::vector<unsigned char>
RebuildBitmapLibrary(const std::vector<unsigned char>& library,
                     const std::map<int, std::vector<unsigned char>>& replacements) {
    const BitmapLibrary parsed = ReadBitmapLibrary(library);
    if (parsed.count < 1 || parsed.entries.empty())
        throw std::runtime_error("Cannot rebuild empty or invalid Amiga bitmap library.");

    std::vector<BitmapEntry_t> entries = parsed.entries;
    std::vector<std::vector<unsigned char>> blocks;
    blocks.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BitmapEntry_t& e = entries[i];
        const auto replacement = replacements.find(static_cast<int>(i));
        std::vector<unsigned char> block;
        if (replacement != replacements.end()) {
            // The new data is unpacked planes: a 320 x 200 picture of 4 planes must bring 320 *
            // 200 * 4 / 8 = 32000 bytes.
            if (replacement->second.size() != PlanarSize(e))
                throw std::runtime_error("Replacement planar data size does not match bitmap entry.");
            // The packer writes escapes only, so old markers would misread the new bytes.
            std::memset(e.markers, 0, sizeof e.markers);
            block = PackRle(e, replacement->second);
        } else {
            block = ReadBitmapData(library, parsed.entries[i], parsed.count);
        }
        // sizePacked has 16 bits; a longer block would lose its high bits in the cast below.
        if (block.size() > 0xFFFF)
            throw std::runtime_error("Packed bitmap data is too large for Amiga bitmap record.");
        blocks.push_back(std::move(block));
    }

    std::vector<unsigned char> out;
    WriteU16BE(out, parsed.count);
    // Blocks of 100, 50 and 30 bytes get offsets 0, 100 and 150. Even 65535 blocks of 65535 bytes
    // add up to 4294836225, which still fits the 32-bit field.
    uint64_t offset = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].offset = static_cast<uint32_t>(offset);
        entries[i].sizePacked = static_cast<uint16_t>(blocks[i].size());
        offset += blocks[i].size();
        WriteBitmapEntry(out, entries[i]);
    }
    for (const auto& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

void DumpBitmapEntry(int number, const BitmapEntry_t& entry) {
    std::printf("---------\n");
    std::printf("bitmap %d\n", number);
    std::printf("width %d\n", entry.width);
    std::printf("height %d\n", entry.height);
    std::printf("depth %d\n", entry.depth);
    std::printf("unknown1 %d\n", entry.unknown1);
    std::printf("offset %d\n", static_cast<int>(entry.offset));
    std::printf("sizePacked %d\n", entry.sizePacked);
}

// Prints at most n * a * b bytes as hex, cut to the vector's size, and nothing for a negative
// product. Bytes stand in groups of four, 32 to a line: 40 bytes give a full line and one of 8.
void DumpBitmapBytes(const std::vector<unsigned char>& bytes, int n, int a, int b) {
    const int64_t wanted = int64_t{n} * a * b;
    const int64_t total = std::min<int64_t>(std::max<int64_t>(wanted, 0), static_cast<int64_t>(bytes.size()));
    for (int64_t i = 0; i < total; ++i) {
        std::printf("%02x", bytes[static_cast<std::size_t>(i)]);
        if ((i + 1) % 4 == 0)
            std::printf(" ");
        if ((i + 1) % 32 == 0)
            std::printf("\n");
    }
    if (total % 32 != 0)
        std::printf("\n");
}
