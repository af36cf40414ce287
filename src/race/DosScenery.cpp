/*
 * Draws the scenery beside the road from flags stored per road segment, for the road view and the
 * door mirror of both games, and also paints game 1's horizon and shrinks pictures. Each row or
 * strip drawer reads a segment's flags, picks shape numbers, positions and a size from the row,
 * and passes them to DrawDosShape, DrawDosPictureObject, DrawDosArch or DrawDosStartGate. These
 * end in DosSpan or CopyPictureRect, which write straight to the frame's target. There is no depth
 * test, so the order of calls decides what covers what, and moving a line can change the picture.
 */
#include "race/DosScenery.h"

#include "gfx/Bitmap.h"
#include "race/MirrorView.h"
#include "race/RaceFrame.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Index 0 is the smallest picture and 6 the largest. In the sheet they lie side by side from the
// largest down, each starting where the previous one ends: 0 + 64 = 64, 64 + 56 = 120, and so on
// to 256.
constexpr DosPictureSize kDosPictureSizes[7] = {{256, 8, 8},   {240, 16, 13}, {208, 32, 19}, {168, 40, 24},
                                                {120, 48, 30}, {64, 56, 37},  {0, 64, 43}};
// Indexed by row; the road views add 1, so posts are 7 pixels wide in row 1 and 2 in row 10.
constexpr int kDosPostWidths[16] = {8, 6, 5, 4, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0};

// The mask repeats every eight positions: with 0xAA, positions 0, 2, 4, 6, 8 and so on are kept.
// The index must not be negative.
bool MaskBit(int mask, int i) {
    return (mask >> (7 - (i % 8))) & 1;
}

// Draws one roadside shape of the frame's shape list.
struct ShapeDrawer {
    // Both members are references, so a drawer must not outlive the frame or the clip it was built
    // from.
    const RaceFrame& frame;
    const SDL_Rect& clip;
    void operator()(int shape, int x, int y, int size, int direction) const {
        DrawDosShape(frame.target, frame.pictures->dosShapes, shape, x, y, size, direction, clip);
    }
};

// Game 1's side objects of a segment, as both the road's rows and the mirror's strips draw
// them, in the game's order. They differ in the verge object (flag 1): the road draws it on
// both sides, a city's as the backdrop picture through `cityVerge`, the right one last; the
// mirror draws it only outside cities, the right one as the first of that side's.
struct Game1SideObjects {
    // The three flag words of one segment: its own, and those of the objects on its left and
    // right.
    int flags, left, right;
    // Road edges first, then the outer positions farther from the road, in target pixels.
    int xL, xR, oL, oR;
    int y;   // the objects' foot
    int row; // the row their sizes follow
};

