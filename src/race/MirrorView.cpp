#include "race/MirrorView.h"

#include "gfx/AnimatedBitmap.h"
#include "gfx/Bitmap.h"
#include "race/DosScenery.h"
#include "race/RaceFrame.h"
#include "race/RaceGauges.h"
#include "race/RaceHelpers.h"

#include <algorithm>
#include <vector>

namespace {

int16_t I16(int v) {
    return static_cast<int16_t>(v);
}

bool HasPicture(const Bitmap* b) {
    return b && b->GetSurface() && b->GetSurface()->w > 0 && b->GetSurface()->h > 0;
}

} // namespace

MirrorPainter::MirrorPainter(RaceFrame& frame) : frame_(frame), dos2_(frame.Game2Dos()) {}

void MirrorPainter::Span(int x0, int x1, int y, RaceColor colour) const {
    if (y < 22 || y > (dos2_ ? 42 : 43))
        return;
    if (x1 < x0)
        std::swap(x0, x1);
    x0 = std::clamp(x0, dos2_ ? 240 : 242, dos2_ ? 319 : 317);
    x1 = std::clamp(x1, dos2_ ? 240 : 242, dos2_ ? 319 : 317);
    for (int x = x0; x <= x1; ++x)
        PutRacePixel(frame_.target, x, y - 14, colour);
}

void MirrorPainter::FillRect(int x0, int x1, int y0, int y1, RaceColor colour) const {
    if (y1 < y0)
        std::swap(y0, y1);
    for (int y = std::max(y0, 22); y <= std::min(y1, 43); ++y)
        Span(x0, x1, y, colour);
}

void MirrorPainter::Blit(const Bitmap* bitmap, MirrorRect16 r, int dx, int dy) const {
    if (!bitmap || !bitmap->GetSurface() || !frame_.target.surface)
        return;
    const SDL_Surface* s = bitmap->GetSurface();
    // Only the part whose target lies in the window, and inside the picture.
    const int iFirst = std::max({0, 22 - dy, -static_cast<int>(r.y)});
    const int iEnd = std::min({static_cast<int>(r.h), 44 - dy, s->h - r.y});
    const int jFirst = std::max({0, 242 - dx, -static_cast<int>(r.x)});
    const int jEnd = std::min({static_cast<int>(r.w), 318 - dx, s->w - r.x});
    if (iFirst >= iEnd || jFirst >= jEnd)
        return;
    for (int i = iFirst; i < iEnd; ++i)
        for (int j = jFirst; j < jEnd; ++j) {
            const RaceColor c = ReadSurfacePixel(s, r.x + j, r.y + i);
            if (RaceAlpha(c) != 0)
                PutRacePixel(frame_.target, dx + j, dy + i - 14, c);
        }
}

