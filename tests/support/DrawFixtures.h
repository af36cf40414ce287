#pragma once
// Drawing fixtures: a software renderer over a plain surface (no window), and a tiny
// block font whose glyphs are solid white rectangles, so text placement can be read
// back from the drawn pixels.
#include "gfx/SFont/SFont.h"

#include <SDL.h>

#include <vector>

namespace testsupport {

// Installs itself as the program's renderer for its lifetime.
class SoftwareCanvas {
  public:
    explicit SoftwareCanvas(int w = 320, int h = 200);
    ~SoftwareCanvas();
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    SDL_Renderer* Renderer() const { return renderer_; }
    SDL_Surface* Surface() const { return surface_; }
    // The pixel as 0xAARRGGBB, after flushing pending drawing.
    Uint32 Pixel(int x, int y) const;
    void Clear(Uint8 r, Uint8 g, Uint8 b);

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// A font picture with one-pixel magenta marker runs and glyph bodies of the given
// widths ('!' first), `height` rows tall below the marker row, solid opaque white.
SDL_Surface* MakeBlockFontSurface(const std::vector<int>& widths, int height);
SFont_Font* MakeBlockFont(const std::vector<int>& widths, int height);

// Alpha of a pixel of a 32-bit surface.
Uint8 AlphaAt(SDL_Surface* surface, int x, int y);
// r, g, b, a of a pixel of a 32-bit surface.
SDL_Color ColorAt(SDL_Surface* surface, int x, int y);

} // namespace testsupport
