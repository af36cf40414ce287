/*
 * Draws the view behind the player's car into a small window, picking one of three painters for
 * the current game and art. BuildRows projects the road at successive segments behind the player
 * into rows, and a painter then fills the strips between neighbouring rows from far to near with
 * the shared helpers for edges, pavements, walls and the opponent. Drawing goes through
 * MirrorPainter, which takes rows in the mirror's own coordinates, subtracts 14 to reach the
 * target and keeps shapes inside the window. The rows must be built first, because the edges,
 * walls and backdrop positions are all read from them.
 */
#include "race/MirrorView.h"

#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "race/MirrorViewInternal.h"
#include "race/RaceFrame.h"
#include "race/RaceGauges.h"
#include "race/RaceHelpers.h"

#include <algorithm>

using namespace mirrorview;

// The DOS limits of game 2 are settled once here, so a painter has to be made after the frame's
// game and art are set.
MirrorPainter::MirrorPainter(RaceFrame& frame) : frame_(frame), dos2_(frame.Game2Dos()) {}

// Both ends are included and may come in either order. Rows outside 22 to 43 are dropped, or 22 to
// 42 in game 2's DOS art, whose window is wider but one row shorter. Row 22 lands on target row 8.
void MirrorPainter::Span(int x0, int x1, int y, RaceColor colour) const {
    if (y < 22 || y > (dos2_ ? 42 : 43))
        return;
    if (x1 < x0)
        std::swap(x0, x1);
    // The ends are clamped and not rejected, so in the narrow window a span from 320 to 330
    // becomes the single column 317. Whatever is painted there last stays.
    x0 = std::clamp(x0, dos2_ ? 240 : 242, dos2_ ? 319 : 317);
    x1 = std::clamp(x1, dos2_ ? 240 : 242, dos2_ ? 319 : 317);
    for (int x = x0; x <= x1; ++x)
        PutRacePixel(frame_.target, x, y - 14, colour);
}

void MirrorPainter::FillRect(int x0, int x1, int y0, int y1, RaceColor colour) const {
    if (y1 < y0)
        std::swap(y0, y1);
    // Limiting the rows first keeps a very tall rectangle from looping over rows that Span would
    // drop anyway.
    for (int y = std::max(y0, 22); y <= std::min(y1, 43); ++y)
        Span(x0, x1, y, colour);
}

void MirrorPainter::Blit(const Bitmap* bitmap, MirrorRect16 r, int dx, int dy) const {
    if (!bitmap || !bitmap->GetSurface() || !frame_.target.surface)
        return;
    const SDL_Surface* s = bitmap->GetSurface();
    // Only the part whose target lies in the window, and inside the picture.
    const int iFirst = std::max({0, 22 - dy, -static_cast<int>(r.y)});
    // The limits count picture rows and columns from the rectangle's corner. With dy at 18 and 20
    // rows, the first row is 22 - 18 = 4 and the end is 20, so 16 rows land on target rows 8 to
    // 23.
    const int iEnd = std::min({static_cast<int>(r.h), 44 - dy, s->h - r.y});
    const int jFirst = std::max({0, 242 - dx, -static_cast<int>(r.x)});
    const int jEnd = std::min({static_cast<int>(r.w), 318 - dx, s->w - r.x});
    if (iFirst >= iEnd || jFirst >= jEnd)
        return;
    for (int i = iFirst; i < iEnd; ++i)
        for (int j = jFirst; j < jEnd; ++j) {
            // Fully transparent pixels leave what lies behind the sprite.
            const RaceColor c = ReadSurfacePixel(s, r.x + j, r.y + i);
            if (RaceAlpha(c) != 0)
                PutRacePixel(frame_.target, dx + j, dy + i - 14, c);
        }
}

