/*
 * Turns the road hazards' packed vector shapes into lists of coloured lines. For game 1 it follows
 * pointers through the executable, where every line stores its own colour. For game 2 it looks
 * blocks up in a directory, and colours come from run-length pairs in headers that all precede the
 * line data. A block that can't be read leaves an empty shape or set in its place, so indexes keep
 * their meaning. DosShapesShortfall repeats the game 2 readers' size limits and header sums
 * without decoding lines, so the two must change together.
 */
#include "data/DosShapes.h"

#include "data/Counted.h"
#include "data/DosExeBlocks.h"
#include "data/ExeBlock.h"

#include <algorithm>

namespace {

constexpr uint32_t kGame1ShapeSegment = kGame1DosShapePointers.segment;
// Each pointer is a two-byte offset into the segment, hence half the table's length.
constexpr int kGame1ShapeCount = kGame1DosShapePointers.length / 2;

// A four-byte offset and a two-byte size; the last two bytes of an entry are not read.
constexpr uint64_t kDirectoryEntrySize = 8;
constexpr std::size_t kGame2ShapeCount = 23;
constexpr std::size_t kFirstShapeSet = 23;
// One past the last set: entries 0 to 22 are plain shapes, 23 to 25 sets.
constexpr std::size_t kShapeSetEnd = 26;
// The six pairs fill twelve of these bytes; the other four are stepped over.
constexpr uint64_t kShapeHeaderSize = 16;
constexpr int kPairsPerHeader = 6;
constexpr uint64_t kLineDataSize = 3;

uint32_t ReadU32LE(std::span<const unsigned char> b, uint64_t at) {
    return uint32_t{ReadExeU16LE(b, at)} | (uint32_t{ReadExeU16LE(b, at + 2)} << 16);
}

struct DirectoryEntry {
    uint64_t offset;
    uint64_t size;
};

DirectoryEntry EntryAt(std::span<const unsigned char> directory, std::size_t k) {
    const uint64_t at = k * kDirectoryEntrySize;
    return {ReadU32LE(directory, at), ReadExeU16LE(directory, at + 4)};
}

// Reads the lines one 16-byte header describes: up to six (colour, run length) pairs, each
// taking run-length lines from the data position. The data position moves on.
DosShapeLineList ReadHeaderLines(std::span<const unsigned char> block, uint64_t header, uint64_t& data) {
    // Pairs (5, 2), (7, 1), (0, 0) give two lines of colour 5 and one of colour 7, and move the
    // data position nine bytes, to where the next header's lines begin.
    DosShapeLineList lines;
    if (header + kShapeHeaderSize > block.size())
        return lines;
    for (int pair = 0; pair < kPairsPerHeader; ++pair) {
        const uint8_t color = block[header + 2 * pair];
        const uint8_t run = block[header + 2 * pair + 1];
        if (run == 0)
            break;
        for (int i = 0; i < run; ++i) {
            // Lines already gathered are kept, and the position stays within the block because it
            // moves only after a line that fits.
            if (data + kLineDataSize > block.size())
                return lines;
            lines.push_back({{block[data], block[data + 1], block[data + 2]}, color});
            data += kLineDataSize;
        }
    }
    return lines;
}

// The block a directory entry names, or an empty span when it is not wholly inside the file.
std::span<const unsigned char> BlockOf(std::span<const unsigned char> file, DirectoryEntry e) {
    // The offset is compared first so that the subtraction cannot wrap.
    if (e.offset > file.size() || file.size() - e.offset < e.size)
        return {};
    return file.subspan(e.offset, e.size);
}

} // namespace

