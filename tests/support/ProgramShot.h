#pragma once
// A screenshot the whole program saved (the script runner's "shot NAME"), read back at the
// picture's own 320 x 200 points whatever the window's scale.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <set>

namespace testsupport {

class ProgramShot {
  public:
    explicit ProgramShot(const std::filesystem::path& png) {
        if (SDL_Surface* loaded = IMG_Load(png.string().c_str())) {
            surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~ProgramShot() { SDL_FreeSurface(surface_); }
    ProgramShot(const ProgramShot&) = delete;
    ProgramShot& operator=(const ProgramShot&) = delete;

    bool Loaded() const { return surface_ != nullptr; }
    // 0xRRGGBB at the picture's point (x, y).
    Uint32 At(int x, int y) const {
        const int px = x * surface_->w / 320, py = y * surface_->h / 200;
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                               py * surface_->pitch)[px] &
               0xFFFFFF;
    }
    std::set<Uint32> Colours(int x0, int y0, int w, int h) const {
        std::set<Uint32> out;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                out.insert(At(x, y));
        return out;
    }

  private:
    SDL_Surface* surface_ = nullptr;
};

} // namespace testsupport