// The callback is reached only for a city segment in the road view, so the mirror can pass an
// empty one. The tests run in drawing order: later shapes cover earlier ones.
template <class CityVerge>
void DrawGame1DosSideObjects(const ShapeDrawer& shape, const Game1SideObjects& o, bool mirror,
                             const CityVerge& cityVerge) {
    const int F = o.flags, L = o.left, R = o.right;
    const int xL = o.xL, xR = o.xR, oL = o.oL, oR = o.oR;
    const bool city = (F & RoadFlag::city) != 0;
    const int size = DosSizeIndex(o.row, 6);
    // The foot is held at 87, the last line of kRoadsideClip (4 + 84 - 1), so near objects stand
    // on the bottom edge of the view instead of sinking below it.
    auto k = [&](int kind, int x, int d) { shape(kind, x, std::min(o.y, 87), size, d); };
    if (L & 0x20)
        k(0, city ? xL : oL, -1);
    // Outside cities, flag 0x200 moves the shape out to the mirror image of the road edge about
    // the outer position: xL 100 and oL 60 give 20.
    if (L & 0x100)
        k(4, city ? xL : (L & 0x200 ? 2 * oL - xL : oL), -1);
    if (L & 0x800)
        k(3, xL, 1);
    if (L & 0x1000)
        k(6, xL, 1);
    if (L & 1) {
        if (!city)
            k(1, xL, 1);
        else if (!mirror)
            cityVerge(xL, 1);
    }
    if (!city) {
        if (L & 4)
            k(7, xL, -1);
        if (L & 8)
            k(8, xL, -1);
        // Half the gap between road edge and outer position is added outwards: xL 100 and oL 60
        // give 40. The sides are not symmetrical: on the right, shape 11 gets this extra offset
        // and shape 10 stands at oR.
        if (L & 0x40)
            k(10, oL - ((xL - oL) >> 1), -1);
        if (L & 0x80)
            k(11, oL, -1);
        if (mirror && (R & 1))
            k(1, xR, 1);
        if (R & 4)
            k(7, xR, 1);
        if (R & 8)
            k(8, xR, 1);
        if (R & 0x40)
            k(10, oR, 1);
        if (R & 0x80)
            k(11, oR + ((oR - xR) >> 1), 1);
        if (F & RoadFlag::sign)
            k(9, xR, 1);
    } else {
        // In cities flag 0x40 means shape 2 instead of 10. It has one more size step than the
        // others, limit 7, and its foot is not held at 87.
        if (L & 0x40)
            shape(2, xL, o.y, DosSizeIndex(o.row, 7), 1);
        if (R & 0x40)
            shape(2, xR, o.y, DosSizeIndex(o.row, 7), -1);
    }
    if (R & 0x20)
        k(0, city ? xR : oR, 1);
    if (R & 0x100)
        k(4, city ? xR : (R & 0x200 ? 2 * oR - xR : oR), 1);
    if (R & 0x2000)
        k(18, xR, 1);
    if (R & 0x4000)
        k(19, xR, 1);
    if (R & 0x800)
        k(3, xR, 1);
    if (R & 0x1000)
        k(6, xR, -1);
    if (!mirror && (R & 1)) {
        if (city)
            cityVerge(xR, -1);
        else
            k(1, xR, 1);
    }
}

} // namespace

// Lower rows get larger sizes. With limit 6, rows up to 3 share size 6, row 4 gives 5, and rows
// from 9 on give 0.
int DosSizeIndex(int row, int limit) {
    return std::clamp(9 - row, 0, limit);
}

// Each non-zero result is a single bit, so the game 2 drawers can test several race types at once:
// mask & 6 is zero for all of them but the grudge run, mask & 7 also rules out drag.
int RaceObjectMaskFor(bool cruising, int simRaceType) {
    if (cruising)
        return 0;
    switch (simRaceType) {
    case vlrace::kSimDrag:
        return 1;
    case vlrace::kSimGrudge:
        return 2;
    case vlrace::kSimAqueduct:
        return 8;
    case vlrace::kSimRoadGame2:
        return 16;
    default:
        return 0;
    }
}

DosPictureSize DosPictureSizeAt(int index) {
    return kDosPictureSizes[std::clamp(index, 0, 6)];
}

// Both ends are included, so x0 equal to x1 paints one pixel and x0 beyond x1 paints none. A
// colour outside 0 to 15 is skipped before the table lookup.
void DosSpan(const RaceTarget& target, int x0, int x1, int y, int colour, const SDL_Rect& clip) {
    if (y < clip.y || y >= clip.y + clip.h || colour < 0 || colour > 15)
        return;
    const RaceColor c = DosTableColor(colour);
    for (int x = std::max(x0, clip.x); x <= std::min(x1, clip.x + clip.w - 1); ++x)
        PutRacePixel(target, x, y, c);
}

// A missing list, an unknown shape number or a size the shape lacks draws nothing, so callers need
// not check. Lines are painted in stored order, later ones on top.
void DrawDosShape(const RaceTarget& target, const std::vector<DosShape>* shapes, int shape, int x, int y,
                  int size, int direction, const SDL_Rect& clip) {
    if (!shapes || shape < 0 || shape >= static_cast<int>(shapes->size()))
        return;
    const DosShape& sizes = (*shapes)[static_cast<std::size_t>(shape)];
    if (size < 0 || size >= static_cast<int>(sizes.size()))
        return;
    for (const DosShapeLine& line : sizes[static_cast<std::size_t>(size)]) {
        // The bytes are read as signed, so a line can start left of or above the anchor point:
        // 0xFE is -2.
        const int dx = static_cast<int8_t>(line.data[0]);
        const int dy = static_cast<int8_t>(line.data[1]);
        const int len = static_cast<int8_t>(line.data[2]);
        if (direction == -1) {
            // Direction -1 reflects the line about x. With x 100, dx 5 and len 10 it covers 85 to
            // 95; otherwise 105 to 115.
            const int a = x - dx;
            DosSpan(target, a - len, a, y + dy, line.color, clip);
        } else {
            const int a = x + dx;
            DosSpan(target, a, a + len, y + dy, line.color, clip);
        }
    }
}

