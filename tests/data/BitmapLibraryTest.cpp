/*
 * Builds small bitmap libraries in memory, reads them back, and damages them byte by byte to pin
 * down the file layout and the exact error texts. A library is a 16-bit count, that many
 * fixed-size records, then a data area of packed pictures. ReadBitmapLibrary yields the records,
 * and each one is then passed, with the file and the count, to DecodeLibPEntry or ReadBitmapData,
 * which find the picture's bytes. The helpers in the unnamed namespace supply the pictures, the
 * record positions and the error text that the tests share.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/BitmapLibrary.h"
#include "data/Rle.h"
#include "support/LibraryWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::BuildBitmapLibrary;
using testsupport::LibraryPicture;
using testsupport::PictureFromIndices;

// The tests tell the two stages of failure apart by exact text: kShort for an index that cannot be
// read, kOutside for a picture whose bytes cannot be. Rewording a message in the library breaks
// them.
constexpr const char* kShort = "Read beyond vector bounds";
constexpr const char* kOutside = "Can't read data because offset is larger than data size.";

std::vector<LibraryPicture> ThreePictures() {
    // One byte per pixel holding a colour index. Each fill stays below 2 to the power of the depth
    // used further down: i % 4 for 2 planes, 0 for 1 plane, % 32 for 5 planes.
    std::vector<uint8_t> a(16 * 3), b(8 * 5, 0), c(24 * 2);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i % 4);
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = static_cast<uint8_t>((i * 7) % 32);
    std::vector<LibraryPicture> pics = {PictureFromIndices(16, 3, 2, a), PictureFromIndices(8, 5, 1, b),
                                        PictureFromIndices(24, 2, 5, c)};
    // Nonzero, so that a reader or rebuild that drops this byte is noticed.
    pics[2].unknown1 = 0x5A;
    return pics;
}

// Runs `read` and returns the text of the runtime error it throws, or "" when it does not.
std::string ErrorOf(const std::function<void()>& read) {
    // Exceptions outside std::runtime_error, such as std::bad_alloc or std::out_of_range, are not
    // caught here and make the test fail.
    try {
        read();
    } catch (const std::runtime_error& err) {
        return err.what();
    }
    return "";
}

// Offsets of fields of record i in the file.
std::size_t RecordAt(std::size_t i) {
    // The 2 skips the count. Within a record, width is at +0, height at +2, depth at +4, unknown1
    // at +5, the 16 markers at +6, offset at +22 and sizePacked at +26, 28 bytes in all.
    // RecordAt(count) is therefore also the start of the data area, 86 for three pictures.
    return 2 + kBitmapEntrySize * i;
}
// Overwrites two bytes in place, high byte first. The vector is not grown, so at + 1 must already
// lie inside it.
void PutU16(Bytes& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void PutU32(Bytes& b, std::size_t at, uint32_t v) {
    PutU16(b, at, static_cast<uint16_t>(v >> 16));
    PutU16(b, at + 2, static_cast<uint16_t>(v));
}

TEST(BitmapLibrary, RoundTripsEveryPicture) {
    const auto pics = ThreePictures();
    const Bytes file = BuildBitmapLibrary(pics);
    const BitmapLibrary lib = ReadBitmapLibrary(file);
    ASSERT_EQ(lib.count, 3);
    ASSERT_EQ(lib.entries.size(), 3u);
    for (std::size_t i = 0; i < pics.size(); ++i) {
        SCOPED_TRACE(i);
        const BitmapEntry_t& e = lib.entries[i];
        EXPECT_EQ(e.width, pics[i].width);
        EXPECT_EQ(e.height, pics[i].height);
        EXPECT_EQ(e.depth, pics[i].depth);
        EXPECT_EQ(e.unknown1, pics[i].unknown1);
        // The count is passed along because the data area starts after the last record, so its
        // position depends on how many records there are.
        EXPECT_EQ(DecodeLibPEntry(file, e, lib.count), pics[i].planar);
    }
    // Offsets count from the data area, consecutively.
    EXPECT_EQ(lib.entries[0].offset, 0u);
    EXPECT_EQ(lib.entries[1].offset, lib.entries[0].sizePacked);
    // The file ends with the last packed byte, with no padding after it.
    EXPECT_EQ(file.size(), RecordAt(3) + lib.entries[2].offset + lib.entries[2].sizePacked);
}

TEST(BitmapLibrary, ReadsTheRecordLayoutBigEndian) {
    BitmapEntry_t e;
    e.width = 0x0140;
    e.height = 0x00C8;
    e.depth = 5;
    e.unknown1 = 0xA7;
    for (int k = 0; k < 16; ++k)
        e.markers[k] = static_cast<unsigned char>(0x80 + k);
    // Differing bytes in each field make swapped or shifted bytes show up in the comparison.
    e.offset = 0x01020304;
    e.sizePacked = 0xBEEF;
    Bytes file = {0x00, 0x01};
    WriteBitmapEntry(file, e);
    const Bytes expected = {0x00, 0x01, 0x01, 0x40, 0x00, 0xC8, 0x05, 0xA7, 0x80, 0x81,
                            0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B,
                            0x8C, 0x8D, 0x8E, 0x8F, 0x01, 0x02, 0x03, 0x04, 0xBE, 0xEF};
    ASSERT_EQ(file, expected);
    // The offset points far past this 30-byte file, yet the index must still read: the data range
    // is checked only when a picture is fetched.
    const BitmapLibrary lib = ReadBitmapLibrary(file);
    ASSERT_EQ(lib.entries.size(), 1u);
    EXPECT_EQ(lib.entries[0].width, 320);
    EXPECT_EQ(lib.entries[0].height, 200);
    EXPECT_EQ(lib.entries[0].unknown1, 0xA7);
    EXPECT_EQ(lib.entries[0].markers[15], 0x8F);
    EXPECT_EQ(lib.entries[0].offset, 0x01020304u);
    EXPECT_EQ(lib.entries[0].sizePacked, 0xBEEF);
}

TEST(BitmapLibrary, EveryTruncationGivesTheReadersError) {
    const Bytes file = BuildBitmapLibrary(ThreePictures());
    const std::size_t indexEnd = RecordAt(3);
    for (std::size_t len = 0; len < file.size(); ++len) {
        SCOPED_TRACE("length " + std::to_string(len));
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(len));
        if (len < indexEnd) {
            EXPECT_EQ(ErrorOf([&] { ReadBitmapLibrary(cut); }), kShort);
            continue;
        }
        // The index is whole; only the pictures whose bytes were cut fail, and they fail
        // with the picture error.
        const BitmapLibrary lib = ReadBitmapLibrary(cut);
        for (const BitmapEntry_t& e : lib.entries) {
            // A picture that ends exactly at len still counts as whole.
            const bool whole = indexEnd + e.offset + e.sizePacked <= len;
            EXPECT_EQ(ErrorOf([&] { DecodeLibPEntry(cut, e, lib.count); }), whole ? "" : kOutside);
        }
    }
}

TEST(BitmapLibrary, BrokenLibrariesGiveThePartsErrors) {
    const Bytes good = BuildBitmapLibrary(ThreePictures());
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int picture; // -1: the index itself fails
        const char* error;
    };
    // Each damage function changes a fresh copy of the good file, so cases cannot affect one
    // another. Ten records would need 2 + 10 * 28 = 282 bytes. The wrapping offset is 0xFFFFFFAA:
    // added to the data start of 86 it gives 0 in 32 bits, which a 32-bit range check would
    // accept.
    const Case cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }, -1, kShort},
        {"one byte", [](Bytes& b) { b.resize(1); }, -1, kShort},
        {"count beyond the records and the data", [](Bytes& b) { PutU16(b, 0, 10); }, -1, kShort},
        {"count 65535", [](Bytes& b) { PutU16(b, 0, 0xFFFF); }, -1, kShort},
        {"offset one byte past the end",
         [](Bytes& b) { PutU32(b, RecordAt(2) + 22, static_cast<uint32_t>(b.size() - RecordAt(3) + 1)); }, 2,
         kOutside},
        {"offset that wraps 32 bits onto the data",
         [](Bytes& b) { PutU32(b, RecordAt(0) + 22, 0xFFFFFFFFu - static_cast<uint32_t>(RecordAt(3)) + 1); },
         0, kOutside},
        {"offset 0xFFFFFFFF", [](Bytes& b) { PutU32(b, RecordAt(1) + 22, 0xFFFFFFFFu); }, 1, kOutside},
        {"packed size larger than the library", [](Bytes& b) { PutU16(b, RecordAt(0) + 26, 0xFFFF); }, 0,
         kOutside},
        {"picture larger than any Amiga holds",
         [](Bytes& b) {
             // Offset and packed size stay valid, so the refusal has to come from the dimensions.
             // They ask for 8191 * 65535 * 255 bytes, about 137 billion, which does not fit in 32
             // bits.
             PutU16(b, RecordAt(1), 0xFFF8);
             PutU16(b, RecordAt(1) + 2, 0xFFFF);
             b[RecordAt(1) + 4] = 0xFF;
         },
         1, kOutside},
        {"depth 0 with huge sides",
         [](Bytes& b) {
             // With depth 0 a size of row bytes * height * depth comes to 0, yet the picture must
             // still be refused.
             PutU16(b, RecordAt(1), 0xFFFF);
             PutU16(b, RecordAt(1) + 2, 0xFFFF);
             b[RecordAt(1) + 4] = 0;
         },
         1, kOutside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        c.damage(file);
        if (c.picture < 0) {
            EXPECT_EQ(ErrorOf([&] { ReadBitmapLibrary(file); }), c.error);
            continue;
        }
        const BitmapLibrary lib = ReadBitmapLibrary(file);
        // Guards the indexing below, since the damage could have changed the number of records.
        ASSERT_GT(lib.entries.size(), static_cast<std::size_t>(c.picture));
        EXPECT_EQ(ErrorOf([&] { DecodeLibPEntry(file, lib.entries[c.picture], lib.count); }), c.error);
    }
}

TEST(BitmapLibrary, PictureDataMayEndExactlyAtTheEndOfTheFile) {
    Bytes file = {0x00, 0x01};
    BitmapEntry_t e;
    e.offset = 2;
    e.sizePacked = 3;
    WriteBitmapEntry(file, e);
    file.insert(file.end(), {0xA0, 0xA1, 0xA2, 0xA3, 0xA4});
    // The data area holds five bytes, so offset 2 plus 3 bytes reaches exactly to its end.
    EXPECT_EQ(ReadBitmapData(file, e, 1), (Bytes{0xA2, 0xA3, 0xA4}));
    // Only the struct changes while the record in the file still says 2, so the read must go by
    // the entry it is given. 3 + 3 = 6 is one byte too many.
    e.offset = 3;
    EXPECT_EQ(ErrorOf([&] { ReadBitmapData(file, e, 1); }), kOutside);
    e.offset = 5;
    // An empty picture may start right at the end of the data, at 5, but not beyond it, at 6.
    e.sizePacked = 0;
    EXPECT_TRUE(ReadBitmapData(file, e, 1).empty());
    e.offset = 6;
    EXPECT_EQ(ErrorOf([&] { ReadBitmapData(file, e, 1); }), kOutside);
}

TEST(BitmapLibrary, RebuildReplacesOnePictureAndKeepsTheOthersBytes) {
    const auto pics = ThreePictures();
    Bytes file = BuildBitmapLibrary(pics);
    // Replacements are given as unpacked planar data of the same size as the old picture; the
    // rebuild does the packing.
    const Bytes replacement(pics[1].planar.size(), 0x3C);
    const Bytes rebuilt = RebuildBitmapLibrary(file, {{1, replacement}});
    const BitmapLibrary before = ReadBitmapLibrary(file);
    const BitmapLibrary after = ReadBitmapLibrary(rebuilt);
    ASSERT_EQ(after.count, 3);
    EXPECT_EQ(DecodeLibPEntry(rebuilt, after.entries[0], 3), pics[0].planar);
    EXPECT_EQ(DecodeLibPEntry(rebuilt, after.entries[1], 3), replacement);
    // Compares the packed bytes, not the decoded picture, so an untouched picture must be copied
    // through as it was.
    EXPECT_EQ(ReadBitmapData(rebuilt, after.entries[2], 3), ReadBitmapData(file, before.entries[2], 3));
    EXPECT_EQ(after.entries[2].unknown1, 0x5A);
    EXPECT_EQ(after.entries[1].offset, after.entries[0].sizePacked);

    // Markers of a replaced picture are cleared, those of the others kept.
    file[RecordAt(0) + 6] = 0x81;
    file[RecordAt(1) + 6] = 0x82;
    const BitmapLibrary marked = ReadBitmapLibrary(RebuildBitmapLibrary(file, {{1, replacement}}));
    EXPECT_EQ(marked.entries[0].markers[0], 0x81);
    EXPECT_EQ(marked.entries[1].markers[0], 0);
}

TEST(BitmapLibrary, RebuildErrors) {
    const Bytes file = BuildBitmapLibrary(ThreePictures());
    EXPECT_EQ(ErrorOf([&] {
                  RebuildBitmapLibrary(Bytes{0x00, 0x00}, {});
              }),
              "Cannot rebuild empty or invalid Amiga bitmap library.");
    EXPECT_EQ(ErrorOf([&] {
                  // Picture 0 is 16 x 3 with 2 planes, 12 planar bytes, so 3 bytes cannot match.
                  RebuildBitmapLibrary(file, {{0, Bytes(3)}});
              }),
              "Replacement planar data size does not match bitmap entry.");
    // 320 x 210 x 8 of literal bytes packs to 67200 bytes, more than a record can say.
    const Bytes big(320 * 210, 0x11);
    const Bytes small =
        BuildBitmapLibrary({testsupport::PictureFromIndices(320, 210, 1, std::vector<uint8_t>(320 * 210))});
    Bytes widened = small;
    // Raising the depth byte from 1 to 8 lifts the expected planar size from 8400 to 67200 bytes.
    // The replacement then passes the size comparison and reaches the limit of the 16-bit packed
    // size, 65535.
    widened[RecordAt(0) + 4] = 8;
    EXPECT_EQ(ErrorOf([&] {
                  RebuildBitmapLibrary(widened, {{0, big}});
              }),
              "Packed bitmap data is too large for Amiga bitmap record.");
}

TEST(BitmapLibrary, DumpsRecordsAndBytes) {
    BitmapEntry_t e;
    e.width = 16;
    e.height = 2;
    e.depth = 1;
    e.unknown1 = 3;
    e.offset = 40;
    e.sizePacked = 7;
    // gtest allows one stdout capture at a time, so each must be fetched before the next one
    // starts.
    testing::internal::CaptureStdout();
    DumpBitmapEntry(4, e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "---------\nbitmap 4\nwidth 16\nheight 2\ndepth 1\nunknown1 3\noffset 40\nsizePacked 7\n");
    Bytes bytes(40);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    testing::internal::CaptureStdout();
    // The number of bytes dumped is the product of the last three arguments, here 34. A line holds
    // 32 bytes, so 0x20 and 0x21 go onto a second one.
    DumpBitmapBytes(bytes, 34, 1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "00010203 04050607 08090a0b 0c0d0e0f 10111213 14151617 18191a1b 1c1d1e1f \n2021\n");
    // Every fourth byte is followed by a blank, also the last one of a line or of the dump.
    testing::internal::CaptureStdout();
    DumpBitmapBytes(bytes, 2, 2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "00010203 \n");
}

} // namespace
