#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "data/DosShapes.h"
#include "support/MemoryLimit.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Put(Bytes& b, std::size_t at, std::initializer_list<unsigned char> bytes) {
    if (b.size() < at + bytes.size())
        b.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}
void PutLE16(Bytes& b, std::size_t at, uint16_t v) {
    Put(b, at, {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)});
}
void PutLE32(Bytes& b, std::size_t at, uint32_t v) {
    PutLE16(b, at, static_cast<uint16_t>(v));
    PutLE16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

DosShapeLine L(unsigned char a, unsigned char b, unsigned char c, unsigned char color) {
    return {{a, b, c}, color};
}

TEST(DosShapes, Game1ShapesSharingOneHeaderStayWithinTheFile) {
    // Every shape points at one header of 65535 records, every record at the same 32767 lines:
    // read naively, about 170 GB from a 680 KB file.
    constexpr std::size_t kSeg = 16022 * 16;
    Bytes exe(kSeg + 0x8000 + 6 * 65535, 0);
    for (int i = 0; i < 20; ++i)
        PutLE16(exe, kSeg + 24696 + 2 * i, 0x7000);
    Put(exe, kSeg + 0x7000, {0xFF, 0xFF, 0x00, 0x80});
    for (std::size_t r = 0; r < 65535; ++r)
        Put(exe, kSeg + 0x8000 + 6 * r, {0xFF, 0x7F, 0, 0, 0x96, 0x3E});
    const int status = testsupport::RunWithAddressLimit(uint64_t{200} << 20, [&exe] {
        const std::vector<DosShape> shapes = ReadGame1DosShapes(exe);
        uint64_t lines = 0;
        for (const DosShape& shape : shapes)
            for (const DosShapeLineList& group : shape)
                lines += group.size();
        if (shapes.size() != 20 || shapes[0].size() != 65535)
            return 1;
        return lines > 0 && lines <= exe.size() / 4 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

TEST(DosShapes, Game1ShapesFollowPointersHeadersAndRecords) {
    // Header paragraphs 0, so segment s starts at file position 16 x s.
    constexpr std::size_t kSeg = 16022 * 16;
    Bytes exe(kSeg + 0x400, 0);
    for (int i = 0; i < 20; ++i)
        PutLE16(exe, kSeg + 24696 + 2 * i, 0x180); // a header with no records
    PutLE16(exe, kSeg + 24696 + 0, 0x100);
    PutLE16(exe, kSeg + 24696 + 2, 0xFFF0); // header outside the image
    PutLE16(exe, kSeg + 24696 + 4, 0x1F0);  // records outside the image
    // Shape 0: four records.
    Put(exe, kSeg + 0x100, {4, 0, 0x00, 0x02});
    Put(exe, kSeg + 0x200, {2,    0,    0x00, 0x03, 0x96, 0x3E,   // 2 lines at 16022:0x300
                            0xFF, 0xFF, 0x00, 0x03, 0x96, 0x3E,   // -1 lines: an empty list
                            1,    0,    4,    0,    100,  0,      // 1 line at 100:4, another segment
                            1,    0,    0xFF, 0xFF, 0x96, 0x3E}); // past the image: an empty list
    Put(exe, kSeg + 0x300, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Put(exe, 1604, {0xA, 0xB, 0xC, 0xD});
    Put(exe, kSeg + 0x1F0, {1, 0, 0xF0, 0xFF});

    const std::vector<DosShape> shapes = ReadGame1DosShapes(exe);
    ASSERT_EQ(shapes.size(), 20u);
    const DosShape expected0 = {{L(1, 2, 3, 4), L(5, 6, 7, 8)}, {}, {L(0xA, 0xB, 0xC, 0xD)}, {}};
    EXPECT_EQ(shapes[0], expected0);
    EXPECT_TRUE(shapes[1].empty());
    EXPECT_TRUE(shapes[2].empty());
    for (int i = 3; i < 20; ++i)
        EXPECT_TRUE(shapes[i].empty()) << i;

    // Without the whole pointer table there are no shapes at all.
    exe.resize(kSeg + 24696 + 39);
    EXPECT_TRUE(ReadGame1DosShapes(exe).empty());
    EXPECT_TRUE(ReadGame1DosShapes(Bytes{}).empty());
}

// A game-2 shape block: count, four unread bytes, 16-byte headers, line data.
Bytes ShapeBlock(std::initializer_list<std::vector<std::pair<int, int>>> headers, std::size_t dataBytes) {
    Bytes b;
    PutLE16(b, 0, static_cast<uint16_t>(headers.size()));
    Put(b, 2, {0xEE, 0xEE, 0xEE, 0xEE});
    std::size_t h = 0;
    for (const auto& pairs : headers) {
        Bytes header(16, 0xCC); // bytes after the pairs are not pairs
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            header[2 * i] = static_cast<unsigned char>(pairs[i].first);
            header[2 * i + 1] = static_cast<unsigned char>(pairs[i].second);
        }
        b.resize(6 + 16 * (h + 1));
        std::copy(header.begin(), header.end(), b.begin() + static_cast<std::ptrdiff_t>(6 + 16 * h));
        ++h;
    }
    for (std::size_t i = 0; i < dataBytes; ++i)
        b.push_back(static_cast<unsigned char>(0x40 + i));
    return b;
}

TEST(DosShapes, Game2ShapesFromTheDirectory) {
    Bytes file = {0xDE, 0xAD, 0xBE, 0xEF};
    const std::size_t at0 = file.size();
    // Header 0: two lines of colour 7, one of colour 9, then a stop. Header 1 wants five
    // lines of colour 3 but only one whole line is left.
    const Bytes block0 = ShapeBlock({{{7, 2}, {9, 1}, {5, 0}, {6, 6}}, {{3, 5}}}, 3 * 4 + 2);
    file.insert(file.end(), block0.begin(), block0.end());
    const std::size_t at1 = file.size();
    // All six pairs count; bytes 12-15 of the header are not a seventh.
    const Bytes block1 = ShapeBlock({{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}}, 3 * 8);
    file.insert(file.end(), block1.begin(), block1.end());

    Bytes dir;
    auto entry = [&](std::size_t k, uint32_t offset, uint16_t size) {
        PutLE32(dir, 8 * k, offset);
        PutLE16(dir, 8 * k + 4, size);
        Put(dir, 8 * k + 6, {0x99, 0x99});
    };
    entry(0, static_cast<uint32_t>(at0), static_cast<uint16_t>(block0.size()));
    entry(1, static_cast<uint32_t>(at1), static_cast<uint16_t>(block1.size()));
    entry(2, static_cast<uint32_t>(at0), 5);                                        // too small
    entry(3, static_cast<uint32_t>(at1), static_cast<uint16_t>(block1.size() + 1)); // past the end
    entry(4, 0xFFFFFFF0u, 0x20);                                                    // far past the end
    for (std::size_t k = 5; k < 24; ++k)
        entry(k, static_cast<uint32_t>(at0), static_cast<uint16_t>(block0.size())); // from 23 on: empty
    Put(dir, dir.size(), {1, 2, 3, 4, 5, 6, 7});                                    // not a whole entry

    const std::vector<DosShape> shapes = ReadDosShapes(file, dir);
    ASSERT_EQ(shapes.size(), 24u);
    const DosShape expected0 = {{L(0x40, 0x41, 0x42, 7), L(0x43, 0x44, 0x45, 7), L(0x46, 0x47, 0x48, 9)},
                                {L(0x49, 0x4A, 0x4B, 3)}};
    EXPECT_EQ(shapes[0], expected0);
    ASSERT_EQ(shapes[1].size(), 1u);
    ASSERT_EQ(shapes[1][0].size(), 6u);
    EXPECT_EQ(shapes[1][0][5], L(0x4F, 0x50, 0x51, 6));
    for (std::size_t k : {2, 3, 4, 23})
        EXPECT_TRUE(shapes[k].empty()) << k;
    EXPECT_EQ(shapes[22], expected0);
}

TEST(DosShapes, Game2ShortfallNamesTheFirstShapeTheReadersWouldCut) {
    Bytes file = {0xDE, 0xAD, 0xBE, 0xEF};
    const Bytes block = ShapeBlock({{{7, 2}}}, 3 * 2);
    file.insert(file.end(), block.begin(), block.end());
    Bytes set;
    PutLE16(set, 0, 1); // one frame of one part: 8 + 4 bytes, then its header
    PutLE16(set, 2, 1);
    set.resize(8 + 4 + 16, 0);
    const std::size_t setAt = file.size();
    file.insert(file.end(), set.begin(), set.end());
    Bytes dir;
    auto entry = [&](std::size_t k, uint32_t offset, uint16_t size) {
        PutLE32(dir, 8 * k, offset);
        PutLE16(dir, 8 * k + 4, size);
    };
    for (std::size_t k = 0; k < 26; ++k)
        entry(k, 0, 0);
    entry(0, 4, static_cast<uint16_t>(block.size()));
    entry(1, 0xFFFFFFF0u, 5); // too small to be read: not asked for
    entry(23, static_cast<uint32_t>(setAt), static_cast<uint16_t>(set.size()));
    entry(24, 0xFFFFFFF0u, 7); // likewise
    EXPECT_EQ(DosShapesShortfall(file, dir), "");
    for (std::size_t cut = 0; cut < file.size(); ++cut)
        EXPECT_EQ(
            DosShapesShortfall(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)), dir),
            "it is too short for the roadside shapes (" +
                (cut == 1 ? std::string("1 byte, ") : std::to_string(cut) + " bytes, ") +
                std::to_string(file.size()) + " needed)");
    Bytes headers = file;
    headers[4] = 2; // two headers of 16 bytes do not fit in the shape's 28
    EXPECT_EQ(DosShapesShortfall(headers, dir), "its roadside shape 0 claims 38 bytes of headers in its 28");
    headers = file;
    headers[setAt] = 2; // two frames
    EXPECT_EQ(DosShapesShortfall(headers, dir), "its roadside shape 23 claims 48 bytes of headers in its 28");
    EXPECT_EQ(DosShapesShortfall(file, Bytes(dir.begin(), dir.begin() + 8)), "") << "one entry, whole";
}

TEST(DosShapes, Game2ShapeSetsHoldFramesOfParts) {
    // Two frames of two parts; each part one line coloured 10 x frame + part.
    Bytes block;
    PutLE16(block, 0, 2);
    PutLE16(block, 2, 2);
    Put(block, 4, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}); // 4 bytes per frame, unread
    for (int frame = 0; frame < 2; ++frame)
        for (int part = 0; part < 2; ++part) {
            Bytes header(16, 0);
            header[0] = static_cast<unsigned char>(10 * frame + part);
            header[1] = 1;
            Put(block, 16 + 16 * (2 * frame + part), {});
            block.insert(block.end(), header.begin(), header.end());
        }
    for (int i = 0; i < 12; ++i)
        block.push_back(static_cast<unsigned char>(i));
    ASSERT_EQ(block.size(), 92u);

    Bytes file(8, 0);
    file.insert(file.end(), block.begin(), block.end());
    Bytes dir(8 * 25, 0);
    PutLE32(dir, 8 * 23, 8);
    PutLE16(dir, 8 * 23 + 4, static_cast<uint16_t>(block.size()));
    PutLE32(dir, 8 * 24, 8);
    PutLE16(dir, 8 * 24 + 4, 7); // too small to be a set

    const std::vector<DosShapeSet> sets = ReadDosShapeSets(file, dir);
    ASSERT_EQ(sets.size(), 2u);
    const DosShapeSet expected = {{{L(0, 1, 2, 0)}, {L(3, 4, 5, 1)}}, {{L(6, 7, 8, 10)}, {L(9, 10, 11, 11)}}};
    EXPECT_EQ(sets[0], expected);
    EXPECT_TRUE(sets[1].empty());
    EXPECT_TRUE(ReadDosShapeSets(file, Bytes(8 * 23, 0)).empty());
}

} // namespace
