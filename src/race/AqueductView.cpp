/*
 * Projects the channel into screen sections by depth and paints the view ahead of the car from
 * them. DrawAqueductView drives it: it builds the sections from the slope offsets, raises them by
 * 14 rows, makes a painter whose turning point comes from the farthest section, then paints black,
 * stars, sky shapes and the channel, later layers over earlier ones. The sections, roll angle,
 * transform, surface colour and contact result stay in the frame's state after the call. The
 * sections for the view behind are built in the same pass, and the channel, shape and star code
 * can serve either view.
 */
#include "race/AqueductView.h"

#include "gfx/Bitmap.h"
#include "race/RaceFrame.h"

#include <algorithm>
#include <cstdint>

namespace {

// Covers rows 4 to 85 (4 + 82 - 1), so kContactRow has to move with it.
constexpr SDL_Rect kMainClip{0, 4, 320, 82};
// The bottom row of the main view: what covers it there reaches the car.
constexpr int kContactRow = 85;
constexpr int kContactX = 80;

int Div(int a, int b) {
    return a / std::max(1, b);
}

// The section of one depth; `mirror` selects the view behind the car.
AqueductSection ProjectSection(const int o[6], int lc, int camHeight, int z, int heading, int bounce,
                               bool mirror) {
    const int k = (o[1] + o[2] + 4800) >> 1;
    auto X = [&](int x) {
        // The heading moves a point sideways in proportion to its depth, so far sections swing
        // more than near ones.
        const int rel = lc - (x + ((z * heading) >> 2));
        // Column 160 is the main view's centre and 280 the mirror's. Ahead, a point 920 units left
        // of the car lands at 160 - 3680 / 100 = 124 at depth 100, and at depth 4 one unit is one
        // pixel.
        return mirror ? 280 - Div(rel, z) : 160 - Div(rel * 4, z);
    };
    auto Y = [&](int y) {
        return mirror ? Div(y - camHeight, z) + 36 : bounce + Div((y - camHeight) * 4, z) + 60;
    };
    AqueductSection s;
    s.floorY = Y(o[0] + 2000);
    s.leftFloorX = X(o[1] + 1480);
    s.rightFloorX = X(o[2] + 3320);
    s.centreX = X(k + o[2]);
    s.wallTopY = Y(o[3] + 1660);
    s.leftWallTopX = X(o[4] + 1080);
    s.rightWallTopX = X(o[5] + 3720);
    s.stripeLeftX = X(k + o[1] - 40);
    s.stripeRightX = X(k + o[2] + 40);
    return s;
}

ScreenPoint Turn(const Transform& t, int x, int y, bool rotate) {
    return rotate ? Rotate(t, x, y) : ScreenPoint{x, y};
}

// Trims the source and the destination together, so that what remains keeps its place: x = -5 with
// a clip from 0 gives x = 0, sx 5 higher and w 5 smaller. The right and bottom cuts change the
// size alone.
void BlitClipped(const RaceTarget& target, const Bitmap* picture, int x, int y, int sx, int sy, int w, int h,
                 const SDL_Rect& clip) {
    if (!picture || !picture->GetSurface() || w <= 0 || h <= 0)
        return;
    const SDL_Surface* s = picture->GetSurface();
    // Inside the picture.
    if (sx < 0) {
        // The order matters: x and w must take the negative sx before it is reset.
        x -= sx, w += sx, sx = 0;
    }
    if (sy < 0) {
        y -= sy, h += sy, sy = 0;
    }
    w = std::min(w, s->w - sx);
    h = std::min(h, s->h - sy);
    // Inside the clip.
    if (x < clip.x) {
        sx += clip.x - x, w -= clip.x - x, x = clip.x;
    }
    if (y < clip.y) {
        sy += clip.y - y, h -= clip.y - y, y = clip.y;
    }
    w = std::min(w, clip.x + clip.w - x);
    h = std::min(h, clip.y + clip.h - y);
    if (w <= 0 || h <= 0)
        return;
    BlitRaceSprite(target, picture, x, y, false, false, sx, sy, w, h);
}

void DosSpanLine(const RaceTarget& target, int x0, int x1, int y, int colour, const SDL_Rect& clip) {
    if (colour < 0 || colour > 15 || y < clip.y || y >= clip.y + clip.h)
        return;
    x0 = std::max(x0, clip.x);
    x1 = std::min(x1, clip.x + clip.w - 1);
    if (x0 <= x1)
        FillRaceSpan(target, x0, x1, y, DosTableColor(colour));
}

// The quadrilateral between two sections' points, turned when asked.
void Quad(const AqueductPainter& p, ScreenPoint a, ScreenPoint b, ScreenPoint c, ScreenPoint d,
          RaceColor colour, const SDL_Rect& clip, bool rotate) {
    const ScreenPoint q[4] = {Turn(p.transform, a.x, a.y, rotate), Turn(p.transform, b.x, b.y, rotate),
                              Turn(p.transform, c.x, c.y, rotate), Turn(p.transform, d.x, d.y, rotate)};
    FillQuad(p.target, q, colour, clip);
}

void Line(const AqueductPainter& p, int x1, int y1, int x2, int y2, RaceColor colour, const SDL_Rect& clip) {
    const bool rotate = p.angle != 0;
    const ScreenPoint a = Turn(p.transform, x1, y1, rotate), b = Turn(p.transform, x2, y2, rotate);
    DrawRaceLine(p.target, {a.x, a.y, b.x, b.y}, colour, clip);
}

// The y of x on the wall edge from (c, floorY) to (d, wallTopY).
int WallY(int x, int c, int floorY, int d, int wallTopY) {
    if (d == c)
        return floorY;
    return floorY + (x - c) * (wallTopY - floorY) / (d - c);
}

struct PanelEnds {
    ScreenPoint low, high;
};
// Finds the two ends of a panel on one wall edge by quarters of its width. With c = 100 and d =
// 20, w is 20: the panel runs from 80, or from 100 for a low one, to 40. These are the 100 to 300
// and 0 to 300 of the 400-unit wall in HitsWallPanel, so picture and collision have to change
// together. On the right wall w is negative and the same sums hold.
PanelEnds WallPanel(const AqueductSection& s, bool left, bool quarter) {
    const int c = left ? s.leftFloorX : s.rightFloorX;
    const int d = left ? s.leftWallTopX : s.rightWallTopX;
    const int w = (c - d) / 4;
    const int x1 = quarter ? c - w : c;
    const int x2 = d + w;
    return {{x1, WallY(x1, c, s.floorY, d, s.wallTopY)}, {x2, WallY(x2, c, s.floorY, d, s.wallTopY)}};
}

} // namespace