// Only the source side is bounded here; a caller that needs a clip must cut the rectangle first,
// as DrawDosPictureObject does. Pictures that are not 32-bit are ignored.
void CopyPictureRect(const RaceTarget& target, const Bitmap* picture, int sx, int sy, int w, int h, int dx,
                     int dy) {
    if (!picture || !target.surface)
        return;
    const SDL_Surface* s = picture->GetSurface();
    if (!s || !s->format || s->format->BytesPerPixel != 4)
        return;
    // Parts outside the source are skipped without moving the rest: with sy -3 the loop starts at
    // i 3, and that row still lands at dy + 3.
    const int iFirst = std::max(0, -sy), iEnd = std::min(h, s->h - sy);
    const int jFirst = std::max(0, -sx), jEnd = std::min(w, s->w - sx);
    for (int i = iFirst; i < iEnd; ++i)
        for (int j = jFirst; j < jEnd; ++j) {
            const RaceColor c = ReadSurfacePixel(s, sx + j, sy + i);
            if (RaceAlpha(c) != 0)
                PutRacePixel(target, dx + j, dy + i, c);
        }
}

void DrawDosPictureObject(const RaceFrame& frame, int id, int x, int y, int row, int anchor,
                          const SDL_Rect& clip) {
    const Bitmap* picture = frame.pictures->dosPicture ? frame.pictures->dosPicture(id) : nullptr;
    if (!picture)
        return;
    // Limit 6 is the table's last index, so no row can read past its end.
    const DosPictureSize size = kDosPictureSizes[DosSizeIndex(row, 6)];
    // Anchor 1 puts the picture's right edge at x, -1 its left edge. In both cases y is the foot;
    // only anchor 0 centres the picture on y as well.
    if (anchor == 1)
        x -= size.w;
    else if (anchor == 0)
        x -= size.w / 2;
    y -= anchor == 0 ? size.h / 2 : size.h;
    const SDL_Rect rect{x, y, size.w, size.h};
    SDL_Rect inside;
    if (!SDL_IntersectRect(&rect, &clip, &inside))
        return;
    // The source start moves by as much as the clip cut off: a picture placed at x -10 with the
    // clip at 0 is read from its tenth column on.
    CopyPictureRect(frame.target, picture, size.x + inside.x - x, inside.y - y, inside.w, inside.h, inside.x,
                    inside.y);
}

void DrawDosArch(const RaceFrame& frame, int xLeft, int xRight, int yTop, int yRoad, int row, int postWidth,
                 int flags, bool city, const SDL_Rect& clip) {
    // Posts grow outwards from the road edges and the beam grows down from yTop. A postWidth of 3
    // fills the three columns beyond each edge and rows yTop to yTop + 2.
    for (int w = postWidth; w >= 1; --w) {
        for (int y = std::max(yTop, clip.y); y <= std::min(yRoad, clip.y + clip.h - 1); ++y) {
            DosSpan(frame.target, xLeft - w, xLeft - w, y, 10, clip);
            DosSpan(frame.target, xRight + w, xRight + w, y, 10, clip);
        }
        DosSpan(frame.target, xLeft, xRight, yTop + w - 1, 10, clip);
    }
    const int cx = (xLeft + xRight) >> 1;
    const bool big = frame.backdropId >= 2000;
    const ShapeDrawer shape{frame, clip};
    // The first matching flag wins: 0x1000, then 0x2000, then the city signs, and 0x4000 only
    // picks between the two variants that remain. The sign is drawn after the frame, so it lies
    // over the beam.
    if (flags & 0x1000) {
        shape(13, cx, std::min(yTop, 87), DosSizeIndex(row, 6), 1);
    } else if (flags & 0x2000) {
        DrawDosPictureObject(frame, big ? frame.backdropId : 258, cx, yTop, row, 0, clip);
    } else if (city) {
        const bool a = (flags & 0x4000) != 0;
        DrawDosPictureObject(frame, big ? (a ? 2049 : 2050) : (a ? 261 : 262), cx, yTop, row, 0, clip);
    } else {
        shape(flags & 0x4000 ? 12 : 14, cx, std::min(yTop, 87), DosSizeIndex(row, 6), 1);
    }
}

