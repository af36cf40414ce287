/*
 * Gives tests a software renderer that draws into a memory surface, builds fonts of solid blocks
 * to draw with it, and reads single pixels back to check the result.
 */
#include "support/DrawFixtures.h"

#include "gfx/Renderer.h"

namespace testsupport {

SoftwareCanvas::SoftwareCanvas(int w, int h) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    SetRenderer(renderer_);
}

SoftwareCanvas::~SoftwareCanvas() {
    // Unset first, so that the program is not left holding a destroyed renderer; the surface goes
    // last because the renderer draws into it.
    SetRenderer(nullptr);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

Uint32 SoftwareCanvas::Pixel(int x, int y) const {
    SDL_RenderFlush(renderer_);
    // The pitch counts bytes, so the row is found on a byte pointer before x steps in whole
    // pixels.
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                           y * surface_->pitch)[x];
}

void SoftwareCanvas::Clear(Uint8 r, Uint8 g, Uint8 b) {
    // Back to the surface itself, in case earlier drawing left a texture as the target.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderFlush(renderer_);
}

SDL_Surface* MakeBlockFontSurface(const std::vector<int>& widths, int height) {
    int w = 1;
    for (int g : widths)
        w += g + 1;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, height + 1, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    const Uint32 marker = SDL_MapRGBA(s->format, 255, 0, 255, 255);
    const Uint32 white = SDL_MapRGBA(s->format, 255, 255, 255, 255);
    int x = 0;
    for (std::size_t i = 0;; ++i) {
        SDL_Rect m{x, 0, 1, 1};
        SDL_FillRect(s, &m, marker);
        // One marker more than there are glyphs closes the last one: widths {3, 5} give w = 11,
        // markers at x = 0, 4, 10 and bodies at 1-3 and 5-9.
        if (i == widths.size())
            break;
        SDL_Rect body{x + 1, 1, widths[i], height};
        SDL_FillRect(s, &body, white);
        x += widths[i] + 1;
    }
    return s;
}

SFont_Font* MakeBlockFont(const std::vector<int>& widths, int height) {
    return SFont_InitFont(MakeBlockFontSurface(widths, height));
}

SDL_Color ColorAt(SDL_Surface* surface, int x, int y) {
    const Uint32 p =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x];
    SDL_Color c;
    SDL_GetRGBA(p, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

Uint8 AlphaAt(SDL_Surface* surface, int x, int y) {
    return ColorAt(surface, x, y).a;
}

} // namespace testsupport
