/*
 * Draws pixels, spans, sprites, polygons and lines straight into the memory of an SDL surface.
 * Shapes are clipped first, and the target's rowLimit is the last row that may be written.
 * Polygons are filled through FillRaceSpan and lines go through PutRacePixel, while sprites copy
 * whole pixels or fall back to reading and writing one at a time. Just the sprite source is locked
 * here, so a target that needs locking must be locked by the caller.
 */
#include "race/RacePixels.h"

#include "gfx/Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Locks a surface that needs it for the life of the guard.
class SurfaceLock {
  public:
    explicit SurfaceLock(SDL_Surface* s) : surface_(s) {
        // A null surface is accepted. locked_ records success, so the destructor doesn't unlock a
        // surface whose lock failed.
        if (surface_ && SDL_MUSTLOCK(surface_))
            locked_ = SDL_LockSurface(surface_) == 0;
    }
    ~SurfaceLock() {
        if (locked_)
            SDL_UnlockSurface(surface_);
    }
    // A copy would unlock the same surface twice.
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

  private:
    SDL_Surface* surface_;
    bool locked_ = false;
};

// The target's pixel value of a race colour, for surfaces of 4 bytes per pixel.
uint32_t NativePixel(const SDL_PixelFormat* f, RaceColor c) {
    return static_cast<uint32_t>(RaceRed(c)) << f->Rshift |
           static_cast<uint32_t>(RaceGreenOf(c)) << f->Gshift |
           static_cast<uint32_t>(RaceBlue(c)) << f->Bshift |
           (f->BytesPerPixel >= 4 ? static_cast<uint32_t>(RaceAlpha(c)) << f->Ashift : 0u);
}

// Does no bounds check; callers test the position and Drawable first. Dividing a channel's shift
// by 8 gives its byte, so a shift of 16 writes byte 2.
void WritePixel(SDL_Surface* s, int x, int y, RaceColor colour) {
    const SDL_PixelFormat* f = s->format;
    auto* p = static_cast<uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch +
              static_cast<std::ptrdiff_t>(x) * f->BytesPerPixel;
    p[f->Rshift / 8] = static_cast<uint8_t>(RaceRed(colour));
    p[f->Gshift / 8] = static_cast<uint8_t>(RaceGreenOf(colour));
    p[f->Bshift / 8] = static_cast<uint8_t>(RaceBlue(colour));
    if (f->BytesPerPixel >= 4)
        p[f->Ashift / 8] = static_cast<uint8_t>(RaceAlpha(colour));
}

bool Drawable(const SDL_Surface* s) {
    return s && s->pixels && s->format && s->format->BytesPerPixel >= 3;
}

} // namespace

void PutRacePixel(const RaceTarget& target, int x, int y, RaceColor colour) {
    SDL_Surface* s = target.surface;
    if (!Drawable(s) || x < 0 || x >= s->w || y < 0 || y >= s->h || y > target.rowLimit)
        return;
    WritePixel(s, x, y, colour);
}

// Both ends are included. After clipping, a span that is reversed or wholly outside draws nothing.
void FillRaceSpan(const RaceTarget& target, int x0, int x1, int y, RaceColor colour) {
    SDL_Surface* s = target.surface;
    if (!Drawable(s) || y < 0 || y >= s->h || y > target.rowLimit)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, s->w - 1);
    if (x0 > x1)
        return;
    if (s->format->BytesPerPixel == 4) {
        const uint32_t v = NativePixel(s->format, colour);
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * s->pitch);
        std::fill(row + x0, row + x1 + 1, v);
        return;
    }
    for (int x = x0; x <= x1; ++x)
        WritePixel(s, x, y, colour);
}

// The caller must pass a position inside the surface and pixels that can be read. SDL_GetRGBA
// resolves palettes and gives full alpha for formats without an alpha channel.
RaceColor ReadSurfacePixel(const SDL_Surface* s, int x, int y) {
    const SDL_PixelFormat* f = s->format;
    const auto* p = static_cast<const uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch +
                    static_cast<std::ptrdiff_t>(x) * f->BytesPerPixel;
    uint32_t v = 0;
    switch (f->BytesPerPixel) {
    case 1:
        v = p[0];
        break;
    case 2: {
        uint16_t w;
        // Copying avoids a misaligned read through a wider pointer type.
        std::memcpy(&w, p, 2);
        v = w;
        break;
    }
    case 3:
        v = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (p[0] | p[1] << 8 | p[2] << 16)
                                            : (p[2] | p[1] << 8 | p[0] << 16);
        break;
    default:
        std::memcpy(&v, p, 4);
        break;
    }
    Uint8 r, g, b, a;
    SDL_GetRGBA(v, f, &r, &g, &b, &a);
    return PackRaceColor(r, g, b, a);
}