// The row is held to 0 to 10 because it indexes the step table directly and the gap table at n +
// 2, which therefore needs entries up to 12.
void DrawDosStartGate(const RaceFrame& frame, int x, int y, int row, int d, const SDL_Rect& clip) {
    const int n = std::clamp(row, 0, 10);
    // The nearest rows are shifted towards the road, since d is 1 for the left gate and -1 for the
    // right: at row 2 with d -1, x 300 becomes 290.
    x += d * (n == 0 ? 100 : n == 1 ? 40 : n == 2 ? 10 : 0);
    const GateStep step = kStartGateSteps[static_cast<std::size_t>(n)];
    const int rise = step.a, width = step.b;
    const ShapeDrawer shape{frame, clip};
    // The raised pair is sized as if two rows farther away: row 5 gives size 4 below and 2 above.
    const int size = DosSizeIndex(n, 6), upper = DosSizeIndex(n + 2, 6);
    shape(8, x, y, size, d);
    shape(7, x + d * width, y, size, d);
    shape(8, x + d * (width + kStartGateGaps[static_cast<std::size_t>(n)].a), y, size, d);
    shape(7, x + d * (width >> 1), y - rise, upper, d);
    shape(8, x + d * (kStartGateGaps[static_cast<std::size_t>(n + 2)].b + (width >> 1)), y - rise, upper, d);
}

// Rows outside 1 to 10 draw nothing, and a segment with the side flag loses all of its scenery,
// arch included.
void DrawGame1DosRoadside(const RaceFrame& frame, int r) {
    if (r < 1 || r > 10)
        return;
    const RowProjection& row = frame.Row(r);
    const int F = frame.Flags(row.segment), L = frame.LeftObjects(row.segment),
              R = frame.RightObjects(row.segment);
    if (F & RoadFlag::side)
        return;
    const bool city = (F & RoadFlag::city) != 0;
    const int y = row.y, xL = row.xLeft, xR = row.xRight, oL = row.xOuterLeft, oR = row.xOuterRight;
    // The depth is raised to at least 1 to avoid dividing by zero. The city picture's foot lies
    // halfway between y and yM: y 60 and depth 40 give yM 50 and a foot at 55.
    const int yM = y + (-400 / std::max(1, static_cast<int>(row.depth)));
    const ShapeDrawer shape{frame, kRoadsideClip};
    DrawGame1DosSideObjects(shape, {F, L, R, xL, xR, oL, oR, y, r}, false, [&](int x, int anchor) {
        DrawDosPictureObject(frame, frame.backdropId, x, (y + yM) >> 1, r, anchor, kRoadsideClip);
    });
    auto k = [&](int kind, int x, int d) { shape(kind, x, std::min(y, 87), DosSizeIndex(r, 6), d); };
    if (F & RoadFlag::arch)
        DrawDosArch(frame, xL, xR, row.yTop, y, r, kDosPostWidths[r] + 1, F, city, kRoadsideClip);
    if (F & RoadFlag::spr5)
        k(5, xR, 1);
    if (F & RoadFlag::narrowWarn)
        k(15, xR, 1);
    if (F & RoadFlag::curveL)
        k(16, xR, 1);
    if (F & RoadFlag::curveR)
        k(17, xR, 1);
}

