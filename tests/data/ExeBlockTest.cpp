/*
 * Checks how a segment, an offset and a length become a range of bytes in an MZ image. The image's
 * bytes depend on their position, so a block read from it can be compared with a slice cut at an
 * address worked out by hand. A range that doesn't fit gives an empty block, and a word that
 * doesn't fit reads as 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ExeBlock.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An MZ-like image: header paragraphs at bytes 8-9, each byte holding its position's low
// bits so a block shows where it came from.
Bytes Image(std::size_t size, uint16_t headerParagraphs) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + i / 256);
    if (size > 9) {
        b[8] = static_cast<unsigned char>(headerParagraphs);
        b[9] = static_cast<unsigned char>(headerParagraphs >> 8);
    }
    return b;
}

// Does no range check, so from + n must not exceed b.size().
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

TEST(ExeBlock, SegmentArithmetic) {
    const Bytes image = Image(61000, 32);
    // (32 + 3743) x 16 = 60400.
    EXPECT_EQ(ReadExeBlock(image, 3743, 0, 16), Slice(image, 60400, 16));
    EXPECT_EQ(ReadExeBlock(image, 3743, 5, 3), Slice(image, 60405, 3));
    EXPECT_EQ(ReadExeBlock(image, 0, 0, 4), Slice(image, 512, 4));
    // An offset beyond one paragraph reaches into later segments.
    EXPECT_EQ(ReadExeBlock(image, 10, 0x30, 2), Slice(image, (32 + 10) * 16 + 0x30, 2));
}

TEST(ExeBlock, Bounds) {
    const Bytes image = Image(1000, 2); // the program starts at 32
    struct Case {
        const char* name;
        uint32_t segment, offset, length;
        bool found;
    };
    // The image ends at 32 + 968 = 1000, so at that offset length 0 fits and length 1 doesn't. In
    // 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and seem to fit.
    const Case cases[] = {
        {"ends exactly at the end", 0, 968, 0 + 1000 - 32 - 968, true},
        {"ends one byte past the end", 0, 968, 1000 - 32 - 968 + 1, false},
        {"starts at the end, length 0", 0, 968, 0, true},
        {"starts past the end", 0, 969, 0, false},
        {"segment far past the end", 0xFFFF, 0, 1, false},
        {"offset and length near 4 GiB", 0, 0xFFFFFFF0u, 0x20, false},
        {"length near 4 GiB", 0, 0, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = ReadExeBlock(image, c.segment, c.offset, c.length);
        if (c.found)
            EXPECT_EQ(block, Slice(image, 32 + c.offset, c.length));
        else
            EXPECT_TRUE(block.empty());
    }
    // Nine bytes cannot hold the header size.
    EXPECT_TRUE(ReadExeBlock(Bytes(9, 0), 0, 0, 0).empty());
    EXPECT_TRUE(ReadExeBlock(Bytes(9, 0), 0, 0, 1).empty());
    // Ten zero bytes give a header size of 0, so the program starts at byte 0.
    EXPECT_EQ(ReadExeBlock(Bytes(10, 0), 0, 0, 10).size(), 10u);
}

TEST(ExeBlock, LittleEndianWords) {
    const Bytes b = {0x34, 0x12, 0xFF};
    EXPECT_EQ(ReadExeU16LE(b, 0), 0x1234);
    EXPECT_EQ(ReadExeU16LE(b, 1), 0xFF12);
    EXPECT_EQ(ReadExeU16LE(b, 2), 0);
    // Here the position of the second byte would wrap round to 0.
    EXPECT_EQ(ReadExeU16LE(b, UINT64_MAX), 0);
}

} // namespace
