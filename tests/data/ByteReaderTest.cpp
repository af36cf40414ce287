/*
 * Checks a reader that moves through a byte vector: the values it returns in both byte orders, the
 * position after each read, and its refusal to pass the end. ExpectOutOfBounds carries the central
 * rule, that a failed read throws and consumes nothing, so the same reader can go on with a
 * smaller read. The last test covers free functions that take an explicit offset and keep no
 * position.
 */
#include "data/ByteReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Expects the read to throw the bounds error and leave the position alone.
void ExpectOutOfBounds(ByteReader& r, const std::function<void(ByteReader&)>& read) {
    const uint32_t before = r.Position();
    try {
        read(r);
        // FAIL returns from this function at once, so the position is not compared when nothing
        // was thrown.
        FAIL() << "read did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Read beyond vector bounds");
    }
    EXPECT_EQ(r.Position(), before);
}

TEST(ByteReader, ReadsEveryWidthInBothByteOrders) {
    // Thirteen bytes, exactly 1 + 2 + 2 + 4 + 4, so the reads below use up the buffer. No byte
    // repeats, which exposes a wrong order or a skipped byte.
    const Bytes data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02, 0x03, 0x04, 0x05};
    ByteReader r(data);
    EXPECT_EQ(r.ReadU8(), 0x12);
    EXPECT_EQ(r.Position(), 1u);
    EXPECT_EQ(r.ReadU16BE(), 0x3456);
    EXPECT_EQ(r.ReadU16LE(), 0x9A78);
    EXPECT_EQ(r.Position(), 5u);
    EXPECT_EQ(r.ReadU32BE(), 0xBCDEF001u);
    EXPECT_EQ(r.ReadU32LE(), 0x05040302u);
    EXPECT_EQ(r.Position(), 13u);
    // Reading zero bytes at the very end is allowed.
    EXPECT_TRUE(r.ReadBytes(0).empty());

    const Bytes pair = {0x34, 0x12};
    // Two readers over one vector keep separate positions, so both start at its first byte.
    ByteReader le(pair), be(pair);
    EXPECT_EQ(le.ReadU16LE(), 0x1234);
    EXPECT_EQ(be.ReadU16BE(), 0x3412);
}

TEST(ByteReader, EveryWidthRefusesToReadPastTheEnd) {
    struct Case {
        const char* name;
        std::size_t width;
        std::function<void(ByteReader&)> read;
    };
    const std::vector<Case> cases = {
        {"ReadU8", 1, [](ByteReader& r) { r.ReadU8(); }},
        {"ReadU16BE", 2, [](ByteReader& r) { r.ReadU16BE(); }},
        {"ReadU16LE", 2, [](ByteReader& r) { r.ReadU16LE(); }},
        {"ReadU32BE", 4, [](ByteReader& r) { r.ReadU32BE(); }},
        {"ReadU32LE", 4, [](ByteReader& r) { r.ReadU32LE(); }},
        {"ReadBytes(3)", 3, [](ByteReader& r) { r.ReadBytes(3); }},
    };
    for (const auto& c : cases) {
        // Every buffer one byte short of the width, read from position 0 and after a byte.
        for (std::size_t lead = 0; lead <= 1; ++lead) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(lead) + " byte(s)");
            // With a lead byte the buffer is as long as the width itself. A check against the
            // whole size instead of the bytes left would wrongly pass: for ReadU32BE, 4 bytes
            // exist but only 3 remain.
            const Bytes data(lead + c.width - 1, 0xAA);
            ByteReader r(data);
            for (std::size_t i = 0; i < lead; ++i)
                r.ReadU8();
            ExpectOutOfBounds(r, c.read);
            // The exact width fits.
            const Bytes exact(lead + c.width, 0xAA);
            ByteReader ok(exact);
            for (std::size_t i = 0; i < lead; ++i)
                ok.ReadU8();
            EXPECT_NO_THROW(c.read(ok));
            EXPECT_EQ(ok.Position(), exact.size());
        }
    }
}

TEST(ByteReader, EdgeCasesOfShortBuffers) {
    const Bytes one = {0x7F};
    ByteReader r1(one);
    ExpectOutOfBounds(r1, [](ByteReader& r) { r.ReadU16BE(); });
    // The refused 16-bit read must not have consumed the single byte.
    EXPECT_EQ(r1.ReadU8(), 0x7F);
    ExpectOutOfBounds(r1, [](ByteReader& r) { r.ReadU8(); });

    const Bytes four = {1, 2, 3, 4};
    ByteReader r4(four);
    r4.ReadU8();
    ExpectOutOfBounds(r4, [](ByteReader& r) { r.ReadU32BE(); });
    EXPECT_EQ(r4.ReadBytes(3), (Bytes{2, 3, 4}));
    // This position gives the oversized count below its force: 4 + 0xFFFFFFFF is 3 in 32 bits,
    // which looks as if it were inside the four bytes.
    EXPECT_EQ(r4.Position(), 4u);
    EXPECT_TRUE(r4.ReadBytes(0).empty());
    // A count near 2^32 must not wrap round the bounds test.
    ExpectOutOfBounds(r4, [](ByteReader& r) { r.ReadBytes(0xFFFFFFFFu); });

    const Bytes empty;
    ByteReader r0(empty);
    EXPECT_TRUE(r0.ReadBytes(0).empty());
    ExpectOutOfBounds(r0, [](ByteReader& r) { r.ReadU8(); });
}

TEST(ByteReader, UncheckedHelpersAndExeOffset) {
    const Bytes data = {0xFF, 0xF0, 0x01, 0x57};
    // The same two bytes, 0xFFF0, are 65520 unsigned and 65520 - 65536 = -16 signed.
    EXPECT_EQ(ReadBE16Signed(data, 0), -16);
    EXPECT_EQ(ReadBE16(data, 0), 65520u);
    EXPECT_EQ(ReadBE16(data, 2), 0x0157u);
    // The signed helper also accepts a raw pointer, and a value with a clear top bit stays
    // positive: 0x0157 is 343.
    EXPECT_EQ(ReadBE16Signed(data.data(), 2), 343);
    // 0x222DE4 and 2239972 are the same number, the base that maps to 0. Higher addresses map to
    // their distance from it.
    EXPECT_EQ(ExeDataOffset(0x222DE4), 0);
    EXPECT_EQ(ExeDataOffset(2239972 + 100), 100);
}

} // namespace