// The same flags as in game 1, filtered by the race's object mask. Under mask 16, the road race,
// some shapes are replaced, start gates and hazards appear, and arches and shape 0 are left out.
void DrawGame2DosRoadside(const RaceFrame& frame, int r) {
    if (r < 1 || r > 10)
        return;
    const RowProjection& row = frame.Row(r);
    const int s = row.segment;
    const int F = frame.Flags(s), L = frame.LeftObjects(s), R = frame.RightObjects(s);
    const int mask = frame.objectMask;
    const bool road = mask == 16;
    const bool city = (F & RoadFlag::city) != 0;
    // In the road race the side flag marks a hazard drawn further down, so there the segment must
    // not be skipped.
    if (!road && city && (F & RoadFlag::side))
        return;
    const int k4 = road ? 21 : 4, k11 = road ? 22 : 11;
    const int y = row.y, xL = row.xLeft, xR = row.xRight, oL = row.xOuterLeft, oR = row.xOuterRight;
    const int yM = y + (-400 / std::max(1, static_cast<int>(row.depth)));
    const ShapeDrawer shape{frame, kRoadsideClip};
    // An entry at size row n; `full` keeps y below the view's bottom line.
    auto k = [&](int kind, int x, int d, bool full = false, int n = -1) {
        // n borrows another row's size without moving the object: row 5 normally gives size 4, but
        // r + 2 gives 2.
        shape(kind, x, full ? y : std::min(y, 87), DosSizeIndex(n < 0 ? r : n, 6), d <= 0 ? -1 : 1);
    };
    if (!road && (L & 0x20))
        k(0, xL, -1);
    if (L & 0x100) {
        if (city)
            k(4, xL, -1, true);
        else if (L & 0x200)
            k(k4, 2 * oL - xL, -1, true, r + 2);
        else
            k(k4, oL, -1, true);
    }
    // Only the left side's shapes 3 and 6 depend on the mask; their right-hand counterparts below
    // are drawn in every race type.
    if ((mask & 7) == 0) {
        if (L & 0x800)
            k(3, xL, 1);
        if (L & 0x1000)
            k(6, xL, 1);
    }
    if ((mask & 6) == 0 && (L & 1)) {
        if (city)
            DrawDosPictureObject(frame, frame.backdropId, xL, (y + yM) >> 1, r, 1, kRoadsideClip);
        else
            k(1, xL, 1, true);
    }
    if (road && (L & 0x10))
        DrawDosStartGate(frame, xL, y, r, 1, kRoadsideClip);
    if (L & 0x40)
        k(10, oL, -1);
    if (L & 0x80)
        k(k11, oL, -1);
    if (R & 0x40)
        k(10, oR, 1);
    if (R & 0x80)
        k(k11, oR + ((oR - xR) >> 1), 1);
    if (city) {
        if (L & 0x40)
            shape(2, xL, y, DosSizeIndex(r, 7), 1);
        if (R & 0x40)
            shape(2, xR, y, DosSizeIndex(r, 7), -1);
    } else {
        if (L & 4)
            k(7, xL - 2, -1, true);
        if (L & 8)
            k(8, xL - 2, -1, true);
        if (R & 4)
            k(7, xR + 2, 1, true);
        if (R & 8)
            k(8, xR + 2, 1, true);
        // The sign stands an eighth of the road width inside the outer right position: oR 280 with
        // edges 100 and 220 gives 265.
        if ((mask & 6) == 0 && (F & RoadFlag::sign))
            k(9, oR - ((xR - xL) >> 3), 1);
    }
    if (!road && (R & 0x20))
        k(0, xR, 1);
    // Mirrors the left side's placing, but the far variant takes its size from r + 3 instead of r
    // + 2: at row 4 that is size 2 against 3.
    if (R & 0x100) {
        if (city)
            k(4, xR, 1, true);
        else if (R & 0x200)
            k(k4, 2 * oR - xR, 1, true, r + 3);
        else
            k(k4, oR, 1, true);
    }
    if (R & 0x2000)
        k(18, xR, 1);
    if (R & 0x4000)
        k(19, xR, 1);
    if (R & 0x800)
        k(3, xR, 1);
    if (R & 0x1000)
        k(6, xR, -1);
    if ((mask & 6) == 0 && (R & 1)) {
        if (city)
            DrawDosPictureObject(frame, frame.backdropId, xR, (y + yM) >> 1, r, -1, kRoadsideClip);
        else
            k(1, xR, -1, true);
    }
    if (road && (R & 0x10))
        DrawDosStartGate(frame, xR, y, r, -1, kRoadsideClip);
    if (road && (F & (RoadFlag::side | 0x1000))) {
        const int h = frame.Hazard(s);
        // The hazard value places the object in sixteenths of the road width: edges 100 and 260
        // with value 4 give 140. Values above 8 face it the other way.
        const int x = xL + (((xR - xL) * h) >> 4);
        const int d = h > 8 ? 1 : -1;
        if (F & RoadFlag::side)
            k(7, x, d, true);
        if (F & 0x1000)
            k(20, x, d, true);
    }
    // 0x16 rules out the grudge run and the road race. DrawDosArch reads flag 0x1000 as a sign
    // choice, while in the road race it means hazard shape 20, so the two readings do not meet.
    if ((F & RoadFlag::arch) && (mask & 0x16) == 0)
        DrawDosArch(frame, xL, xR, row.yTop, y, r, kDosPostWidths[r] + 1, F, city, kRoadsideClip);
    if (F & RoadFlag::spr5)
        k(5, xR, 1);
    if (F & RoadFlag::narrowWarn)
        k(15, xR, 1);
    if (F & RoadFlag::curveL)
        k(16, xR, 1);
    if (F & RoadFlag::curveR)
        k(17, xR, 1);
}