void MirrorPainter::RoadsideSprite(int kind, int x, int y, int sizeRow) const {
    const RacePictures& pics = *frame_.pictures;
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
    if (kind == 1 && frame_.cruising && HasPicture(pics.destination) && dest && !dest->frames.empty() &&
        dest->frameCount > 0) {
        sheet = pics.destination;
        if (!fromAnimation(dest))
            return;
    } else {
        if (kind < 0 || kind >= pics.roadsideCount || kind >= kRoadsideKinds)
            return;
        sheet = pics.roadside[static_cast<std::size_t>(kind)];
        if (!HasPicture(sheet))
            return;
        const AnimationDef* def = pics.roadsideAnimation[static_cast<std::size_t>(kind)];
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
    Blit(sheet, rect, x - rect.w / 2, y - rect.h + 1);
}

void MirrorPainter::SheetSprite(const Bitmap* bitmap, int x, int y, int sizeRow) const {
    const MirrorRect16 r = kMirrorSheetRects[static_cast<std::size_t>(10 - std::clamp(sizeRow, 0, 10))];
    Blit(bitmap, r, x - r.w / 2, y - r.h / 2);
}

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

constexpr RaceColor kBlack = PackRaceColor(0, 0, 0);

RaceColor Dos(const RaceFrame& f, RaceColor amiga, int index) {
    return f.dosArt != 0 ? DosTableColor(index) : amiga;
}

RaceColor Entry(const RaceFrame& f, int index, RaceColor fallback) {
    return PaletteRaceColor(f.pictures->racePalette, index, fallback);
}

int Clamp(int s) {
    return std::clamp(s, 0, kRoadSegments - 1);
}

struct RowRules {
    bool game2Forms = false; // game 2's projections and edges
    bool road2 = false;      // the game-2 road race's curve clamp
    int lastEighthRow = 7;   // rows after it leave out the eighth
};

void BuildRows(const RaceFrame& f, MirrorRow* rows, int count, const RowRules& rules) {
    const vlrace::CarState& me = f.player;
    const int seg0 = Clamp(me.segment);
    const int verge = f.Game2RoadView() ? 200 : 400;
    const int base = 1900 - FallDrop(f.fallCounter);
    for (int l = 0; l < count; ++l) {
        const int s = Clamp(seg0 - l);
        const int depth = l == 0 ? 8 : 8 * l + (l <= rules.lastEighthRow ? me.eighth : 0);
        const int relElevation = f.Grudge() ? 0 : f.Elevation(s) - me.elevation;
        int relCurve = f.Heading(s) - me.heading;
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
        r.xOuterLeft = X(1500 - verge);
        r.xOuterRight = X(3300 + verge);
        r.xWide = X(4 * verge + 3300);
        r.yUpper = Y(1900);
        r.yMiddle = Y(1950);
        const int b = Clamp(seg0 + l);
        r.yBankLeft = Y(2000 - f.road->leftBank[static_cast<std::size_t>(b)]);
        r.yBankRight = Y(2000 - f.road->rightBank[static_cast<std::size_t>(b)]);
    }
}

// Edge slopes in sixteenths of a column per row, in 16 bits.
int Slope(int nearX, int farX, int nearY, int farY) {
    const int16_t dy = I16(nearY - farY);
    return dy == 0 ? 0 : I16(I16((nearX - farX) * 16) / dy);
}

struct StripEdges {
    int l, r, ol, orr; // sixteenths
    int sl, sr, sol, sor;
};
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

// A city's pavements either side of a strip's row; a side whose flag 0x80 is set is half grass
// next to the road.
struct RowEdges {
    int l, r, ol, orr;
};
void CityPavements(const MirrorPainter& mp, int left, int right, RowEdges x, int y, RaceColor pavement,
                   RaceColor grass) {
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

// The centre dash of a strip's row, then the edges one row nearer; the outer edges move only
// where the strip draws by them.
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

RaceColor DashColour(const RaceFrame& f, int flags) {
    const bool dosLines = f.Game2Dos() || (f.Game1Dos() && !f.Grudge());
    if (dosLines)
        return DosTableColor(flags & RoadFlag::dashW ? 15 : 4);
    const RaceColor yellow = PackRaceColor(235, 215, 40);
    const RaceColor white = PackRaceColor(235, 235, 235);
    // Game 2 and the grudge run paint the centre dashes white.
    const bool whiteDash = f.game == 1 || f.Grudge();
    if (flags & RoadFlag::dashW)
        return whiteDash ? yellow : white;
    return whiteDash ? white : yellow;
}

// Game 2's road race: the banks and walls beside the road of strip v.
void DrawWalls(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow* rows, int v, int S) {
    const bool dos = f.dosArt != 0;
    const RaceColor colour = Game2BankColor(f);
    const SDL_Rect& clip = dos ? kMirrorDosClip : kMirrorRect;
    const MirrorRow& nearRow = rows[v - 1];
    const MirrorRow& farRow = rows[v];
    const MirrorRow& nn = rows[std::max(0, v - 2)];
    const int fall = f.fallSide;
    for (const bool left : {true, false}) {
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
        if (v == 1 && inside(outF)) {
            mp.Polygon({{E, bankN}, {outF, farRow.y}, {E, farRow.y}}, colour, clip);
        } else if (v >= 2 && (left ? nn.yBankLeft : nn.yBankRight) == nn.y && inside(outN)) {
            mp.Polygon({{E, bankN}, {outN, nearRow.y}, {E, nearRow.y}}, colour, clip);
        }
    }
}

// Game 2's DOS art: the town's blocks beside a city strip.
void DrawCityBlocks(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow& nearRow,
                    const MirrorRow& farRow, int S) {
    const int nextF = f.Flags(S + 1);
    for (const bool left : {true, false}) {
        const int objs = left ? f.LeftObjects(S) : f.RightObjects(S);
        const int nextObjs = left ? f.LeftObjects(S + 1) : f.RightObjects(S + 1);
        const int oN = left ? nearRow.xOuterLeft : nearRow.xOuterRight;
        const int oF = left ? farRow.xOuterLeft : farRow.xOuterRight;
        const RaceColor front = DosTableColor(objs & 0x10 ? 2 : 3);
        if (left)
            mp.Polygon({{oN, nearRow.y}, {oF, farRow.y}, {oF, farRow.yUpper}, {oN, nearRow.yUpper}}, front,
                       kMirrorDosClip);
        else
            mp.Polygon({{oF, farRow.y}, {oN, nearRow.y}, {oN, nearRow.yUpper}, {oF, farRow.yUpper}}, front,
                       kMirrorDosClip);
        if (objs & 4) {
            const int div = left ? 2 : 1;
            const int fTop = farRow.yUpper + (farRow.yUpper - farRow.y) / div;
            const int nTop = nearRow.yUpper + (nearRow.yUpper - nearRow.y) / div;
            mp.Polygon({{oN, nearRow.yUpper}, {oF, farRow.yUpper}, {oF, fTop}, {oN, nTop}}, DosTableColor(4),
                       kMirrorDosClip);
        }
        if (nextF & RoadFlag::side) {
            const int edge = left ? 240 : 319;
            mp.Span(edge, oN, nearRow.y - 1, DosTableColor(4));
            for (int y = nearRow.yUpper; y <= nearRow.y - 2; ++y)
                mp.Span(edge, oN, y, DosTableColor(2));
        }
        if ((objs & 4) && !(nextObjs & 4)) {
            if (left && oN < oF) {
                for (int y = nearRow.yUpper - ((nearRow.y - nearRow.yUpper) >> 1); y <= nearRow.yUpper - 1;
                     ++y)
                    mp.Span(2 * oN - oF, oN - 1, y, DosTableColor(2));
            } else if (!left && oF < oN) {
                for (int y = 2 * nearRow.yUpper - nearRow.y; y <= nearRow.yUpper - 1; ++y)
                    mp.Span(oN + 1, 2 * oN - oF, y, DosTableColor(2));
            }
        }
    }
}

int ArchTop(const MirrorRow& r) {
    return I16(r.y - 4 * (r.y - r.yUpper));
}

// Game 2's DOS art: tunnels, the right drop's rail and the grudge run's start stripes.
void DrawGame2DosExtras(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow* rows, int v, int S,
                        int seg0) {
    const MirrorRow& nearRow = rows[v - 1];
    const MirrorRow& farRow = rows[v];
    const int F = f.Flags(S);
    int m[16] = {};
    m[0] = rows[0].yMiddle;
    for (int k = 1; k <= 7; ++k)
        m[2 * k - 1] = m[2 * k] = rows[k].yMiddle;
    if (f.Game2RoadView()) {
        const int nT = ArchTop(nearRow), fT = ArchTop(farRow);
        const RaceColor red = DosTableColor(10);
        if ((F & 0x80) && (f.Flags(S + 1) & 0x80) && (f.Flags(S + 2) & 0x80)) {
            const bool alt = (seg0 - v) % 2 != 0 && v <= 3;
            for (int p = 2; p >= 1; --p) {
                mp.Line(nearRow.xLeft - p, nT, nearRow.xLeft - p, nearRow.y, red, kMirrorDosClip);
                mp.Line(nearRow.xRight + p, nT, nearRow.xRight + p, nearRow.y, red, kMirrorDosClip);
                mp.Line(nearRow.xLeft, nT + p - 1, nearRow.xRight, nT + p - 1, red, kMirrorDosClip);
                for (const int side : {-1, 1}) {
                    const int ne = (side < 0 ? nearRow.xLeft : nearRow.xRight) + side * p;
                    const int fe = (side < 0 ? farRow.xLeft : farRow.xRight) + side * p;
                    mp.Line(ne, alt ? nT : nearRow.y, fe, alt ? farRow.y : fT, red, kMirrorDosClip);
                    mp.Line(ne, nT, fe, fT, red, kMirrorDosClip);
                    mp.Line(ne, nearRow.y, fe, farRow.y, red, kMirrorDosClip);
                }
            }
        }
        if ((F & 0x80) && !(f.Flags(S - 1) & 0x80)) {
            for (int p = 2; p >= 1; --p) {
                mp.Line(farRow.xLeft - p, fT, farRow.xLeft - p, farRow.y, red, kMirrorDosClip);
                mp.Line(farRow.xRight + p, fT, farRow.xRight + p, farRow.y, red, kMirrorDosClip);
                mp.Line(farRow.xLeft, fT + p - 1, farRow.xRight, fT + p - 1, red, kMirrorDosClip);
            }
        }
        if ((f.RightObjects(S) & 0x8000) && !(F & 0x80)) {
            const RaceColor face = DosTableColor(5), edge = DosTableColor(2);
            const int oN = nearRow.xOuterRight, oF = farRow.xOuterRight;
            // Each art as written: the DOS test counts from the drop's segment plus seven.
            if ((f.state->dropStartSegment - v - seg0 + 7) % 2 != 0) {
                const int x = oN + (-10 / (v + 1));
                mp.Polygon({{x, m[v - 1] - 1}, {x, nearRow.y}, {oN, nearRow.y}, {oN, m[v - 1] - 1}}, face,
                           kMirrorDosClip);
                mp.Line(x, m[v - 1] - 1, x, nearRow.y, edge, kMirrorDosClip);
                mp.Line(oN, m[v - 1] - 1, oN, nearRow.y, edge, kMirrorDosClip);
            }
            mp.Polygon({{oF, farRow.yUpper - 1}, {oF, m[v]}, {oN, m[v - 1]}, {oN, nearRow.yUpper - 1}}, face,
                       kMirrorDosClip);
            mp.Line(oF, farRow.yUpper - 1, oN, nearRow.yUpper - 1, edge, kMirrorDosClip);
            mp.Line(oF, m[v], oN, m[v - 1], edge, kMirrorDosClip);
        }
    }
    if (f.objectMask & 6) {
        const int d = std::abs(f.startSegment + 7 - v - seg0);
        const RaceColor c = DosTableColor(d % 10 < 5 ? 11 : 4);
        mp.Polygon({{farRow.xRight, m[v]},
                    {farRow.xRight, farRow.y},
                    {nearRow.xRight, nearRow.y},
                    {nearRow.xRight, m[v - 1]}},
                   c, kMirrorDosClip);
        mp.Polygon({{farRow.xLeft, m[v]},
                    {farRow.xLeft, farRow.y},
                    {nearRow.xLeft, nearRow.y},
                    {nearRow.xLeft, m[v - 1]}},
                   c, kMirrorDosClip);
    }
}

// The opponent car behind, in the strip of its distance.
struct OpponentBehind {
    bool shown = false;
    int strip = -1;
};
OpponentBehind OpponentStrip(const RaceFrame& f) {
    const int view = f.opponentView;
    if (!f.opponentPresent || f.opponentHidden || view <= 8 || view > 12)
        return {};
    return {true, f.player.segment - f.opponent.segment};
}

void DrawOpponentBehind(const MirrorPainter& mp, const RaceFrame& f, bool game2Forms, int curveExtra) {
    const Bitmap* sprite = f.pictures->opponent[static_cast<std::size_t>(f.opponentView)];
    if (!HasPicture(sprite))
        return;
    const vlrace::CarState& me = f.player;
    const vlrace::CarState& op = f.opponent;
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
    return f.cruising && HasPicture(p.destination) ? p.destination : p.archBannerA;
}

// Game 1's Amiga art: the arch over strip v and the roadside sprites beside it.
void DrawGame1Objects(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow& far, int v, int L, int R,
                      int F) {
    if (F & RoadFlag::side)
        return;
    const bool city = (F & RoadFlag::city) != 0;
    if (F & RoadFlag::arch) {
        const int top = ArchTop(far);
        const RaceColor red = PackRaceColor(180, 32, 32);
        mp.FillRect(far.xLeft, far.xLeft, top, far.y, red);
        mp.FillRect(far.xRight, far.xRight, top, far.y, red);
        mp.FillRect(far.xLeft + 1, far.xRight - 1, top, top, red);
        const int cx = (far.xLeft + far.xRight) >> 1;
        if (F & 0x1000)
            mp.RoadsideSprite(13, cx, top, v + 5);
        else if (F & 0x2000)
            mp.SheetSprite(ArchSign(f), cx, top, v + 5);
        else if (city)
            mp.SheetSprite(f.pictures->mirrorSigns[F & 0x4000 ? 0 : 1], cx, top, v + 5);
        else
            mp.RoadsideSprite(F & 0x4000 ? 12 : 14, cx, top, v + 5);
    }
    if (v > 6)
        return;
    const int n = v + 5, y = far.y;
    const int xL = far.xLeft, xR = far.xRight, oL = far.xOuterLeft, oR = far.xOuterRight;
    auto k = [&](int kind, int x) { mp.RoadsideSprite(kind, x, y, n); };
    if (L & 0x20)
        k(0, city ? xL : oL);
    if (L & 0x100)
        k(4, city ? xL : (L & 0x200 ? 2 * oL - xL : oL));
    if (L & 0x800)
        k(3, xL);
    if (L & 0x1000)
        k(6, xL);
    if (!city) {
        if (L & 1)
            k(1, xL);
        if (L & 4)
            k(7, xL);
        if (L & 8)
            k(8, xL);
        if (L & 0x40)
            k(10, oL - ((xL - oL) >> 1));
        if (L & 0x80)
            k(11, oL);
        if (R & 1)
            k(1, xR);
        if (R & 4)
            k(7, xR);
        if (R & 8)
            k(8, xR);
        if (R & 0x40)
            k(10, oR);
        if (R & 0x80)
            k(11, oR + ((oR - xR) >> 1));
        if (F & RoadFlag::sign)
            k(9, xR);
    } else {
        if (L & 0x40)
            k(2, xL);
        if (R & 0x40)
            k(2, xR);
    }
    if (R & 0x20)
        k(0, city ? xR : oR);
    if (R & 0x100)
        k(4, city ? xR : (R & 0x200 ? 2 * oR - xR : oR));
    if (R & 0x2000)
        k(18, xR);
    if (R & 0x4000)
        k(19, xR);
    if (R & 0x800)
        k(3, xR);
    if (R & 0x1000)
        k(6, xR);
    if (F & RoadFlag::spr5)
        k(5, xR);
    if (F & RoadFlag::curveL)
        k(16, xR);
    if (F & RoadFlag::curveR)
        k(17, xR);
    if (F & RoadFlag::narrowWarn)
        k(15, xR);
}

void DrawCommon(RaceFrame& f) {
    const MirrorPainter mp(f);
    const bool g2dos = f.Game2Dos();
    const bool road2 = g2dos && f.Game2RoadView();
    MirrorRow rows[8];
    BuildRows(f, rows, 8, {g2dos, road2, g2dos ? 4 : 7});
    const RacePictures& pics = *f.pictures;

    if (f.Game1Dos()) {
        CopyPictureRect(f.target, pics.dosMirrorBackdrop, 0, 0, 1 << 14, 1 << 14, 240, 4);
    } else if (g2dos) {
        CopyPictureRect(f.target, pics.dosPicture ? pics.dosPicture(2005) : nullptr, 0, 2, 80, 25, 240, 6);
        const int B = rows[7].y - (road2 ? 10 : 2);
        const int top = std::max(B, 22), bottom = std::min(43, B + (road2 ? 20 : 2));
        if (top < bottom && pics.dosPicture)
            CopyPictureRect(f.target, pics.dosPicture(road2 ? 2037 : 2063), 0, top - B, 80, bottom - top, 240,
                            top - 14);
    } else {
        mp.FillRect(242, 317, 22, 43, kBlack);
    }
    if (!g2dos && HasPicture(pics.mirrorPicture)) {
        const SDL_Surface* s = pics.mirrorPicture->GetSurface();
        mp.Blit(pics.mirrorPicture, {0, 0, I16(s->w), I16(std::min(2, s->h))}, 240, rows[7].y - 2);
    }

    const RaceColor grass = Dos(f, kRaceGreenAmiga, 9);
    const RaceColor pavement = Dos(f, PackRaceColor(170, 170, 170), 4);
    const RaceColor road = Dos(f, kBlack, 1);
    const int seg0 = Clamp(f.player.segment);
    const int leftLimit = g2dos ? 240 : 242, rightLimit = g2dos ? 319 : 317;
    const OpponentBehind opponent = OpponentStrip(f);
    for (int v = 7; v >= 1; --v) {
        const MirrorRow& farRow = rows[v];
        const MirrorRow& nearRow = rows[v - 1];
        const int S = Clamp(seg0 - v - 1);
        const int F = f.Flags(S), L = f.LeftObjects(S), R = f.RightObjects(S);
        const bool city = (F & RoadFlag::city) != 0;
        const bool citySide = city && (F & RoadFlag::side);
        if (road2 && !(F & 0x80))
            DrawWalls(mp, f, rows, v, S);
        if (g2dos && city && !(F & RoadFlag::side))
            DrawCityBlocks(mp, f, nearRow, farRow, S);
        if (!citySide) {
            StripEdges e = EdgesOf(nearRow, farRow);
            const RaceColor dash = DashColour(f, F);
            for (int i = 0, y = farRow.y; i < nearRow.y - farRow.y && y <= 43; ++i, ++y) {
                const int xl = e.l >> 4, xr = e.r >> 4, ol = e.ol >> 4, orr = e.orr >> 4;
                if (!city && !road2) {
                    mp.Span(leftLimit, xl, y, grass);
                    mp.Span(xr, rightLimit, y, grass);
                    mp.Span(xl, xr, y, road);
                } else if (!city) {
                    if (!(F & 0x80)) {
                        mp.Span(ol - 6, xl, y, DosTableColor(2));
                        mp.Span(xr, orr + 6, y, DosTableColor(2));
                    }
                    if (nearRow.yBankLeft == nearRow.y)
                        mp.Span(240, xl, y, grass);
                    if (nearRow.yBankRight == nearRow.y)
                        mp.Span(xr, 319, y, grass);
                    mp.Span(xl, xr, y, road);
                } else {
                    CityPavements(mp, L, R, {xl, xr, ol, orr}, y, pavement, grass);
                }
                FinishStripRow(mp, e, F, y, dash, city || road2);
            }
        }
        if (f.dosArt == 0) {
            DrawGame1Objects(mp, f, farRow, v, L, R, F);
        } else {
            const DosMirrorStrip strip{v,
                                       S,
                                       farRow.y,
                                       ArchTop(farRow),
                                       farRow.xLeft,
                                       farRow.xRight,
                                       farRow.xOuterLeft,
                                       farRow.xOuterRight,
                                       farRow.xWide,
                                       L,
                                       R,
                                       F};
            if (f.Game1Dos()) {
                DrawGame1DosMirrorObjects(f, strip);
            } else {
                DrawGame2DosMirrorObjects(f, strip);
                if (!citySide)
                    DrawGame2DosExtras(mp, f, rows, v, S, seg0);
            }
        }
        if (opponent.shown && opponent.strip == v)
            DrawOpponentBehind(mp, f, g2dos, 0);
    }
}

void Game2Gate(const MirrorPainter& mp, int x, int y, int n, int d) {
    n = std::clamp(n, 0, 10);
    const GateStep step = kStartGateSteps[static_cast<std::size_t>(n)];
    const int rise = step.a, width = step.b;
    mp.RoadsideSprite(8, x, y, n);
    mp.RoadsideSprite(7, x + d * width, y, n);
    mp.RoadsideSprite(8, x + d * (width + kStartGateGaps[static_cast<std::size_t>(n)].a), y, n);
    mp.RoadsideSprite(7, x + d * (width >> 1), y - rise, n + 2);
    mp.RoadsideSprite(8, x + d * (kStartGateGaps[static_cast<std::size_t>(n + 2)].b + (width >> 1)), y - rise,
                      n + 2);
}

void DrawGame2Sprites(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow& far, int v, int S, int L,
                      int R, int F, bool nbL, bool nbR) {
    const bool road = f.Game2RoadView();
    const bool drag = f.simRaceType == vlrace::kSimDrag;
    const bool rr = f.Grudge();
    const bool city = (F & RoadFlag::city) != 0;
    const int n = (v >> 1) + 6, y = far.y;
    const int xL = far.xLeft, xR = far.xRight, oL = far.xOuterLeft, oR = far.xOuterRight, xW = far.xWide;
    const int hz = xL + (I16(f.Hazard(S) * I16(xR - xL)) >> 4);
    auto k = [&](int kind, int x) { mp.RoadsideSprite(kind, x, y, n); };
    if (!road && (L & 0x20))
        k(0, xL);
    if (L & 0x100) {
        if (city)
            k(4, xL);
        else if (!road || nbL)
            k(road ? 20 : 4, L & 0x200 ? 2 * oL - xL : oL);
    }
    if (!drag && !rr) {
        if (L & 0x800)
            k(3, xL);
        if (L & 0x1000)
            k(6, xL);
    }
    if (!rr && nbL && (L & 1))
        k(1, xL);
    if (!rr && nbR && (R & 1))
        k(1, xR);
    if ((!road || nbL) && (L & 0x40))
        k(10, oL);
    if ((!road || nbL) && !city && (L & 0x80))
        k(road ? 21 : 11, L & 2 ? (oL + 242) >> 1 : oL);
    if ((!road || nbR) && (R & 0x40))
        k(10, oR);
    if ((!road || nbR) && !city && (R & 0x80))
        k(road ? 21 : 11, R & 2 ? (xW + 317) >> 1 : oR);
    if (road) {
        if (L & 0x10)
            Game2Gate(mp, xL, y, n, 1);
        if (R & 0x10)
            Game2Gate(mp, xR, y, n, -1);
    }
    if (!city && (drag || nbL)) {
        if (L & 4)
            k(7, oL);
        if (L & 8)
            k(8, oL);
    }
    if (!city && (drag || nbR)) {
        if (R & 4)
            k(7, oR);
        if (R & 8)
            k(8, oR);
    }
    if (city) {
        if (L & 0x40)
            k(2, xL);
        if (R & 0x40)
            k(2, xR);
    }
    if (!city && (F & RoadFlag::sign) && (!road || nbR) && !rr)
        k(9, oR - ((xR - xL) >> 4));
    if (!road && (R & 0x20))
        k(0, xR);
    if (R & 0x100) {
        if (city)
            k(4, xR);
        else if (!road || nbR)
            k(road ? 20 : 4, R & 0x200 ? 2 * oR - xR : oR);
    }
    if (R & 0x2000)
        k(18, xR);
    if (R & 0x4000)
        k(19, xR);
    if (R & 0x800)
        k(3, xR);
    if (R & 0x1000)
        k(6, xR);
    if (!drag && !rr && (F & RoadFlag::side))
        k(7, hz);
    if (road && (F & 0x1000))
        k(22, hz);
    if (F & RoadFlag::spr5)
        k(5, xR);
    if (F & RoadFlag::curveL)
        k(16, xR);
    if (F & RoadFlag::curveR)
        k(17, xR);
    if (F & RoadFlag::narrowWarn)
        k(15, xR);
}

void DrawGame2(RaceFrame& f) {
    const MirrorPainter mp(f);
    const bool road = f.Game2RoadView();
    MirrorRow rows[9];
    BuildRows(f, rows, 9, {true, road, 5});
    const RacePictures& pics = *f.pictures;
    const RaceColor black = Entry(f, 0, kBlack);
    mp.FillRect(242, 317, 22, 43, black);
    if (const Bitmap* back = road ? pics.mirrorRoadBackdrop : pics.mirrorPicture; HasPicture(back)) {
        const SDL_Surface* s = back->GetSurface();
        mp.Blit(back, {0, 0, I16(s->w), I16(std::min(road ? 21 : 2, s->h))}, 240,
                rows[7].y - (road ? 10 : 2));
    }
    const RaceColor pavement = Entry(f, 3, PackRaceColor(170, 170, 170));
    const RaceColor verge = Entry(f, 4, PackRaceColor(136, 85, 0));
    const RaceColor finishRoad = Entry(f, 12, PackRaceColor(170, 170, 170));
    const RaceColor grass = Entry(f, 14, kRaceGreenAmiga);
    const RaceColor red = Entry(f, 15, PackRaceColor(204, 34, 34));
    const int seg0 = Clamp(f.player.segment);
    const OpponentBehind opponent = OpponentStrip(f);
    for (int v = 8; v >= 1; --v) {
        const MirrorRow& farRow = rows[v];
        const MirrorRow& nearRow = rows[v - 1];
        const int S = Clamp(seg0 - v - 1);
        const int F = f.Flags(S), L = f.LeftObjects(S), R = f.RightObjects(S);
        const int Fm = f.Flags(S - 1);
        const bool city = (F & RoadFlag::city) != 0;
        const bool citySide = city && (F & RoadFlag::side);
        const bool nbL = nearRow.yBankLeft == nearRow.y, nbR = nearRow.yBankRight == nearRow.y;
        if (road && !(F & 0x80))
            DrawWalls(mp, f, rows, v, S);
        const bool finish = (F & RoadFlag::dashW) && seg0 >= (road ? 941 : 361);
        const RaceColor dash =
            f.Grudge() && f.startSegment + 4 >= seg0 - v ? verge : Entry(f, 10, PackRaceColor(240, 240, 240));
        const bool verges = road && !(F & 0x80) && f.player.elevation >= f.Elevation(seg0) - 11;
        if (!citySide) {
            StripEdges e = EdgesOf(nearRow, farRow);
            for (int i = 0, y = farRow.y; i < nearRow.y - farRow.y && y <= 43; ++i, ++y) {
                const int xl = e.l >> 4, xr = e.r >> 4, ol = e.ol >> 4, orr = e.orr >> 4;
                if (!city) {
                    if (verges) {
                        mp.Span(ol - 6, xl, y, verge);
                        mp.Span(xr, orr + 6, y, verge);
                    }
                    if (!(road && !nbL))
                        mp.Span(242, xl, y, grass);
                    if (!(road && !nbR))
                        mp.Span(xr, 317, y, grass);
                    mp.Span(xl, xr, y, finish ? finishRoad : black);
                } else {
                    CityPavements(mp, L, R, {xl, xr, ol, orr}, y, pavement, grass);
                }
                FinishStripRow(mp, e, F, y, dash, city);
            }
            if ((F & RoadFlag::arch) && !f.Grudge() && !road) {
                const int top = ArchTop(farRow);
                mp.FillRect(farRow.xLeft, farRow.xLeft, top, farRow.y, red);
                mp.FillRect(farRow.xRight, farRow.xRight, top, farRow.y, red);
                mp.FillRect(farRow.xLeft + 1, farRow.xRight - 1, top, top, red);
                const int cx = (farRow.xLeft + farRow.xRight) >> 1;
                if (F & 0x1000)
                    mp.RoadsideSprite(13, cx, top, v + 5);
                else if (F & 0x2000)
                    mp.SheetSprite(ArchSign(f), cx, top, v + 5);
                else if (city)
                    mp.SheetSprite(pics.mirrorSigns[F & 0x4000 ? 0 : 1], cx, top, v + 5);
                else
                    mp.RoadsideSprite(F & 0x4000 ? 12 : 14, cx, top, v + 5);
            }
            if (v <= 6)
                DrawGame2Sprites(mp, f, farRow, v, S, L, R, F, nbL, nbR);
            const int starter = f.state->starterSegment;
            if ((f.simRaceType == vlrace::kSimDrag || road) && starter >= 0 && seg0 - starter == v)
                DrawStarter(f, v - 1, (farRow.xLeft + farRow.xRight) >> 1, farRow.y - 14, false, kMirrorRect);
            if (road && !city) {
                const int nT = ArchTop(nearRow), fT = ArchTop(farRow);
                auto frameAt = [&](const MirrorRow& r, int top) {
                    mp.FillRect(r.xLeft, r.xLeft, top, r.y, red);
                    mp.FillRect(r.xRight, r.xRight, top, r.y, red);
                    mp.FillRect(r.xLeft + 1, r.xRight - 1, top, top, red);
                };
                if ((F & 0x80) && (f.Flags(S + 1) & 0x80) && (f.Flags(S + 2) & 0x80)) {
                    frameAt(nearRow, nT);
                    const bool low = (seg0 - v) % 2 == 0 || v > 3;
                    for (const int side : {-1, 1}) {
                        const int ne = (side < 0 ? nearRow.xLeft : nearRow.xRight) + side;
                        const int fe = (side < 0 ? farRow.xLeft : farRow.xRight) + side;
                        if (low)
                            mp.Line(ne, nearRow.y, fe, fT, red, kMirrorRect);
                        else
                            mp.Line(ne, nT, fe, farRow.y, red, kMirrorRect);
                        mp.Line(ne, nT, fe, fT, red, kMirrorRect);
                        mp.Line(ne, nearRow.y, fe, farRow.y, red, kMirrorRect);
                    }
                }
                if ((F & 0x80) && !(Fm & 0x80))
                    frameAt(farRow, fT);
                if ((R & 0x8000) && !(F & 0x80)) {
                    const int oN = nearRow.xOuterRight, oF = farRow.xOuterRight;
                    // Each art as written: the Amiga test counts from the drop's row.
                    if ((f.state->dropStartRow - v - seg0) % 2 != 0) {
                        const int w = 10 / (v + 1);
                        mp.Polygon({{oN - w, nearRow.yMiddle - 1},
                                    {oN - w, nearRow.y},
                                    {oN, nearRow.y},
                                    {oN, nearRow.yMiddle - 1}},
                                   verge, kMirrorRect);
                    }
                    mp.Polygon({{oF, farRow.yUpper - 1},
                                {oF, farRow.yMiddle},
                                {oN, nearRow.yMiddle},
                                {oN, nearRow.yUpper - 1}},
                               pavement, kMirrorRect);
                    mp.Line(oF, farRow.yUpper - 1, oN, nearRow.yUpper - 1, verge, kMirrorRect);
                    mp.Line(oF, farRow.yMiddle, oN, nearRow.yMiddle, verge, kMirrorRect);
                }
            }
        }
        if (opponent.shown && opponent.strip == v)
            DrawOpponentBehind(mp, f, true, 10);
    }
}

void DrawAqueductMirror(RaceFrame& f) {
    RaceDrawState& st = *f.state;
    for (int y = 8; y <= 29; ++y)
        for (int x = 242; x <= 317; ++x)
            PutRacePixel(f.target, x, y, kBlack);
    const AqueductSection* S = st.sections.mirror.data();
    const AqueductSection& last = S[kAqueductMirrorSections - 1];
    const int angle = st.aqueductAngle;
    AqueductPainter p;
    p.target = f.target;
    p.transform = MakeTransform((last.leftFloorX + last.rightFloorX) >> 1, last.floorY, angle);
    p.angle = angle;
    p.game2Dos = f.Game2Dos();
    p.palette = &f.pictures->racePalette;
    p.pictures = &f.pictures->aqueduct;
    p.shapeSets = f.pictures->dosShapeSets;

    AqueductStar stars[12];
    const int count = MirrorStars((2 * f.player.heading) % 320, p.transform, 0, stars, 12);
    for (int i = 0; i < count; ++i) {
        ScreenPoint q{stars[i].x, stars[i].y - 14};
        if (angle != 0)
            q = Rotate(p.transform, q.x, q.y);
        if (q.x < kMirrorRect.x || q.x >= kMirrorRect.x + kMirrorRect.w || q.y < kMirrorRect.y ||
            q.y >= kMirrorRect.y + kMirrorRect.h)
            continue;
        const RaceColor c = p.game2Dos ? DosTableColor(stars[i].kind == 10 ? 2 : 5)
                                       : Entry(f, stars[i].kind, PackRaceColor(170, 170, 170));
        PutRacePixel(f.target, q.x, q.y, c);
    }
    if (f.channel)
        DrawAqueductChannel(p, S, 8, *f.channel, kChannelSegments, st.sections.mirrorSegment + 1, kMirrorRect,
                            false);

    const int starter = st.starterSegment;
    const int d = f.simPlayerSegment - starter - 1;
    if (starter >= 0 && d >= 0 && d <= 7) {
        const int y = S[d].floorY;
        const AqueductSection& s8 = S[8];
        const AqueductSection& s0 = S[0];
        int x = s0.floorY == s8.floorY
                    ? s0.stripeLeftX
                    : s8.stripeLeftX +
                          (y - s8.floorY) * (s0.stripeLeftX - s8.stripeLeftX) / (s0.floorY - s8.floorY);
        x += 1;
        ScreenPoint q{x, y};
        if (angle != 0)
            q = Rotate(p.transform, x, y);
        DrawStarter(f, d, q.x, q.y, true, kMirrorRect);
    }
    const int view = f.opponentView;
    if (f.opponentPresent && !f.opponentHidden && view > 8 && f.hooks && f.hooks->aqueductOpponent)
        f.hooks->aqueductOpponent(view);
}

} // namespace

void DrawMirrorView(RaceFrame& frame) {
    if (!frame.target.surface || !frame.pictures || !frame.state || !frame.road)
        return;
    if (frame.aqueduct)
        DrawAqueductMirror(frame);
    else if (frame.game == 1 && !frame.Game2Dos())
        DrawGame2(frame);
    else
        DrawCommon(frame);
}