// The sprite is centred on x and stands with its lowest row on y. Its size comes from a step, not
// from scaling: every step has its own rectangle on the sheet. Missing pictures or rectangles
// simply draw nothing.
void MirrorPainter::RoadsideSprite(int kind, int x, int y, int sizeRow) const {
    const RacePictures& pics = *frame_.pictures;
    // Steps count from 1 and are capped at 11, which gives sizes 0 to 10. A caller's step 12
    // therefore looks the same as 11.
    const int size = std::max(0, std::min(sizeRow, 11) - 1);
    y = std::min(y, 99);
    const Bitmap* sheet = nullptr;
    MirrorRect16 rect;
    auto fromAnimation = [&](const AnimationDef* def) {
        const int i = AnimationFrameForStep(def, size);
        if (i < 0)
            return false;
        const AnimationFrame& f = def->frames[static_cast<std::size_t>(i)];
        rect = {I16(f.x), I16(f.y), I16(f.w), I16(f.h)};
        return true;
    };
    const AnimationDef* dest = pics.destinationAnimation;
    // While cruising, kind 1 is replaced by the destination's own picture. This path does not fall
    // back on the rectangle table: without a frame for the size, nothing is drawn.
    if (kind == 1 && frame_.cruising && HasPicture(pics.destination) && dest && !dest->frames.empty() &&
        dest->frameCount > 0) {
        sheet = pics.destination;
        if (!fromAnimation(dest))
            return;
    } else {
        // Two upper limits apply: the number of kinds the pictures report, and the fixed number of
        // kinds. Both must hold before kind is used as an index.
        if (kind < 0 || kind >= pics.roadsideCount || kind >= kRoadsideKinds)
            return;
        sheet = pics.roadside[static_cast<std::size_t>(kind)];
        if (!HasPicture(sheet))
            return;
        const AnimationDef* def = pics.roadsideAnimation[static_cast<std::size_t>(kind)];
        // The animation's frame comes first, and the rectangle table serves only when there is no
        // usable one.
        if (!(def && !def->frames.empty() && fromAnimation(def))) {
            if (!pics.roadsideRects)
                return;
            const SpriteRect& s = (*pics.roadsideRects)[static_cast<std::size_t>(kind)]
                                                       [static_cast<std::size_t>(std::clamp(size, 0, 10))];
            rect = {s.x, s.y, s.w, s.h};
        }
    }
    if (rect.w <= 0 || rect.h <= 0)
        return;
    // The + 1 puts the last row on y itself: a height of 10 at y 40 covers rows 31 to 40.
    Blit(sheet, rect, x - rect.w / 2, y - rect.h + 1);
}

void MirrorPainter::SheetSprite(const Bitmap* bitmap, int x, int y, int sizeRow) const {
    // The table runs the other way from the step, so step 10 or more takes rectangle 0 and step 6
    // takes rectangle 4. The sign is centred on the point in both directions and does not stand on
    // it.
    const MirrorRect16 r = kMirrorSheetRects[static_cast<std::size_t>(10 - std::clamp(sizeRow, 0, 10))];
    Blit(bitmap, r, x - r.w / 2, y - r.h / 2);
}

// Takes at most eight corners and ignores any after them. The corners are moved up by 14 but the
// clip is passed on as it is, so the clip must already be in target rows.
void MirrorPainter::Polygon(std::initializer_list<std::pair<int, int>> points, RaceColor colour,
                            const SDL_Rect& clip) const {
    int xs[8], ys[8], n = 0;
    for (const auto& [x, y] : points) {
        if (n == 8)
            break;
        xs[n] = x;
        ys[n] = y - 14;
        ++n;
    }
    FillRacePolygon(frame_.target, xs, ys, n, colour, &clip);
}

void MirrorPainter::Line(int x1, int y1, int x2, int y2, RaceColor colour, const SDL_Rect& clip) const {
    DrawRaceLine(frame_.target, {x1, y1 - 14, x2, y2 - 14}, colour, clip);
}

namespace {

// Edge slopes in sixteenths of a column per row, in 16 bits.
int Slope(int nearX, int farX, int nearY, int farY) {
    const int16_t dy = I16(nearY - farY);
    // A strip without height has no slope, which also avoids dividing by zero. Going from column
    // 258 to 250 over 4 rows gives -8 * 16 / 4 = -32, two columns to the left per row.
    return dy == 0 ? 0 : I16(I16((nearX - farX) * 16) / dy);
}

} // namespace