void DrawGame1DosMirrorObjects(const RaceFrame& frame, const DosMirrorStrip& s) {
    const int F = s.flags, L = s.left, R = s.right;
    if (F & RoadFlag::side)
        return;
    const SDL_Rect clip{242, 8, 76, 21};
    const bool city = (F & RoadFlag::city) != 0;
    // Strip positions are 14 lines below target positions. Sizes are taken from five rows farther
    // on: v 0 counts as row 5, size 4, and v 5 as row 10, size 0.
    const int ys = s.y - 14, n = s.v + 5;
    if (F & RoadFlag::arch)
        DrawDosArch(frame, s.xLeft, s.xRight, s.archTop - 14, ys, n, 1, F, city, clip);
    // The arch is drawn before this test, so it shows in farther strips than the other objects do.
    if (s.v > 5)
        return;
    const ShapeDrawer shape{frame, clip};
    const int xL = s.xLeft, xR = s.xRight, oL = s.xOuterLeft, oR = s.xOuterRight;
    DrawGame1DosSideObjects(shape, {F, L, R, xL, xR, oL, oR, ys, n}, true, [](int, int) {});
    auto k = [&](int kind, int x, int d) { shape(kind, x, std::min(ys, 87), DosSizeIndex(n, 6), d); };
    if (F & RoadFlag::spr5)
        k(5, xR, 1);
    if (F & RoadFlag::curveL)
        k(16, xR, 1);
    if (F & RoadFlag::curveR)
        k(17, xR, 1);
    if (F & RoadFlag::narrowWarn)
        k(15, xR, 1);
}

