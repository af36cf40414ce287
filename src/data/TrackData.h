#pragma once
// The courses and roadside scenery that game 1's Amiga executable holds as plain tables.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "data/GameRecords.h"

class TrackData {
  public:
    // Copies the executable's bytes; loaded when there are any.
    void SetData(const std::vector<unsigned char>& bytes);
    // Reads a whole file; false when it can't be read.
    bool LoadFile(const std::string& path);

    const std::vector<unsigned char>& GetData() const { return data_; }
    bool IsLoaded() const { return loaded_; }

  private:
    std::vector<unsigned char> data_;
    bool loaded_ = false;
};

inline constexpr std::size_t kRoadCourseOffset = 0xE000;
inline constexpr std::size_t kDragCourseOffset = 0xDD00;
inline constexpr std::size_t kRoadsideRecordsOffset = 65569;
// Segments beyond this extent (in whole units) end a course table.
inline constexpr int kMaxCourseExtent = 400;

// Up to maxCount segments of the drag or the road course.
std::vector<VlTrackCoordSegment> ReadTrackSegments(const TrackData& data, bool drag, int maxCount);
// Up to maxCount roadside records from offset.
std::vector<VlRoadSideSpriteRecord> ReadRoadsideSpriteRecords(const TrackData& data, std::size_t offset,
                                                              int maxCount);
std::string RoadsideSpriteName(int type);

// A summary of a course for the log.
struct TrackExtent {
    int segments = 0;
    int curved = 0;
    int straight = 0;
    float length = 0.0f;
    int min_x = 0;
    int max_x = 0;
    int min_y = 0;
    int max_y = 0;
    std::set<int> sprites; // every roadside picture the course names

    TrackExtent() = default;
    explicit TrackExtent(const std::vector<VlTrackCoordSegment>& list);
};
