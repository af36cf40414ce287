#pragma once
// A made-up Amiga executable of a game, holding only the race tables, each at the place the
// game keeps it, for the race table loaders' tests.
#include "race/CarPerformance.h"
#include "race/CourseBuilder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

class RaceExeWriter {
  public:
    explicit RaceExeWriter(bool game2, std::size_t size = 270000);

    void PutWord(std::size_t offset, int value);
    void PutPieceTable(const CoursePieceTable& table);
    void PutElevationTable(const CourseElevationTable& table); // game 2 only
    void PutPhysics(const PhysicsTables& tables);
    void PutScoring(const ScoringTables& tables);
    void PutHazardShapes(const HazardShape shapes[3]); // game 2 only
    // Game 1's gauge needles (first and last line as the game has them).
    void PutNeedles();
    // A roadside table of `count` records, record i showing picture firstPicture + i.
    void PutRoadside(int count, int firstPicture);
    // Game 2's aqueduct tables: sine, picture table, stars.
    void PutSine();
    void PutAqueductShapes();
    void PutStars();
    // Game 2's six gauge dials, each a path of `steps` single steps in runs of up to 5.
    void PutDials(int steps = 37);

    static constexpr std::size_t kNeedleOffset = 74800;
    static constexpr std::size_t kSineOffset = 261208;
    static constexpr std::size_t kShapeOffset = 92528;
    static constexpr std::size_t kStarOffsets[4] = {261336, 261408, 261432, 261468};
    static constexpr std::size_t kDialOffset = 259488;
    static constexpr std::size_t kDialPathOffset = 259600;
    static constexpr std::size_t kDialPathBase = 85796;
    std::size_t RoadsideOffset() const { return game2_ ? 237244 : 163876; }

    // Offsets of the tables, for tests that break one entry.
    std::size_t PieceTableOffset() const { return game2_ ? 261890 : 181170; }
    std::size_t ElevationOffset() const { return 262150; }
    std::size_t PhysicsBase() const { return game2_ ? 265452 : 182704; }
    std::size_t GearCountOffset() const { return game2_ ? 265608 : 182836; }
    std::size_t BrakeOffset() const { return game2_ ? 265616 : 182844; }
    std::size_t DriftOffset() const { return game2_ ? 266004 : 182944; }
    std::size_t ComboOffset() const { return PhysicsBase() + 82; }
    std::size_t RowScoreOffset() const { return ComboOffset() + 6 * Columns(); }
    std::size_t GearboxScoreOffset() const { return RowScoreOffset() + 6; }
    std::size_t WeightScoreOffset() const { return BrakeOffset() + 6; }
    static std::size_t HazardShapeOffset(int shape);
    int Columns() const { return game2_ ? 9 : 5; }

    std::vector<unsigned char> bytes;

  private:
    bool game2_;
};

// Every race table of one game at its place, with the built-in values (game 2's scoring
// table gets nine columns).
std::vector<unsigned char> MakeRaceExe(bool game2, std::size_t size = 270000);
// The same tables written into an executable of any size that holds them.
void PutRaceTables(RaceExeWriter& w, bool game2);

} // namespace testsupport
