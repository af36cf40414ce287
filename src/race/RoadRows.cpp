// The road, its verges, game 2's banks, bridges and drop rails, and the backdrop.
#include "race/RaceFrame.h"

#include "gfx/Bitmap.h"

#include <algorithm>

namespace {

constexpr RaceColor kBlack = PackRaceColor(0, 0, 0);
// Marks ground that runs to the edge of the screen instead of a fixed width.
constexpr int kUnlimited = -1;
const SDL_Rect kRoadClip{0, 4, 320, 82};

// Chooses between the two art styles: the DOS table entry with DOS art on, otherwise the given
// colour.
RaceColor Dos(const RaceFrame& frame, RaceColor colour, int index) {
    return frame.dosArt != 0 ? DosTableColor(index) : colour;
}

// True for the 0x80 bit on its own; 0xC0 or 0xA0 does not count. The game 2 painters use this test
// to find bridge rows.
bool NarrowB(int flags) {
    return (flags & 0xE0) == 0x80;
}

void FillRows(const RaceFrame& frame, int y0, int y1, RaceColor colour) {
    for (int y = std::max(0, y0); y <= std::min(119, y1); ++y)
        FillRaceSpan(frame.target, 0, 319, y, colour);
}

// Game 2's ground beside a row without a bank, next to a bridge ahead.
int GroundWidth(const RaceFrame& frame, int r) {
    // The limit applies to rows 10 to 14 while a bridge is ahead: row 11 gets 200 pixels, row 14
    // gets 50.
    if (!frame.state->bridgeAhead || r < 10)
        return kUnlimited;
    static constexpr int kWidths[5] = {70, 200, 200, 80, 50};
    return r <= 14 ? kWidths[r - 10] : kUnlimited;
}

// Paints one scan line outside the road, from its edges x0 and x1 outwards. The verge goes first
// and the ground after it, so on a side without a bank the ground covers the verge.
void Game2Verges(RaceFrame& frame, int y, int i, int flags, int x0, int x1, int bxl, int bxr) {
    const RaceTarget& t = frame.target;
    // A bridge row has no verge.
    if (!NarrowB(flags)) {
        const RaceColor verge = Game2VergeColor(frame);
        FillRaceSpan(t, std::max(0, bxl), std::min(319, x0), y, verge);
        FillRaceSpan(t, std::max(0, x1), std::min(319, bxr), y, verge);
    }
    const int w = GroundWidth(frame, i + 1);
    const RowProjection& row = frame.Row(i);
    const RaceColor ground = Game2GroundColor(frame);
    // A bank height equal to the road's own height means that this side has no bank. With a width
    // of 70 and the road edge at 100, the ground runs from 30 to 100.
    if (row.bankYLeft == row.rawY)
        FillRaceSpan(t, w == kUnlimited ? 0 : std::max(0, x0 - w), std::min(319, x0), y, ground);
    if (row.bankYRight == row.rawY)
        FillRaceSpan(t, std::max(0, x1), w == kUnlimited ? 319 : std::min(319, x1 + w), y, ground);
}

struct LineColours {
    RaceColor dash;
    RaceColor dashW;
};

// The two line colours trade places between the games: the centre dash is white in game 1 and in a
// grudge race, yellow otherwise. The DOS entries are used for game 2, and for game 1 outside a
// grudge race.
LineColours RoadLineColours(const RaceFrame& frame) {
    const bool dosLines = frame.Game2Dos() || (frame.Game1Dos() && !frame.Grudge());
    if (dosLines)
        return {DosTableColor(4), DosTableColor(15)};
    const RaceColor yellow = PackRaceColor(235, 215, 40);
    const RaceColor white = PackRaceColor(235, 235, 235);
    if (frame.game == 1 || frame.Grudge())
        return {white, yellow};
    return {yellow, white};
}

// One scan line of road between x0 and x1 with its kerb and lines.
void RoadLine(const RaceFrame& frame, int y, int x0, int x1, int xc, int flags, bool kerb,
              const LineColours& lines) {
    // Lines wholly off the screen leave first, so that after clipping xa is not greater than xb.
    if (x1 < 0 || x0 >= 320)
        return;
    const int xa = std::max(0, x0), xb = std::min(319, x1);
    const RaceTarget& t = frame.target;
    FillRaceSpan(t, xa, xb, y, Dos(frame, kBlack, 1));
    if (kerb && (flags & RoadFlag::city)) {
        const RaceColor silver = Dos(frame, PackRaceColor(170, 170, 170), 4);
        // Two pixels at each end. The test keeps the kerb on a very narrow road from spilling out:
        // with xa and xb both 100, pixels 101 and 99 are dropped.
        for (int x : {xa, xa + 1, xb, xb - 1})
            if (x >= xa && x <= xb)
                PutRacePixel(t, x, y, silver);
    }
    // dashW paints the full width and takes precedence over dash, which is a mark four pixels wide
    // around the centre.
    if (flags & RoadFlag::dashW)
        FillRaceSpan(t, xa, xb, y, lines.dashW);
    else if (flags & RoadFlag::dash)
        FillRaceSpan(t, std::max(xa, xc - 1), std::min(xb, xc + 2), y, lines.dash);
}

// Multiplies before dividing to keep the fraction, and rounds the step toward zero: from 100 to
// 60, step 1 of 3, gives 87. n must not be zero.
int Lerp(int from, int to, int t, int n) {
    return (to - from) * t / n + from;
}

// Clipping can leave no rows or a negative count; these are dropped here so that callers need not
// test.
void BlitRows(const RaceFrame& frame, const Bitmap* picture, int x, int screenY, int srcY, int rows) {
    if (rows >= 1)
        BlitRaceSprite(frame.target, picture, x, screenY, false, false, 0, srcY, 0, rows);
}

} // namespace

