/*
 * Reads course segments and roadside records straight out of an executable's bytes, and sums up a
 * course. A TrackData must be filled through SetData or LoadFile before the two readers return
 * anything. Both readers step through records of fixed size, check each one against the end of the
 * bytes and stop early instead of reporting an error. The segments they yield can then go to
 * TrackExtent.
 */
#include "data/TrackData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

void TrackData::SetData(const std::vector<unsigned char>& bytes) {
    data_ = bytes;
    loaded_ = !data_.empty();
}

bool TrackData::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The bytes of an earlier load stay in data_, so the cleared flag is what makes the
        // readers return nothing. They must test IsLoaded and not just the size.
        loaded_ = false;
        return false;
    }
    // Stream buffer iterators take every byte as it is, white space included, which keeps the
    // table offsets right.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        loaded_ = false;
        return false;
    }
    SetData(bytes);
    // An empty file reads without error but still gives false, because SetData counts no bytes as
    // not loaded.
    return loaded_;
}

std::vector<VlTrackCoordSegment> ReadTrackSegments(const TrackData& data, bool drag, int maxCount) {
    const std::vector<unsigned char>& bytes = data.GetData();
    // The drag offset lies 768 bytes before the road offset, room for 64 segments of 12 bytes. A
    // larger maxCount for the drag course reads on into the road table unless a segment outside
    // the extent ends it first.
    const std::size_t base = drag ? kDragCourseOffset : kRoadCourseOffset;
    std::vector<VlTrackCoordSegment> segments;
    if (!data.IsLoaded() || bytes.size() < base + 12) {
        return segments;
    }
    for (int i = 0; i < maxCount; ++i) {
        const std::size_t at = base + 12 * static_cast<std::size_t>(i);
        if (at + 12 > bytes.size()) {
            break;
        }
        const VlTrackCoordSegment segment = VlTrackCoordSegment::FromStored(bytes.data() + at);
        const bool outside =
            std::abs(segment.x1) > kMaxCourseExtent || std::abs(segment.x2) > kMaxCourseExtent ||
            std::abs(segment.y1) > kMaxCourseExtent || std::abs(segment.y2) > kMaxCourseExtent;
        // No segment count is read from the data: the first segment with a coordinate beyond the
        // extent ends the list and is left out. A coordinate of exactly 400 or -400 is still kept.
        if (outside) {
            break;
        }
        segments.push_back(segment);
    }
    return segments;
}

std::vector<VlRoadSideSpriteRecord> ReadRoadsideSpriteRecords(const TrackData& data, std::size_t offset,
                                                              int maxCount) {
    const std::vector<unsigned char>& bytes = data.GetData();
    std::vector<VlRoadSideSpriteRecord> records;
    // The offset is compared first because the unsigned subtraction would wrap round to a huge
    // number if it lay past the end.
    if (!data.IsLoaded() || offset > bytes.size() || bytes.size() - offset < 8) {
        return records;
    }
    for (int i = 0; i < maxCount; ++i) {
        const std::size_t at = offset + 8 * static_cast<std::size_t>(i);
        if (at + 8 > bytes.size()) {
            break;
        }
        records.push_back(VlRoadSideSpriteRecord::FromStored(bytes.data() + at));
    }
    return records;
}

std::string RoadsideSpriteName(int type) {
    switch (type) {
    case 12:
        return "Clouds";
    case 13:
        return "Mountains";
    case 14:
        return "Country Line Sign";
    case 15:
        return "Garage Sign";
    case 16:
        return "Rir Gas Sign";
    case 17:
        return "Drive-In";
    case 18:
        return "Unknown 18";
    case 19:
        return "Unknown 19";
    case 20:
        return "Unknown 20";
    case 21:
        return "Palm Tree";
    case 22:
        return "Road Posts (alt)";
    case 24:
        return "Road Work Ahead Sign";
    case 25:
        return "Bush";
    case 30:
        return "Telephone Pole";
    case 31:
        return "Tree 31";
    case 32:
        return "Tree 32";
    case 33:
        return "Road Posts";
    default:
        return "Unknown Sprite";
    }
}

TrackExtent::TrackExtent(const std::vector<VlTrackCoordSegment>& list) {
    if (list.empty()) {
        return;
    }
    segments = static_cast<int>(list.size());
    // Starting from a real point matters: from 0, a course lying between x 50 and x 90 would
    // report a minimum of 0.
    min_x = max_x = list.front().x1;
    min_y = max_y = list.front().y1;
    for (const VlTrackCoordSegment& s : list) {
        min_x = std::min({min_x, static_cast<int>(s.x1), static_cast<int>(s.x2)});
        max_x = std::max({max_x, static_cast<int>(s.x1), static_cast<int>(s.x2)});
        min_y = std::min({min_y, static_cast<int>(s.y1), static_cast<int>(s.y2)});
        max_y = std::max({max_y, static_cast<int>(s.y1), static_cast<int>(s.y2)});
        const double dx = static_cast<double>(s.x2) - s.x1;
        const double dy = static_cast<double>(s.y2) - s.y1;
        length += static_cast<float>(std::sqrt(dx * dx + dy * dy));
        if (s.x2 != s.x1 || s.y2 != s.y1) {
            ++curved;
        } else {
            ++straight;
        }
        for (int sprite : {static_cast<int>(s.s1), static_cast<int>(s.s2)}) {
            // Zero stands for no sprite, and the set keeps a repeated number once.
            if (sprite != 0) {
                sprites.insert(sprite);
            }
        }
    }
}
