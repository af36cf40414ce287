/*
 * Paints a bordered panel into a surface at construction; each draw copies it to the screen
 * through a texture made from that surface when first needed.
 */
#include "gfx/Rectangle.h"

#include "gfx/Renderer.h"

Rectangle::Rectangle(RectangleConfig config) : config_(config) {
    visible = true;
    Fill();
}

Rectangle::~Rectangle() {
    SDL_FreeSurface(surface_);
}

void Rectangle::Fill() {
    // Comes first so that, if no surface can be made, Draw gets no texture and draws nothing.
    texture_.Release();
    SDL_FreeSurface(surface_);
    const int w = config_.rect.w, h = config_.rect.h, n = config_.borderInset;
    surface_ = SDL_CreateRGBSurface(0, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!surface_) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Rectangle::Fill: no surface for %dx%d: %s", w, h,
                     SDL_GetError());
        return;
    }
    const SDL_Color& f = config_.fillColor;
    const SDL_Color& b = config_.borderColor;
    const Uint32 fill = SDL_MapRGB(surface_->format, f.r, f.g, f.b);
    const Uint32 border = SDL_MapRGB(surface_->format, b.r, b.g, b.b);
    // The margin of n pixels outside the border would otherwise stay transparent.
    if (n > 0)
        SDL_FillRect(surface_, nullptr, fill);
    SDL_Rect line{n, n, w - 2 * n, h - 2 * n};
    SDL_FillRect(surface_, &line, border);
    // Covers all but a one-pixel frame of the border colour: for 100x50 and n = 2, line is 96x46
    // and face 94x44.
    SDL_Rect face{n + 1, n + 1, w - 2 * n - 2, h - 2 * n - 2};
    SDL_FillRect(surface_, &face, fill);
    // Dialogs build their panels at start and most are never opened: the texture waits for the
    // first draw.
    texture_.Renew();
}

void Rectangle::Draw() {
    SDL_Renderer* renderer = GetRenderer();
    if (!visible || !renderer)
        return;
    if (SDL_Texture* texture = texture_.Get(surface_))
        SDL_RenderCopy(renderer, texture, nullptr, &config_.rect);
}