// Read as unsigned, so a word with overhead bits stays positive: 0xF000 gives 61440, not -4096.
// Like the other readers below, it holds the segment inside the road, so looking past an end
// repeats the last segment there.
int RaceFrame::Flags(int segment) const {
    return static_cast<uint16_t>(
        road->flags[static_cast<std::size_t>(std::clamp(segment, 0, kRoadSegments - 1))]);
}
int RaceFrame::LeftObjects(int segment) const {
    return road->leftObjects[static_cast<std::size_t>(std::clamp(segment, 0, kRoadSegments - 1))];
}
// Keeps the sign, unlike Flags: DrawGame2DropRail looks for negative values.
int RaceFrame::RightObjects(int segment) const {
    return road->rightObjects[static_cast<std::size_t>(std::clamp(segment, 0, kRoadSegments - 1))];
}
int RaceFrame::Heading(int segment) const {
    return road->curve[static_cast<std::size_t>(std::clamp(segment, 0, kRoadSegments - 1))];
}
int RaceFrame::Elevation(int segment) const {
    return road->elevation[static_cast<std::size_t>(std::clamp(segment, 0, kRoadSegments - 1))];
}
int RaceFrame::Hazard(int segment) const {
    return road->hazard[static_cast<std::size_t>(std::clamp(segment, 0, kRoadSegments - 1))];
}

// The last number is the DOS table entry and counts with DOS art on; otherwise the race palette
// entry is used. The colours below work the same way.
RaceColor Game2VergeColor(const RaceFrame& frame) {
    return Dos(frame, PaletteRaceColor(frame.pictures->racePalette, 4, PackRaceColor(136, 85, 0)), 2);
}
RaceColor Game2GroundColor(const RaceFrame& frame) {
    return Dos(frame, PaletteRaceColor(frame.pictures->racePalette, 14, kRaceGreenAmiga), 9);
}
RaceColor Game2BankColor(const RaceFrame& frame) {
    return Dos(frame, PaletteRaceColor(frame.pictures->racePalette, 17, PackRaceColor(136, 85, 0)), 14);
}
RaceColor Game2TrussColor(const RaceFrame& frame) {
    return Dos(frame, PaletteRaceColor(frame.pictures->racePalette, 15, PackRaceColor(204, 34, 34)), 10);
}
RaceColor Game2RailFaceColor(const RaceFrame& frame) {
    return Dos(frame, PaletteRaceColor(frame.pictures->racePalette, 4, PackRaceColor(136, 85, 0)), 5);
}
// Shares palette entry 4 with the rail face; the two use separate entries in the DOS art alone.
RaceColor Game2RailEdgeColor(const RaceFrame& frame) {
    return Dos(frame, PaletteRaceColor(frame.pictures->racePalette, 4, PackRaceColor(136, 85, 0)), 2);
}

