/*
 * Fills the per-segment arrays that describe a race road for both games. ScatterRoadsideObjects
 * comes first: it clears the road and draws town and country scenery from the given random source.
 * LayCourse then rebuilds the stretch from segment 380 on with the pieces of one track variant,
 * laid end to end by PieceLayer. PlaceHazards adds game 2's hazards on top, while BuildGrudgeStrip
 * cuts a short strip out of the scattered road. The piece, elevation and hazard tables are shared
 * file-level state that starts from built-in values and can be replaced from an executable image
 * or reset.
 */
#include "race/CourseBuilder.h"

#include "data/ByteReader.h"
#include "race/RaceExeTables.h"
#include "race/RaceSettings.h"

#include <algorithm>
#include <optional>

namespace {

// Game 1 lays 12 pieces and steps its curves by 3. Game 2 lays 13 and steps by 7, turns hills into
// curves and takes its heights from the elevation table.
constexpr CourseDescriptor kGame1Course{1120, 1090, 12, 3, 0x1801, false, false};
constexpr CourseDescriptor kGame2Course{990, 990, 13, 7, 0x9811, true, true};

// One row per track variant, each number a piece kind for PieceLayer::Lay. Game 1 lays only 12
// pieces, so the closing 0 fills a column that LayCourse does not reach.
constexpr CoursePieceTable kGame1Pieces{{
    {2, 3, 1, 7, 4, 10, 5, 8, 6, 2, 9, 1, 0},
    {11, 4, 8, 1, 6, 9, 2, 5, 7, 2, 3, 1, 0},
    {1, 5, 1, 3, 8, 11, 6, 7, 2, 4, 9, 1, 0},
    {3, 1, 4, 9, 2, 6, 8, 1, 3, 8, 10, 2, 0},
    {10, 9, 5, 1, 6, 2, 3, 7, 4, 2, 8, 2, 0},
    {2, 3, 8, 10, 5, 11, 4, 7, 1, 6, 9, 2, 0},
    {1, 5, 9, 1, 4, 2, 3, 10, 8, 4, 1, 9, 0},
    {2, 4, 7, 11, 2, 5, 8, 4, 1, 7, 6, 2, 0},
    {2, 6, 8, 10, 6, 1, 3, 7, 5, 1, 4, 9, 0},
    {1, 3, 1, 6, 1, 4, 9, 10, 6, 8, 2, 3, 0},
}};
constexpr CoursePieceTable kGame2Pieces{{
    {2, 3, 1, 4, 7, 10, 5, 8, 6, 2, 9, 1, 2},
    {11, 4, 1, 6, 8, 9, 2, 5, 7, 2, 3, 1, 2},
    {1, 5, 1, 3, 8, 11, 6, 7, 2, 4, 9, 1, 2},
    {3, 1, 4, 9, 2, 8, 6, 1, 3, 8, 10, 2, 1},
    {9, 10, 5, 1, 6, 2, 3, 7, 4, 2, 8, 2, 1},
    {2, 3, 8, 10, 5, 11, 4, 7, 1, 6, 9, 2, 1},
    {1, 5, 9, 1, 4, 2, 3, 10, 8, 4, 1, 9, 1},
    {2, 4, 7, 11, 2, 5, 8, 4, 1, 7, 6, 2, 1},
    {2, 6, 8, 10, 6, 1, 3, 7, 5, 1, 4, 9, 2},
    {1, 3, 1, 6, 1, 4, 9, 10, 6, 8, 2, 3, 1},
}};
// One slope per block of ten segments from 380 on. ApplyElevationTable adds it at each segment, so
// a 2 lifts the road by 20 over its block.
constexpr CourseElevationTable kBuiltInElevation{1, -2, 2,  -2, 2, -2, 2,  -1, 0, 1,  0,  1, 0,  -1, 0,  1,
                                                 0, 1,  -1, 2,  1, 0,  1,  -1, 2, -1, 0,  1, -1, 1,  1,  -1,
                                                 0, -1, 1,  0,  1, 2,  -1, 0,  0, 1,  -1, 2, -1, 2,  -1, 0,
                                                 1, 1,  0,  -1, 0, 1,  1,  -1, 0, -1, 1,  0, 1};

// The rise and the fall each add up to 28, so the values cancel out over the whole profile.
constexpr int kShortHill[22] = {1, 2, 3, 4, 4, 4, 4, 3, 2, 1, 0, 0, -1, -2, -3, -4, -4, -4, -4, -3, -2, -1};
constexpr int kLongHill[38] = {1,  2,  3,  4,  4,  4,  4,  3, 2, 1, 0, 0, -1, -2, -3, -4, -5, -5, -5,
                               -5, -5, -5, -4, -3, -2, -1, 0, 0, 1, 2, 3, 4,  4,  4,  4,  3,  2,  1};
constexpr int kTownHump[17] = {1, 2, 3, 3, 3, 2, 1, 0, 0, 0, -1, -2, -3, -3, -3, -2, -1};

// left and right are changes per segment, not bank values. from and to are compared with the
// segment rounded down to ten, so 380 to 398 covers segments 380 to 399.
struct BankRow {
    int from, to, left, right;
};
// Summed up, the left bank climbs to 4000 by 399, is back at 0 by 419, falls to -4000 over 500 to
// 519, returns to 0 by 619 and climbs to 4000 by 719, where it stays. The right bank mirrors it.
constexpr BankRow kBankRows[] = {
    {380, 398, 200, -200}, {400, 418, -200, 200}, {500, 518, -200, 200},
    {600, 618, 200, -200}, {700, 718, 200, -200},
};

// Used as long as no shapes have been loaded. The id is one more than the picture number, and the
// rectangles get smaller as the level rises.
constexpr HazardShape kBuiltInHazardShapes[3] = {
    {284,
     {{0, 0, 19, 9},
      {0, 9, 12, 7},
      {0, 16, 8, 5},
      {8, 18, 7, 3},
      {12, 9, 6, 2},
      {13, 12, 4, 1},
      {13, 14, 3, 1},
      {16, 16, 3, 1},
      {17, 18, 2, 1},
      {18, 20, 1, 1},
      {18, 20, 1, 1}}},
    {297,
     {{0, 0, 40, 10},
      {0, 10, 25, 6},
      {0, 16, 16, 4},
      {25, 10, 13, 3},
      {25, 13, 9, 2},
      {16, 16, 8, 2},
      {17, 19, 6, 1},
      {24, 19, 5, 1},
      {30, 19, 4, 1},
      {35, 19, 3, 1},
      {36, 19, 2, 1}}},
    {285,
     {{0, 0, 28, 9},
      {0, 10, 17, 6},
      {0, 17, 12, 4},
      {18, 10, 9, 3},
      {18, 14, 8, 3},
      {20, 18, 7, 2},
      {13, 18, 6, 2},
      {13, 21, 5, 2},
      {0, 22, 3, 1},
      {5, 22, 3, 1},
      {9, 22, 2, 1}}},
};

// Working copies, replaced by LoadTrackVariantTable and restored by ResetCourseTables. Nothing
// here locks, so loading and laying must not run at the same time.
CoursePieceTable g_pieces[2] = {kGame1Pieces, kGame2Pieces};
CourseElevationTable g_elevation = kBuiltInElevation;
const CourseDescriptor* g_current = &kGame1Course;
std::optional<std::array<HazardShape, 3>> g_hazardShapes;

// The scenery code writes to neighbours such as j - 2 without checking them. Or and And ignore a
// position outside the road, and Has answers false for it.
bool InRoad(int s) {
    return s >= 0 && s < kRoadSegments;
}

void Or(RoadArray& a, int s, int bits) {
    if (InRoad(s))
        a[s] = static_cast<int16_t>(a[s] | bits);
}
void And(RoadArray& a, int s, int mask) {
    if (InRoad(s))
        a[s] = static_cast<int16_t>(a[s] & mask);
}
bool Has(const RoadArray& a, int s, int bits) {
    return InRoad(s) && (a[s] & bits) != 0;
}

// Banks and hazards are left as they are.
void ClearRoadSegment(RoadArrays& r, int s) {
    if (!InRoad(s))
        return;
    r.leftObjects[s] = r.rightObjects[s] = r.flags[s] = r.elevation[s] = r.curve[s] = 0;
}

// Lays the hump at 220 to 236 and its upside-down twin at 257 to 273. It has to follow any
// clearing of these segments, which would set their elevation back to 0.
void LayTownHumps(RoadArrays& r) {
    for (int i = 0; i < 17; ++i) {
        r.elevation[220 + i] = static_cast<int16_t>(kTownHump[i]);
        r.elevation[257 + i] = static_cast<int16_t>(-kTownHump[i]);
    }
    Or(r.flags, 385, RoadFlag::spr5);
}

// Walks segments 0 to 179 and clears each on arrival. Objects of several segments are therefore
// written backwards, to j - 1 and j - 2, since the walk would wipe what lies ahead. A higher
// density thins the scenery out: between density 0 and 1 the range of the first draw at the end of
// the loop grows from 6 to 46. Density must not be negative, as -1 would make c zero and the
// modulo divide by it.
void ScatterTown(RoadArrays& r, vlrace::Rng& rng, int density, bool dos2) {
    const int c = (density + 1) * 4;
    for (int j = 0; j < 180;) {
        ClearRoadSegment(r, j);
        Or(r.flags, j, RoadFlag::city);
        if ((j + 1) % c == 0)
            Or(r.flags, j, RoadFlag::dash);
        // A block of four segments with a side opening begins at 14, 30 and so on up to 174. Its
        // other three segments are cleared here because the jump to j + 4 skips the clearing at
        // the top of the loop.
        if ((j + 2) % 16 == 0) {
            for (int k = j + 1; k <= j + 3; ++k)
                ClearRoadSegment(r, k);
            Or(r.flags, j, RoadFlag::side);
            Or(r.flags, j + 1, RoadFlag::city | RoadFlag::side);
            Or(r.flags, j + 2, RoadFlag::city | RoadFlag::side);
            Or(r.flags, j + 3, RoadFlag::city);
            Or(r.rightObjects, j - 1, 0x40);
            Or(r.leftObjects, j + 3, 0x40);
            j += 4;
            continue;
        }
        const int m = j % 16;
        if (m == 4 || m == 8 || m == 12) {
            if (rng.Next(2) == 0) {
                Or(r.leftObjects, j - 1, 0x04);
                Or(r.leftObjects, j, 0x04);
                if (rng.Next(3) == 0) {
                    Or(r.leftObjects, j - 1, 0x08);
                    Or(r.leftObjects, j, 0x08);
                }
                Or(r.leftObjects, j, 0x10);
            } else {
                for (int k = j - 2; k <= j; ++k)
                    Or(r.leftObjects, k, 0x04);
                if (rng.Next(3) == 0)
                    for (int k = j - 2; k <= j; ++k)
                        Or(r.leftObjects, k, 0x08);
                Or(r.leftObjects, j - 1, 0x10);
            }
        } else {
            Or(r.leftObjects, j, 0x80);
        }
        if (m == 4 || m == 7 || m == 11) {
            if (rng.Next(3) == 0) {
                for (int k = j - 2; k <= j; ++k)
                    Or(r.rightObjects, k, 0x04);
                if (rng.Next(4) == 0)
                    for (int k = j - 2; k <= j; ++k)
                        Or(r.rightObjects, k, 0x08);
                Or(r.rightObjects, j - 1, 0x10);
            } else {
                Or(r.rightObjects, j - 1, 0x04);
                Or(r.rightObjects, j, 0x04);
                if (rng.Next(2) == 0) {
                    Or(r.rightObjects, j - 1, 0x08);
                    Or(r.rightObjects, j, 0x08);
                }
                Or(r.rightObjects, j, 0x10);
            }
        } else {
            Or(r.rightObjects, j, 0x80);
        }
        // The draws below are made even when v is 0, and before the Has test, so they take the
        // same count from the random sequence either way and later scenery does not shift.
        const int v = dos2 ? 0 : 0x20;
        if (rng.Next(density * 40 + 6) == 0 && !Has(r.leftObjects, j, 0x10))
            Or(r.leftObjects, j, v);
        if (rng.Next(density * 40 + 7) == 0 && !Has(r.rightObjects, j, 0x10))
            Or(r.rightObjects, j, v);
        if (rng.Next(density * 40 + 3) == 0 && !Has(r.leftObjects, j, 0x10))
            Or(r.leftObjects, j, 0x100);
        if (rng.Next(density * 40 + 4) == 0 && !Has(r.rightObjects, j, 0x10))
            Or(r.rightObjects, j, 0x100);
        ++j;
    }
}

void ScatterTownOverheads(RoadArrays& r, vlrace::Rng& rng, bool dos2) {
    // In this layout the bits 0x4000 and 0x8000 of a pair share one range (10 to 54, 65 to 119,
    // 115 to 169), so both can land on one segment. The layout further down gives each bit its own
    // range.
    if (!dos2) {
        // Each index is drawn before its bit is written, in this order.
        const int a = 10 + rng.Next(45);
        Or(r.flags, a, 0x4000);
        const int b = 10 + rng.Next(45);
        Or(r.flags, b, 0x8000);
        const int c = 65 + rng.Next(55);
        Or(r.flags, c, 0x4000);
        const int d = 65 + rng.Next(55);
        Or(r.flags, d, 0x8000);
        const int e = 115 + rng.Next(55);
        Or(r.flags, e, 0x4000);
        const int f = 115 + rng.Next(55);
        Or(r.flags, f, 0x8000);
        return;
    }
    const int a = 10 + rng.Next(20);
    Or(r.flags, a, 0x4000);
    const int b = 35 + rng.Next(15);
    Or(r.flags, b, 0x8000);
    const int c = 65 + rng.Next(20);
    Or(r.flags, c, 0x4000);
    const int d = 90 + rng.Next(30);
    Or(r.flags, d, 0x8000);
    const int e = 115 + rng.Next(20);
    Or(r.flags, e, 0x4000);
    const int f = 140 + rng.Next(20);
    Or(r.flags, f, 0x8000);
}

// Covers 180 to 989 and, unlike ScatterCountry, does not clear as it goes, so these segments must
// already be empty.
void ScatterCountryDos2(RoadArrays& r, vlrace::Rng& rng, int density) {
    const int c = (density + 1) * 4;
    for (int j = 180; j <= 989; ++j) {
        if ((j + 1) % c == 0)
            r.flags[j] = RoadFlag::dash;
        if (j % c == 0) {
            Or(r.leftObjects, j, 0x01);
            Or(r.rightObjects, j, 0x01);
        }
        if ((j + 2) % ((density + 1) * 8) == 0)
            Or(r.flags, j, RoadFlag::sign);
        if (rng.Next(density * 200 + 7) == 0)
            Or(r.leftObjects, j, 0x8000);
        // At density 0 the left 0x40 object fills three segments in a row, while the right one
        // takes j and j - 2 and leaves a gap between. At higher densities either is a single
        // segment.
        if (density == 0) {
            if (rng.Next(35) == 0)
                for (int k = j - 2; k <= j; ++k)
                    Or(r.leftObjects, k, 0x40);
            if (rng.Next(25) == 0) {
                Or(r.rightObjects, j, 0x40);
                Or(r.rightObjects, j - 2, 0x40);
            }
        } else {
            if (rng.Next(density * 100 + 35) == 0)
                Or(r.leftObjects, j, 0x40);
            if (rng.Next(density * 100 + 25) == 0)
                Or(r.rightObjects, j, 0x40);
        }
        // 0x80 is not placed on a segment that already holds 0x40, and 0x02 is only added on top
        // of 0x80.
        if (rng.Next(density * 75 + 4) == 0 && !Has(r.leftObjects, j, 0x40)) {
            Or(r.leftObjects, j, 0x80);
            if (rng.Next(2) == 0)
                Or(r.leftObjects, j, 0x02);
        }
        if (rng.Next(density * 75 + 6) == 0 && !Has(r.rightObjects, j, 0x40)) {
            Or(r.rightObjects, j, 0x80);
            if (rng.Next(2) == 0)
                Or(r.rightObjects, j, 0x02);
        }
        if (rng.Next(density * 100 + 21) == 0)
            Or(r.leftObjects, j, 0x04);
        if (rng.Next(density * 100 + 25) == 0)
            Or(r.rightObjects, j, 0x04);
        if (rng.Next(density * 100 + 23) == 0 && !Has(r.leftObjects, j, 0x04))
            Or(r.leftObjects, j, 0x08);
        if (rng.Next(density * 100 + 30) == 0 && !Has(r.rightObjects, j, 0x04))
            Or(r.rightObjects, j, 0x08);
        if (rng.Next(density * 50 + 2) == 0) {
            Or(r.leftObjects, j, 0x100);
            if (rng.Next(2) == 0)
                Or(r.leftObjects, j, 0x200);
        }
        if (rng.Next(density * 50 + 2) == 0) {
            Or(r.rightObjects, j, 0x100);
            if (rng.Next(2) == 0)
                Or(r.rightObjects, j, 0x200);
        }
    }
    // 379 is the last segment before the stretch LayCourse rebuilds, so the line flag set here
    // stays. The mask thins the scenery around it to the bits of 0x1811.
    And(r.leftObjects, 379, 0x1811);
    And(r.rightObjects, 379, 0x1811);
    Or(r.flags, 379, RoadFlag::dashW);
    // Picks a segment from 220 to 359 for the 0x8000 flag, one earlier if a 0x02 object stands
    // there on the right, and cuts that segment's scenery back to the mask.
    int s = 220 + rng.Next(140);
    if (Has(r.rightObjects, s, 0x02))
        --s;
    And(r.leftObjects, s, 0x9811);
    And(r.rightObjects, s, 0x9811);
    Or(r.flags, s, 0x8000);
    LayTownHumps(r);
}

void ScatterCountry(RoadArrays& r, vlrace::Rng& rng, int density) {
    const int c = (density + 1) * 4;
    for (int j = 180; j < kRoadSegments; ++j) {
        ClearRoadSegment(r, j);
        if ((j + 1) % c == 0)
            Or(r.flags, j, RoadFlag::dash);
        if (j % c == 0) {
            Or(r.leftObjects, j, 0x01);
            Or(r.rightObjects, j, 0x01);
        }
        if ((j + 2) % ((density + 1) * 8) == 0)
            Or(r.flags, j, RoadFlag::sign);
        if (rng.Next(density * 100 + 7) == 0)
            Or(r.leftObjects, j, 0x20);
        if (rng.Next(density * 100 + 9) == 0)
            Or(r.rightObjects, j, 0x20);
        // A 0x40 object takes the place of 0x20: the bit is removed from each segment the object
        // covers, including earlier ones where it was already drawn.
        if (rng.Next(density * 75 + 35) == 0) {
            const int from = density == 0 ? j - 2 : j;
            for (int k = std::max(from, 0); k <= j; ++k) {
                Or(r.leftObjects, k, 0x40);
                And(r.leftObjects, k, ~0x20);
            }
        }
        if (rng.Next(density * 75 + 25) == 0) {
            Or(r.rightObjects, j, 0x40);
            And(r.rightObjects, j, ~0x20);
            if (density == 0 && j > 1) {
                Or(r.rightObjects, j - 2, 0x40);
                And(r.rightObjects, j - 2, ~0x20);
            }
        }
        if (rng.Next(density * 50 + 7) == 0)
            Or(r.leftObjects, j, 0x80);
        if (rng.Next(density * 50 + 9) == 0)
            Or(r.rightObjects, j, 0x80);
        if (rng.Next(density * 75 + 21) == 0)
            Or(r.leftObjects, j, 0x04);
        if (rng.Next(density * 75 + 25) == 0)
            Or(r.rightObjects, j, 0x04);
        if (rng.Next(density * 75 + 23) == 0 && !Has(r.leftObjects, j, 0x04))
            Or(r.leftObjects, j, 0x08);
        if (rng.Next(density * 75 + 30) == 0 && !Has(r.rightObjects, j, 0x04))
            Or(r.rightObjects, j, 0x08);
        if (rng.Next(density * 30 + 4) == 0) {
            Or(r.leftObjects, j, 0x100);
            if (rng.Next(2) == 0)
                Or(r.leftObjects, j, 0x200);
        }
        if (rng.Next(density * 30 + 4) == 0) {
            Or(r.rightObjects, j, 0x100);
            if (rng.Next(2) == 0)
                Or(r.rightObjects, j, 0x200);
        }
    }
    // These two segments keep only the bits of 0x1801 in their scenery. 1019 lies in the stretch
    // LayCourse rebuilds, but its flags pass the opening mask there: 0x2010 & 0xF117 is still
    // 0x2010.
    for (int s : {379, 1019}) {
        And(r.leftObjects, s, 0x1801);
        And(r.rightObjects, s, 0x1801);
    }
    Or(r.flags, 379, 0x1010);
    Or(r.flags, 1019, 0x2010);
    // One overhead goes to 220 to 359 and two to 390 to 989. The later two can disappear again
    // under a narrowing piece, whose flag masks 0x0FF7, 0x0FF5 and 0x0FFF clear 0x4000 and 0x8000.
    const struct {
        int base, range, bit;
    } overheads[3] = {{220, 140, 0x8000}, {390, 600, 0x8000}, {390, 600, 0x4000}};
    for (const auto& o : overheads) {
        int s = o.base + rng.Next(o.range);
        if (Has(r.rightObjects, s, 0x200))
            --s;
        And(r.leftObjects, s, 0x1801);
        And(r.rightObjects, s, 0x1801);
        Or(r.flags, s, o.bit);
    }
    LayTownHumps(r);
}

// The piece builders' shared position and the rules of the current course.
class PieceLayer {
  public:
    PieceLayer(RoadArrays& r, const CourseDescriptor& d) : r_(r), d_(d) {}