void DrawGame2DosMirrorObjects(const RaceFrame& frame, const DosMirrorStrip& s) {
    const int F = s.flags, L = s.left, R = s.right;
    const bool city = (F & RoadFlag::city) != 0;
    if (city && (F & RoadFlag::side))
        return;
    const SDL_Rect clip{240, 8, 80, 21};
    const int mask = frame.objectMask;
    const bool road = mask == 16;
    const int k4 = road ? 21 : 4, k11 = road ? 22 : 11;
    const int ys = s.y - 14;
    const int xL = s.xLeft, xR = s.xRight, oL = s.xOuterLeft, oR = s.xOuterRight, xW = s.xWide;
    if ((F & RoadFlag::arch) && (mask & 0x16) == 0)
        DrawDosArch(frame, xL, xR, s.archTop - 14, ys, s.v + 5, 1, F, city, clip);
    if (s.v > 6)
        return;
    // Shapes shrink more slowly here than in game 1's mirror and start smaller: v 0 and 1 give row
    // 7, size 2; v 2 and 3 give size 1; v 4 to 6 give size 0. The arch above still uses v + 5.
    const int n = (s.v >> 1) + 7;
    const ShapeDrawer shape{frame, clip};
    auto k = [&](int kind, int x, int d) { shape(kind, x, ys, DosSizeIndex(n, 6), d); };
    if (!road && (L & 0x20))
        k(0, xL, -1);
    // Cities always use shape 4 at the road edge; the road race's replacement and the outer
    // positions apply only outside them.
    if (L & 0x100)
        k(city ? 4 : k4, city ? xL : (L & 0x200 ? 2 * oL - xL : oL), -1);
    if ((mask & 7) == 0 && (L & 0x800))
        k(3, xL, -1);
    if ((mask & 7) == 0 && (L & 0x1000))
        k(6, xL, 1);
    if ((mask & 6) == 0 && (L & 1))
        k(1, xL, 1);
    if ((mask & 6) == 0 && (R & 1))
        k(1, xR, -1);
    if (L & 0x40)
        k(10, oL, -1);
    // Flag 2 moves the shape halfway to the clip's edge, 240 on the left and 319 on the right. The
    // left side measures from oL, so 260 becomes 250; the right one measures from xWide.
    if (L & 0x80)
        k(k11, !city && (L & 2) ? (oL + 240) >> 1 : oL, -1);
    if (R & 0x40)
        k(10, oR, 1);
    if (R & 0x80)
        k(k11, !city && (R & 2) ? (xW + 319) >> 1 : oR, 1);
    if (road) {
        if (L & 0x10)
            DrawDosStartGate(frame, xL, ys, n, 1, clip);
        if (R & 0x10)
            DrawDosStartGate(frame, xR, ys, n, -1, clip);
    }
    if (city) {
        if (L & 0x40)
            shape(2, xL, ys, DosSizeIndex(n, 7), -1);
        if (R & 0x40)
            shape(2, xR, ys, DosSizeIndex(n, 7), 1);
    } else {
        if (L & 4)
            k(7, xL, -1);
        if (L & 8)
            k(8, xL, -1);
        if (R & 4)
            k(7, xR, 1);
        if (R & 8)
            k(8, xR, 1);
        if ((mask & 6) == 0 && (F & RoadFlag::sign))
            k(9, oR - ((xR - xL) >> 3), 1);
    }
    if (!road && (R & 0x20))
        k(0, xR, 1);
    if (R & 0x100)
        k(city ? 4 : k4, city ? xR : (R & 0x200 ? 2 * oR - xR : oR), 1);
    if (R & 0x2000)
        k(18, xR, 1);
    if (R & 0x4000)
        k(19, xR, 1);
    if (R & 0x800)
        k(3, xR, 1);
    if (R & 0x1000)
        k(6, xR, -1);
    // Same sixteenths of the road width as in the road view, with the facing changing between 8
    // and 9.
    const int h = frame.Hazard(s.segment);
    const int hx = xL + (((xR - xL) * h) >> 4);
    const int hd = h < 9 ? -1 : 1;
    if ((mask & 7) == 0 && (F & RoadFlag::side))
        k(7, hx, hd);
    if (road && (F & 0x1000))
        k(20, hx, hd);
    if (F & RoadFlag::spr5)
        k(5, xR, 1);
    if (F & RoadFlag::curveL)
        k(16, xR, 1);
    if (F & RoadFlag::curveR)
        k(17, xR, 1);
    if (F & RoadFlag::narrowWarn)
        k(15, xR, 1);
}

// The scroll moves in steps of 8 pixels and wraps at 320, and p + q is always 320. Heading 50 with
// shift 1 gives 100, rounded down to 96, so {96, 224}; heading -50 gives {224, 96}. Heading 0
// gives {320, 0}, the unscrolled picture.
HorizonShift HorizonScroll(int heading, int shift) {
    const int s = (static_cast<uint16_t>(std::abs(heading) << shift) % 320) / 8 * 8;
    return heading > 0 ? HorizonShift{s, 320 - s} : HorizonShift{320 - s, s};
}

namespace {

void HorizonPiece(const RaceFrame& frame, const Bitmap* picture, int sx, int sy, int w, int h, int dx,
                  int p) {
    const int top = std::max(p, 18), bottom = std::min(p + h, 101);
    if (w > 0 && top < bottom)
        CopyPictureRect(frame.target, picture, sx, sy + top - p, w, bottom - top, dx, top - 14);
}

void ScrolledStrip(const RaceFrame& frame, const Bitmap* picture, int sy, int h, int p, int shift) {
    const HorizonShift s = HorizonScroll(frame.player.heading, shift);
    // The picture is cut at column q and its halves change places: columns 0 to q - 1 go to x = p,
    // the rest to x = 0. They meet without a gap only because p + q is 320, the width expected of
    // the strip.
    HorizonPiece(frame, picture, 0, sy, s.q, h, s.p, p);
    HorizonPiece(frame, picture, s.q, sy, s.p, h, 0, p);
}

// y uses the same 14-line offset as HorizonPiece; a start beyond 100 fills nothing.
void FillGroundRows(const RaceFrame& frame, int y, int colour) {
    for (int p = y; p <= 100; ++p)
        DosSpan(frame.target, 0, 319, p - 14, colour, {0, 0, 320, 120});
}

} // namespace

