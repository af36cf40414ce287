/*
 * Checks the readers of two fixed tables in an executable: 122 text records and nine palettes of
 * 32 colours. Each test writes a valid table at its real position in a zeroed buffer, reads it
 * back, then damages or shortens the buffer. The two differ in how they fail: a bad string address
 * only ends its own record's list, while one bad colour discards every palette. A table cut short
 * gives an empty result in both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/ExeTables.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kTextTable = 242938;
constexpr std::size_t kTextEnd = kTextTable + 122 * 10;
// String addresses count from here, not from the start of the file: address 100 is byte 238600.
constexpr std::size_t kAddressBase = 238500;
constexpr std::size_t kPaletteTable = 248068;
constexpr std::size_t kPaletteEnd = kPaletteTable + 9 * 32 * 2;

void PutBE16(Bytes& b, std::size_t at, uint32_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void PutBE32(Bytes& b, std::size_t at, uint32_t v) {
    PutBE16(b, at, v >> 16);
    PutBE16(b, at + 2, v & 0xFFFF);
}
void PutText(Bytes& b, std::size_t fileOffset, const char* text, bool terminated = true) {
    // The extra byte copies the closing zero. Without it a string can fill the buffer to its very
    // last byte.
    std::memcpy(b.data() + fileOffset, text, std::strlen(text) + (terminated ? 1 : 0));
}
// A record is 10 bytes: a 16-bit kind and two 32-bit addresses, at +2 and +6.
void Record(Bytes& b, int r, uint16_t kind, uint32_t first, uint32_t second) {
    const std::size_t at = kTextTable + 10 * r;
    PutBE16(b, at, kind);
    PutBE32(b, at + 2, first);
    PutBE32(b, at + 6, second);
}

TEST(ExeTables, TextTableRecords) {
    Bytes exe(kTextEnd + 64, 0);
    // The tail string sits in the 64 spare bytes after the table; the other two lie before the
    // table and don't overlap it.
    const uint32_t hello = 100, world = 200, tail = static_cast<uint32_t>(exe.size() - 4 - kAddressBase);
    PutText(exe, kAddressBase + hello, "HELLO");
    PutText(exe, kAddressBase + world, "WORLD");
    PutText(exe, exe.size() - 4, "END!", false); // runs to the end of the buffer
    // The second address is valid here too, so a single string in the result shows that kind 1
    // ignores it.
    for (int r = 0; r < 122; ++r)
        Record(exe, r, 1, hello, world);
    Record(exe, 1, 2, hello, world); // kind 2: both strings
    Record(exe, 2, 2, 0, world);     // address 0 stops
    Record(exe, 3, 2, hello, 0);
    Record(exe, 4, 2, 0xFFFFFFFFu, world); // outside the executable stops
    Record(exe, 5, 1, tail, 0);
    Record(exe, 6, 1, static_cast<uint32_t>(exe.size() - kAddressBase), 0); // one past the end

    const auto table = ReadExeTextTable(exe);
    ASSERT_EQ(table.size(), 122u);
    using S = std::vector<std::string>;
    EXPECT_EQ(table[0], S{"HELLO"});
    EXPECT_EQ(table[1], (S{"HELLO", "WORLD"}));
    EXPECT_EQ(table[2], S{});
    EXPECT_EQ(table[3], S{"HELLO"});
    EXPECT_EQ(table[4], S{});
    EXPECT_EQ(table[5], S{"END!"});
    EXPECT_EQ(table[6], S{});
    EXPECT_EQ(table[121], S{"HELLO"});

    // This cuts off the tail string but no record, so the table still has all its entries.
    exe.resize(kTextEnd);
    EXPECT_EQ(ReadExeTextTable(exe).size(), 122u);
    exe.resize(kTextEnd - 1);
    EXPECT_TRUE(ReadExeTextTable(exe).empty());
}

TEST(ExeTables, PaletteTable) {
    Bytes exe(kPaletteEnd, 0);
    // Each colour tells its place: palette 2, colour 3 is 0x200 + 0x33 = 0x233.
    for (int p = 0; p < 9; ++p)
        for (int c = 0; c < 32; ++c)
            PutBE16(exe, kPaletteTable + 2 * (32 * p + c),
                    static_cast<uint32_t>((p * 0x100 + c * 0x11) & 0xFFF));
    // The largest value that fits in 12 bits must still be accepted.
    PutBE16(exe, kPaletteTable + 2 * (32 * 8 + 31), 0x0FFF);
    const auto palettes = ReadExePaletteTable(exe);
    ASSERT_EQ(palettes.size(), 9u);
    for (const Palette12& p : palettes)
        EXPECT_EQ(p.size(), 32u);
    EXPECT_EQ(palettes[2][3], 0x233);
    EXPECT_EQ(palettes[8][31], 0x0FFF);

    struct Case {
        const char* name;
        std::size_t size;
        std::size_t badColor; // index of a colour set to 0x1000, or SIZE_MAX
    };
    // 0x1000 is the first value too large for 12 bits.
    const Case broken[] = {
        {"one byte short", kPaletteEnd - 1, SIZE_MAX},
        {"fifth palette holds 0x1000", kPaletteEnd, 4 * 32 + 7},
        {"last colour holds 0x1000", kPaletteEnd, 9 * 32 - 1},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        Bytes bad = exe;
        if (c.badColor != SIZE_MAX)
            PutBE16(bad, kPaletteTable + 2 * c.badColor, 0x1000);
        bad.resize(c.size);
        EXPECT_TRUE(ReadExePaletteTable(bad).empty());
    }
}

} // namespace