// Follows three levels: a pointer leads to a four-byte header (record count, list offset), the
// list holds six-byte records (line count, offset, segment), and each record leads to its
// four-byte lines.
std::vector<DosShape> ReadGame1DosShapes(std::span<const unsigned char> exe) {
    const std::vector<unsigned char> pointers = ReadDosExeBlock(exe, kGame1DosShapePointers);
    if (pointers.size() < 2 * kGame1ShapeCount)
        return {};
    std::vector<DosShape> shapes(kGame1ShapeCount);
    // Every record takes six bytes of the file and every line four. Shapes may point at the
    // same bytes, so each record on its own always fits; but the whole set can never hold more
    // records or lines than the file has room for, and a damaged table that shares one block
    // among every record would otherwise make thousands of copies of it.
    uint64_t recordsLeft = exe.size() / 6;
    uint64_t linesLeft = exe.size() / 4;
    for (int i = 0; i < kGame1ShapeCount; ++i) {
        const std::vector<unsigned char> header =
            ReadExeBlock(exe, kGame1ShapeSegment, ReadExeU16LE(pointers, 2 * i), 4);
        if (header.size() < 4)
            continue;
        const uint32_t count = ReadExeU16LE(header, 0);
        const std::vector<unsigned char> list =
            ReadExeBlock(exe, kGame1ShapeSegment, ReadExeU16LE(header, 2), 6 * count);
        // ReadExeBlock gives the whole list or nothing, so a short list means it lies outside the
        // file. A count of zero passes and leaves the shape empty.
        if (list.size() < 6 * uint64_t{count} || count > recordsLeft)
            continue;
        recordsLeft -= count;
        shapes[i].reserve(count);
        for (uint32_t r = 0; r < count; ++r) {
            // The count is signed: 0xFFFF reads as -1 and becomes no lines.
            const int16_t stored = static_cast<int16_t>(ReadExeU16LE(list, 6 * r));
            uint32_t lines = stored < 0 ? 0 : static_cast<uint32_t>(stored);
            if (lines > linesLeft)
                lines = 0; // an empty list, like a record whose lines are not in the file
            linesLeft -= lines;
            // The record stores the offset before the segment, the reverse of the argument order.
            const std::vector<unsigned char> block =
                ReadExeBlock(exe, ReadExeU16LE(list, 6 * r + 4), ReadExeU16LE(list, 6 * r + 2), 4 * lines);
            DosShapeLineList group;
            group.reserve(block.size() / 4);
            for (std::size_t at = 0; at + 4 <= block.size(); at += 4)
                group.push_back({{block[at], block[at + 1], block[at + 2]}, block[at + 3]});
            // Pushed even when empty, so later records keep their position in the shape.
            shapes[i].push_back(std::move(group));
        }
    }
    return shapes;
}

std::vector<DosShape> ReadDosShapes(std::span<const unsigned char> shapeFile,
                                    std::span<const unsigned char> directory) {
    std::vector<DosShape> shapes;
    const std::size_t entries = directory.size() / kDirectoryEntrySize;
    for (std::size_t k = 0; k < entries; ++k) {
        // Added before any check, so that shape k always belongs to directory entry k.
        DosShape& shape = shapes.emplace_back();
        const DirectoryEntry e = EntryAt(directory, k);
        if (k >= kGame2ShapeCount || e.size <= 5)
            continue;
        const std::span<const unsigned char> block = BlockOf(shapeFile, e);
        if (block.empty())
            continue;
        const uint64_t headers = ReadExeU16LE(block, 0);
        // Line data starts right after the header table: with 3 headers, at 6 + 48 = 54. All
        // headers share this one position, so they must be read in order.
        uint64_t data = 6 + kShapeHeaderSize * headers;
        // If the header table overruns the block, the position starts past its end and the shape
        // stays empty.
        for (uint64_t h = 0; h < headers && data <= block.size(); ++h)
            shape.push_back(ReadHeaderLines(block, 6 + kShapeHeaderSize * h, data));
    }
    return shapes;
}