// Projects with the offsets left by the previous call and stores the new slope's offsets for the
// next one, so the drawn shape trails the car's position by one call; an extra call in a frame
// would move the offsets on. lateral is clamped for the projection, while the slope gets it as it
// came.
void BuildAqueductSections(AqueductSections& b, int lateral, int camHeight, int segment, int subStep,
                           int heading, int bounce) {
    std::copy(std::begin(b.current), std::end(b.current), std::begin(b.previous));
    const int lc = std::clamp(lateral, 1380, 3420);
    const int e = subStep / 8;
    for (int i = 0; i < kAqueductMainSections; ++i) {
        // Sections lie 8 apart and slide nearer as the car crosses a segment: subStep 24 gives e =
        // 3 and depths 4, 9, 17, 25.
        int z = i == 0 ? 4 : 12 - e + 8 * (i - 1);
        // Adding e back pins the farthest sections, from depth 100 on, in place.
        if (i >= 12)
            z += e;
        b.main[static_cast<std::size_t>(i)] =
            ProjectSection(b.previous, lc, camHeight, z, heading, bounce, false);
    }
    b.segment = segment;
    b.slope = AqueductSlope(lateral);
    std::copy(std::begin(b.slope.offsets), std::end(b.slope.offsets), std::begin(b.current));
    for (int i = 0; i < kAqueductMirrorSections; ++i) {
        // Behind the car the depths grow with e instead, and the sections from 48 on stay fixed.
        int z = i == 0 ? 2 : e + 8 * i;
        if (i >= 6)
            z -= e;
        b.mirror[static_cast<std::size_t>(i)] =
            ProjectSection(b.previous, lc, camHeight, z, -heading, 0, true);
    }
    // Counts from entry 371: segment 100 gives 270, and entry 641 is the copy of segment 100.
    b.mirrorSegment = 370 - segment;
}

