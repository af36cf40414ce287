#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "data/BitmapLibrary.h"
#include "data/Rle.h"

namespace {

using Bytes = std::vector<unsigned char>;

BitmapEntry_t Entry(int width, int height, int depth, std::initializer_list<unsigned char> markers = {}) {
    BitmapEntry_t e;
    e.width = static_cast<uint16_t>(width);
    e.height = static_cast<uint16_t>(height);
    e.depth = static_cast<uint8_t>(depth);
    int k = 0;
    for (unsigned char m : markers)
        e.markers[k++] = m;
    return e;
}

Bytes Repeat(std::size_t n, unsigned char b) {
    return Bytes(n, b);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    // Its whole size at once: growing it in the inserts makes GCC 12 warn at -O3 of a write past
    // the end (-Wstringop-overflow) that does not happen.
    std::size_t size = 0;
    for (const Bytes& p : parts)
        size += p.size();
    Bytes out;
    out.reserve(size);
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Planar data that is one row of width 8 x len, so any byte sequence fits one picture.
BitmapEntry_t RowEntry(std::size_t len) {
    return Entry(8, static_cast<int>(len), 1);
}

TEST(Rle, RoundTripsRunsAtEveryBoundaryLength) {
    // A run of 0x00 or 0xFF is cut into pieces of at most 256; the lengths around each cut
    // are where an off-by-one in either direction shows.
    const std::size_t lengths[] = {1, 2, 3, 255, 256, 257, 511, 512, 513, 768, 769};
    for (unsigned char b : {0x00, 0xFF}) {
        for (std::size_t len : lengths) {
            SCOPED_TRACE("byte " + std::to_string(b) + " run " + std::to_string(len));
            // Literal neighbours on both sides, and the other escape byte right after the run.
            const Bytes planar =
                Concat({{0x12}, Repeat(len, b), {static_cast<unsigned char>(b ^ 0xFF)}, {0x34}});
            const BitmapEntry_t e = RowEntry(planar.size());
            const Bytes packed = PackRle(e, planar);
            const std::size_t pieces = (len + 255) / 256;
            EXPECT_EQ(packed.size(), 2 + 2 * pieces + 2);
            EXPECT_EQ(UnpackRle(AmigaRleTable(), e, packed), planar);
        }
    }
}

TEST(Rle, RoundTripsMixedPictureData) {
    Bytes planar;
    for (int i = 0; i < 4000; ++i)
        planar.push_back(static_cast<unsigned char>((i * 37) % 7 == 0 ? 0 : (i % 5 == 0 ? 0xFF : i * 13)));
    const BitmapEntry_t e = Entry(80, 80, 5);
    ASSERT_EQ(planar.size(), PlanarSize(e));
    EXPECT_EQ(UnpackRle(AmigaRleTable(), e, PackRle(e, planar)), planar);
}

TEST(Rle, PackerRefusesPlanarDataOfTheWrongSize) {
    const BitmapEntry_t e = Entry(16, 2, 2); // 8 bytes
    for (std::size_t size : {0u, 7u, 9u}) {
        SCOPED_TRACE(size);
        try {
            PackRle(e, Bytes(size, 1));
            FAIL() << "no error";
        } catch (const std::runtime_error& err) {
            EXPECT_STREQ(err.what(), "Planar data size does not match bitmap dimensions.");
        }
    }
}

// Packed bytes that end before the picture is full are filled up with zeros, as a packer that
// leaves out a picture's trailing zero bytes expects.
TEST(Rle, UnpacksTheGamesOwnTokens) {
    struct Case {
        const char* name;
        BitmapEntry_t entry;
        Bytes packed;
        Bytes planar;
    };
    const Case cases[] = {
        {"markers, escapes, literal and padding",
         Entry(8, 13, 1, {0x81, 0x82, 0x00}),
         {0x81, 0x82, 0x05, 0x00, 0x02, 0xFF, 0x00},
         {0x00, 0xFF, 0x05, 0x00, 0x00, 0x00, 0xFF, 0, 0, 0, 0, 0, 0}},
        {"a marker 0xFF wins over the escape",
         Entry(8, 4, 1, {0xFF}),
         {0xFF, 0x07, 0x09},
         {0x00, 0x07, 0x09, 0x00}},
        {"the marker list ends at its first zero",
         Entry(8, 3, 1, {0x81, 0x00, 0x82}),
         {0x81, 0x82},
         {0x00, 0x82, 0x00}},
        {"the first of two equal markers counts",
         Entry(8, 4, 1, {0x90, 0x90}),
         {0x90},
         {0x00, 0x00, 0x00, 0x00}},
        {"all sixteen markers in order",
         Entry(8, 4, 1,
               {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
                0x90}),
         {0x90},
         Concat({Repeat(7, 0xFF)})},
        {"an escape as the last byte stops", Entry(8, 4, 1), {0x07, 0x00}, {0x07, 0x00, 0x00, 0x00}},
        {"an escape as the last byte of a full picture", Entry(8, 1, 1), {0x07, 0x00}, {0x07}},
        {"count 0xFF gives 256 copies", Entry(8, 256, 1), {0xFF, 0xFF}, Repeat(256, 0xFF)},
        {"one byte short of the picture",
         Entry(8, 257, 1),
         {0xFF, 0xFF},
         Concat({Repeat(256, 0xFF), {0x00}})},
        {"a run crossing the end is kept whole", Entry(8, 3, 1), {0x00, 0x09}, Repeat(10, 0x00)},
        {"nothing after the limit is read", Entry(8, 2, 1), {0x11, 0x22, 0x33}, {0x11, 0x22}},
        {"width rounds down for the limit", Entry(12, 2, 1), {0x11, 0x22, 0x33}, {0x11, 0x22, 0x00}},
        {"a picture narrower than a byte needs none", Entry(4, 2, 1), {}, {0x00}},
        {"empty packed data is all padding", Entry(16, 2, 2), {}, Repeat(8, 0x00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnpackRle(AmigaRleTable(), c.entry, c.packed), c.planar);
    }
}

TEST(Rle, ATableWithoutSixteenPairsGivesNothing) {
    RleTable shortTable(AmigaRleTable().begin(), AmigaRleTable().end() - 1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(UnpackRle(shortTable, Entry(8, 2, 1), {0x11, 0x22}).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No valid RLE table!\n");
}

TEST(Rle, APictureTooBigForAnyAmigaIsRefusedBeforeAllocating) {
    struct Case {
        const char* name;
        BitmapEntry_t entry;
    };
    const Case cases[] = {
        {"65535 x 65535 x 255", Entry(65535, 65535, 255)},
        {"depth 0 still counts its pixels", Entry(65535, 65535, 0)},
        {"wider than the blitter", Entry(1025, 8, 1)},
        {"taller than the blitter", Entry(8, 1025, 1)},
        {"more planes than any display", Entry(8, 8, 9)},
        {"4096 x 4096 x 1, 2 MiB of planes", Entry(4096, 4096, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            UnpackRle(AmigaRleTable(), c.entry, {0x00, 0xFF});
            FAIL() << "no error";
        } catch (const std::runtime_error& err) {
            EXPECT_STREQ(err.what(), "Can't read data because offset is larger than data size.");
        }
    }
    // The largest picture that could exist is still unpacked.
    EXPECT_EQ(UnpackRle(AmigaRleTable(), Entry(1024, 1024, 8), {}).size(), 1u << 20);
}

} // namespace