void ClearView(const RaceFrame& frame) {
    FillRows(frame, 0, 119, kBlack);
}

// Draws the road in one of two ways. With a negative onlyRow the whole road is painted at once,
// except in game 2, where that call just prepares the frame and draws the backdrop. With onlyRow
// set, one section is painted, which lets a caller put banks and bridges between the sections.
void DrawRoadRows(RaceFrame& frame, int topRow, int onlyRow) {
    const bool g2 = frame.Game2RoadView();
    const int top = std::clamp(topRow, 0, kRaceRows - 1);
    if (onlyRow < 0 && g2) {
        bool ahead = false;
        // Looks for a place in rows 10 to 14 where a row is off the bridge and the row before it
        // is on it. The result is stored for GroundWidth, which the later calls for single rows
        // reach, so this call has to come first.
        for (int r = 10; r <= 14; ++r)
            if (!NarrowB(frame.Flags(frame.Row(r).segment)) && NarrowB(frame.Flags(frame.Row(r - 1).segment)))
                ahead = true;
        frame.state->bridgeAhead = ahead;
        DrawGame2Backdrop(frame);
        return;
    }
    // Lays the ground under the whole view; the road is painted over it and the part above the
    // road is blackened at the end.
    if (onlyRow < 0 && !frame.Game1Dos())
        FillRows(frame, 4, 119, Dos(frame, kRaceGreenAmiga, 9));

    const LineColours lines = RoadLineColours(frame);
    const int first = onlyRow >= 0 ? onlyRow : 0;
    // A section needs row i + 1, so the last row starts none: asking for it makes the range empty.
    const int last = onlyRow >= 0 ? std::min(onlyRow, kRaceRows - 2) : top - 1;
    for (int i = first; i <= last; ++i) {
        const RowProjection& a = frame.Row(i);
        const RowProjection& f = frame.Row(i + 1);
        // The far row is not higher on the screen than the near one, so the road falls away behind
        // a crest and this section is hidden.
        if (!(f.y < a.y))
            continue;
        const int n = std::max(1, a.y - f.y);
        for (int y = std::clamp(a.y - 1, 4, 119); y >= std::clamp(f.y, 4, 85); --y) {
            const int t = a.y - y;
            const int xl = Lerp(a.xLeft, f.xLeft, t, n);
            const int xr = Lerp(a.xRight, f.xRight, t, n);
            const int xc = Lerp(a.xCentre, f.xCentre, t, n);
            // Sorts the edges and limits them, since the projection of a near or sharply turned
            // row can lie far outside the screen.
            const int x0 = std::clamp(std::min(xl, xr), -200, 520);
            const int x1 = std::clamp(std::max(xl, xr), -200, 520);
            // The near half of a section uses the near segment's flags and the rest the far one's:
            // of ten steps, 1 to 4 are near.
            const int flags = frame.Flags(2 * t < n ? a.segment : f.segment);
            // The verges go before the road, which then covers the edge pixels they share.
            if (g2)
                Game2Verges(frame, y, i, flags, x0, x1, Lerp(a.bankXLeft, f.bankXLeft, t, n),
                            Lerp(a.bankXRight, f.bankXRight, t, n));
            RoadLine(frame, y, x0, x1, xc, flags, true, lines);
        }
    }

    // Fills the screen below row 0, where there is no nearer row to blend with, by extending the
    // lines from row 1 through row 0. It runs in a full pass or with section 0, so the foreground
    // is painted once.
    if (top > 0 && onlyRow <= 0) {
        const RowProjection& a = frame.Row(0);
        const RowProjection& f = frame.Row(1);
        const int n = std::max(1, a.y - f.y);
        const int flags = frame.Flags(a.segment);
        for (int y = std::clamp(a.y, 4, 119); y <= 119; ++y) {
            const int t = y - a.y;
            // With the edge at 80 in row 1 and 60 in row 0, ten lines apart, five lines further
            // down it reaches 50.
            const int xl = (a.xLeft - f.xLeft) * t / n + a.xLeft;
            const int xr = (a.xRight - f.xRight) * t / n + a.xRight;
            const int xc = (a.xCentre - f.xCentre) * t / n + a.xCentre;
            const int x0 = std::max(0, std::min(xl, xr));
            const int x1 = std::min(319, std::max(xl, xr));
            if (g2)
                Game2Verges(frame, y, 0, flags, x0, x1, (a.bankXLeft - f.bankXLeft) * t / n + a.bankXLeft,
                            (a.bankXRight - f.bankXRight) * t / n + a.bankXRight);
            RoadLine(frame, y, x0, x1, xc, flags, false, lines);
        }
    }

    if (!g2 && !frame.Game1Dos())
        FillRows(frame, 4, std::clamp(frame.Row(top).y, 4, 85) - 1, kBlack);
}