// Odd frames lean to negative angles and even ones to positive, higher numbers being steeper: -20
// gives 3, 20 gives 4, and -7 to 7 is level.
int RollFrame(int angle) {
    if (angle < -30)
        return 5;
    if (angle < -15)
        return 3;
    if (angle < -7)
        return 1;
    if (angle < 8)
        return 0;
    if (angle < 16)
        return 2;
    if (angle < 31)
        return 4;
    return 6;
}

// Fills row by row between the outermost edge crossings, so the points must run around the
// outline. Returns the clipped span of probeRow if the quad reaches it, with draw off as well,
// which lets a caller test coverage without painting.
QuadSpan FillQuad(const RaceTarget& target, const ScreenPoint* pts, RaceColor colour, const SDL_Rect& clip,
                  int probeRow, bool draw) {
    QuadSpan probe;
    int yMin = pts[0].y, yMax = pts[0].y;
    for (int i = 1; i < 4; ++i) {
        yMin = std::min(yMin, pts[i].y);
        yMax = std::max(yMax, pts[i].y);
    }
    yMin = std::max(yMin, clip.y);
    yMax = std::min(yMax, clip.y + clip.h - 1);
    const int left = std::max(0, clip.x);
    const int right = std::min(319, clip.x + clip.w - 1);
    for (int y = yMin; y <= yMax; ++y) {
        bool any = false;
        int lo = 0, hi = 0;
        for (int i = 0; i < 4; ++i) {
            const ScreenPoint a = pts[i], b = pts[(i + 1) % 4];
            // A level edge is skipped, since its neighbours end on the same row and supply its two
            // ends; it would also divide by zero.
            if (a.y == b.y || y < std::min(a.y, b.y) || y > std::max(a.y, b.y))
                continue;
            const int x = a.x + static_cast<int>(static_cast<int64_t>(b.x - a.x) * (y - a.y) / (b.y - a.y));
            lo = any ? std::min(lo, x) : x;
            hi = any ? std::max(hi, x) : x;
            any = true;
        }
        if (!any)
            continue;
        const int x0 = std::max(lo, left), x1 = std::min(hi, right);
        if (x0 > x1)
            continue;
        if (y == probeRow)
            probe = {true, x0, x1};
        if (draw)
            FillRaceSpan(target, x0, x1, y, colour);
    }
    return probe;
}

namespace {

// Stars past max are dropped, so out needs room for 24 in the main view and 12 in the mirror to
// hold the full sky. The kind, 10 for plain and 1 for bright, later serves DrawAqueductView as a
// palette index.
int Stars(const StarPoint* list, int count, const StarPoint* bright, int brightCount, int x0,
          const Transform& t, int angle, AqueductStar* out, int max) {
    int n = 0;
    auto add = [&](const StarPoint& s, int kind) {
        if (n >= max)
            return;
        const ScreenPoint q = Turn(t, x0 + s.x, s.y, angle != 0);
        out[n++] = {q.x, q.y, kind};
    };
    for (int i = 0; i < count; ++i)
        add(list[i], 10);
    for (int i = 0; i < brightCount; ++i)
        add(bright[i], 1);
    return n;
}

} // namespace

int MainStars(int xOffset, const Transform& t, int angle, AqueductStar* out, int max) {
    const AqueductStars& s = GetAqueductStars();
    return Stars(s.main.data(), 18, s.brightMain.data(), 6, xOffset, t, angle, out, max);
}

int MirrorStars(int xOffset, const Transform& t, int angle, AqueductStar* out, int max) {
    const AqueductStars& s = GetAqueductStars();
    return Stars(s.mirror.data(), 9, s.brightMirror.data(), 3, -(xOffset >> 2), t, angle, out, max);
}

// Turns about the middle of the farthest floor line, so the sections must be in their final place
// before this runs. The painter borrows pointers into frame.pictures and must not outlive them.
AqueductPainter MakeAqueductPainter(const RaceFrame& frame, const AqueductSection& farthest, int angle) {
    AqueductPainter p;
    p.target = frame.target;
    p.transform = MakeTransform((farthest.leftFloorX + farthest.rightFloorX) >> 1, farthest.floorY, angle);
    p.angle = angle;
    p.game2Dos = frame.Game2Dos();
    p.palette = &frame.pictures->racePalette;
    p.pictures = &frame.pictures->aqueduct;
    p.shapeSets = frame.pictures->dosShapeSets;
    return p;
}

