/*
 * Lays race tables into a zero-filled byte image, each at the offset that belongs to the game
 * chosen in the constructor. Words pass through PutWord, high byte first, while rectangles,
 * needles and dial paths go in as single bytes. The writes use at(), so an image too small for a
 * table throws instead of growing. MakeRaceExe creates a writer, lets PutRaceTables fill it from
 * the built-in values and returns the bytes. A later write replaces an earlier one at the same
 * place, which matters in game 2, where the hazard shapes lie inside the roadside table.
 */
#include "support/RaceExeWriter.h"

#include "race/RaceTables.h"

#include <algorithm>

namespace testsupport {

RaceExeWriter::RaceExeWriter(bool game2, std::size_t size) : bytes(size, 0), game2_(game2) {}

// Keeps the low 16 bits only, so 375 (0x0177) is stored as 01 77 and -10 as FF F6.
void RaceExeWriter::PutWord(std::size_t offset, int value) {
    bytes.at(offset) = static_cast<unsigned char>((value >> 8) & 0xFF);
    bytes.at(offset + 1) = static_cast<unsigned char>(value & 0xFF);
}

void RaceExeWriter::PutPieceTable(const CoursePieceTable& table) {
    // The row stride differs by game: row 1 starts 26 bytes in for game 2 and 24 for game 1.
    const int columns = game2_ ? 13 : 12;
    for (int row = 0; row < kTrackVariants; ++row)
        for (int col = 0; col < columns; ++col)
            PutWord(PieceTableOffset() + (row * columns + col) * 2, table[row][col]);
}

void RaceExeWriter::PutElevationTable(const CourseElevationTable& table) {
    for (int j = 0; j < kElevationBlocks; ++j)
        PutWord(ElevationOffset() + 2 * j, table[j]);
}

// The block at PhysicsBase is packed: 40 bytes of gear ratios, 30 of acceleration and 12 of rpm
// words. It ends at 82, where ComboOffset places the scoring.
void RaceExeWriter::PutPhysics(const PhysicsTables& t) {
    const std::size_t base = PhysicsBase();
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 5; ++i)
            PutWord(base + (g * 5 + i) * 2, t.gearRatio[g][i]);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 5; ++i)
            PutWord(base + 40 + (c * 5 + i) * 2, t.acceleration[c][i]);
        // The two rpm words of one c lie side by side, hence the step of 4: c = 1 lands at 74 and
        // 76.
        PutWord(base + 70 + 4 * c, t.lowBandRpm[c]);
        PutWord(base + 72 + 4 * c, t.shiftRpm[c]);
    }
    // Four words fill the 8 bytes up to BrakeOffset, and the three brake words after them the 6 up
    // to WeightScoreOffset.
    for (int g = 0; g < 4; ++g)
        PutWord(GearCountOffset() + g * 2, t.gearCount[g]);
    for (int b = 0; b < 3; ++b)
        PutWord(BrakeOffset() + b * 2, t.brake[b]);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 5; ++i)
            PutWord(DriftOffset() + (c * 5 + i) * 2, t.driftTable[c][i]);
}

// The stride comes from the writer's Columns(), not from t.columns. Three rows take 30 bytes in
// game 1 and 54 in game 2, the same 6 * Columns() that RowScoreOffset adds.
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

// Picks a 54-byte record of game 2's roadside table: shape 1 is record 22, at 237244 + 1188 =
// 238432. `shape` must be 0 to 2, as it indexes the array directly.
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
            // The rectangles start 10 bytes in, and eleven of 4 bytes end exactly at the record's
            // 54. Bytes 2 to 9 are left as they were.
            bytes.at(at + 10 + level * 4) = r.x;
            bytes.at(at + 11 + level * 4) = r.y;
            bytes.at(at + 12 + level * 4) = r.w;
            bytes.at(at + 13 + level * 4) = r.h;
        }
    }
}

void RaceExeWriter::PutNeedles() {
    for (int i = 0; i < 82; ++i) {
        // A needle that swings from lower left to lower right; the ends as the game has them.
        int x1 = -2 + i * 5 / 81, y1 = 4, x2 = -10 + i * 21 / 81, y2 = 13 - (i < 41 ? i / 4 : (81 - i) / 4);
        if (i == 81)
            x1 = 3, y1 = 4, x2 = 11, y2 = 13;
        const std::size_t at = kNeedleOffset + 4 * static_cast<std::size_t>(i);
        // Negative ends wrap to a two's complement byte: the first needle's x2 of -10 becomes
        // 0xF6.
        bytes.at(at) = static_cast<unsigned char>(x1);
        bytes.at(at + 1) = static_cast<unsigned char>(y1);
        bytes.at(at + 2) = static_cast<unsigned char>(x2);
        bytes.at(at + 3) = static_cast<unsigned char>(y2);
    }
}

void RaceExeWriter::PutRoadside(int count, int firstPicture) {
    for (int i = 0; i < count; ++i) {
        const std::size_t at = RoadsideOffset() + 54 * static_cast<std::size_t>(i);
        // The stored number is one above the picture's, so record 0 with firstPicture 200 holds
        // 201.
        PutWord(at, firstPicture + i + 1);
        for (int step = 0; step < 11; ++step) {
            // Step 0 the farthest and smallest.
            const int w = 2 + step * 2, h = 2 + step * 3;
            bytes.at(at + 10 + step * 4) = 0;
            bytes.at(at + 11 + step * 4) = 0;
            bytes.at(at + 12 + step * 4) = static_cast<unsigned char>(w);
            bytes.at(at + 13 + step * 4) = static_cast<unsigned char>(h);
        }
    }
}