// Draws the sky as a strip that wraps round with the player's heading, from the top of the screen
// to the horizon.
void DrawSkyStrip(const RaceFrame& frame, int horizonY) {
    const Bitmap* strip = frame.pictures->horizon;
    SDL_Surface* s = strip ? strip->GetSurface() : nullptr;
    if (!s || s->w <= 0 || s->h <= 0)
        return;
    const int w = s->w;
    // The second remainder keeps the scroll positive for negative headings: -10 with a width of
    // 320 gives 310.
    const int scroll = (frame.player.heading % w + w) % w;
    const int rows = std::min({s->h, horizonY, 120});
    BlitRows(frame, strip, -scroll, 0, 0, rows);
    // The second copy starts where the first one ends: with a scroll of 310 they lie at -310 and
    // 10.
    BlitRows(frame, strip, w - scroll, 0, 0, rows);
}

namespace {

// The lowest row of the backdrop that holds more than ground colour (the DOS art's own green
// in DOS art).
int BackdropBottomRow(SDL_Surface* s, RaceColor ground) {
    // Searches upwards and stops at the first pixel that is visible and not ground, comparing
    // without the alpha byte. A picture of nothing but ground yields its last row. The caller
    // holds the surface lock.
    for (int y = s->h - 1; y >= 0; --y) {
        bool full = false;
        for (int x = 0; x < s->w && !full; ++x) {
            const RaceColor c = ReadSurfacePixel(s, x, y);
            if (RaceAlpha(c) > 0 && (c & 0xFFFFFFu) != (ground & 0xFFFFFFu))
                full = true;
        }
        if (full)
            return y;
    }
    return s->h - 1;
}

} // namespace

