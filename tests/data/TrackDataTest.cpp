/*
 * Builds track files in memory, big-endian value by value, and checks what the readers make of
 * them. TrackData holds the bytes, ReadTrackSegments and ReadRoadsideSpriteRecords decode them
 * from fixed offsets, and TrackExtent sums up the decoded segments. Short, empty and unloaded data
 * must give empty results, not errors.
 */
#include "data/TrackData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Negative values are stored as two's complement, -1 as FF FF. The caller must have sized the
// buffer for both bytes.
void PutBe16(std::vector<unsigned char>& data, std::size_t at, int value) {
    data[at] = static_cast<unsigned char>((value >> 8) & 0xFF);
    data[at + 1] = static_cast<unsigned char>(value & 0xFF);
}

// One stored segment (extents in sixteenths).
void PutSegment(std::vector<unsigned char>& data, std::size_t at, std::array<int, 6> values) {
    for (std::size_t k = 0; k < 6; ++k)
        PutBe16(data, at + 2 * k, values[k]);
}

TEST(TrackDataTest, SegmentsStopBeyondTheCourseExtent) {
    std::vector<unsigned char> bytes(kRoadCourseOffset + 12 * 4, 0);
    PutSegment(bytes, kRoadCourseOffset, {-6400, -1, 32, 48, 21, 0});
    PutSegment(bytes, kRoadCourseOffset + 12, {16, 160, 32, 32, 0, 33});
    // -6416 / 16 = -401, one past the -400 that the first segment may still use, so reading ends
    // here.
    PutSegment(bytes, kRoadCourseOffset + 24, {-6416, 0, 0, 0, 0, 0});
    // An all-zero segment is valid by itself. It would be the third result if the reader skipped
    // the one before it instead of stopping.
    PutSegment(bytes, kRoadCourseOffset + 36, {0, 0, 0, 0, 0, 0});
    TrackData track;
    track.SetData(bytes);
    const auto road = ReadTrackSegments(track, false, 500);
    ASSERT_EQ(road.size(), 2u);
    EXPECT_EQ(road[0].x1, -400);
    EXPECT_EQ(road[0].x2, 0); // -1 / 16 rounds toward zero
    EXPECT_EQ(road[0].s1, 21);
    EXPECT_EQ(ReadTrackSegments(track, false, 1).size(), 1u);

    const TrackExtent extent(road);
    EXPECT_EQ(extent.segments, 2);
    EXPECT_EQ(extent.curved, 2);
    EXPECT_EQ(extent.straight, 0);
    EXPECT_EQ(extent.min_x, -400);
    EXPECT_EQ(extent.max_x, 10);
    EXPECT_EQ(extent.min_y, 2);
    EXPECT_EQ(extent.max_y, 3);
    // The first segment runs from (-400, 2) to (0, 3), the second from (1, 2) to (10, 2), which
    // adds 9.
    EXPECT_FLOAT_EQ(extent.length, static_cast<float>(std::sqrt(400.0 * 400.0 + 1.0)) + 9.0f);
    // Sprite 0 is stored in both segments but is not collected.
    EXPECT_EQ(extent.sprites, (std::set<int>{21, 33}));
    const TrackExtent none{std::vector<VlTrackCoordSegment>{}};
    EXPECT_EQ(none.segments, 0);
    EXPECT_TRUE(none.sprites.empty());
}

TEST(TrackDataTest, ShortAndEmptyData) {
    TrackData track;
    EXPECT_TRUE(ReadTrackSegments(track, true, 200).empty());
    EXPECT_TRUE(ReadRoadsideSpriteRecords(track, 0, 10).empty());
    // Leaves room for exactly one 12-byte road segment. With one byte less, below, the incomplete
    // segment is dropped.
    track.SetData(std::vector<unsigned char>(57356, 0));
    EXPECT_EQ(ReadTrackSegments(track, false, 500).size(), 1u);
    EXPECT_EQ(ReadTrackSegments(track, true, 200).size(), 65u);
    track.SetData(std::vector<unsigned char>(57355, 0));
    EXPECT_TRUE(ReadTrackSegments(track, false, 500).empty());
    track.SetData({});
    EXPECT_FALSE(track.IsLoaded());
    EXPECT_FALSE(track.LoadFile("/nonexistent/quill/track"));
}

TEST(TrackDataTest, RoadsideRecords) {
    // Two whole records of 8 bytes and 5 bytes of a third, which must not be returned.
    std::vector<unsigned char> bytes(kRoadsideRecordsOffset + 8 * 2 + 5, 0);
    PutBe16(bytes, kRoadsideRecordsOffset, 30);
    PutBe16(bytes, kRoadsideRecordsOffset + 2, 0x1234);
    PutBe16(bytes, kRoadsideRecordsOffset + 4, 25);
    PutBe16(bytes, kRoadsideRecordsOffset + 6, 0xFFFF);
    TrackData track;
    track.SetData(bytes);
    const auto records = ReadRoadsideSpriteRecords(track, kRoadsideRecordsOffset, 100);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type1, 30);
    // The low four bits of the stored word are dropped: 0x1234 becomes 0x123, and 0xFFFF becomes
    // 0xFFF, not a negative number.
    EXPECT_EQ(records[0].position1, 0x123);
    EXPECT_EQ(records[0].position2, 0xFFF);
    // Seven bytes remain, one too few for a record. The next line starts past the end altogether.
    EXPECT_TRUE(ReadRoadsideSpriteRecords(track, bytes.size() - 7, 100).empty());
    EXPECT_TRUE(ReadRoadsideSpriteRecords(track, bytes.size() + 100, 100).empty());

    EXPECT_EQ(RoadsideSpriteName(16), "Rir Gas Sign");
    EXPECT_EQ(RoadsideSpriteName(33), "Road Posts");
    EXPECT_EQ(RoadsideSpriteName(23), "Unknown Sprite");
    EXPECT_EQ(RoadsideSpriteName(26), "Unknown Sprite");
}

} // namespace