RaceColor AqueductColor(const AqueductPainter& p, int index, RaceColor fallback) {
    if (p.game2Dos)
        return DosTableColor(index == 0 ? 0 : index == 1 ? 2 : index == 2 ? 5 : 15);
    return p.palette ? PaletteRaceColor(*p.palette, index, fallback) : fallback;
}

void DrawAqueductShape(const AqueductPainter& p, const AqueductItem& item, const SDL_Rect& clip,
                       bool mirror) {
    if (!p.game2Dos) {
        if (!p.pictures || item.kind < 0 || item.kind >= kAqueductShapeKinds)
            return;
        const AqueductFrameRect r = AqueductShapeFrame(item.kind, item.frame);
        if (r.w == 0 || r.h == 0)
            return;
        BlitClipped(p.target, (*p.pictures)[static_cast<std::size_t>(item.kind)], item.x - r.w / 2,
                    item.y - r.h / 2, r.x, r.y, r.w, r.h, clip);
        return;
    }
    if (!p.shapeSets)
        return;
    // Kinds 0 and 1 have a group each; from 2 on they share group 2 as variants, the mirror's
    // starting at 3. Kind 4 is variant 2 ahead and 5 behind.
    const int group = item.kind <= 0 ? 0 : item.kind == 1 ? 1 : 2;
    const int variant = group == 2 ? item.kind - 2 + (mirror ? 3 : 0) : 0;
    if (group >= static_cast<int>(p.shapeSets->size()))
        return;
    const DosShapeSet& set = (*p.shapeSets)[static_cast<std::size_t>(group)];
    if (variant < 0 || variant >= static_cast<int>(set.size()))
        return;
    const DosShapeFrame& shapes = set[static_cast<std::size_t>(variant)];
    // Reorders RollFrame's numbers into a run from steepest positive (0) through level (3) to
    // steepest negative (6).
    static constexpr int kByRollFrame[7] = {3, 4, 2, 5, 1, 6, 0};
    const bool upright = p.angle >= -54 && p.angle <= 54;
    const int which = upright ? kByRollFrame[std::clamp(item.frame, 0, 6)] : 3;
    if (which >= static_cast<int>(shapes.size()))
        return;
    const Transform t = MakeTransform(item.x, item.y, p.angle);
    for (const DosShapeLine& line : shapes[static_cast<std::size_t>(which)]) {
        const int dx = static_cast<int8_t>(line.data[0]), dy = static_cast<int8_t>(line.data[1]),
                  len = static_cast<int8_t>(line.data[2]);
        const int x = item.x + dx, y = item.y + dy;
        if (upright) {
            DosSpanLine(p.target, x, x + len, y, line.color, clip);
        } else if (line.color <= 15) {
            const ScreenPoint a = Rotate(t, x, y), b = Rotate(t, x + len, y);
            DrawRaceLine(p.target, {a.x, a.y, b.x, b.y}, DosTableColor(line.color), clip);
        }
    }
}