// Sets the distant scenery on the horizon over the sky. Without a usable picture the sky strip is
// drawn alone.
void DrawBackdrop(RaceFrame& frame, int horizonY) {
    const Bitmap* backdrop = frame.pictures->backdrop;
    SDL_Surface* s = backdrop ? backdrop->GetSurface() : nullptr;
    if (!s || s->w <= 0 || s->h <= 0 || !s->pixels) {
        DrawSkyStrip(frame, horizonY);
        return;
    }
    const int w = s->w;
    // Two pixels for each unit of heading, twice the pace of the sky strip, so the scenery seems
    // nearer than the sky.
    const int scroll = ((frame.player.heading * 2) % w + w) % w;
    // The search reads many pixels, so its result is kept in the frame's state. A negative value
    // asks for a new search, which a changed picture needs.
    if (frame.state->backdropBottomRow < 0) {
        const bool lock = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
        frame.state->backdropBottomRow = BackdropBottomRow(s, Dos(frame, kRaceGreenAmiga, 9));
        if (lock)
            SDL_UnlockSurface(s);
    }
    // Puts the lowest row with scenery on the line above the horizon: with the horizon at 60 and
    // that row at 30, the top is 29 and row 30 lands on 59.
    const int top = horizonY - 1 - frame.state->backdropBottomRow;
    // Black first, then the sky, then the scenery, since each covers part of the one before.
    FillRows(frame, std::max(4, top), std::min(horizonY, 120) - 1, kBlack);
    DrawSkyStrip(frame, horizonY);
    const int r0 = std::max(0, 4 - top);
    const int r1 = std::min({s->h, horizonY - top, 120 - top});
    BlitRows(frame, backdrop, -scroll, top + r0, r0, r1 - r0);
    BlitRows(frame, backdrop, w - scroll, top + r0, r0, r1 - r0);
}

void DrawGame2Backdrop(RaceFrame& frame) {
    FillRows(frame, 4, 119, kBlack);
    const Bitmap* picture = frame.pictures->game2Backdrop;
    SDL_Surface* s = picture ? picture->GetSurface() : nullptr;
    if (!s || s->w <= 0 || s->h <= 0 || !s->pixels)
        return;
    // The slope is taken against the segment four behind the player; near the start of the road
    // that lookup stops at segment 0.
    int d = frame.player.elevation - frame.Elevation(frame.player.segment - 4);
    // Normally the shift stays within eight rows each way, so srcTop lies between 0 and 16. During
    // a fall the lower limit is lifted and the picture may slide up out of view: -50 gives a
    // srcTop of 58.
    d = frame.fallSide != 0 ? std::min(d, 8) : std::clamp(d, -8, 8);
    const int srcTop = std::min(8 - d, s->h);
    const int rows = std::min(s->h - srcTop, 81);
    // The bank colour fills the lines that the sliding picture has left, down to 85.
    if (frame.fallSide != 0)
        FillRows(frame, rows + 4, 85, Game2BankColor(frame));
    // Wraps at 320 whatever the picture's width; columns beyond a narrower picture are skipped and
    // stay black.
    const int scroll = ((frame.player.heading * 2) % 320 + 320) % 320;
    const bool lock = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    SDL_Surface* dst = frame.target.surface;
    const SDL_PixelFormat* sf = s->format;
    // The whole width is copied every frame: with 32-bit pictures and target the pixels are
    // read and written as words instead of through the format's colour look-up.
    const bool fast = sf->BytesPerPixel == 4 && sf->Amask != 0 && dst && dst->pixels &&
                      dst->format->BytesPerPixel == 4 && dst->format->Amask != 0 && dst->w >= 320;
    for (int r = 0; r < rows && r + 4 < 120; ++r) {
        const int y = r + 4;
        if (fast) {
            // This path writes to the surface directly, so it has to respect the surface height
            // and the target's row limit itself.
            if (y >= dst->h || y > frame.target.rowLimit)
                break;
            const auto* src = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(srcTop + r) * s->pitch);
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) +
                                                    static_cast<std::ptrdiff_t>(y) * dst->pitch);
            const SDL_PixelFormat* df = dst->format;
            // Moves the source column along with x and wraps it after 319, which saves a division
            // for each pixel.
            for (int x = 0, sx = scroll; x < 320; ++x, sx = sx == 319 ? 0 : sx + 1) {
                if (sx >= s->w)
                    continue;
                const uint32_t v = src[sx];
                if ((v & sf->Amask) == 0)
                    continue;
                // Moves each colour channel from the picture's position to the target's, as the
                // two formats may order them differently, and makes the pixel opaque.
                out[x] = ((v & sf->Rmask) >> sf->Rshift) << df->Rshift |
                         ((v & sf->Gmask) >> sf->Gshift) << df->Gshift |
                         ((v & sf->Bmask) >> sf->Bshift) << df->Bshift | 0xFFu << df->Ashift;
            }
            continue;
        }
        // The slower way gives the same scroll and transparency for pixel formats that the word
        // copy does not cover.
        for (int x = 0; x < 320; ++x) {
            const int sx = (x + scroll) % 320;
            if (sx >= s->w)
                continue;
            const RaceColor c = ReadSurfacePixel(s, sx, srcTop + r);
            if (RaceAlpha(c) > 0)
                PutRacePixel(frame.target, x, y, c | 0xFF000000u);
        }
    }
    if (lock)
        SDL_UnlockSurface(s);
}