void RaceExeWriter::PutSine() {
    // Both ends are included, which makes 91 bytes, one for each degree.
    for (int a = 0; a <= 90; ++a)
        bytes.at(kSineOffset + static_cast<std::size_t>(a)) =
            static_cast<unsigned char>(ComputedSineValue(a));
}

void RaceExeWriter::PutAqueductShapes() {
    for (int k = 0; k < kAqueductShapeKinds; ++k) {
        // A record of 38 bytes has room for seven 4-byte rectangles after its first 10.
        const std::size_t at = kShapeOffset + 38 * static_cast<std::size_t>(k);
        PutWord(at, 275 + k);
        for (int f = 0; f < kAqueductShapeFrames; ++f) {
            const AqueductFrameRect r = BuiltInAqueductShapeFrame(k, f);
            const std::size_t p = at + 10 + 4 * static_cast<std::size_t>(f);
            bytes.at(p) = r.x, bytes.at(p + 1) = r.y, bytes.at(p + 2) = r.w, bytes.at(p + 3) = r.h;
        }
    }
}

void RaceExeWriter::PutStars() {
    const AqueductStars& stars = BuiltInAqueductStars();
    // `at` is a copy, so each list starts at its own offset. No count or end mark is written: the
    // 72 bytes between the first two offsets hold 18 points of 4 bytes.
    auto put = [this](std::size_t at, const auto& list) {
        for (const StarPoint& p : list) {
            PutWord(at, p.x & 0xFFFF);
            PutWord(at + 2, p.y & 0xFFFF);
            at += 4;
        }
    };
    put(kStarOffsets[0], stars.main);
    put(kStarOffsets[1], stars.brightMain);
    put(kStarOffsets[2], stars.mirror);
    put(kStarOffsets[3], stars.brightMirror);
}

// Each dial is a 14-byte record that points to its own path, and the paths follow one another from
// kDialPathOffset. With 37 steps a path takes 8 bytes, seven runs of 5 and one of 2, so the second
// starts at 259608.
void RaceExeWriter::PutDials(int steps) {
    std::size_t path = kDialPathOffset;
    for (int d = 0; d < 6; ++d) {
        const std::size_t at = kDialOffset + 14 * static_cast<std::size_t>(d);
        PutWord(at, 60 + 100 * (d % 2));   // pivot x
        PutWord(at + 2, 40 + 2 * (d / 2)); // pivot y
        PutWord(at + 4, (-20) & 0xFFFF);   // tip offset x
        PutWord(at + 6, (-10) & 0xFFFF);   // tip offset y
        PutWord(at + 8, steps);
        // The record holds the path's place relative to kDialPathBase, split into two words:
        // 259600 - 85796 = 173804 is stored as 0x0002 and 0xA6EC.
        const uint32_t pointer = static_cast<uint32_t>(path - kDialPathBase);
        PutWord(at + 10, static_cast<int>(pointer >> 16));
        PutWord(at + 12, static_cast<int>(pointer & 0xFFFF));
        // Up, then up and right, then right: runs of at most 5.
        for (int left = steps, k = 0; left > 0; ++k) {
            const int run = std::min(5, left);
            const int direction = k % 3 == 0 ? 6 : k % 3 == 1 ? 7 : 4;
            // The top three bits are the direction and the low five the run's length less one:
            // five steps up give 6 << 5 | 4 = 0xC4.
            bytes.at(path++) = static_cast<unsigned char>(direction << 5 | (run - 1));
            left -= run;
        }
    }
}

// `game2` must match the game the writer was made for, because the offsets follow the writer and
// the choice of tables follows this argument.
void PutRaceTables(RaceExeWriter& w, bool game2) {
    w.PutPieceTable(GetCoursePieceTable(game2));
    if (game2)
        w.PutElevationTable(GetCourseElevationTable());
    w.PutPhysics(BuiltInPhysicsTables());
    ScoringTables scoring = BuiltInScoringTables();
    scoring.columns = w.Columns();
    w.PutScoring(scoring);
    if (game2) {
        // Must come before PutHazardShapes: these 23 records cover records 7, 8 and 22, which the
        // hazard shapes then replace.
        w.PutRoadside(23, 200);
        HazardShape shapes[3];
        for (int k = 0; k < 3; ++k) {
            // One above the picture's number, the same numbering PutRoadside uses.
            shapes[k].id = static_cast<uint16_t>(HazardShapePicture(k) + 1);
            for (int level = 0; level < 11; ++level)
                shapes[k].rects[level] = HazardShapeRect(k, level);
        }
        w.PutHazardShapes(shapes);
        w.PutSine();
        w.PutAqueductShapes();
        w.PutStars();
        w.PutDials();
    } else {
        w.PutNeedles();
        w.PutRoadside(20, 180);
    }
}

// `size` has to reach past the last table: game 2's drift words alone end at byte 266034.
std::vector<unsigned char> MakeRaceExe(bool game2, std::size_t size) {
    RaceExeWriter w(game2, size);
    PutRaceTables(w, game2);
    return w.bytes;
}

} // namespace testsupport
