#pragma once
// The course builder: fills the road of a race from the game seed and the track variant.
// Every random draw comes from the Rng passed in, in a fixed order, so a saved game always
// races on the same roads.
#include "race/RaceRng.h"
#include "race/RoadArrays.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

struct CourseDescriptor {
    int segmentCount;
    int builderLimit; // piece builders write only below this segment
    int pieceCount;
    int curveStep;
    uint16_t objectKeepMask;
    bool hillsBecomeCurves;
    bool hasElevationTable;
};

const CourseDescriptor& GetCourseDescriptor(bool game2);
// The descriptor the builders read: the one of the last LayCourse (game 1's before it).
const CourseDescriptor& GetCurrentCourseDescriptor();

inline constexpr int kTrackVariants = 10;
inline constexpr int kPieceColumns = 13;
inline constexpr int kElevationBlocks = 61;

using CoursePieceTable = std::array<std::array<int, kPieceColumns>, kTrackVariants>;
using CourseElevationTable = std::array<int, kElevationBlocks>;

const CoursePieceTable& GetCoursePieceTable(bool game2);
const CourseElevationTable& GetCourseElevationTable();

// One road-hazard picture: its id and one rectangle per size level (0 nearest).
struct HazardRect {
    uint8_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const HazardRect&) const = default;
};
struct HazardShape {
    uint16_t id = 0;
    HazardRect rects[11];
};

// Loaders of the tables in the game's Amiga executable; false leaves the tables as they were.
bool LoadTrackVariantTable(std::span<const unsigned char> exe, bool game2);
// The three hazard records of game 2's roadside table, or nothing when one is missing or has an
// empty rectangle; installs nothing (the start checks the executable with it).
std::optional<std::array<HazardShape, 3>> ReadHazardShapes(std::span<const unsigned char> exe);
// On failure the built-in shapes are installed unless shapes are installed already.
bool LoadHazardShapes(std::span<const unsigned char> exe);
int HazardShapePicture(int shape);
HazardRect HazardShapeRect(int shape, int level);

// Puts the built-in course tables back, game 1's descriptor current, no hazard shapes (tests).
void ResetCourseTables();

// The builders, called in this order at race set-up.
void ScatterRoadsideObjects(RoadArrays& roads, vlrace::Rng& rng, int density, bool game2);
void LayCourse(RoadArrays& roads, int trackVariant, bool game2, int density);
void PlaceHazards(RoadArrays& roads, vlrace::Rng& rng, bool game2);
void BuildGrudgeStrip(RoadArrays& roads);
void BuildRoadBanks(RoadArrays& roads, int count);