namespace {

struct WallRow {
    int w1, h1, w2, h2, e;
};
// Indexed by the section's far row. From entry 2 on, w1 and h1 repeat the w2 and h2 of the entry
// before, so neighbouring sections meet without a gap; change them together. -2000 pushes a corner
// far off the screen.
constexpr WallRow kWalls[15] = {{0, 0, 0, 0, 0},
                                {3, 2, 5, 4, 0},
                                {5, 4, 8, 6, 0},
                                {8, 6, -2000, 0, 0},
                                {-2000, 0, -2000, 0, 1},
                                {-2000, 0, -20, 50, 1},
                                {-20, 50, 20, 0, 2},
                                {20, 0, 45, 0, 3},
                                {45, 0, 70, 0, 5},
                                {70, 0, 200, 100, 8},
                                {200, 100, 200, 100, -2000},
                                {200, 100, 80, 60, -2000},
                                {80, 60, 50, 30, -20},
                                {50, 30, 35, 15, 20},
                                {35, 15, 20, 10, 45}};

// Thickness of the bridge beams in pixels by row, down to 0 for the farthest, which still leaves a
// line one pixel wide.
constexpr int kTruss[15] = {8, 6, 5, 4, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0};

// Copies the corners into the two arrays that the painter takes. It holds eight, and further
// points are ignored; the calls here pass six at most.
void Polygon(RaceFrame& frame, std::initializer_list<std::pair<int, int>> points, RaceColor colour) {
    int xs[8], ys[8], n = 0;
    for (const auto& [x, y] : points) {
        if (n == 8)
            break;
        xs[n] = x;
        ys[n] = y;
        ++n;
    }
    FillRacePolygon(frame.target, xs, ys, n, colour);
}

} // namespace