    // The next segment to build on. The first piece starts ten segments into the stretch LayCourse
    // resets, and each piece laid moves this on by its length.
    int segment = 390;
    // The curve value handed from piece to piece. Hills and narrowings fill their length with it
    // unchanged.
    int curve = 0;

    void Lay(int kind) {
        // ApplyElevationTable overwrites the heights in game 2, so its hill kinds are laid as
        // curves instead: 3 and 5 as kind 2, 4 and 6 as kind 1.
        if (d_.hillsBecomeCurves) {
            if (kind == 3 || kind == 5)
                kind = 2;
            else if (kind == 4 || kind == 6)
                kind = 1;
        }
        switch (kind) {
        case 1:
            Curve(RoadFlag::curveL, 5, 6, 40, +1, true);
            break;
        case 2:
            Curve(RoadFlag::curveR, 3, 3, 45, -1, false);
            break;
        case 3:
            Hill(kShortHill, 22, 20, 8, 1);
            break;
        case 4:
            Hill(kShortHill, 22, 10, 18, -1);
            break;
        case 5:
            Hill(kLongHill, 38, 6, 6, 1);
            break;
        case 6:
            Hill(kLongHill, 38, 8, 4, -1);
            break;
        case 7:
        case 8:
            if (d_.hasElevationTable)
                Game2Narrowing(kind == 7);
            else
                Game1Narrowing(kind == 7);
            break;
        case 9:
            BothNarrowing();
            break;
        case 10:
            Bend(0x2000, 40, +1, 43, -1);
            break;
        case 11:
            Bend(0x4000, 35, -1, 48, +1);
            break;
        default:
            break;
        }
    }