// Set 0 is directory entry 23. As with the plain shapes, the set is added before its block is
// checked, so a bad block doesn't shift the others.
std::vector<DosShapeSet> ReadDosShapeSets(std::span<const unsigned char> shapeFile,
                                          std::span<const unsigned char> directory) {
    std::vector<DosShapeSet> sets;
    const std::size_t entries = directory.size() / kDirectoryEntrySize;
    for (std::size_t k = kFirstShapeSet; k < kShapeSetEnd && k < entries; ++k) {
        DosShapeSet& set = sets.emplace_back();
        const DirectoryEntry e = EntryAt(directory, k);
        if (e.size < 8)
            continue;
        const std::span<const unsigned char> block = BlockOf(shapeFile, e);
        if (block.empty())
            continue;
        const uint64_t frames = ReadExeU16LE(block, 0);
        const uint64_t parts = ReadExeU16LE(block, 2);
        // Four bytes per frame lie between the two counts and the headers, and are skipped. With 2
        // frames of 3 parts, headers start at 16 and line data at 16 + 96 = 112; the last part of
        // the second frame is header 5, at 96.
        const uint64_t headers = 8 + 4 * frames;
        uint64_t data = headers + kShapeHeaderSize * frames * parts;
        for (uint64_t frame = 0; frame < frames && data <= block.size(); ++frame) {
            DosShapeFrame& lists = set.emplace_back();
            for (uint64_t part = 0; part < parts; ++part)
                lists.push_back(
                    ReadHeaderLines(block, headers + kShapeHeaderSize * (frame * parts + part), data));
        }
    }
    return sets;
}

// Checks in two passes: first that the file reaches the furthest block end, then that each header
// table fits its block. The first problem found is the one reported.
std::string DosShapesShortfall(std::span<const unsigned char> shapeFile,
                               std::span<const unsigned char> directory, DosShapeCount* count) {
    const std::size_t entries = std::min(directory.size() / kDirectoryEntrySize, kShapeSetEnd);
    // Only the entries the readers take: a shape of more than five bytes, a set of eight or more.
    auto read = [&](std::size_t k) {
        const uint64_t size = EntryAt(directory, k).size;
        return k < kGame2ShapeCount ? size > 5 : k >= kFirstShapeSet && size >= 8;
    };
    // Whether entry k is wholly in the file with its header table inside its block.
    auto headersOf = [&](std::size_t k) {
        // Gives the size of everything before the line data. For an empty block the counts read as
        // zero, and the result is still 6 or 8, more than the block holds.
        const std::span<const unsigned char> block = BlockOf(shapeFile, EntryAt(directory, k));
        if (k < kGame2ShapeCount)
            return 6 + kShapeHeaderSize * uint64_t{ReadExeU16LE(block, 0)};
        const uint64_t frames = ReadExeU16LE(block, 0);
        return 8 + 4 * frames + kShapeHeaderSize * frames * ReadExeU16LE(block, 2);
    };
    auto whole = [&](std::size_t k) {
        const uint64_t end = EntryAt(directory, k).offset + EntryAt(directory, k).size;
        return end <= shapeFile.size() && headersOf(k) <= BlockOf(shapeFile, EntryAt(directory, k)).size();
    };
    // Filled before any return, so the caller gets the counts whether or not a phrase comes back.
    if (count) {
        *count = {};
        for (std::size_t k = 0; k < entries; ++k)
            if (read(k)) {
                ++count->read;
                count->cut += whole(k) ? 0 : 1;
            }
    }
    // The furthest end among the entries that are read, not the sum of their sizes, since blocks
    // may lie in any order or overlap.
    uint64_t needed = 0;
    for (std::size_t k = 0; k < entries; ++k)
        if (read(k))
            needed = std::max(needed, EntryAt(directory, k).offset + EntryAt(directory, k).size);
    const std::string size = Counted(shapeFile.size(), "byte", "bytes");
    if (shapeFile.size() < needed)
        return "it is too short for the roadside shapes (" + size + ", " + std::to_string(needed) +
               " needed)";
    for (std::size_t k = 0; k < entries; ++k) {
        if (!read(k))
            continue;
        // The length check has passed, so this block is wholly inside the file.
        const std::span<const unsigned char> block = BlockOf(shapeFile, EntryAt(directory, k));
        const uint64_t headers = headersOf(k);
        if (headers > block.size())
            return "its roadside shape " + std::to_string(k) + " claims " + std::to_string(headers) +
                   " bytes of headers in its " + std::to_string(block.size());
    }
    return {};
}