namespace mirrorview {

// Row l belongs to the segment l steps behind the player. Each row holds the projected road edges,
// outer edges and heights that the painters share, and count must not exceed the caller's array.
void BuildRows(const RaceFrame& f, MirrorRow* rows, int count, const RowRules& rules) {
    const vlrace::CarState& me = f.player;
    const int seg0 = Clamp(me.segment);
    const int verge = f.Game2RoadView() ? 200 : 400;
    const int base = 1900 - FallDrop(f.fallCounter);
    for (int l = 0; l < count; ++l) {
        const int s = Clamp(seg0 - l);
        // Depth is in eighths of a segment. Row 0 is fixed at 8, so it never reaches zero, and
        // rows past lastEighthRow ignore the player's fraction. With the fraction at 3 and a limit
        // of 4, row 2 lies at 19 and row 5 at 40.
        const int depth = l == 0 ? 8 : 8 * l + (l <= rules.lastEighthRow ? me.eighth : 0);
        const int relElevation = f.Grudge() ? 0 : f.Elevation(s) - me.elevation;
        int relCurve = f.Heading(s) - me.heading;
        // On the nearest row of the road view a sharp bend snaps to a fixed 70 either way, while
        // values from -60 to 60 pass unchanged.
        if (l == 0 && rules.road2) {
            if (relCurve > 60)
                relCurve = 70;
            else if (relCurve < -60)
                relCurve = -70;
        }
        int left = 1500, right = 3300;
        if (rules.game2Forms)
            RoadEdgesGame2(f.Flags(s), 1, left, right);
        else
            RoadEdges(f.Flags(s), left, right);
        auto X = [&](int worldX) {
            return rules.game2Forms ? MirrorXDos(me.lateral, depth, worldX, relCurve)
                                    : MirrorX(me.lateral, depth, worldX, relCurve);
        };
        auto Y = [&](int height) {
            return rules.game2Forms ? MirrorYDos(depth, height, relElevation, base)
                                    : MirrorY(depth, height, relElevation);
        };
        MirrorRow& r = rows[l];
        r.y = Y(2000);
        r.xLeft = X(left);
        r.xRight = X(right);
        // The outer lines start from the standard edges 1500 and 3300, not from edges changed by
        // the segment's flags. In the road view that gives 1300 and 3500.
        r.xOuterLeft = X(1500 - verge);
        r.xOuterRight = X(3300 + verge);
        r.xWide = X(4 * verge + 3300);
        r.yUpper = Y(1900);
        r.yMiddle = Y(1950);
        const int b = Clamp(seg0 + l);
        // Smaller heights lie higher up, so the bank is subtracted from the road's 2000. A bank of
        // zero gives the same value as r.y, and the painters use that equality to recognise an
        // open side.
        r.yBankLeft = Y(2000 - f.road->leftBank[static_cast<std::size_t>(b)]);
        r.yBankRight = Y(2000 - f.road->rightBank[static_cast<std::size_t>(b)]);
    }
}

// The edges start at the far row in sixteenths of a column, and the slopes say how much to add for
// each row towards the near one.
StripEdges EdgesOf(const MirrorRow& nearRow, const MirrorRow& farRow) {
    return {farRow.xLeft * 16,
            farRow.xRight * 16,
            farRow.xOuterLeft * 16,
            farRow.xOuterRight * 16,
            Slope(nearRow.xLeft, farRow.xLeft, nearRow.y, farRow.y),
            Slope(nearRow.xRight, farRow.xRight, nearRow.y, farRow.y),
            Slope(nearRow.xOuterLeft, farRow.xOuterLeft, nearRow.y, farRow.y),
            Slope(nearRow.xOuterRight, farRow.xOuterRight, nearRow.y, farRow.y)};
}

void CityPavements(const MirrorPainter& mp, int left, int right, RowEdges x, int y, RaceColor pavement,
                   RaceColor grass) {
    // Bit 0x80 splits the pavement, with the outer half paved and the inner half grass. An outer
    // edge at 240 and a road edge at 250 meet at 245. The road between the edges is not painted,
    // so the background shows there.
    if (left & 0x80) {
        const int m = x.ol + ((x.l - x.ol) >> 1);
        mp.Span(x.ol, m, y, pavement);
        mp.Span(m, x.l, y, grass);
    } else {
        mp.Span(x.ol, x.l, y, pavement);
    }
    if (right & 0x80) {
        const int m = x.orr - ((x.orr - x.r) >> 1);
        mp.Span(m, x.orr, y, pavement);
        mp.Span(x.r, m, y, grass);
    } else {
        mp.Span(x.r, x.orr, y, pavement);
    }
}

// Paints the centre dash, one column wide, and then moves the edges on to the next row. It has to
// run once for each row, after the row's surface, even when there is no dash. Without outer, the
// outer edges stay where they are.
void FinishStripRow(const MirrorPainter& mp, StripEdges& e, int flags, int y, RaceColor dash, bool outer) {
    const int xl = e.l >> 4, xr = e.r >> 4;
    if (flags & RoadFlag::dash)
        mp.Span((xl + xr) >> 1, (xl + xr) >> 1, y, dash);
    e.l += e.sl;
    e.r += e.sr;
    if (outer) {
        e.ol += e.sol;
        e.orr += e.sor;
    }
}

void DrawWalls(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow* rows, int v, int S) {
    const bool dos = f.dosArt != 0;
    const RaceColor colour = Game2BankColor(f);
    const SDL_Rect& clip = dos ? kMirrorDosClip : kMirrorRect;
    const MirrorRow& nearRow = rows[v - 1];
    const MirrorRow& farRow = rows[v];
    // The row one step nearer than the strip. At strip 1 there is none, and row 0 stands in for
    // it.
    const MirrorRow& nn = rows[std::max(0, v - 2)];
    const int fall = f.fallSide;
    for (const bool left : {true, false}) {
        // While the car falls, the wall on one side is left out: the left for 1 and the right for
        // -1.
        if ((left && fall == 1) || (!left && fall == -1))
            continue;
        const int E = left ? (dos ? 240 : 242) : (dos ? 319 : 317);
        const int bankN = left ? nearRow.yBankLeft : nearRow.yBankRight;
        const int bankF = left ? farRow.yBankLeft : farRow.yBankRight;
        if (bankN == nearRow.y)
            continue;
        const int outN = left ? nearRow.xOuterLeft : nearRow.xOuterRight;
        const int outF = left ? farRow.xOuterLeft : farRow.xOuterRight;
        const int edgeN = left ? nearRow.xLeft : nearRow.xRight;
        const int edgeNN = left ? nn.xLeft : nn.xRight;
        // Just before a segment with bit 0x80 the wall also covers the ground between the road
        // edge and the border, down to the window's bottom. Strip 1 is excluded because its nearer
        // row would be the near row itself.
        if (v != 1 && (f.Flags(S - 1) & 0x80)) {
            const int bottom = dos ? 42 : 43;
            mp.Polygon({{E, bankN}, {outN, nearRow.y}, {outF, farRow.y}, {E, bankF}}, colour, clip);
            mp.Polygon({{E, bankN},
                        {outN, nearRow.y},
                        {edgeN, nearRow.y},
                        {edgeNN, nn.y},
                        {edgeNN, bottom},
                        {E, bottom}},
                       colour, clip);
            continue;
        }
        mp.Polygon({{E, bankN}, {outN - fall, nearRow.y}, {outF + fall, farRow.y}, {E, bankF}}, colour, clip);
        auto inside = [&](int x) { return left ? x > E : x < E; };
        // A wall that ends inside the window would leave a gap under its slanted edge, so a
        // triangle closes it. That happens at the nearest strip, and where the next row has no
        // bank any more.
        if (v == 1 && inside(outF)) {
            mp.Polygon({{E, bankN}, {outF, farRow.y}, {E, farRow.y}}, colour, clip);
        } else if (v >= 2 && (left ? nn.yBankLeft : nn.yBankRight) == nn.y && inside(outN)) {
            mp.Polygon({{E, bankN}, {outN, nearRow.y}, {E, nearRow.y}}, colour, clip);
        }
    }
}

OpponentBehind OpponentStrip(const RaceFrame& f) {
    // Only views 9 to 12 belong to a car seen in the mirror. The strip is the distance in
    // segments, and an opponent level with the player or ahead gives zero or less, which the
    // painters' loops never reach.
    const int view = f.opponentView;
    if (!f.opponentPresent || f.opponentHidden || view <= 8 || view > 12)
        return {};
    return {true, f.player.segment - f.opponent.segment};
}

// Call it only when OpponentStrip reports the car as shown, since the view is used as an index
// without a check.
void DrawOpponentBehind(const MirrorPainter& mp, const RaceFrame& f, bool game2Forms, int curveExtra) {
    const Bitmap* sprite = f.pictures->opponent[static_cast<std::size_t>(f.opponentView)];
    if (!HasPicture(sprite))
        return;
    const vlrace::CarState& me = f.player;
    const vlrace::CarState& op = f.opponent;
    // The depth uses the same eighths as the rows and is positive behind the player. A player at
    // 100 and 2 eighths with the opponent at 97 and 5 eighths gives 24 - 3 = 21.
    const int depth = -((op.segment - me.segment) * 8 + (op.eighth - me.eighth));
    const int relCurve = f.Heading(op.segment) - me.heading + curveExtra;
    const int relElevation = f.Grudge() ? 0 : f.Elevation(op.segment) - me.elevation;
    const int base = 1900 - FallDrop(f.fallCounter);
    const int x = game2Forms ? MirrorXDos(me.lateral, depth, op.lateral, relCurve)
                             : MirrorX(me.lateral, depth, op.lateral, relCurve);
    const int y =
        game2Forms ? MirrorYDos(depth, 2000, relElevation, base) : MirrorY(depth, 2000, relElevation);
    const SDL_Surface* s = sprite->GetSurface();
    mp.Blit(sprite, {0, 0, I16(s->w), I16(s->h)}, x - (s->w >> 1), y - s->h);
}

const Bitmap* ArchSign(const RaceFrame& f) {
    const RacePictures& p = *f.pictures;
    // While cruising the destination's picture takes the place of the banner, but only if it is
    // loaded. A null banner is harmless, as Blit returns at once without a bitmap.
    return f.cruising && HasPicture(p.destination) ? p.destination : p.archBannerA;
}

} // namespace mirrorview

void DrawMirrorView(RaceFrame& frame) {
    // The painters use these pointers without testing them, so all four are checked here and the
    // mirror is skipped if one is missing.
    if (!frame.target.surface || !frame.pictures || !frame.state || !frame.road)
        return;
    // The aqueduct comes first and overrides the choice by game. The value 1 means game 2, whose
    // DOS art goes to the common painter together with game 1.
    if (frame.aqueduct)
        DrawAqueductMirror(frame);
    else if (frame.game == 1 && !frame.Game2Dos())
        DrawGame2(frame);
    else
        DrawCommon(frame);
}