  private:
    // segment may run past the end of the course. Writes out there are dropped one by one, so a
    // piece that crosses the limit keeps its part before it.
    bool Buildable(int s) const { return s >= 0 && s < d_.builderLimit && s < kRoadSegments; }
    void Flag(int s, int bits) {
        if (Buildable(s))
            Or(r_.flags, s, bits);
    }
    void MaskFlags(int s, int mask) {
        if (Buildable(s))
            And(r_.flags, s, mask);
    }
    void Left(int s, int bits) {
        if (Buildable(s))
            Or(r_.leftObjects, s, bits);
    }
    void Right(int s, int bits) {
        if (Buildable(s))
            Or(r_.rightObjects, s, bits);
    }
    void MaskObjects(int s, int mask) {
        if (Buildable(s)) {
            And(r_.leftObjects, s, mask);
            And(r_.rightObjects, s, mask);
        }
    }
    void ClearSegmentObjects(int s) { MaskObjects(s, d_.objectKeepMask); }
    void FillCurve(int from, int to, int value) {
        for (int s = from; s < to; ++s)
            if (Buildable(s))
                r_.curve[s] = static_cast<int16_t>(value);
    }

    // Flags two entry segments, then changes the curve by one curveStep per segment over the run.
    // Kind 1 in game 1, starting from 0, leads in over 11 segments, writes 0, 3 and so on up to
    // 117 and hands on 120, after 51 segments in all.
    void Curve(int entryFlag, int first, int second, int run, int dir, bool clearAtSecond) {
        // Holds the old curve through the lead-in; the run then overwrites the rest of these 50
        // segments.
        FillCurve(segment, segment + 50, curve);
        Flag(segment, entryFlag);
        segment += first;
        if (clearAtSecond)
            ClearSegmentObjects(segment);
        Flag(segment, entryFlag);
        segment += second;
        // The division drops a remainder: in game 2 a curve of -9 left by a bend becomes -1 step,
        // so the run starts at -7.
        int k = curve / d_.curveStep;
        for (int n = 0; n < run && segment < d_.builderLimit; ++n) {
            Flag(segment, RoadFlag::dash);
            if (Buildable(segment))
                r_.curve[segment] = static_cast<int16_t>(k * d_.curveStep);
            ++segment;
            k += dir;
        }
        curve = k * d_.curveStep;
    }

