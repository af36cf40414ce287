// Game 2's mirror in the Amiga art: the road with its walls, tunnels and drops, the arches, the
// start gates and the roadside sprites.
#include "race/MirrorViewInternal.h"
#include "race/RaceFrame.h"

#include <algorithm>

using namespace mirrorview;

namespace {

// The gate starts at one road edge and grows across the road, with d as 1 for rightwards and -1
// for leftwards. A lower row of three sprites stands at the given size, and an upper row of two
// starts half the width along, raised by rise and drawn two size steps on. Clamping n to 10 means
// that kStartGateGaps must reach index 12.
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

// Places the sprites of one strip on its far row. nbL and nbR say that the left or right side has
// no bank, and in the road view they hold back most verge objects that would otherwise stand
// inside a wall. Later calls cover earlier ones where sprites overlap.
void DrawGame2Sprites(const MirrorPainter& mp, const RaceFrame& f, const MirrorRow& far, int v, int S, int L,
                      int R, int F, bool nbL, bool nbR) {
    const bool road = f.Game2RoadView();
    const bool drag = f.simRaceType == vlrace::kSimDrag;
    const bool rr = f.Grudge();
    const bool city = (F & RoadFlag::city) != 0;
    // The size step changes only every second strip: 6 at strip 1, 7 at strips 2 and 3, and 9 at
    // strip 6.
    const int n = (v >> 1) + 6, y = far.y;
    const int xL = far.xLeft, xR = far.xRight, oL = far.xOuterLeft, oR = far.xOuterRight, xW = far.xWide;
    // The hazard's place is given in sixteenths of the road's width from the left edge. Edges at
    // 260 and 292 with a value of 8 give 260 + (8 * 32 >> 4) = 276.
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
    // The drag race and the grudge run leave out these two kinds on the left. The same bits on the
    // right are drawn further down without this test.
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
    // Bit 2 moves the sprite halfway to the window's border: an outer edge at 262 gives (262 +
    // 242) / 2 = 252. The right side measures from xWide, the farther line, and not from its outer
    // edge.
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
    // The drag race shows these sprites whether or not there is a bank.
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
    // In town bit 0x40 adds kind 2 at the road edge, on top of the kind 10 that the same bit may
    // have placed at the outer edge above.
    if (city) {
        if (L & 0x40)
            k(2, xL);
        if (R & 0x40)
            k(2, xR);
    }
    // The sign stands a sixteenth of the road's width inside the outer edge, so the gap shrinks
    // with distance.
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
    // The caller passes no town strip with the side flag, so here the flag always belongs to open
    // road and marks something lying on the road itself.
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

} // namespace

namespace mirrorview {

void DrawGame2(RaceFrame& f) {
    const MirrorPainter mp(f);
    const bool road = f.Game2RoadView();
    // Nine rows give eight strips, one more than the common mirror draws. The backdrop below still
    // hangs from row 7.
    MirrorRow rows[9];
    BuildRows(f, rows, 9, {true, road, 5});
    const RacePictures& pics = *f.pictures;
    const RaceColor black = Entry(f, 0, kBlack);
    // Blit skips transparent pixels and the backdrop covers only some rows, so without this fill
    // the rest would keep what the target held before.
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
        // BuildRows gives a bank of height zero exactly the road's own row, so plain equality is
        // enough to tell that there is none.
        const bool nbL = nearRow.yBankLeft == nearRow.y, nbR = nearRow.yBankRight == nearRow.y;
        if (road && !(F & 0x80))
            DrawWalls(mp, f, rows, v, S);
        // The flag alone does not mark the finish. The player must also have reached segment 941
        // in the road view or 361 otherwise, and until then such a strip keeps the black road.
        const bool finish = (F & RoadFlag::dashW) && seg0 >= (road ? 941 : 361);
        // On the grudge run the dashes take the verge colour up to four segments past the start.
        // With the start at 10, segments up to 14 have it and 15 has the normal colour.
        const RaceColor dash =
            f.Grudge() && f.startSegment + 4 >= seg0 - v ? verge : Entry(f, 10, PackRaceColor(240, 240, 240));
        // The verges vanish once the player is more than 11 below the road's height: with the road
        // at 20 they show down to a player height of 9.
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
                    // Outside the road view the grass always reaches the border. In the road view
                    // a side with a bank is skipped, which keeps the wall behind it visible.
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
            // A negative starter segment means that nobody is there. Otherwise the figure appears
            // with the one strip whose distance matches, centred on the road.
            if ((f.simRaceType == vlrace::kSimDrag || road) && starter >= 0 && seg0 - starter == v)
                DrawStarter(f, v - 1, (farRow.xLeft + farRow.xRight) >> 1, farRow.y - 14, false, kMirrorRect);
            if (road && !city) {
                const int nT = ArchTop(nearRow), fT = ArchTop(farRow);
                auto frameAt = [&](const MirrorRow& r, int top) {
                    mp.FillRect(r.xLeft, r.xLeft, top, r.y, red);
                    mp.FillRect(r.xRight, r.xRight, top, r.y, red);
                    mp.FillRect(r.xLeft + 1, r.xRight - 1, top, top, red);
                };
                // The near frame needs the tunnel bit on this strip and the two nearer ones. It is
                // painted after the strip's sprites and so lies over them.
                if ((F & 0x80) && (f.Flags(S + 1) & 0x80) && (f.Flags(S + 2) & 0x80)) {
                    frameAt(nearRow, nT);
                    // The diagonal alternates from segment to segment in the three nearest strips.
                    // Farther off it always runs from the near foot to the far top.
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
                // The segment behind lies outside the tunnel, so this closes the far end with a
                // last frame.
                if ((F & 0x80) && !(Fm & 0x80))
                    frameAt(farRow, fT);
                if ((R & 0x8000) && !(F & 0x80)) {
                    const int oN = nearRow.xOuterRight, oF = farRow.xOuterRight;
                    // Each art as written: the Amiga test counts from the drop's row.
                    if ((f.state->dropStartRow - v - seg0) % 2 != 0) {
                        // The width falls from 5 at strip 1 to 1 at strip 8, so the post never
                        // quite disappears.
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
        // The extra 10 is added to the opponent's relative heading in this art only. The common
        // mirror passes 0.
        if (opponent.shown && opponent.strip == v)
            DrawOpponentBehind(mp, f, true, 10);
    }
}

} // namespace mirrorview
