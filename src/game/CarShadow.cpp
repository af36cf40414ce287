/*
 * Paints a bar four pixels high and as wide as asked, black with transparent ends, and repaints it
 * on each draw before the base class shows it.
 */
#include "game/CarShadow.h"

#include <algorithm>

namespace {

void ClearRun(SDL_Surface* s, int y, int from, int to, Uint32 clear) {
    // Clipping to the surface keeps narrow bars valid: at width 2 the right-hand run starts at -1
    // and is cut to 0.
    from = std::max(from, 0);
    to = std::min(to, s->w - 1);
    if (y >= s->h || from > to)
        return;
    SDL_Rect run{from, y, to - from + 1, 1};
    SDL_FillRect(s, &run, clear);
}

} // namespace

CarShadow::CarShadow(int width) : width_(width) {
    if (width > 0)
        surface_ = SDL_CreateRGBSurface(0, width, 4, 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
    MakeTexture();
    rect_ = {0, 0, std::max(width, 0), 4};
    source_ = rect_;
}

void CarShadow::Draw() {
    OwnSurface();
    if (surface_) {
        const int w = surface_->w;
        SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
        const Uint32 clear = SDL_MapRGBA(surface_->format, 0, 0, 0, 0);
        // Row 1 keeps its full width, rows 0 and 2 lose three pixels at either end, and row 3
        // loses six.
        for (int row : {0, 2}) {
            ClearRun(surface_, row, 0, 2, clear);
            ClearRun(surface_, row, w - 3, w - 1, clear);
        }
        ClearRun(surface_, 3, 0, 5, clear);
        ClearRun(surface_, 3, w - 6, w - 1, clear);
        UpdateTexture();
    }
    Bitmap::Draw();
}