    // before, length and after add up to 50 for each of the four hill kinds, so exchanging one for
    // another does not move the pieces behind it. A sign of -1 turns the profile upside down.
    void Hill(const int* profile, int length, int before, int after, int sign) {
        const int start = segment;
        segment += before;
        for (int i = 0; i < length; ++i, ++segment)
            if (Buildable(segment))
                r_.elevation[segment] = static_cast<int16_t>(sign * profile[i]);
        segment += after;
        FillCurve(start, segment, curve);
    }

    // Takes 23 segments on either side. On the right, object 0x800 stands at +3, 0x1000 at +8 and
    // the ten narrowed segments are +9 to +18. On the left all of this comes one segment later,
    // and the run-out is one shorter to make up for it.
    void Game1Narrowing(bool right) {
        const int start = segment;
        segment += right ? 3 : 4;
        right ? Right(segment, 0x800) : Left(segment, 0x800);
        segment += 4;
        // 0x0FF7 removes bit 0x0008 and the top four bits, among them the overheads, but leaves
        // the narrowing bits 0xE0 alone.
        MaskFlags(segment, 0x0FF7);
        segment += 1;
        right ? Right(segment, 0x1000) : Left(segment, 0x1000);
        segment += 1;
        for (int n = 0; n < 10; ++n, ++segment) {
            MaskFlags(segment, 0x0FF7);
            Flag(segment, right ? RoadFlag::narrowR : RoadFlag::narrowL);
        }
        MaskFlags(segment, 0x0FF7);
        segment += right ? 4 : 3;
        FillCurve(start, segment, curve);
    }

