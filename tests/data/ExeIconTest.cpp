/*
 * Checks the decoding of two-plane icons from an executable into colours, first from an explicit
 * offset and size, then through the built-in list of icon rows. Each pixel row takes four bytes, a
 * 16-bit word for plane 0 and one for plane 1, leftmost pixel in the top bit. The two bits form a
 * value from 0 to 3, where 0 is transparent and 1 to 3 choose one of the icon's three colours.
 * Input that can't be decoded leaves the output empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/ExeIcon.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr VlLibColor kNone{0, 0, 0, 0};

TEST(ExeIcon, TwoPlaneRowsTakeTheRowColours) {
    // Row 0: plane 0 = 0xA000, plane 1 = 0x6001 -> pixels 1, 2, 3, 0, ... and pixel 15 = 2.
    // Row 1: plane 0 = 0xFFFF, plane 1 = 0x0000 -> all 1.
    const Bytes exe = {0xEE, 0xEE, 0xA0, 0x00, 0x60, 0x01, 0xFF, 0xFF, 0x00, 0x00};
    // Pixel value v takes colors[v - 1]; value 0 has no entry.
    const std::array<Rgb12, 3> colors = {0xF00, 0x0F0, 0x00F};
    std::vector<VlLibColor> out;
    // Offset 2 skips the two 0xEE bytes, and two rows of four bytes then end exactly at byte 10.
    DecodeExeIcon(exe, 2, colors, 16, 2, out);
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(out[0], Rgb12ToColor(0xF00));
    EXPECT_EQ(out[1], Rgb12ToColor(0x0F0));
    EXPECT_EQ(out[2], Rgb12ToColor(0x00F));
    EXPECT_EQ(out[3], kNone);
    EXPECT_EQ(out[14], kNone);
    EXPECT_EQ(out[15], Rgb12ToColor(0x0F0));
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(out[16 + x], Rgb12ToColor(0xF00)) << x;

    // A narrower icon takes the leftmost bits.
    DecodeExeIcon(exe, 2, colors, 3, 1, out);
    EXPECT_EQ(out, (std::vector<VlLibColor>{Rgb12ToColor(0xF00), Rgb12ToColor(0x0F0), Rgb12ToColor(0x00F)}));
}

TEST(ExeIcon, TooShortOrImpossibleGivesNothing) {
    const Bytes exe(10, 0xFF);
    struct Case {
        const char* name;
        uint64_t offset;
        int width, height;
        std::size_t pixels;
    };
    // Two rows need 8 bytes, so offset 2 fits in 10 and offset 3 doesn't. UINT64_MAX - 2 plus 4
    // would wrap to 1 and seem to fit.
    const Case cases[] = {
        {"fits exactly", 2, 16, 2, 32},       {"one byte short", 3, 16, 2, 0},
        {"offset past the end", 11, 1, 1, 0}, {"offset near 2^64", UINT64_MAX - 2, 16, 1, 0},
        {"wider than a row", 2, 17, 1, 0},    {"negative height", 2, 16, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<VlLibColor> out(5, kNone); // old contents never survive
        DecodeExeIcon(exe, c.offset, {0x111, 0x222, 0x333}, c.width, c.height, out);
        EXPECT_EQ(out.size(), c.pixels);
    }
}

TEST(ExeIcon, RowsOfTheExecutable) {
    struct Row {
        std::size_t offset, width, height;
        std::array<Rgb12, 3> colors;
    };
    // The space taken is height x 4 whatever the width: the 11-pixel icon ends at 31528 + 64 =
    // 31592, before the next at 31600.
    const Row rows[kExeIconRows] = {
        {31400, 16, 16, {0x950, 0xc71, 0xf96}}, {31472, 16, 12, {0x950, 0xc71, 0xf96}},
        {31528, 11, 16, {0xccc, 0x888, 0xfff}}, {31600, 16, 14, {0x0f0, 0x0b0, 0x950}},
        {31664, 16, 17, {0x330, 0x970, 0x860}}, {31740, 16, 17, {0x330, 0x970, 0x860}},
    };
    // The top row of every icon shows pixel values 1, 2, 3; everything else is 0, so a wrong
    // offset, size or colour shows at once.
    Bytes exe(31808, 0);
    for (const Row& r : rows) {
        // The top bits 101 in plane 0 and 011 in plane 1 combine to 1, 2, 3.
        exe[r.offset] = 0xA0;
        exe[r.offset + 2] = 0x60;
    }
    std::vector<VlLibColor> out;
    for (int row = 0; row < kExeIconRows; ++row) {
        SCOPED_TRACE(row);
        const Row& r = rows[row];
        DecodeExeIconByRow(exe, row, out);
        ASSERT_EQ(out.size(), r.width * r.height);
        for (std::size_t p = 0; p < out.size(); ++p) {
            const VlLibColor expected = p < 3 ? Rgb12ToColor(r.colors[p]) : kNone;
            EXPECT_EQ(out[p], expected) << "pixel " << p;
        }
    }
    // The first bad row finds the last icon still in out, so this also shows that old pixels are
    // cleared.
    for (int row : {-1, kExeIconRows}) {
        DecodeExeIconByRow(exe, row, out);
        EXPECT_TRUE(out.empty()) << row;
    }
    // Row 5 ends at 31740 + 68 = 31808, past this executable.
    exe.resize(31807);
    DecodeExeIconByRow(exe, 5, out);
    EXPECT_TRUE(out.empty());
    exe.resize(31808);
    DecodeExeIconByRow(exe, 5, out);
    EXPECT_EQ(out.size(), 272u);
}

} // namespace
