#pragma once
// The road of a race: 1120 segments, eight signed 16-bit words each.
#include <array>
#include <cstdint>

inline constexpr int kRoadSegments = 1120;

using RoadArray = std::array<int16_t, kRoadSegments>;

struct RoadArrays {
    RoadArray leftObjects{};
    RoadArray rightObjects{};
    RoadArray flags{};
    RoadArray elevation{};
    RoadArray curve{};
    RoadArray hazard{};    // game 2: 1..16 across the road, 0 none
    RoadArray leftBank{};  // game 2: > 0 wall, < 0 drop
    RoadArray rightBank{}; // game 2

    // The arrays in their stored order.
    std::array<RoadArray*, 8> All() {
        return {&leftObjects, &rightObjects, &flags, &elevation, &curve, &hazard, &leftBank, &rightBank};
    }
    std::array<const RoadArray*, 8> All() const {
        return {&leftObjects, &rightObjects, &flags, &elevation, &curve, &hazard, &leftBank, &rightBank};
    }
};

// Bits of the `flags` word.
namespace RoadFlag {
inline constexpr uint16_t city = 0x0001;
inline constexpr uint16_t sign = 0x0002;
inline constexpr uint16_t side = 0x0004;
inline constexpr uint16_t dash = 0x0008;
inline constexpr uint16_t dashW = 0x0010;
inline constexpr uint16_t narrowL = 0x0020;
inline constexpr uint16_t narrowR = 0x0040;
inline constexpr uint16_t narrowB = 0x0080;
inline constexpr uint16_t spr5 = 0x0100;
inline constexpr uint16_t curveL = 0x0200;
inline constexpr uint16_t curveR = 0x0400;
inline constexpr uint16_t narrowWarn = 0x0800;
inline constexpr uint16_t arch = 0xF000; // any of the four overhead-structure bits
} // namespace RoadFlag

// Lateral limits of a segment from its narrowing bits.
void RoadEdges(int flags, int& left, int& right);
// Game 2's form; the simulation passes mode 0, the road view mode 1.
void RoadEdgesGame2(int flags, int mode, int& left, int& right);