    void Game2Narrowing(bool right) {
        // Where both banks are equal the piece is skipped and takes up no road, so the following
        // pieces move up by its 18 segments. The banks must therefore be built before the pieces
        // are laid.
        if (!Buildable(segment) || r_.leftBank[segment] == r_.rightBank[segment])
            return;
        const int start = segment;
        segment += right ? 3 : 4;
        right ? Right(segment, 0x800) : Left(segment, 0x800);
        MaskFlags(segment + 4, 0x0FF7);
        segment += 5;
        // 0xEFEE drops the bits 0x1000, 0x10 and 0x01, here on the side across from the narrowing.
        if (Buildable(segment))
            And(right ? r_.leftObjects : r_.rightObjects, segment, 0xEFEE);
        right ? Right(segment, 0x1000) : Left(segment, 0x1000);
        segment += 1;
        for (int n = 0; n < 5; ++n, ++segment) {
            MaskFlags(segment, 0x0FF5);
            Flag(segment, right ? RoadFlag::narrowR : RoadFlag::narrowL);
            MaskObjects(segment, 0xEFEE);
        }
        MaskFlags(segment, 0x0FF5);
        segment += right ? 4 : 3;
        FillCurve(start, segment, curve);
    }

    // Takes 30 segments: ten of lead-in, then twenty with narrowB, over which ApplyElevationTable
    // later holds the height level.
    void BothNarrowing() {
        const int start = segment;
        Flag(segment, RoadFlag::dash);
        segment += 4;
        ClearSegmentObjects(segment);
        Flag(segment, RoadFlag::dash);
        segment += 6;
        for (int n = 0; n < 20; ++n, ++segment) {
            MaskFlags(segment, 0x0FF7);
            Flag(segment, RoadFlag::narrowB);
        }
        MaskFlags(segment, 0x0FFF);
        FillCurve(start, segment, curve);
    }