// Paints the banks of the section between rows b - 1 and b, first left, then right. Without a
// bridge ahead a bank reaches to the side of the screen; with one ahead it is a low slope shaped
// by kWalls. Sections whose far row is on a bridge are left to DrawGame2Bridge.
void DrawGame2Walls(RaceFrame& frame, int b, bool bridgeAhead) {
    if (b < 1 || b >= kRaceRows)
        return;
    const RowProjection& p = frame.Row(b - 1);
    const RowProjection& c = frame.Row(b);
    const RowProjection* q = b >= 2 ? &frame.Row(b - 2) : nullptr;
    if (NarrowB(frame.Flags(c.segment)))
        return;
    const bool pn = NarrowB(frame.Flags(p.segment));
    const RaceColor colour = Game2BankColor(frame);
    const WallRow& wall = kWalls[b];
    const int rel = frame.player.heading - frame.Heading(frame.player.segment);

    for (int dir : {-1, 1}) {
        const bool left = dir < 0;
        // A player turned more than 99 units away from the road's direction no longer gets the
        // bank on that side.
        if (left ? rel < -99 : rel > 99)
            continue;
        const int X = left ? 0 : 319;
        const int far = left ? 0 : 320;
        const int pY = left ? p.bankYLeft : p.bankYRight;
        const int cY = left ? c.bankYLeft : c.bankYRight;
        const int pX = left ? p.bankXLeft : p.bankXRight;
        const int cX = left ? c.bankXLeft : c.bankXRight;
        const int pR = left ? p.xLeft : p.xRight;
        // No bank on this side at the near row, so there is nothing to start from.
        if (pY == p.rawY)
            continue;
        if (!bridgeAhead) {
            // Coming off a bridge skips this width test; elsewhere the banks must be more than 30
            // pixels apart.
            if (b == 1 || !pn) {
                if (p.bankXRight <= p.bankXLeft + 30)
                    continue;
            } else if (q) {
                const int qR = left ? q->xLeft : q->xRight;
                Polygon(frame, {{X, pY}, {pX, p.rawY}, {pR, p.rawY}, {qR, q->rawY}, {qR, 85}, {X, 85}},
                        colour);
            }
            // The bank itself: its top runs along the side of the screen and its foot from the
            // near row to the far one.
            Polygon(frame, {{X, pY}, {pX, p.rawY}, {cX, c.rawY}, {far, cY}}, colour);
            if ((b == 1 || !pn) && (left ? pX > 0 : pX < 319)) {
                // A bank that begins here needs its open end closed by a triangle. It begins here
                // if the row before had none, or, with no such row, if the bank rises above the
                // road.
                const bool close = q ? (left ? q->bankYLeft : q->bankYRight) == q->rawY : pY < p.rawY;
                if (close)
                    Polygon(frame, {{X, pY}, {pX, p.rawY}, {X, p.rawY}}, colour);
            }
            continue;
        }
        // With a bridge ahead, a far edge below the road means a drop, which gets no slope.
        if (c.rawY < cY)
            continue;
        if (pn && q) {
            const int qR = left ? q->xLeft : q->xRight;
            const int ex = left ? wall.e : 319 - wall.e;
            Polygon(
                frame,
                {{qR, 85}, {qR, q->rawY}, {pR, p.rawY}, {pX, p.rawY}, {pX + dir * wall.w1, p.rawY}, {ex, 85}},
                colour);
            // A rising bank gets a triangle as its end face; level ground gets a flat strip
            // between the two rows.
            if (cY < c.rawY)
                Polygon(frame,
                        {{pX, p.rawY},
                         {pX + dir * (wall.w1 / 2), p.rawY - wall.h1},
                         {pX + dir * wall.w1, p.rawY}},
                        colour);
            else
                Polygon(
                    frame,
                    {{pX, p.rawY}, {pX + dir * wall.w1, p.rawY}, {cX + dir * wall.w1, c.rawY}, {cX, c.rawY}},
                    colour);
        }
        // The slope between the rows, with its crest half the width out from the foot. For b = 13
        // the near crest is 25 pixels out and 30 up, the far one 17 out and 15 up.
        if (cY < c.rawY)
            Polygon(frame,
                    {{pX, p.rawY},
                     {pX + dir * (wall.w1 / 2), p.rawY - wall.h1},
                     {cX + dir * (wall.w2 / 2), c.rawY - wall.h2},
                     {cX, c.rawY}},
                    colour);
    }
}

