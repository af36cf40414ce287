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
    const std::array<Rgb12, 3> colors = {0xF00, 0x0F0, 0x00F};
    std::vector<VlLibColor> out;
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
    // Row 2 is 11 x 16 at 31528 with grey colours; put a value-3 pixel at its top left.
    Bytes exe(31808, 0);
    exe[31528] = 0x80;
    exe[31530] = 0x80;
    std::vector<VlLibColor> out;
    DecodeExeIconByRow(exe, 2, out);
    ASSERT_EQ(out.size(), 11u * 16);
    EXPECT_EQ(out[0], Rgb12ToColor(0xfff));
    EXPECT_EQ(out[1], kNone);

    const std::size_t sizes[] = {256, 192, 176, 224, 272, 272};
    for (int row = 0; row < kExeIconRows; ++row) {
        DecodeExeIconByRow(exe, row, out);
        EXPECT_EQ(out.size(), sizes[row]) << row;
    }
    DecodeExeIconByRow(exe, 6, out);
    EXPECT_TRUE(out.empty());
    // Row 5 ends at 31740 + 68 = 31808, past this executable.
    exe.resize(31807);
    DecodeExeIconByRow(exe, 5, out);
    EXPECT_TRUE(out.empty());
    exe.resize(31808);
    DecodeExeIconByRow(exe, 5, out);
    EXPECT_EQ(out.size(), 272u);
}

} // namespace
