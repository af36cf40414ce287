// Roadside objects, hazards, arches, the grudge run's light post, the town blocks of the
// cruise, the opponent car and the start lights.
#include "race/RaceFrame.h"

#include "gfx/AnimatedBitmap.h"
#include "race/CourseBuilder.h"
#include "race/RaceGauges.h"

#include <algorithm>

namespace {

// Picks the sprite size for a row. Size 0 is the nearest and serves rows 0 to 2, row 3 takes size
// 1, row 4 size 2, and the far rows share the last size, so the result can index a size table
// directly.
int SizeOfRow(int r) {
    return std::clamp(r - 2, 0, kRoadsideSizes - 1);
}

bool HasSheet(const Bitmap* b) {
    return b && b->GetSurface() && b->GetSurface()->w > 0 && b->GetSurface()->h > 0;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Looks up the part of a sheet for one size step. On false the output is left untouched, and each
// caller has its own answer: roadside objects turn to the rectangle table, the destination uses
// its whole picture, and an arch goes without a banner.
bool FrameRect(const AnimationDef* def, int size, Rect& out) {
    const int i = AnimationFrameForStep(def, size);
    if (i < 0)
        return false;
    const AnimationFrame& f = def->frames[static_cast<std::size_t>(i)];
    out = {f.x, f.y, f.w, f.h};
    return true;
}

// Stands one object beside the road on row r. It keeps a gap of 2 pixels outside the edge: with
// xLeft 100 and a sprite 30 wide it starts at 68, with xRight 200 it starts at 202. When centred
// is set the side is ignored and the sprite goes to the middle of the road.
void DrawRoadsideObject(RaceFrame& frame, int kind, int r, int side, bool centred) {
    const RacePictures& pics = *frame.pictures;
    // The kind is checked against both the loaded count and the table size, because it indexes
    // fixed arrays below.
    if (kind < 0 || kind >= pics.roadsideCount || kind >= kRoadsideKinds)
        return;
    const Bitmap* sheet = pics.roadside[static_cast<std::size_t>(kind)];
    if (!HasSheet(sheet))
        return;
    const int size = SizeOfRow(r);
    Rect rect;
    if (!FrameRect(pics.roadsideAnimation[static_cast<std::size_t>(kind)], size, rect)) {
        // Without an animation frame the size falls back to the rectangle table, and without that
        // table the object is left out.
        if (!pics.roadsideRects)
            return;
        const SpriteRect& s =
            (*pics.roadsideRects)[static_cast<std::size_t>(kind)][static_cast<std::size_t>(size)];
        rect = {s.x, s.y, s.w, s.h};
    }
    if (rect.w <= 0 || rect.h <= 0)
        return;
    const RowProjection& row = frame.Row(r);
    int x;
    if (centred)
        x = (row.xLeft + row.xRight) / 2 - static_cast<int>(static_cast<unsigned>(rect.w) / 2);
    else if (side < 0)
        x = row.xLeft - 2 - rect.w;
    else
        x = row.xRight + 2;
    BlitRaceSprite(frame.target, sheet, x, row.y, false, true, rect.x, rect.y, rect.w, rect.h);
}

// Works like DrawRoadsideObject for the cruise's destination, but a missing animation frame means
// the whole picture is drawn at one size for all rows.
void DrawDestination(RaceFrame& frame, int r, int side) {
    const RacePictures& pics = *frame.pictures;
    if (!HasSheet(pics.destination))
        return;
    Rect rect;
    if (!FrameRect(pics.destinationAnimation, SizeOfRow(r), rect)) {
        const SDL_Surface* s = pics.destination->GetSurface();
        rect = {0, 0, s->w, s->h};
    }
    if (rect.w <= 0 || rect.h <= 0)
        return;
    const RowProjection& row = frame.Row(r);
    const int x = side < 0 ? row.xLeft - 2 - rect.w : row.xRight + 2;
    BlitRaceSprite(frame.target, pics.destination, x, row.y, false, true, rect.x, rect.y, rect.w, rect.h);
}

// Draws one of the shapes 0 to 2 with x as its horizontal centre. The row only selects the size
// here, so a caller may pass a row other than the one that gave y, as DrawBarrelStack does for its
// upper barrels.
void DrawHazardShape(RaceFrame& frame, int shape, int x, int y, int r) {
    if (shape < 0 || shape > 2)
        return;
    const Bitmap* sheet = frame.pictures->hazards[static_cast<std::size_t>(shape)];
    if (!HasSheet(sheet))
        return;
    const HazardRect rect = HazardShapeRect(shape, SizeOfRow(r));
    if (rect.w == 0 || rect.h == 0)
        return;
    BlitRaceSprite(frame.target, sheet, x - rect.w / 2, y, false, true, rect.x, rect.y, rect.w, rect.h);
}

void DrawHazard(RaceFrame& frame, int r, int shape) {
    const RowProjection& row = frame.Row(r);
    const int v = frame.Hazard(row.segment);
    if (v <= 0)
        return;
    // The hazard value places it across the road in sixteenths from the left edge: with edges 80
    // and 240 and a value of 4 the centre is 120. Multiplying before dividing keeps the fraction
    // on narrow far rows.
    const int centre = row.xLeft + ((row.xRight - row.xLeft) * v) / 16;
    DrawHazardShape(frame, shape, centre, row.y, r);
}

// Lift and spacing, the gap, and the upper gap of a stack of barrels by row.
constexpr int kBarrelLift[13] = {15, 13, 10, 9, 7, 5, 5, 2, 2, 2, 2, 2, 2};
constexpr int kBarrelSpacing[13] = {17, 15, 12, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
constexpr int kBarrelGap[13] = {13, 11, 9, 7, 4, 3, 2, 2, 2, 2, 2, 2, 2};
// Indexed by r + 2, the row that sizes the upper barrels, so it needs 15 entries where the other
// tables need 13.
constexpr int kBarrelUpperGap[15] = {13, 8, 6, 5, 5, 3, 3, 3, 3, 3, 3, 3, 3, 17, 15};

// Builds three barrels on the ground and two above them, growing from x0 in the direction dir. On
// row 3 with x0 100 and dir 1 the lower ones are centred at 100, 110 and 117, the upper ones at
// 105 and 108, raised by 9 pixels.
void DrawBarrelStack(RaceFrame& frame, int r, int x0, int dir) {
    if (r < 0 || r > 12)
        return;
    const int y = frame.Row(r).y;
    // The two rows just ahead of row 0 shift the whole stack in the direction of dir, by 40 pixels
    // on row 1 and 10 on row 2.
    const int x = x0 + dir * (r == 1 ? 40 : r == 2 ? 10 : 0);
    const int lift = kBarrelLift[r], spacing = kBarrelSpacing[r];
    DrawHazardShape(frame, 2, x, y, r);
    DrawHazardShape(frame, 0, x + dir * spacing, y, r);
    DrawHazardShape(frame, 2, x + dir * (spacing + kBarrelGap[r]), y, r);
    DrawHazardShape(frame, 0, x + dir * (spacing >> 1), y - lift, r + 2);
    DrawHazardShape(frame, 2, x + dir * (kBarrelUpperGap[r + 2] + (spacing >> 1)), y - lift, r + 2);
}

// Draws two legs, each 2 pixels wide, a crossbeam and, if there is room, a banner. Roads of 3
// pixels or less get nothing, since the legs would meet.
void DrawArch(RaceFrame& frame, const RowProjection& row, int flags, int size) {
    const int xl = row.xLeft, xr = row.xRight;
    if (xr - xl <= 3)
        return;
    // Both ends are held to screen rows 0 to 119. An arch that lies wholly above or below that
    // range collapses to top equal to bottom and is dropped.
    const int top = std::clamp(row.yTop, 0, 119);
    const int bottom = std::clamp(row.y, 0, 119);
    if (top >= bottom)
        return;
    const RaceColor red = PackRaceColor(180, 32, 32);
    for (int y = top; y <= bottom; ++y)
        for (int x : {xl, xl + 1, xr, xr - 1})
            PutRacePixel(frame.target, x, y, red);
    // The beam is a twentieth of the visible height, held between 2 and 8 pixels: a height of 100
    // gives 5, a height of 20 gives 2.
    const int t = std::clamp((bottom - top) / 20, 2, 8);
    for (int y = top; y < std::min(120, top + t); ++y)
        FillRaceSpan(frame.target, std::max(0, xl), std::min(319, xr), y, red);
    // The banner needs three quarters of the road width to exceed 7 pixels. A width of 10 gives 7
    // and stops here, a width of 11 gives 8 and goes on.
    if ((xr - xl) * 3 / 4 <= 7)
        return;
    const RacePictures& pics = *frame.pictures;
    const Bitmap* banner = nullptr;
    int id = 0;
    // The bits are tested from the highest down, so 0x8000 wins when several are set. The banner
    // picture and the animation id must be chosen together, as the frame rectangle belongs to that
    // sheet.
    if (flags & 0x8000) {
        banner = pics.archBannerB;
        id = 33;
    } else if (flags & 0x4000) {
        banner = pics.archBannerC;
        id = 35;
    } else if (flags & 0x3000) {
        banner = pics.archBannerA;
        id = 14;
    }
    if (!HasSheet(banner))
        return;
    Rect rect;
    if (!FrameRect(FindAnimationDef(static_cast<uint16_t>(id)), size, rect))
        return;
    if (rect.w <= 0 || rect.h <= 0)
        return;
    BlitRaceSprite(frame.target, banner, (xl + xr) / 2 - rect.w / 2, top + 1, false, false, rect.x, rect.y,
                   rect.w, rect.h);
}

// Post of the grudge run's start lights, by size 0 (smallest) .. 2.
struct LampRow {
    // One lamp state: its height and top row in the sheet, and its distance below the top of the
    // post.
    int height, srcY, yOffset;
};
// The three posts lie side by side in the sheet, at 0, 32 and 72 with widths 32, 40 and 56. They
// end at column 128, where the lamp pictures begin.
struct PostSize {
    int srcX, width, height;
    int lampWidth[2];
    LampRow lamp[3];
};
constexpr PostSize kPost[3] = {
    {0, 32, 58, {16, 16}, {{7, 0, 6}, {4, 66, 22}, {7, 33, 34}}},
    {32, 40, 69, {24, 18}, {{8, 9, 7}, {5, 72, 25}, {8, 42, 41}}},
    {72, 56, 87, {24, 24}, {{11, 18, 9}, {7, 78, 31}, {11, 51, 51}}},
};
// Covers rows 0 to 4, the range DrawLightPost accepts; the nearest rows take the largest post.
constexpr int kPostSizeOfRow[5] = {2, 2, 1, 1, 0};

// Draws the post in the middle of the road with its foot on the row, then lays the lit lamp over
// it. The lamp's y is counted from the top of the post, which is row.y less the post height.
void DrawLightPost(RaceFrame& frame, int r) {
    if (r < 0 || r > 4)
        return;
    const Bitmap* post = frame.pictures->lightPost;
    if (!HasSheet(post))
        return;
    const PostSize& size = kPost[kPostSizeOfRow[r]];
    const RowProjection& row = frame.Row(r);
    const int x = (row.xLeft + row.xRight) / 2 - size.width / 2;
    BlitRaceSprite(frame.target, post, x, row.y, false, true, size.srcX, 0, size.width, size.height);
    for (int k = 0; k < 2; ++k) {
        const int state = StartLampState(frame, k);
        // A negative state leaves this column as the post picture shows it.
        if (state < 0)
            continue;
        // The same offset serves the screen and the sheet, because the second lamp column follows
        // directly after the first in both.
        const int dx = k == 0 ? 0 : size.lampWidth[0];
        const LampRow& lamp = size.lamp[state];
        BlitRaceSprite(frame.target, post, x + dx, row.y - size.height + lamp.yOffset, false, false, 128 + dx,
                       lamp.srcY, size.lampWidth[k], lamp.height);
    }
}

// Fills the barrier on both sides between row r and the next nearer row, so r must be at least 1.
void BarrierStripes(RaceFrame& frame, int r) {
    const RowProjection& c = frame.Row(r);
    const RowProjection& p = frame.Row(r - 1);
    // Subtracting the player's segment makes the stripes move with the road, five rows to a
    // colour. With start 0 and the player at 20, rows 4 to 8 give 0 to 4 and colour 11, and row 9
    // gives 5 and colour 4. The absolute value is needed because a negative remainder would count
    // as below 5.
    const int k = std::abs((14 - r) - frame.player.segment + frame.startSegment) % 10;
    const RaceColor colour = DosTableColor(k < 5 ? 11 : 4);
    for (int side : {1, -1}) {
        const int cX = side > 0 ? c.xRight : c.xLeft;
        const int pX = side > 0 ? p.xRight : p.xLeft;
        const int xs[4] = {cX, cX, pX, pX};
        const int ys[4] = {c.yHalf, c.rawY, p.rawY, p.yHalf};
        FillRacePolygon(frame.target, xs, ys, 4, colour);
    }
}

// The object kinds of one row, in drawing order.
void DrawRowObjects(RaceFrame& frame, int r) {
    const RowProjection& row = frame.Row(r);
    const int s = row.segment;
    const int road = frame.Flags(s);
    // An object word can be negative, as the drop search in DrawRoadsideObjects relies on, so just
    // its low 16 bits are kept for the flag tests.
    const int left = frame.LeftObjects(s) & 0xFFFF;
    const int right = frame.RightObjects(s) & 0xFFFF;
    const bool city = (road & RoadFlag::city) != 0;
    const bool grudge = frame.Grudge();
    // Where a side street opens in a city there is no kerb to stand on, so the row stays empty.
    if ((road & RoadFlag::side) && city)
        return;
    if (frame.Game2RoadView() && r < 12) {
        if (left & 0x0010)
            DrawBarrelStack(frame, r, row.xLeft, 1);
        if (right & 0x0010)
            DrawBarrelStack(frame, r, row.xRight, -1);
    }
    // In the cruise a loaded destination picture replaces object 1. Otherwise object 1 is drawn,
    // and in a city it goes over the middle of the road whichever side carries the flag.
    auto marker = [&](int side) {
        if (frame.cruising && frame.pictures->destination)
            DrawDestination(frame, r, side);
        else
            DrawRoadsideObject(frame, 1, r, side, city);
    };
    // From here on later objects cover earlier ones where they overlap, so the order of these
    // tests is part of the picture.
    if (left & 0x0020)
        DrawRoadsideObject(frame, 0, r, -1, false);
    if (left & 0x0100)
        DrawRoadsideObject(frame, 4, r, -1, false);
    if (left & 0x0800)
        DrawRoadsideObject(frame, 3, r, -1, false);
    if (left & 0x1000)
        DrawRoadsideObject(frame, 6, r, -1, false);
    if (left & 0x0001)
        marker(-1);
    if ((left & 0x0004) && !city)
        DrawRoadsideObject(frame, 7, r, -1, false);
    if ((left & 0x0008) && !city)
        DrawRoadsideObject(frame, 8, r, -1, false);
    // The same bit stands for a different object in a city and outside it.
    if (left & 0x0040)
        DrawRoadsideObject(frame, city ? 2 : 10, r, -1, false);
    if ((left & 0x0080) && (!city || grudge))
        DrawRoadsideObject(frame, 11, r, -1, false);
    if ((right & 0x0004) && !city)
        DrawRoadsideObject(frame, 7, r, 1, false);
    if ((right & 0x0008) && !city)
        DrawRoadsideObject(frame, 8, r, 1, false);
    if (right & 0x0040)
        DrawRoadsideObject(frame, city ? 2 : 10, r, 1, false);
    if ((right & 0x0080) && (!city || grudge))
        DrawRoadsideObject(frame, 11, r, 1, false);
    if (right & 0x0020)
        DrawRoadsideObject(frame, 0, r, 1, false);
    if (right & 0x0100)
        DrawRoadsideObject(frame, 4, r, 1, false);
    if (right & 0x0800)
        DrawRoadsideObject(frame, 3, r, 1, false);
    if (right & 0x1000)
        DrawRoadsideObject(frame, 6, r, 1, false);
    if (right & 0x2000)
        DrawRoadsideObject(frame, 18, r, 1, false);
    if (right & 0x4000)
        DrawRoadsideObject(frame, 19, r, 1, false);
    if (right & 0x0001)
        marker(1);
    // These come from the road flags, not from the object words, and stand on the right. Being
    // last, they lie over the row's other objects.
    if ((road & RoadFlag::sign) && !city)
        DrawRoadsideObject(frame, 9, r, 1, false);
    if (road & RoadFlag::spr5)
        DrawRoadsideObject(frame, 5, r, 1, false);
    if (road & RoadFlag::narrowWarn)
        DrawRoadsideObject(frame, 15, r, 1, false);
    if (road & RoadFlag::curveL)
        DrawRoadsideObject(frame, 16, r, 1, false);
    if (road & RoadFlag::curveR)
        DrawRoadsideObject(frame, 17, r, 1, false);
}

} // namespace

// Gives the lamp state for one column, or -1 for unlit. While staging with countdown 41 or more,
// column 0 shows state 0. Below 41 column 1 shows state 1, and after staging it shows state 2, so
// one column is lit at a time.
int StartLampState(const RaceFrame& frame, int column) {
    if (column == 0)
        return frame.Staging() && frame.countdown >= 41 ? 0 : -1;
    if (column == 1) {
        if (!frame.Staging())
            return 2;
        return frame.countdown < 41 ? 1 : -1;
    }
    return -1;
}

// Walks the rows from far to near so that nearer objects cover farther ones. Within a row the
// order is walls, road, hazards, objects, arch or light post, then bridge and rail.
void DrawRoadsideObjects(RaceFrame& frame, int topRow) {
    const int lightSeg = frame.startSegment + 4;
    const bool grudge = frame.Grudge();
    const bool g2 = frame.Game2RoadView();
    const int top = std::clamp(topRow, 0, kRaceRows - 1);
    if (g2) {
        // Finds the farthest place where the right object word turns negative between a row and
        // the next nearer one, and stores it in the draw state before the loop below starts. If no
        // row qualifies, the stored values stay as they were.
        for (int r = 14; r >= 1; --r) {
            if (frame.RightObjects(frame.Row(r).segment) < 0 &&
                frame.RightObjects(frame.Row(r - 1).segment) >= 0) {
                frame.state->dropStartSegment = frame.Row(r).segment;
                frame.state->dropStartRow = r;
                break;
            }
        }
    }
    // The game 2 view starts at row 14 even when the road's top row is nearer, because its walls,
    // bridge and rail are drawn for those rows too.
    const int start = g2 ? 14 : std::min(top, 14);
    for (int r = start; r >= 1; --r) {
        // The limit set for the previous row must be lifted first, or it would still apply to this
        // row's walls and road.
        frame.target.rowLimit = kNoRowLimit;
        if (g2) {
            DrawGame2Walls(frame, r, frame.state->bridgeAhead);
            if (r <= top) {
                DrawRoadRows(frame, top, r - 1);
            } else {
                DrawGame2Bridge(frame, r);
                DrawGame2DropRail(frame, r);
                continue;
            }
        }
        if (frame.hillOcclusion) {
            // The smallest y among the nearer rows is the highest crest in front of row r. With
            // rows 0 to 3 at 118, 100, 80 and 86, row 4 gets a limit of 80, so what stands behind
            // the crest can be cut there.
            int limit = frame.Row(0).y;
            for (int i = 1; i < r; ++i)
                limit = std::min(limit, frame.Row(i).y);
            frame.target.rowLimit = limit;
        }
        const int s = frame.Row(r).segment;
        if (frame.Game2Dos() && !frame.aqueduct) {
            // The DOS art's own scenery is drawn by its painter; here only game 2's
            // structures and the grudge run's barriers.
            if (s >= 0 && s < kRoadSegments && frame.hooks && frame.hooks->game2DosRoadside)
                frame.hooks->game2DosRoadside(r);
            if (g2) {
                DrawGame2Bridge(frame, r);
                DrawGame2DropRail(frame, r);
            }
            if ((frame.objectMask & 6) != 0 && r >= 1)
                BarrierStripes(frame, r);
            continue;
        }
        // Rows can reach past either end of the course, and the flags must not be read there.
        if (s < 0 || s >= kRoadSegments)
            continue;
        const int road = frame.Flags(s);
        if (road & 0x1000)
            DrawHazard(frame, r, 1);
        if (road & RoadFlag::side)
            DrawHazard(frame, r, 0);
        if (frame.Game1Dos()) {
            if (frame.hooks && frame.hooks->game1DosRoadside)
                frame.hooks->game1DosRoadside(r);
            continue;
        }
        DrawRowObjects(frame, r);
        // The grudge run has its light post in place of arches, and the game 2 view has none.
        if ((road & 0xF000) && !g2 && !grudge)
            DrawArch(frame, frame.Row(r), road, SizeOfRow(r));
        if (grudge && s == lightSeg)
            DrawLightPost(frame, r);
        if (g2) {
            DrawGame2Bridge(frame, r);
            DrawGame2DropRail(frame, r);
        }
    }
    frame.target.rowLimit = kNoRowLimit;
    // The loop ends at row 1, so a post that has come as near as row 0 is drawn here, after the
    // row limit is lifted since nothing stands in front of it.
    if (grudge && frame.Row(0).segment == lightSeg)
        DrawLightPost(frame, 0);
}

// Builds the blocks as walls between each row and the next farther one, far to near. A row with a
// side street gets a flat front facing the player instead, and the wall is left open on both sides
// of it.
void DrawTownBlocks(RaceFrame& frame, int topRow) {
    if (!frame.cruising)
        return;
    const RaceColor dark = frame.dosArt ? DosTableColor(2) : PackRaceColor(51, 51, 51);
    const RaceColor light = frame.dosArt ? DosTableColor(4) : PackRaceColor(238, 238, 238);
    const RaceColor mid = frame.dosArt ? DosTableColor(3) : PackRaceColor(153, 153, 153);
    // Fills a four-sided area column by column, sliding its top and bottom from the first edge to
    // the second in steps of 1/256. From x 100 to 140, column 110 gives t 64, so a top going from
    // 40 to 20 is at 35. The edges may come in either order, and equal ones give a single column.
    // Output is held to columns 0 to 319 and rows 4 to 85.
    auto quadSpan = [&](int x1, int y1a, int y1b, int x2, int y2a, int y2b, RaceColor colour) {
        for (int x = std::max(0, std::min(x1, x2)); x <= std::min(319, std::max(x1, x2)); ++x) {
            const int t = x2 == x1 ? 0 : (x - x1) * 256 / (x2 - x1);
            const int ya = y1a + ((y2a - y1a) * t) / 256;
            const int yb = y1b + ((y2b - y1b) * t) / 256;
            for (int y = std::max(4, ya); y <= std::min(85, yb); ++y)
                PutRacePixel(frame.target, x, y, colour);
        }
    };
    // Row r + 1 is read below, so the start is held to 13.
    for (int r = std::min(topRow, 13); r >= 1; --r) {
        const RowProjection& c = frame.Row(r);
        const RowProjection& f = frame.Row(r + 1);
        // The wall height is 400 divided by the depth, so a depth of 20 gives 20 pixels. The depth
        // is held to at least 1 to avoid dividing by zero.
        const int cTop = c.y + (-400 / std::max(1, c.depth));
        const int fTop = f.y + (-400 / std::max(1, f.depth));
        const bool cSide = (frame.Flags(c.segment) & RoadFlag::side) != 0;
        const bool fSide = (frame.Flags(f.segment) & RoadFlag::side) != 0;
        if (cSide) {
            for (int side : {-1, 1}) {
                const int xa = side < 0 ? 0 : std::max(0, c.xRight);
                const int xb = side < 0 ? std::min(319, c.xLeft) : 319;
                for (int y = std::max(4, cTop); y <= std::min(85, c.y - 2); ++y)
                    FillRaceSpan(frame.target, xa, xb, y, dark);
                FillRaceSpan(frame.target, xa, xb, std::clamp(c.y - 1, 4, 85), light);
            }
        }
        if (cSide || fSide)
            continue;
        for (int side : {-1, 1}) {
            // The farther row decides how the wall looks; the nearer row's word is needed just to
            // see whether the upper storey ends here.
            const int objects =
                (side < 0 ? frame.LeftObjects(f.segment) : frame.RightObjects(f.segment)) & 0xFFFF;
            const int own =
                (side < 0 ? frame.LeftObjects(c.segment) : frame.RightObjects(c.segment)) & 0xFFFF;
            const int fx = side < 0 ? f.xOuterLeft : f.xOuterRight;
            const int cx = side < 0 ? c.xOuterLeft : c.xOuterRight;
            quadSpan(fx, fTop, f.y, cx, cTop, c.y, (objects & 0x0010) ? dark : mid);
            if (objects & 0x0004) {
                int hf = f.y - fTop, hc = c.y - cTop;
                // The upper part is as tall as the lower one when 0x0008 is set, and half as tall
                // otherwise: a lower wall of 20 pixels gets 20 or 10 on top.
                if (!(objects & 0x0008)) {
                    hf /= 2;
                    hc /= 2;
                }
                quadSpan(fx, fTop - hf, fTop, cx, cTop - hc, cTop, light);
                // When the nearer segment has no upper part, the end of this one is exposed and
                // gets a dark face. It reaches outward as far as the wall spans on screen: with fx
                // 60 and cx 40 it fills 20 to 39.
                if (!(own & 0x0004))
                    quadSpan(2 * cx - fx, cTop - hc, cTop - 1, cx - 1, cTop - hc, cTop - 1, dark);
            }
        }
    }
}

void DrawOpponent(RaceFrame& frame, int topRow) {
    if (!frame.opponentPresent || frame.opponentHidden)
        return;
    const int v = frame.opponentView;
    if (v < 0 || v > 8)
        return;
    if (frame.aqueduct) {
        // The channel draws its own opponent.
        if (frame.hooks && frame.hooks->aqueductOpponent)
            frame.hooks->aqueductOpponent(v);
        return;
    }
    const Bitmap* sprite = frame.pictures->opponent[static_cast<std::size_t>(v)];
    if (!HasSheet(sprite))
        return;
    const int W = sprite->GetSurface()->w, H = sprite->GetSurface()->h;
    const vlrace::CarState& me = frame.player;
    const vlrace::CarState& op = frame.opponent;
    // The gap between the cars in eighths of a segment. An opponent at 12 and 3 eighths and a
    // player at 10 and 5 eighths give 14, so z is 18, or 34 in view 0. The floor of 4 keeps the
    // depth positive when the opponent is level or behind.
    const int d = (op.segment - me.segment) * 8 + (op.eighth - me.eighth);
    const int z = v == 0 ? std::max(4, d + 20) : std::max(4, d + 4);
    const int s = std::clamp<int>(op.segment + 1, 0, kRoadSegments - 1);
    const int h = me.heading - frame.Heading(s);
    const int e = me.elevation - frame.Elevation(s);
    const int x = ProjectX(me.lateral, z, h, op.lateral);
    int y = ProjectY(frame.game, z, e, 100, FallDrop(frame.fallCounter));
    if (v == 0) {
        // The left edge is held at column 0 or less, so in this view the car stays at the left
        // border or slides out past it.
        BlitRaceSprite(frame.target, sprite, std::min(0, x - 64 - W), y, false, false);
        return;
    }
    if (v == 1) {
        BlitRaceSprite(frame.target, sprite, x, y + 17, true, true);
        return;
    }
    const int top = std::clamp(topRow, 0, kRaceRows - 1);
    const RowProjection& R = frame.Row(top);
    // The opponent is beyond the last visible row, so the crest hides its lower part. With y 70, a
    // height of 30 and the crest at 55 the top 15 rows are drawn; with none left the car is fully
    // hidden.
    if (top < 14 && R.segment < s && frame.hillOcclusion) {
        const int rows = R.y - (y - H);
        if (rows > 0)
            BlitRaceSprite(frame.target, sprite, x - W / 2, y - H, false, false, 0, 0, W, rows);
        return;
    }
    // The car's foot is not allowed above the top visible row, and view 2 also gets a lower bound
    // near the bottom of the view.
    y = std::max(R.y, y);
    if (v == 2)
        y = std::min(y, frame.Game1Dos() ? 87 : 85);
    BlitRaceSprite(frame.target, sprite, x - W / 2, y, false, true);
}

// For game 1 this also advances the state that DrawStarter waits for, so it must run each frame
// while the panel slides. The grudge run is left out because it has its own light post.
void DrawStartLights(RaceFrame& frame) {
    if (frame.flyby || frame.Grudge())
        return;
    RaceDrawState& st = *frame.state;
    if (frame.game == 1) {
        // The panel's slide runs without its pictures too: the starter waits for it, and a
        // panel the start left out must not keep him away.
        if (frame.cruising)
            return;
        // The starter's segment follows the cars until the slide is done and then stays fixed.
        // With the player at 5 and the opponent at 8 it is 6; with the player level or ahead it is
        // the opponent's segment.
        if (st.panelSlide < 89)
            st.starterSegment = frame.simPlayerSegment < frame.simOpponentSegment ? frame.simPlayerSegment + 1
                                                                                  : frame.simOpponentSegment;
        if (frame.Over() || st.panelSlide >= 89)
            return;
        const bool moving = !frame.Staging() && frame.playerSpeed >= 1;
        if (moving) {
            // The slide moves 8 pixels per call once the player rolls after staging. From 0 it
            // reaches 88 after 11 calls and 96 on the twelfth, which ends the panel and lets the
            // starter appear.
            st.panelSlide += 8;
            if (st.panelSlide >= 89)
                return;
        }
        const int k = st.panelSlide;
        const int f = !frame.Staging() ? 2 : (frame.countdown < 41 ? 1 : 0);
        // Panel and lights form one strip of 96 columns that leaves to the left at x 8. At slide
        // 16 the panel keeps 32 columns and the lights start at 40; at 56 the panel is gone and
        // the lights show their last 40 columns.
        const int w1 = 48 - k;
        if (w1 >= 1) {
            BlitRaceSprite(frame.target, frame.pictures->game2Panel, 8, 4, false, false, k, 0, w1, 82);
            BlitRaceSprite(frame.target, frame.pictures->game2PanelLights, 56 - k, 4, false, false, f * 48, 0,
                           48, 82);
        } else {
            BlitRaceSprite(frame.target, frame.pictures->game2PanelLights, 8, 4, false, false,
                           f * 48 + k - 48, 0, 96 - k, 82);
        }
        return;
    }
    const Bitmap* panel = frame.pictures->startPanel;
    const int n = std::min(frame.startLightRows, 32);
    if (!HasSheet(panel) || frame.Over() || n <= 0)
        return;
    const int srcX = frame.Staging() ? 24 : 0;
    // Shows the bottom n rows of the 32-row panel at a fixed top, so it appears to slide in and
    // out as n changes: n 10 takes rows 22 to 31.
    BlitRaceSprite(frame.target, panel, 130, 4, false, false, srcX, 32 - n, 24, n);
}

void DrawStarter(RaceFrame& frame, int v, int x, int y, bool useY, const SDL_Rect& clip) {
    if (frame.cruising || frame.state->panelSlide <= 88 || v < 0 || v == 6)
        return;
    // Maps the view to one of four pictures: 0 and 1 give 0, 2 gives 1, 3 gives 2, and the higher
    // views share 3.
    const int index = std::min(v < 3 ? v >> 1 : v - 1, 3);
    const Bitmap* picture = frame.pictures->starter[static_cast<std::size_t>(index)];
    if (!HasSheet(picture))
        return;
    const int W = picture->GetSurface()->w, H = picture->GetSurface()->h;
    int left = x - W / 2;
    // With useY the feet stand at y. Otherwise they are 3 pixels above y when y is less than -13,
    // and at row 26 in the remaining cases.
    int top = useY ? y - H : (y < -13 ? y - H - 3 : 26 - H);
    // Cut to the clip rectangle.
    int srcX = 0, srcY = 0, w = W, h = H;
    // Cutting the left or top edge moves the source start by the same amount: with the clip at 10,
    // a left of 4 and a width of 20, the source starts at 6 and 14 columns remain.
    if (left < clip.x) {
        srcX = clip.x - left;
        w -= srcX;
        left = clip.x;
    }
    if (top < clip.y) {
        srcY = clip.y - top;
        h -= srcY;
        top = clip.y;
    }
    // The right and bottom are cut last, because the room left is measured from the already
    // corrected left and top.
    w = std::min(w, clip.x + clip.w - left);
    h = std::min(h, clip.y + clip.h - top);
    if (w < 1 || h < 1 || srcX >= W || srcY >= H)
        return;
    BlitRaceSprite(frame.target, picture, left, top, false, false, srcX, srcY, w, h);
}