    // Takes 90 segments: 7 of lead-in and 83 shared by two opposite runs. From curve 0, kind 10
    // climbs 40 steps to 120 and comes down 43 steps to -9, while kind 11 goes down to -105 and
    // ends at 39.
    void Bend(int objectBit, int run1, int dir1, int run2, int dir2) {
        FillCurve(segment, segment + 90, curve);
        segment += 1;
        ClearSegmentObjects(segment);
        Right(segment, objectBit);
        segment += 6;
        Right(segment, objectBit);
        CurveRun(run1, dir1);
        CurveRun(run2, dir2);
    }

    // Bends step the curve by 3 in both games.
    void CurveRun(int n, int dir) {
        // Rounds toward zero to a multiple of 3, so a curve of 280 from game 2 goes on as 279.
        int k = curve / 3;
        for (int i = 0; i < n && segment < d_.builderLimit; ++i) {
            Flag(segment, RoadFlag::dash);
            if (Buildable(segment))
                r_.curve[segment] = static_cast<int16_t>(k * 3);
            ++segment;
            k += dir;
        }
        curve = k * 3;
    }

    RoadArrays& r_;
    const CourseDescriptor& d_;
};

// Each segment adds its slope to the height of the one before, so the walk must run upwards, and
// 380 starts from the height at 379. A block that does not fit below count is left out. Heights
// set earlier in the blocks it covers are overwritten.
void ApplyElevationTable(RoadArrays& r, int count) {
    for (int b = 0; b < kElevationBlocks && 380 + 10 * b + 9 < count; ++b) {
        const int base = 380 + 10 * b;
        // Segments 920 to 969 run level, as does a segment with narrowB: they keep the height
        // reached so far and do not drop back to 0.
        const bool flat = base >= 920 && base <= 960;
        for (int s = base; s <= base + 9; ++s) {
            const int prev = s == 0 ? 0 : r.elevation[s - 1];
            const int slope = flat || (r.flags[s] & RoadFlag::narrowB) ? 0 : g_elevation[b];
            r.elevation[s] = static_cast<int16_t>(prev + slope);
        }
    }
}

// Copies the built-in shapes in on first use, so lookups work without a LoadHazardShapes call. The
// reference ends with ResetCourseTables and must not be kept past it.
const std::array<HazardShape, 3>& HazardShapes() {
    if (!g_hazardShapes)
        g_hazardShapes = std::array<HazardShape, 3>{kBuiltInHazardShapes[0], kBuiltInHazardShapes[1],
                                                    kBuiltInHazardShapes[2]};
    return *g_hazardShapes;
}

} // namespace

// Bits 0xE0 choose the edges. 0x80 is tested first and pulls in both sides, leaving a width of 800
// out of 1800. 0x20 moves the left edge in by 500, and the remaining case, 0x40, moves the right
// edge in by the same.
void RoadEdges(int flags, int& left, int& right) {
    const int narrow = flags & 0xE0;
    if (narrow == 0) {
        left = 1500, right = 3300;
    } else if (narrow & 0x80) {
        left = 2000, right = 2800;
    } else if (narrow & 0x20) {
        left = 2000, right = 3300;
    } else {
        left = 1500, right = 2800;
    }
}

// In a mode other than 1, each narrowing gives the edges of the two-sided one. In mode 1 a
// one-sided narrowing puts both edges on the same value, 3300 for 0x20 and 1500 for 0x40, so
// callers must expect a width of 0.
void RoadEdgesGame2(int flags, int mode, int& left, int& right) {
    const int narrow = flags & 0xE0;
    if (narrow == 0) {
        left = 1500, right = 3300;
    } else if (mode != 1 || (narrow & 0x80)) {
        left = 2000, right = 2800;
    } else if (narrow & 0x20) {
        left = 3300, right = 3300;
    } else {
        left = 1500, right = 1500;
    }
}

const CourseDescriptor& GetCourseDescriptor(bool game2) {
    return game2 ? kGame2Course : kGame1Course;
}
// The course of the last LayCourse call; game 1's before the first call and after a reset.
const CourseDescriptor& GetCurrentCourseDescriptor() {
    return *g_current;
}
const CoursePieceTable& GetCoursePieceTable(bool game2) {
    return g_pieces[game2 ? 1 : 0];
}
const CourseElevationTable& GetCourseElevationTable() {
    return g_elevation;
}