// Paints one view in the order of the numbered steps, where later steps cover earlier ones. S
// needs n + 1 sections, nearest first, and section k takes the flags of segment seg + k counted
// from flagBase. Returns true in the main view when a block's top or a pillar's foot covers
// kContactRow up to column 80 or beyond.
bool DrawAqueductChannel(const AqueductPainter& p, const AqueductSection* S, int n,
                         const AqueductChannel& channel, int flagBase, int seg, const SDL_Rect& clip,
                         bool mainView) {
    // Near the end of the course the main view reads on into the reversed half: seg 365 with k =
    // 10 is entry 375, the copy of segment 366.
    auto F = [&](int k) { return static_cast<int>(channel.At(flagBase + seg + k)); };
    const bool turned = p.angle != 0;
    const RaceColor surfaceColour = AqueductColor(p, 2, PackRaceColor(153, 153, 153));
    const RaceColor edgeColour = AqueductColor(p, 0, PackRaceColor(0, 0, 0));
    const RaceColor rimColour = AqueductColor(p, 4, PackRaceColor(136, 85, 0));
    const RaceColor panelColour = AqueductColor(p, 1, PackRaceColor(136, 85, 0));
    const RaceColor topColour = AqueductColor(p, 2, PackRaceColor(170, 170, 170));
    const RaceColor sideColour = AqueductColor(p, 1, PackRaceColor(119, 119, 119));

    // 1. The floor and both walls, far to near.
    for (int i = n - 1; i >= 0; --i) {
        const AqueductSection& a = S[i];
        const AqueductSection& b = S[i + 1];
        Quad(p, {a.rightFloorX, a.floorY}, {a.rightWallTopX, a.wallTopY}, {b.rightWallTopX, b.wallTopY},
             {b.rightFloorX, b.floorY}, surfaceColour, clip, true);
        Quad(p, {a.leftWallTopX, a.wallTopY}, {a.leftFloorX, a.floorY}, {b.leftFloorX, b.floorY},
             {b.leftWallTopX, b.wallTopY}, surfaceColour, clip, true);
        Quad(p, {a.leftFloorX, a.floorY}, {a.rightFloorX, a.floorY}, {b.rightFloorX, b.floorY},
             {b.leftFloorX, b.floorY}, surfaceColour, clip, true);
    }

    // 2. The four long edges, carried on past the nearest section, and the joints.
    const AqueductSection& far = S[n];
    const AqueductSection& near = S[0];
    auto edge = [&](int fx, int fy, int nx, int ny, RaceColor c) {
        // Equals far + 4 * (near - far), so the line goes four times the way to the nearest
        // section: from 150 through 100 it runs on to -50.
        Line(p, fx, fy, 4 * nx - 3 * fx, 4 * ny - 3 * fy, c, clip);
    };
    edge(far.leftFloorX, far.floorY, near.leftFloorX, near.floorY, edgeColour);
    edge(far.rightFloorX, far.floorY, near.rightFloorX, near.floorY, edgeColour);
    edge(far.leftWallTopX, far.wallTopY, near.leftWallTopX, near.wallTopY, rimColour);
    edge(far.rightWallTopX, far.wallTopY, near.rightWallTopX, near.wallTopY, rimColour);
    for (int k = 0; k <= n; ++k) {
        if (!(F(k) & ChannelFlag::joint))
            continue;
        const AqueductSection& s = S[k];
        Line(p, s.leftFloorX, s.floorY, s.rightFloorX, s.floorY, edgeColour, clip);
        Line(p, s.leftFloorX, s.floorY, s.leftWallTopX, s.wallTopY, edgeColour, clip);
        Line(p, s.rightFloorX, s.floorY, s.rightWallTopX, s.wallTopY, edgeColour, clip);
    }

    // 3. The finish band.
    for (int k = n; k >= 1; --k)
        if (F(k) & ChannelFlag::finish) {
            // A flag covers the strip from its section to the next nearer one, which is why these
            // loops stop at 1.
            const AqueductSection &a = S[k], &b = S[k - 1];
            Quad(p, {a.leftFloorX, a.floorY}, {a.rightFloorX, a.floorY}, {b.rightFloorX, b.floorY},
                 {b.leftFloorX, b.floorY}, rimColour, clip, turned);
        }

    // 4. Wall panels.
    for (int k = n; k >= 1; --k) {
        const int f = F(k);
        for (const bool left : {true, false}) {
            const int quarterBit = left ? ChannelFlag::leftPanel : ChannelFlag::rightPanel;
            const int lowBit = left ? ChannelFlag::leftLowPanel : ChannelFlag::rightLowPanel;
            if (!(f & (quarterBit | lowBit)))
                continue;
            const bool quarter = (f & quarterBit) != 0;
            const PanelEnds a = WallPanel(S[k], left, quarter), b = WallPanel(S[k - 1], left, quarter);
            Quad(p, a.low, a.high, b.high, b.low, panelColour, clip, turned);
        }
    }

    // 5. Pictures on the floor by the walls.
    const bool mirror = n != 14;
    for (int v = 1; v <= n - 1; ++v) {
        const int k = n - v;
        // Ahead, k = 13 gives 6 and k = 1 gives 0; in the mirror k = 1 gives 3 and k = 7 gives 6,
        // and what would pass 6 is skipped.
        const int size = mirror ? ((n - v - 1) >> 1) + 3 : k >> 1;
        if (size < 0 || size > 6)
            continue;
        const AqueductSection& s = S[k];
        const int width = s.rightFloorX - s.leftFloorX;
        const int f = F(k);
        for (const bool left : {true, false}) {
            if (!(f & (left ? ChannelFlag::leftPicture : ChannelFlag::rightPicture)))
                continue;
            const int x = left ? s.leftFloorX + (width >> 2) : s.rightFloorX - (width >> 3);
            const ScreenPoint q = Rotate(p.transform, x, s.floorY);
            DrawAqueductShape(p, {size + 2, q.x, q.y, RollFrame(p.angle)}, clip, mirror);
        }
    }

    // 6. The centre stripe, broken where the channel has a gap in it. A piece ends at the gap
    // on the whole stripe's edges, found by floor y, so the pieces line up with each other.
    auto edgeX = [&](int farX, int nearX, int y) {
        const int dy = near.floorY - far.floorY;
        return dy == 0 ? farX : farX + (nearX - farX) * (y - far.floorY) / dy;
    };
    auto stripe = [&](int farIndex, int nearIndex) {
        const int y1 = S[farIndex].floorY, y2 = S[nearIndex].floorY;
        Quad(p, {edgeX(far.stripeLeftX, near.stripeLeftX, y1), y1},
             {edgeX(far.stripeRightX, near.stripeRightX, y1), y1},
             {edgeX(far.stripeRightX, near.stripeRightX, y2), y2},
             {edgeX(far.stripeLeftX, near.stripeLeftX, y2), y2}, panelColour, clip, true);
    };
    // j counts from the farthest section. A gap on sections 9 to 6 of 14 gives gapStart 5 and
    // gapEnd 9, hence pieces from 14 to 9 and from 5 to 0. The search ends with the first gap it
    // meets, and a gap that runs to section 1 leaves gapEnd at n, so there is no near piece.
    int gapStart = -1, gapEnd = n;
    for (int j = 0; j < n; ++j) {
        const bool gap = (F(n - j) & ChannelFlag::stripeGap) != 0;
        if (gapStart < 0 && gap) {
            gapStart = j;
        } else if (gapStart >= 0 && !gap) {
            gapEnd = j;
            break;
        }
    }
    // A gap on the farthest section alone is passed over and the stripe drawn whole.
    if (gapStart < 0 || gapEnd < 2) {
        stripe(n, 0);
    } else {
        if (gapStart > 0)
            stripe(n, n - gapStart);
        if (gapEnd < n)
            stripe(n - gapEnd, 0);
    }

    // 7. Blocks and pillars by the faces the camera sees.
    bool contact = false;
    for (int k = n; k >= 1; --k) {
        const int f = F(k);
        const bool block = (f & ChannelFlag::block) != 0;
        if (!block && !(f & ChannelFlag::pillars))
            continue;
        struct Item {
            int l[2], r[2], bottom[2], top[2];
        };
        Item items[2];
        int count = 0;
        const AqueductSection* ends[2] = {&S[k - 1], &S[k]}; // near, far
        if (block) {
            Item& it = items[count++];
            for (int e = 0; e < 2; ++e) {
                const AqueductSection& s = *ends[e];
                // A third of the half floor in from each edge: on the flat channel 1480 + 306 =
                // 1786 and 3320 - 306 = 3014, the span ObstacleSpans gives for a block.
                it.l[e] = s.leftFloorX + (s.centreX - s.leftFloorX) / 3;
                it.r[e] = s.rightFloorX - (s.rightFloorX - s.centreX) / 3;
                it.bottom[e] = s.floorY;
                it.top[e] = s.floorY - (s.floorY - s.wallTopY) / 7;
            }
        } else {
            Item &a = items[count++], &b = items[count++];
            for (int e = 0; e < 2; ++e) {
                const AqueductSection& s = *ends[e];
                // Matches the pillars in ObstacleSpans: 1840 / 7 = 262 gives 1742, and 262 >> 3 =
                // 32 more gives 1774.
                const int g = (s.rightFloorX - s.leftFloorX) / 7;
                a.l[e] = s.leftFloorX + g;
                a.r[e] = a.l[e] + (g >> 3);
                b.l[e] = s.rightFloorX - g - (g >> 3);
                b.r[e] = s.rightFloorX - g;
                a.bottom[e] = b.bottom[e] = s.floorY;
                a.top[e] = b.top[e] = s.wallTopY;
            }
        }
        for (int i = 0; i < count; ++i) {
            const Item& it = items[i];
            ScreenPoint bl[2], br[2], tl[2], tr[2];
            for (int e = 0; e < 2; ++e) {
                bl[e] = Rotate(p.transform, it.l[e], it.bottom[e]);
                br[e] = Rotate(p.transform, it.r[e], it.bottom[e]);
                tl[e] = Rotate(p.transform, it.l[e], it.top[e]);
                tr[e] = Rotate(p.transform, it.r[e], it.top[e]);
            }
            // A side face shows when its far edge lies outside the near one on the screen;
            // otherwise the front hides it.
            if (bl[1].x < bl[0].x) {
                const ScreenPoint q[4] = {bl[0], tl[0], tl[1], bl[1]};
                FillQuad(p.target, q, sideColour, clip);
            }
            if (br[0].x < br[1].x) {
                const ScreenPoint q[4] = {br[0], tr[0], tr[1], br[1]};
                FillQuad(p.target, q, sideColour, clip);
            }
            const bool topSeen = tl[1].y < tl[0].y;
            if (topSeen) {
                const ScreenPoint q[4] = {tl[0], tr[0], tr[1], tl[1]};
                const QuadSpan s = FillQuad(p.target, q, topColour, clip, kContactRow);
                if (mainView && block && s.covered && s.right >= kContactX)
                    contact = true;
            }
            const ScreenPoint front[4] = {bl[0], br[0], tr[0], tl[0]};
            FillQuad(p.target, front, sideColour, clip);
            if (mainView && !block) {
                // The foot is probed without painting, since a pillar's contact depends on where
                // it stands and not on its top.
                const ScreenPoint foot[4] = {bl[0], br[0], br[1], bl[1]};
                const QuadSpan s = FillQuad(p.target, foot, sideColour, clip, kContactRow, false);
                if (s.covered && s.right >= kContactX)
                    contact = true;
            }
        }
    }
    return contact;
}