// Draws the truss of a bridge section: a portal at the near row, beams and diagonals to the far
// row, and a last portal where the bridge ends. It needs the far row to be on the bridge.
void DrawGame2Bridge(RaceFrame& frame, int b) {
    if (b < 1 || b >= kRaceRows)
        return;
    const RowProjection& p = frame.Row(b - 1);
    const RowProjection& c = frame.Row(b);
    if (!NarrowB(frame.Flags(c.segment)))
        return;
    const int t = kTruss[b];
    const RaceColor colour = Game2TrussColor(frame);
    // The truss is four times as high as the eye point above the road: a road line of 80 and an
    // eye line of 70 put the top at 40.
    const int pTop = p.rawY - 4 * (p.rawY - p.yEye);
    const int cTop = c.rawY - 4 * (c.rawY - c.yEye);
    auto rect = [&](int xa, int xb, int ya, int yb) {
        for (int y = std::max(4, ya); y <= std::min(85, yb); ++y)
            FillRaceSpan(frame.target, std::max(0, std::min(xa, xb)), std::min(319, std::max(xa, xb)), y,
                         colour);
    };
    // Two posts just outside the road's edges and a beam across the top between them.
    auto portal = [&](int xl, int xr, int yTop, int yRoad) {
        rect(xl - t, xl, yTop, yRoad);
        rect(xr, xr + t, yTop, yRoad);
        rect(xl + 1, xr - 1, yTop, yTop + t);
    };
    if (NarrowB(frame.Flags(p.segment))) {
        portal(p.xLeft, p.xRight, pTop, p.rawY);
        // Moving on one segment brings a place one row nearer, which changes the sum by two. Its
        // parity holds, so the diagonals do not flip while driving.
        const bool odd = ((frame.player.segment + 14 - b) % 2) != 0;
        // The lines are repeated one pixel apart to give the beams their thickness, t + 1 of them
        // on each side.
        for (int k = t + 1; k >= 1; --k) {
            for (int side : {-1, 1}) {
                const int px = side < 0 ? p.xLeft - k : p.xRight + k;
                const int cx = side < 0 ? c.xLeft - k : c.xRight + k;
                // Odd sections up to row 6 slope from the near top to the far foot; the others
                // slope the opposite way.
                if (odd && b <= 6)
                    DrawRaceLine(frame.target, {px, pTop, cx, c.rawY}, colour, kRoadClip);
                else
                    DrawRaceLine(frame.target, {px, p.rawY, cx, cTop}, colour, kRoadClip);
                DrawRaceLine(frame.target, {px, pTop, cx, cTop}, colour, kRoadClip);
                DrawRaceLine(frame.target, {px, p.rawY, cx, c.rawY}, colour, kRoadClip);
            }
        }
    }
    // The last row has no row after it, so the next segment is worked out from the road, held at
    // its end.
    const int next =
        b < kRaceRows - 1 ? frame.Row(b + 1).segment : std::clamp(c.segment + 1, 0, kRoadSegments - 1);
    if (!NarrowB(frame.Flags(next)))
        portal(c.xLeft, c.xRight, cTop, c.rawY);
}

// Draws the rail along a drop on the right between rows b - 1 and b. It appears where the right
// object word is negative and the far row is not on a bridge.
void DrawGame2DropRail(RaceFrame& frame, int b) {
    if (b < 1 || b >= kRaceRows)
        return;
    const RowProjection& p = frame.Row(b - 1);
    const RowProjection& c = frame.Row(b);
    if (frame.RightObjects(c.segment) >= 0 || NarrowB(frame.Flags(c.segment)))
        return;
    const RaceColor face = Game2RailFaceColor(frame);
    const RaceColor edge = Game2RailEdgeColor(frame);
    // A post stands at every second segment, counted from the start of the drop, so the posts keep
    // their places on the road. Comparing with zero also works for a negative difference, whose
    // remainder is -1.
    if ((frame.state->dropStartSegment - c.segment) % 2 != 0) {
        // Posts get thinner with distance: 15 pixels at row 1, 3 at row 9.
        const int w = 30 / (b + 1);
        const int x = p.bankXRight;
        Polygon(frame, {{x - w, p.yHalf - 1}, {x - w, p.rawY}, {x, p.rawY}, {x, p.yHalf - 1}}, face);
        if (frame.dosArt != 0) {
            DrawRaceLine(frame.target, {x - w, p.yHalf - 1, x - w, p.rawY}, edge, kRoadClip);
            DrawRaceLine(frame.target, {x, p.yHalf - 1, x, p.rawY}, edge, kRoadClip);
        }
    }
    // The board goes over the post and spans the eye and half heights of both rows; its edge lines
    // come last so that they stay visible.
    Polygon(
        frame,
        {{c.bankXRight, c.yEye}, {c.bankXRight, c.yHalf}, {p.bankXRight, p.yHalf}, {p.bankXRight, p.yEye}},
        face);
    DrawRaceLine(frame.target, {c.bankXRight, c.yEye, p.bankXRight, p.yEye}, edge, kRoadClip);
    DrawRaceLine(frame.target, {c.bankXRight, c.yHalf, p.bankXRight, p.yHalf}, edge, kRoadClip);
}