// The hazard shapes are only emptied here; the next lookup brings the built-in ones back.
void ResetCourseTables() {
    g_pieces[0] = kGame1Pieces;
    g_pieces[1] = kGame2Pieces;
    g_elevation = kBuiltInElevation;
    g_current = &kGame1Course;
    g_hazardShapes.reset();
}

// Reads into local tables and stores them only once all values have passed, so a false return
// leaves the current tables as they were. A piece kind outside 1 to 11 or a slope outside -2 to 2
// rejects the whole load.
bool LoadTrackVariantTable(std::span<const unsigned char> exe, bool game2) {
    const std::size_t base = game2 ? 261890 : 181170;
    const int columns = game2 ? 13 : 12;
    // Ten rows of two-byte words. Game 2's 260 bytes end at 262150, exactly where its elevation
    // slopes begin.
    if (exe.size() < base + static_cast<std::size_t>(columns) * 20)
        return false;
    CoursePieceTable table{};
    for (int row = 0; row < kTrackVariants; ++row)
        for (int col = 0; col < columns; ++col) {
            const int v = static_cast<int>(ReadBE16(exe.data(), base + (row * columns + col) * 2));
            if (v == 0 || v > 11)
                return false;
            table[row][col] = v;
        }
    CourseElevationTable elevation = g_elevation;
    if (game2) {
        // The slopes take 122 bytes, 61 words for the blocks from 380 to 989.
        if (exe.size() < 262272)
            return false;
        for (int j = 0; j < kElevationBlocks; ++j) {
            const int v = ReadBE16Signed(exe.data(), 262150 + 2 * j);
            if (v < -2 || v > 2)
                return false;
            elevation[j] = v;
        }
    }
    g_elevation = elevation;
    g_pieces[game2 ? 1 : 0] = table;
    return true;
}

// Accepts the three records only together: a short image, an unexpected id or a rectangle without
// width or height rejects them all. A record has its id at byte 0 and eleven four-byte rectangles
// from byte 10, so kRoadsideRecordSize must be at least 54 for the size check to cover them.
std::optional<std::array<HazardShape, 3>> ReadHazardShapes(std::span<const unsigned char> exe) {
    constexpr int kRecords[3] = {7, 22, 8};
    constexpr uint16_t kIds[3] = {284, 297, 285};
    std::array<HazardShape, 3> shapes{};
    for (int k = 0; k < 3; ++k) {
        const std::size_t offset =
            kGame2RoadsideOffset + static_cast<std::size_t>(kRecords[k]) * kRoadsideRecordSize;
        if (exe.size() < offset + kRoadsideRecordSize || ReadBE16(exe.data(), offset) != kIds[k])
            return std::nullopt;
        shapes[k].id = kIds[k];
        for (int level = 0; level < 11; ++level) {
            const std::size_t at = offset + 10 + level * 4;
            HazardRect rect{exe[at], exe[at + 1], exe[at + 2], exe[at + 3]};
            if (rect.w == 0 || rect.h == 0)
                return std::nullopt;
            shapes[k].rects[level] = rect;
        }
    }
    return shapes;
}

// When reading fails, shapes loaded earlier stay in place; the HazardShapes call only fills in the
// built-in set if there is none yet.
bool LoadHazardShapes(std::span<const unsigned char> exe) {
    const std::optional<std::array<HazardShape, 3>> shapes = ReadHazardShapes(exe);
    if (shapes)
        g_hazardShapes = *shapes;
    else
        HazardShapes();
    return shapes.has_value();
}

// The built-in shapes give 283, 296 and 284. A result of 0 stands for a shape number out of range.
int HazardShapePicture(int shape) {
    if (shape < 0 || shape > 2)
        return 0;
    return HazardShapes()[shape].id - 1;
}

HazardRect HazardShapeRect(int shape, int level) {
    if (shape < 0 || shape > 2 || level < 0 || level > 10)
        return {};
    return HazardShapes()[shape].rects[level];
}

// The order of the calls fixes the order of the random draws, so swapping them gives a different
// road from the same random sequence. The full clear comes first because ScatterCountryDos2 only
// adds bits to what it finds.
void ScatterRoadsideObjects(RoadArrays& roads, vlrace::Rng& rng, int density, bool game2) {
    const bool dos2 = game2 && IsVl2DosMode();
    for (int s = 0; s < kRoadSegments; ++s)
        ClearRoadSegment(roads, s);
    ScatterTown(roads, rng, density, dos2);
    ScatterTownOverheads(roads, rng, dos2);
    // Set after the town walk, which would clear them. Each stands two segments before a side
    // opening, at 46, 110 and 158.
    Or(roads.rightObjects, 44, 0x01);
    Or(roads.leftObjects, 108, 0x01);
    Or(roads.leftObjects, 156, 0x01);
    // 0x800 and 0x1000 stand five segments apart, as in Game1Narrowing, but no narrowing flags are
    // set here.
    if (!game2) {
        for (int s : {24, 82, 130})
            Or(roads.leftObjects, s, 0x800);
        for (int s : {29, 87, 135})
            Or(roads.leftObjects, s, 0x1000);
    }
    if (dos2)
        ScatterCountryDos2(roads, rng, density);
    else
        ScatterCountry(roads, rng, density);
}