void DrawDosHorizon(const RaceFrame& frame, const Bitmap* far, const Bitmap* near,
                    const Bitmap* cruiseScene) {
    // Each strip and the ground stand on their own: a strip the start left out leaves its own
    // rows undrawn and nothing more.
    if (frame.cruising) {
        // Cruising ignores heading and elevation. The bands join exactly: 18 + 29 = 47 and 47 + 16
        // = 63, where the ground begins.
        HorizonPiece(frame, far, 0, 0, 320, 29, 0, 18);
        HorizonPiece(frame, near, 0, 0, 320, 16, 0, 47);
        if (cruiseScene && cruiseScene->GetSurface())
            CopyPictureRect(frame.target, cruiseScene, 0, 0, cruiseScene->GetSurface()->w,
                            cruiseScene->GetSurface()->h, 44, 45);
        FillGroundRows(frame, 63, 1);
        return;
    }
    // Elevation moves the horizon down by four lines per unit: elevation 0 gives t 1, and 5 gives
    // 21.
    const int t = (frame.player.elevation * 240 + 100) / 60;
    const int hA = t + 30, yB = t + 60;
    // The far strip is anchored by its bottom, source row 51, and grows with elevation. It ends at
    // 18 + hA, which equals yB - 12, where the near strip starts; change these numbers together.
    ScrolledStrip(frame, far, 52 - hA, hA, 18, 1);
    ScrolledStrip(frame, near, 0, 20, yB - 12, 2);
    // The near strip ends at yB + 8. If a road row lies higher, the ground starts there instead,
    // so no strip shows below the road's highest row. Adding 14 turns rawY into the strips' line
    // count.
    int g = yB + 8;
    for (int r = 14; r >= 1; --r)
        g = std::min(g, frame.Row(r).rawY + 14);
    FillGroundRows(frame, g, 9);
}

// The source is only read and the caller owns the result. Mask 0xAA halves both directions, 64 by
// 40 becoming 32 by 20. A missing picture or one that is not 32-bit also gives null.
std::unique_ptr<Bitmap> SubsampleBitmap(const Bitmap* picture, int mask) {
    if (!picture || !picture->GetSurface())
        return nullptr;
    SDL_Surface* src = picture->GetSurface();
    // The kept columns and rows are collected first because the new bitmap's size must be known
    // before it is created.
    std::vector<int> cols, rows;
    for (int x = 0; x < src->w; ++x)
        if (MaskBit(mask, x))
            cols.push_back(x);
    for (int y = 0; y < src->h; ++y)
        if (MaskBit(mask, y))
            rows.push_back(y);
    if (cols.empty() || rows.empty() || src->format->BytesPerPixel != 4)
        return nullptr;
    auto out = std::make_unique<Bitmap>(static_cast<int>(cols.size()), static_cast<int>(rows.size()), 32);
    SDL_Surface* dst = out->GetSurface();
    if (!dst)
        return nullptr;
    SDL_LockSurface(src);
    SDL_LockSurface(dst);
    for (std::size_t m = 0; m < rows.size(); ++m)
        for (std::size_t k = 0; k < cols.size(); ++k) {
            // The pitch is in bytes and may include padding, so rows are found through byte
            // pointers before pixels are indexed.
            const auto* srow = reinterpret_cast<const uint8_t*>(src->pixels) + rows[m] * src->pitch;
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(srow)[cols[k]];
            Uint8 r, g, b, a;
            // Going through separate channels keeps colour and alpha right even if the two
            // surfaces order their bits differently.
            SDL_GetRGBA(pixel, src->format, &r, &g, &b, &a);
            auto* drow = reinterpret_cast<uint8_t*>(dst->pixels) + static_cast<int>(m) * dst->pitch;
            reinterpret_cast<uint32_t*>(drow)[k] = SDL_MapRGBA(dst->format, r, g, b, a);
        }
    SDL_UnlockSurface(dst);
    SDL_UnlockSurface(src);
    // Runs after the last pixel is written and the surface unlocked, so the update sees the
    // finished picture.
    out->UpdateTexture();
    out->SetSize(dst->w, dst->h);
    out->SetVisible(true);
    return out;
}
