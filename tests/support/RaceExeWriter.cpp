#include "support/RaceExeWriter.h"

namespace testsupport {

RaceExeWriter::RaceExeWriter(bool game2, std::size_t size) : bytes(size, 0), game2_(game2) {}

void RaceExeWriter::PutWord(std::size_t offset, int value) {
    bytes.at(offset) = static_cast<unsigned char>((value >> 8) & 0xFF);
    bytes.at(offset + 1) = static_cast<unsigned char>(value & 0xFF);
}

void RaceExeWriter::PutPieceTable(const CoursePieceTable& table) {
    const int columns = game2_ ? 13 : 12;
    for (int row = 0; row < kTrackVariants; ++row)
        for (int col = 0; col < columns; ++col)
            PutWord(PieceTableOffset() + (row * columns + col) * 2, table[row][col]);
}

void RaceExeWriter::PutElevationTable(const CourseElevationTable& table) {
    for (int j = 0; j < kElevationBlocks; ++j)
        PutWord(ElevationOffset() + 2 * j, table[j]);
}

void RaceExeWriter::PutPhysics(const PhysicsTables& t) {
    const std::size_t base = PhysicsBase();
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 5; ++i)
            PutWord(base + (g * 5 + i) * 2, t.gearRatio[g][i]);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 5; ++i)
            PutWord(base + 40 + (c * 5 + i) * 2, t.acceleration[c][i]);
        PutWord(base + 70 + 4 * c, t.lowBandRpm[c]);
        PutWord(base + 72 + 4 * c, t.shiftRpm[c]);
    }
    for (int g = 0; g < 4; ++g)
        PutWord(GearCountOffset() + g * 2, t.gearCount[g]);
    for (int b = 0; b < 3; ++b)
        PutWord(BrakeOffset() + b * 2, t.brake[b]);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 5; ++i)
            PutWord(DriftOffset() + (c * 5 + i) * 2, t.driftTable[c][i]);
}

void RaceExeWriter::PutScoring(const ScoringTables& t) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < Columns(); ++c)
            PutWord(ComboOffset() + (r * Columns() + c) * 2, t.comboScore[r][c]);
    for (int i = 0; i < 3; ++i)
        PutWord(RowScoreOffset() + i * 2, t.rowScore[i]);
    for (int i = 0; i < 4; ++i)
        PutWord(GearboxScoreOffset() + i * 2, t.gearboxScore[i]);
    for (int i = 0; i < 9; ++i)
        PutWord(WeightScoreOffset() + i * 2, t.weightScore[i]);
}

std::size_t RaceExeWriter::HazardShapeOffset(int shape) {
    constexpr int kRecords[3] = {7, 22, 8};
    return 237244 + static_cast<std::size_t>(kRecords[shape]) * 54;
}

void RaceExeWriter::PutHazardShapes(const HazardShape shapes[3]) {
    for (int k = 0; k < 3; ++k) {
        const std::size_t at = HazardShapeOffset(k);
        PutWord(at, shapes[k].id);
        for (int level = 0; level < 11; ++level) {
            const HazardRect& r = shapes[k].rects[level];
            bytes.at(at + 10 + level * 4) = r.x;
            bytes.at(at + 11 + level * 4) = r.y;
            bytes.at(at + 12 + level * 4) = r.w;
            bytes.at(at + 13 + level * 4) = r.h;
        }
    }
}

std::vector<unsigned char> MakeRaceExe(bool game2) {
    RaceExeWriter w(game2);
    w.PutPieceTable(GetCoursePieceTable(game2));
    if (game2)
        w.PutElevationTable(GetCourseElevationTable());
    w.PutPhysics(BuiltInPhysicsTables());
    ScoringTables scoring = BuiltInScoringTables();
    scoring.columns = w.Columns();
    w.PutScoring(scoring);
    if (game2) {
        HazardShape shapes[3];
        for (int k = 0; k < 3; ++k) {
            shapes[k].id = static_cast<uint16_t>(HazardShapePicture(k) + 1);
            for (int level = 0; level < 11; ++level)
                shapes[k].rects[level] = HazardShapeRect(k, level);
        }
        w.PutHazardShapes(shapes);
    }
    return w.bytes;
}

} // namespace testsupport