void DrawAqueductView(RaceFrame& frame) {
    RaceDrawState& st = *frame.state;
    const vlrace::CarState& me = frame.player;
    const int seg = std::clamp<int>(me.segment, 0, 370);
    const int sub = std::clamp(me.eighth * 8, 0, 63);
    const int lateral = me.lateral;
    const int angle = AngleAdd(AqueductSlope(lateral).roll, frame.tumbleRoll);
    AqueductSections& sec = st.sections;
    BuildAqueductSections(sec, lateral, frame.camHeight, seg, sub, me.heading, frame.tumbleBounce);
    for (AqueductSection& s : sec.main) {
        // Has to come after building and before the painter is made, whose turning point uses
        // floorY; stars and sky shapes get the same 14 rows below.
        s.floorY -= 14;
        s.wallTopY -= 14;
    }
    for (AqueductSection& s : sec.mirror) {
        s.floorY -= 14;
        s.wallTopY -= 14;
    }
    for (int y = 4; y < 120; ++y)
        FillRaceSpan(frame.target, 0, 319, y, kRaceOpaqueBlack);

    const AqueductPainter p = MakeAqueductPainter(frame, sec.main[kAqueductMainSections - 1], angle);

    // The remainder keeps the heading's sign, so the sky moves both ways; heading 200 gives 80 for
    // the shapes and 40 for the stars.
    const int scroll = (me.heading * 2) % 320;
    AqueductStar stars[24];
    const int count = MainStars(scroll / 2, p.transform, angle, stars, 24);
    for (int i = 0; i < count; ++i) {
        const int x = stars[i].x, y = stars[i].y - 14;
        if (y <= 3 || y >= 86 || x < 0 || x >= 320)
            continue;
        const RaceColor c = p.game2Dos ? DosTableColor(stars[i].kind == 10 ? 2 : 4)
                                       : PaletteRaceColor(frame.pictures->racePalette, stars[i].kind,
                                                          PackRaceColor(170, 170, 170));
        PutRacePixel(frame.target, x, y, c);
    }
    const AqueductItem sky[3] = {{0, 92, 32, 0}, {1, 210, 45, 0}, {1, 180, 22, 0}};
    for (AqueductItem item : sky) {
        const ScreenPoint q = Turn(p.transform, item.x + scroll, item.y, angle != 0);
        item.x = q.x;
        item.y = q.y - 14;
        item.frame = RollFrame(angle);
        DrawAqueductShape(p, item, kMainClip, false);
    }
    st.aqueductAngle = angle;
    st.aqueductSurface = AqueductColor(p, 2, PackRaceColor(153, 153, 153));
    // The count of 14 also tells the channel code that this is not the mirror.
    st.blockHit = DrawAqueductChannel(p, sec.main.data(), 14, *frame.channel, 0, seg, kMainClip, true);
    st.mainTransform = p.transform;
}