void BlitRaceSprite(const RaceTarget& target, const Bitmap* bitmap, int x, int y, bool anchorRight,
                    bool anchorBottom, int srcX, int srcY, int w, int h) {
    if (!bitmap || !Drawable(target.surface))
        return;
    SDL_Surface* src = bitmap->GetSurface();
    if (!src || src->w <= 0 || src->h <= 0 || !src->format)
        return;
    // A width or height below 1 means the full source size, which is then cut to what lies beyond
    // srcX and srcY.
    if (w < 1)
        w = src->w;
    if (h < 1)
        h = src->h;
    srcX = std::clamp(srcX, 0, src->w - 1);
    srcY = std::clamp(srcY, 0, src->h - 1);
    w = std::min(w, src->w - srcX);
    h = std::min(h, src->h - srcY);
    if (w < 1 || h < 1)
        return;
    // Anchoring uses the size after the cut, so x is the column just past the sprite: x = 100 and
    // w = 30 start at 70.
    if (anchorRight)
        x -= w;
    if (anchorBottom)
        y -= h;

    SDL_Surface* dst = target.surface;
    const int xMax = std::min(dst->w, 320);
    const int yFirst = std::max(0, -y);
    // rowLimit is inclusive, hence the + 1. With limit 85, y = 80 and h = 10 on a taller surface,
    // rows 0 to 5 of the sprite are drawn.
    const int yEnd =
        std::min(h, std::min(dst->h, target.rowLimit == kNoRowLimit ? dst->h : target.rowLimit + 1) - y);
    const int xFirst = std::max(0, -x);
    const int xEnd = std::min(w, xMax - x);
    if (yFirst >= yEnd || xFirst >= xEnd)
        return;
    SurfaceLock lock(src);
    // Checked after locking, since SDL may provide the pixel pointer only while a surface is
    // locked.
    if (!src->pixels)
        return;
    const SDL_PixelFormat* sf = src->format;
    const bool fast = sf->BytesPerPixel == 4 && sf->Amask != 0 && dst->format->BytesPerPixel == 4;
    for (int j = yFirst; j < yEnd; ++j) {
        const int dy = y + j;
        if (fast) {
            const auto* srow =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                  static_cast<std::ptrdiff_t>(srcY + j) * src->pitch);
            auto* drow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) +
                                                     static_cast<std::ptrdiff_t>(dy) * dst->pitch);
            for (int i = xFirst; i < xEnd; ++i) {
                const uint32_t v = srow[srcX + i];
                // Fully transparent pixels are skipped; others replace the target without
                // blending, even at partial alpha.
                if ((v & sf->Amask) == 0)
                    continue;
                const RaceColor c = PackRaceColor(static_cast<int>((v & sf->Rmask) >> sf->Rshift),
                                                  static_cast<int>((v & sf->Gmask) >> sf->Gshift),
                                                  static_cast<int>((v & sf->Bmask) >> sf->Bshift),
                                                  static_cast<int>((v & sf->Amask) >> sf->Ashift));
                drow[x + i] = NativePixel(dst->format, c);
            }
            continue;
        }
        for (int i = xFirst; i < xEnd; ++i) {
            const RaceColor c = ReadSurfacePixel(src, srcX + i, srcY + j);
            if (RaceAlpha(c) == 0)
                continue;
            PutRacePixel(target, x + i, dy, c);
        }
    }
}

void FillRacePolygon(const RaceTarget& target, const int* xs, const int* ys, int count, RaceColor colour,
                     const SDL_Rect* clip) {
    if (!xs || !ys || count < 2)
        return;
    // Corners past the eighth are dropped, which keeps the crossings buffer large enough. The
    // default area covers rows 4 to 85.
    count = std::min(count, 8);
    const SDL_Rect area = clip ? *clip : SDL_Rect{0, 4, 320, 82};
    int yMin = ys[0], yMax = ys[0];
    for (int i = 1; i < count; ++i) {
        yMin = std::min(yMin, ys[i]);
        yMax = std::max(yMax, ys[i]);
    }
    yMin = std::max(yMin, area.y);
    yMax = std::min(yMax, area.y + area.h - 1);
    // Each edge crosses a row at most once, so the buffer holds one crossing per corner.
    int crossings[8];
    for (int y = yMin; y <= yMax; ++y) {
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const int yi = ys[i], yj = ys[j];
            // An edge includes its upper row but not its lower one, so a corner shared by two
            // edges isn't counted twice on the way down. An edge from row 10 to 20 crosses rows 10
            // to 19; a level edge crosses none, so the division below can't be by zero.
            if ((yi <= y && yj > y) || (yj <= y && yi > y)) {
                // The product is 64 bits wide so that distant corners don't overflow it.
                const int64_t num = static_cast<int64_t>(y - yi) * (xs[j] - xs[i]);
                const int x = xs[i] + static_cast<int>(num / (yj - yi));
                // Insertion keeps the row's crossings sorted from left to right.
                int k = n++;
                for (; k > 0 && crossings[k - 1] > x; --k)
                    crossings[k] = crossings[k - 1];
                crossings[k] = x;
            }
        }
        // Crossings are filled in pairs, so the space between the second and third stays empty in
        // a concave shape.
        for (int k = 0; k + 1 < n; k += 2)
            FillRaceSpan(target, std::max(crossings[k], area.x),
                         std::min(crossings[k + 1], area.x + area.w - 1), y, colour);
    }
}

// Steps with an integer error term, where dy is kept negative: (0,0) to (4,2) visits (1,1), (2,1)
// and (3,2) on the way. Points outside clip are walked but not drawn.
void DrawRaceLine(const RaceTarget& target, const RaceLine& line, RaceColor colour, const SDL_Rect& clip) {
    int x = line.x1, y = line.y1;
    const int dx = std::abs(line.x2 - line.x1);
    const int dy = -std::abs(line.y2 - line.y1);
    const int sx = line.x1 < line.x2 ? 1 : -1;
    const int sy = line.y1 < line.y2 ? 1 : -1;
    int err = dx + dy;
    // Bounds the work for distant end points; a line needing more than 800 points is cut short.
    for (int n = 0; n < 800; ++n) {
        if (x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h)
            PutRacePixel(target, x, y, colour);
        if (x == line.x2 && y == line.y2)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}