// Expects arrays that ScatterRoadsideObjects has filled. Segments below 380 keep their scenery,
// and from there on only the bits that belong to pieces are removed before the new ones go in.
void LayCourse(RoadArrays& roads, int trackVariant, bool game2, int density) {
    const CourseDescriptor& d = GetCourseDescriptor(game2);
    g_current = &d;
    // Wraps the variant into 0 to 9, negative values too: 23 gives 3 and -1 gives 9.
    const auto& row = g_pieces[game2 ? 1 : 0][((trackVariant % 10) + 10) % 10];
    const int count = std::min(d.segmentCount, kRoadSegments);
    const int c = (density + 1) * 4;
    for (int s = 380; s < count; ++s) {
        roads.elevation[s] = 0;
        roads.curve[s] = 0;
        // Removes traces of an earlier course: the narrowing flags 0xE0 and the objects 0x800 and
        // 0x1000 on both sides. The right mask also drops 0x2000 and 0x4000, which Bend sets only
        // on that side.
        And(roads.flags, s, 0xF117);
        And(roads.leftObjects, s, 0xE7FF);
        And(roads.rightObjects, s, 0x87FF);
        if ((s + 1) % c == 0)
            Or(roads.flags, s, RoadFlag::dash);
    }
    if (game2)
        BuildRoadBanks(roads, count);
    PieceLayer layer(roads, d);
    for (int i = 0; i < d.pieceCount; ++i)
        layer.Lay(row[i]);
    // From the end of the last piece up to the builder limit the road keeps the final curve and is
    // flat. Variant 0 of game 1's built-in table, for example, ends at 960, its pieces adding up
    // to 570 segments from 390.
    for (int s = std::max(layer.segment, 0); s < count; ++s)
        if (s < d.builderLimit) {
            roads.curve[s] = static_cast<int16_t>(layer.curve);
            roads.elevation[s] = 0;
        }
    // Has to follow the pieces, because it reads their narrowB flags and replaces the heights set
    // just above.
    if (d.hasElevationTable)
        ApplyElevationTable(roads, count);
    if (game2 && IsVl2DosMode())
        Or(roads.flags, 959, RoadFlag::dashW);
}

// Starts from zero and sums the changes in kBankRows, so calling it again gives the same banks.
void BuildRoadBanks(RoadArrays& roads, int count) {
    roads.leftBank.fill(0);
    roads.rightBank.fill(0);
    count = std::min(count, kRoadSegments);
    for (int s = 380; s < count; ++s) {
        const int d = s / 10 * 10;
        int left = 0, right = 0;
        for (const BankRow& row : kBankRows)
            if (row.from <= d && d <= row.to) {
                left = row.left;
                right = row.right;
                break;
            }
        roads.leftBank[s] = static_cast<int16_t>(roads.leftBank[s - 1] + left);
        roads.rightBank[s] = static_cast<int16_t>(roads.rightBank[s - 1] + right);
        // This holds for 380 to 418 and from 700 on. There 0x8000 takes the place of object 0x01
        // on the right.
        if (roads.rightBank[s] < 0) {
            Or(roads.rightObjects, s, 0x8000);
            And(roads.rightObjects, s, ~0x01);
        }
    }
}

// Belongs after LayCourse, whose object masks would clear the 0x1000 bits written here. It builds
// the banks itself, and for game 1 it returns without touching the arrays or the random source.
void PlaceHazards(RoadArrays& roads, vlrace::Rng& rng, bool game2) {
    if (!game2)
        return;
    roads.hazard.fill(0);
    BuildRoadBanks(roads, 990);
    // Both count segments since the last placement. They start at the beginning of the road, so by
    // 401, where the first draws are made, rockGap is already well past 70.
    int rockGap = 0, pileGap = 0;
    for (int s = 0; s <= 989; ++s) {
        if (s > 400) {
            if (rng.Next(64) == 0) {
                // The increment also counts a draw that came too early, so each such draw shortens
                // the remaining wait by one segment.
                if (rockGap++ > 70) {
                    Or(roads.flags, s, RoadFlag::side);
                    roads.hazard[s] = static_cast<int16_t>(rng.Next(16) + 1);
                    rockGap = 0;
                }
            }
            // A segment that has just got its value above carries the side flag, so this draw
            // cannot overwrite it.
            if (rng.Next(80) == 0 && !(roads.flags[s] & RoadFlag::side)) {
                Or(roads.flags, s, 0x1000);
                roads.hazard[s] = static_cast<int16_t>(rng.Next(16) + 1);
            }
        }
        // The test looks one segment ahead and the banks are 0 below 380, so the first pile can
        // stand at 379. No draw is made while the gap is too short.
        if (s > 240 && s < 1119 && pileGap > 70) {
            if (rng.Next(180) == 0 && roads.leftBank[s + 1] > 0) {
                Or(roads.leftObjects, s, 0x10);
                Or(roads.leftObjects, s - 1, 0x1000);
                pileGap = 0;
            }
            if (rng.Next(180) == 0 && roads.rightBank[s + 1] > 0) {
                Or(roads.rightObjects, s, 0x10);
                Or(roads.rightObjects, s - 1, 0x1000);
                pileGap = 0;
            }
        }
        ++rockGap;
        ++pileGap;
    }
}

// Moves the 117 segments from 191 to 307 to the start of each array in All() and zeroes the rest,
// so the road must be scattered before and again for another kind of race. The two humps end up at
// 29 to 45 and 66 to 82.
void BuildGrudgeStrip(RoadArrays& roads) {
    for (RoadArray* a : roads.All()) {
        for (int i = 0; i <= 116; ++i)
            (*a)[i] = (*a)[i + 191];
        std::fill(a->begin() + 117, a->end(), int16_t{0});
    }
    for (int i = 0; i <= 116; ++i)
        Or(roads.flags, i, RoadFlag::dash);
    Or(roads.flags, 88, RoadFlag::dashW);
}
