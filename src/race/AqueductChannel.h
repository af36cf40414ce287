#pragma once
// The aqueduct race's channel: one flag word per channel segment for the outward course
// (0..370), then the same flags in reverse order for the view behind the car (371..741).
#include "race/RoadArrays.h"

#include <array>
#include <cstdint>

inline constexpr int kChannelSegments = 371;
inline constexpr int kChannelEntries = 742;

namespace ChannelFlag {
inline constexpr uint16_t joint = 0x0001;
inline constexpr uint16_t stripeGap = 0x0002;
inline constexpr uint16_t leftPanel = 0x0004;
inline constexpr uint16_t rightPanel = 0x0008;
inline constexpr uint16_t block = 0x0010;
inline constexpr uint16_t leftPicture = 0x0020;
inline constexpr uint16_t rightPicture = 0x0040;
inline constexpr uint16_t pillars = 0x0080;
inline constexpr uint16_t leftLowPanel = 0x0100;
inline constexpr uint16_t rightLowPanel = 0x0200;
inline constexpr uint16_t finish = 0x0400;
} // namespace ChannelFlag

class AqueductChannel {
  public:
    // 0 outside 0..741.
    uint16_t At(int index) const {
        return index >= 0 && index < kChannelEntries ? entries_[static_cast<std::size_t>(index)] : 0;
    }
    void Set(int index, uint16_t value) {
        if (index >= 0 && index < kChannelEntries)
            entries_[static_cast<std::size_t>(index)] = value;
    }

  private:
    std::array<uint16_t, kChannelEntries> entries_{};
};

void BuildAqueductChannel(AqueductChannel& channel);
void ClearRoadArrays(RoadArrays& roads);

// How the channel's geometry shifts when a car climbs a wall.
struct AqueductSlopeRecord {
    int rise = 0;
    int roll = 0;
    int slide = 0;
    int unused = 0;
    int offsets[6] =
        {};           // floor height, left and right floor edges, wall-top height, left and right wall tops
    bool far = false; // the car is far up the wall
};

AqueductSlopeRecord AqueductSlope(int lateral);
