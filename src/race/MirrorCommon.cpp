// The mirror of game 1 in either art and of game 2 in the DOS art: the road's strips, the town's
// blocks and tunnels of game 2's DOS art, game 1's Amiga arches and roadside sprites, and the
// DOS art's objects.
#include "race/DosScenery.h"
#include "race/MirrorViewInternal.h"
#include "race/RaceFrame.h"

#include <algorithm>
#include <cstdlib>

using namespace mirrorview;

namespace {

// Colours for game 1 come in pairs: a fixed value for the Amiga art and an index for the DOS
// table. A nonzero dosArt picks the index, so callers can name both and leave the choice here.
RaceColor Dos(const RaceFrame& f, RaceColor amiga, int index) {
    return f.dosArt != 0 ? DosTableColor(index) : amiga;
}

RaceColor DashColour(const RaceFrame& f, int flags) {
    const bool dosLines = f.Game2Dos() || (f.Game1Dos() && !f.Grudge());
    // Game 1's DOS art on the grudge run does not take this branch and uses the packed yellow and
    // white below.
    if (dosLines)
        return DosTableColor(flags & RoadFlag::dashW ? 15 : 4);
    const RaceColor yellow = PackRaceColor(235, 215, 40);
    const RaceColor white = PackRaceColor(235, 235, 235);
    // Game 2 and the grudge run paint the centre dashes white.
    const bool whiteDash = f.game == 1 || f.Grudge();
    // The flag swaps the pair rather than naming one colour. With white centre dashes a flagged
    // segment turns yellow, and with yellow centre dashes it turns white.
    if (flags & RoadFlag::dashW)
        return whiteDash ? yellow : white;
    return whiteDash ? white : yellow;
}

// Game 2's DOS art: the town's blocks beside a city strip.
void DrawCityBlocks(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow& nearRow,
                    const MirrorRow& farRow, int S) {
    // S falls as v grows, so S + 1 is the strip one step nearer to the player. It is drawn after
    // this one and tells whether the row of blocks ends here.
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
        // Bit 4 adds an upper part above the front. The difference yUpper - y is negative, so
        // adding it moves up: with y 40 and yUpper 30 the left side tops out at 30 - 10 / 2 = 25,
        // and the right side, with div 1, at 20.
        if (objs & 4) {
            const int div = left ? 2 : 1;
            const int fTop = farRow.yUpper + (farRow.yUpper - farRow.y) / div;
            const int nTop = nearRow.yUpper + (nearRow.yUpper - nearRow.y) / div;
            mp.Polygon({{oN, nearRow.yUpper}, {oF, farRow.yUpper}, {oF, fTop}, {oN, nTop}}, DosTableColor(4),
                       kMirrorDosClip);
        }
        // When the nearer segment has the side flag, the block's end face shows. It fills from the
        // near corner out to the window's border, with the lowest row in colour 4 and the rest in
        // colour 2.
        if (nextF & RoadFlag::side) {
            const int edge = left ? 240 : 319;
            mp.Span(edge, oN, nearRow.y - 1, DosTableColor(4));
            for (int y = nearRow.yUpper; y <= nearRow.y - 2; ++y)
                mp.Span(edge, oN, y, DosTableColor(2));
        }
        // The upper part stops at this strip, so its end face needs filling too. It reaches as far
        // beyond oN as the strip itself is wide: oN 250 and oF 256 give columns 244 to 249. The
        // row ranges repeat the half height on the left and the full height on the right used
        // above.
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

// Game 2's DOS art: tunnels, the right drop's rail and the grudge run's start stripes.
void DrawGame2DosExtras(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow* rows, int v, int S,
                        int seg0) {
    const MirrorRow& nearRow = rows[v - 1];
    const MirrorRow& farRow = rows[v];
    const int F = f.Flags(S);
    // The middle heights are stored in pairs: m[1] and m[2] hold row 1, m[3] and m[4] hold row 2.
    // So m[v] is the height of row (v + 1) / 2, and strip 7 reads row 4. The last index written is
    // 14.
    int m[16] = {};
    m[0] = rows[0].yMiddle;
    for (int k = 1; k <= 7; ++k)
        m[2 * k - 1] = m[2 * k] = rows[k].yMiddle;
    if (f.Game2RoadView()) {
        const int nT = ArchTop(nearRow), fT = ArchTop(farRow);
        const RaceColor red = DosTableColor(10);
        // The near frame and the beams to the far one need bit 0x80 on this strip and on the next
        // two nearer ones, so they stop short of the tunnel's near end.
        if ((F & 0x80) && (f.Flags(S + 1) & 0x80) && (f.Flags(S + 2) & 0x80)) {
            // The diagonal follows seg0 - v, which names a road segment, so its direction stays
            // with that segment as the player moves on. Beyond strip 3 it always runs from the
            // near foot to the far top.
            const bool alt = (seg0 - v) % 2 != 0 && v <= 3;
            // Two passes make each beam two pixels thick, growing outwards from the road edges so
            // that the road's width stays free.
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
        // The segment behind has no tunnel, so this strip is the tunnel's farthest part and gets a
        // closing frame at its far row.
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
                // The post narrows with distance, and the division drops the fraction: 5 columns
                // at strip 1, 3 at strip 2 and 1 at strip 7.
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
        // Taking the distance before the remainder keeps the remainder from going negative. The
        // stripes change every five segments, except around the zero point, where distances -4 to
        // 4 share one colour over nine segments.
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

// Game 1's Amiga art: the arch over strip v and the roadside sprites beside it.
void DrawGame1Objects(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow& far, int v, int L, int R,
                      int F) {
    // A strip with the side flag shows neither arch nor sprites, in town or out of it.
    if (F & RoadFlag::side)
        return;
    const bool city = (F & RoadFlag::city) != 0;
    if (F & RoadFlag::arch) {
        const int top = ArchTop(far);
        const RaceColor red = PackRaceColor(180, 32, 32);
        mp.FillRect(far.xLeft, far.xLeft, top, far.y, red);
        mp.FillRect(far.xRight, far.xRight, top, far.y, red);
        // The crossbar leaves out the two outer columns, which the uprights have already painted.
        mp.FillRect(far.xLeft + 1, far.xRight - 1, top, top, red);
        const int cx = (far.xLeft + far.xRight) >> 1;
        // The order of the tests decides which sign hangs on the arch: 0x1000 wins over 0x2000,
        // and 0x4000 only counts when both are clear, where it picks one of two variants.
        if (F & 0x1000)
            mp.RoadsideSprite(13, cx, top, v + 5);
        else if (F & 0x2000)
            mp.SheetSprite(ArchSign(f), cx, top, v + 5);
        else if (city)
            mp.SheetSprite(f.pictures->mirrorSigns[F & 0x4000 ? 0 : 1], cx, top, v + 5);
        else
            mp.RoadsideSprite(F & 0x4000 ? 12 : 14, cx, top, v + 5);
    }
    // The farthest strip, 7, gets its arch but no roadside sprites.
    if (v > 6)
        return;
    // The size step grows with distance, from 6 at strip 1 to 11 at strip 6. The sprites stand on
    // the strip's far row.
    const int n = v + 5, y = far.y;
    const int xL = far.xLeft, xR = far.xRight, oL = far.xOuterLeft, oR = far.xOuterRight;
    auto k = [&](int kind, int x) { mp.RoadsideSprite(kind, x, y, n); };
    if (L & 0x20)
        k(0, city ? xL : oL);
    // With 0x200 the sprite moves out by one more verge width: a road edge at 260 and an outer
    // edge at 250 put it at 2 * 250 - 260 = 240. In town it stays at the road edge, whatever 0x200
    // says.
    if (L & 0x100)
        k(4, city ? xL : (L & 0x200 ? 2 * oL - xL : oL));
    if (L & 0x800)
        k(3, xL);
    if (L & 0x1000)
        k(6, xL);
    // Several object bits depend on the town flag. Bit 0x40 is kind 10 out in the country but kind
    // 2 in town, and bits 1, 4, 8 and 0x80 place no sprite here in town.
    if (!city) {
        if (L & 1)
            k(1, xL);
        if (L & 4)
            k(7, xL);
        if (L & 8)
            k(8, xL);
        // The two sides use the half verge step for different bits. On the left 0x40 stands half a
        // verge beyond the outer edge (260 and 250 give 245) and 0x80 on it, while on the right it
        // is the other way round.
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

} // namespace

namespace mirrorview {

void DrawCommon(RaceFrame& f) {
    const MirrorPainter mp(f);
    const bool g2dos = f.Game2Dos();
    const bool road2 = g2dos && f.Game2RoadView();
    MirrorRow rows[8];
    // Eight rows bound seven strips, strip v lying between rows v and v - 1. The last rule is the
    // farthest row that still moves with the player's eighths of a segment.
    BuildRows(f, rows, 8, {g2dos, road2, g2dos ? 4 : 7});
    const RacePictures& pics = *f.pictures;

    if (f.Game1Dos()) {
        CopyPictureRect(f.target, pics.dosMirrorBackdrop, 0, 0, 1 << 14, 1 << 14, 240, 4);
    } else if (g2dos) {
        CopyPictureRect(f.target, pics.dosPicture ? pics.dosPicture(2005) : nullptr, 0, 2, 80, 25, 240, 6);
        // The backdrop hangs from the farthest row, so it rises and sinks with the road. Its part
        // above row 22 is cut by starting lower in the picture: B at 18 in the road view copies 16
        // rows from picture row 4 to target row 8.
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
    // The strips go from far to near, so nearer road, walls and objects cover those behind them.
    for (int v = 7; v >= 1; --v) {
        const MirrorRow& farRow = rows[v];
        const MirrorRow& nearRow = rows[v - 1];
        // The strip's flags come from one segment behind its far row. With the player on segment
        // 100, strip 3 lies between rows built from 97 and 98 and takes its flags and objects from
        // 96.
        const int S = Clamp(seg0 - v - 1);
        const int F = f.Flags(S), L = f.LeftObjects(S), R = f.RightObjects(S);
        const bool city = (F & RoadFlag::city) != 0;
        const bool citySide = city && (F & RoadFlag::side);
        // The walls go down before the road surface, which then paints over whatever reaches into
        // its rows. Segments with bit 0x80 have no walls.
        if (road2 && !(F & 0x80))
            DrawWalls(mp, f, rows, v, S);
        if (g2dos && city && !(F & RoadFlag::side))
            DrawCityBlocks(mp, f, nearRow, farRow, S);
        if (!citySide) {
            StripEdges e = EdgesOf(nearRow, farRow);
            const RaceColor dash = DashColour(f, F);
            // The near row itself is left to the next strip. If the near row is not below the far
            // one, as behind a crest, the loop paints nothing. The edges step once per pass, so a
            // row must not be skipped without stepping them.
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
                    // A bank height equal to the road's own row means there is no bank, so the
                    // grass may run to the border. Otherwise this side is left alone, because
                    // grass would cover the wall drawn before.
                    if (nearRow.yBankLeft == nearRow.y)
                        mp.Span(240, xl, y, grass);
                    if (nearRow.yBankRight == nearRow.y)
                        mp.Span(xr, 319, y, grass);
                    // The road comes last because spans include both ends: the grass has already
                    // taken columns xl and xr, and the road takes them back.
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
            // The values are filled in by position, and nearly all are plain integers, so a
            // swapped pair would still compile. Keep them in the order of the struct's members.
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
        // The opponent is drawn right after its own strip, so that nearer strips can cover it. A
        // strip number outside 1 to 7 never matches, and then no car is drawn.
        if (opponent.shown && opponent.strip == v)
            DrawOpponentBehind(mp, f, g2dos, 0);
    }
}

} // namespace mirrorview
