/*
 * Decodes hand-written big-endian records through the record types. The expected values pin byte
 * offsets, bit positions, sign handling and scaling, and the tests share no state.
 */
#include "data/GameRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GameRecords, CarSpecFieldsAndDefaults) {
    VlCarSpecEntry spec;
    EXPECT_EQ(spec.exhaust, 0);
    EXPECT_EQ(spec.muffler, 0);
    EXPECT_EQ(spec.differential, 1);
    EXPECT_FALSE(spec.HasModel());
    // Part word 0b101_1_10_01_11_010_110: every field a different value.
    const unsigned part = (5u << 13) | (1u << 12) | (2u << 10) | (1u << 8) | (3u << 6) | (2u << 3) | 6u;
    spec.raw = {
        0x12, 0x34, 7, 0, static_cast<uint8_t>(part >> 8), static_cast<uint8_t>(part), 0xDE, 0xAD, 0xBE, 0xEF,
        0,    0,    0, 0};
    EXPECT_EQ(spec.ModelWord(), 0x1234u);
    EXPECT_TRUE(spec.HasModel());
    EXPECT_EQ(spec.PartWord(), part);
    EXPECT_EQ(spec.PartBits0(), 6u);
    EXPECT_EQ(spec.PartBits3(), 2u);
    EXPECT_EQ(spec.PartBits6(), 3u);
    EXPECT_EQ(spec.PartBits8(), 1u);
    // Bit 12 is set just above this two-bit field, so reading a third bit would give 6 instead of
    // 2.
    EXPECT_EQ(spec.PartBits10(), 2u);
    EXPECT_EQ(spec.PartBits13(), 5u);
    EXPECT_EQ(spec.NamePointer(), 0xDEADBEEFu);
}

TEST(GameRecords, DriverFaceAndName) {
    VlDriverData driver;
    EXPECT_EQ(driver.FacePictureId(), -1);
    // Bytes 4 and 5 hold 0x0157, or 343; the id is one less, which is why zeroed bytes give -1.
    driver.raw = {0, 0, 0, 0, 0x01, 0x57, 0x00, 0x22, 0x2D, 0xE4};
    EXPECT_EQ(driver.FacePictureId(), 342);
    EXPECT_EQ(driver.NamePointer(), 0x222DE4u);
}

TEST(GameRecords, StoredTrackValuesAreScaled) {
    // (-17, 15, 32, -32, 5, 7) as stored.
    const std::vector<unsigned char> seg = {0xFF, 0xEF, 0x00, 0x0F, 0x00, 0x20,
                                            0xFF, 0xE0, 0x00, 0x05, 0x00, 0x07};
    const VlTrackCoordSegment s = VlTrackCoordSegment::FromStored(seg.data());
    // Coordinates are divided by 16 toward zero: -17 gives -1, where an arithmetic shift would
    // give -2. s1 and s2 stay unscaled.
    EXPECT_EQ(s.x1, -1);
    EXPECT_EQ(s.x2, 0);
    EXPECT_EQ(s.y1, 2);
    EXPECT_EQ(s.y2, -2);
    EXPECT_EQ(s.s1, 5);
    EXPECT_EQ(s.s2, 7);

    const std::vector<unsigned char> road = {0x00, 0x15, 0xFF, 0xFF, 0x00, 0x1E, 0x01, 0x2F};
    const VlRoadSideSpriteRecord r = VlRoadSideSpriteRecord::FromStored(road.data());
    EXPECT_EQ(r.type1, 21);
    // Positions lose their low four bits as unsigned values, so 0xFFFF does not turn negative.
    EXPECT_EQ(r.position1, 0x0FFF);
    EXPECT_EQ(r.type2, 30);
    EXPECT_EQ(r.position2, 0x12);
}

} // namespace
