/*
 * Turns a text template into a 32-bit SDL surface, one character per pixel, and hands it to a
 * bitmap together with its size and screen place. The paint number selects a ramp, and each digit
 * in the template selects an entry of that ramp. The target is first touched after the surface has
 * been created and filled, so the early return has nothing to undo.
 */
#include "garage/PaintCan.h"

#include "game/PaintRamps.h"
#include "gfx/Bitmap.h"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace {

constexpr int kCanWidth = 10;

// "." is transparent, a digit is that shade of the ramp.
constexpr std::array<std::string_view, 12> kGame1Can = {
    "..000.00..", "...0...0..", ".22222222.", "2222200022", "22.2220002", "22.2220002",
    "22.2220002", "22.2220002", "22.2220002", "..2.......", "22.2220002", ".22200002.",
};
constexpr std::array<std::string_view, 9> kGame2Can = {
    ".......00.", "000..00020", "00..000020", "00..000020", "0..00002.0",
    "00......20", "00.0002220", ".00022200.", "...0000...",
};

} // namespace

void CreatePaintCanSurface(Bitmap& target, int paint, bool game2) {
    const std::span<const std::string_view> rows =
        game2 ? std::span<const std::string_view>(kGame2Can) : std::span<const std::string_view>(kGame1Can);
    const Palette12 ramp = GetPaintRamp(paint);
    const int height = static_cast<int>(rows.size());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kCanWidth, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Failed to create paintcan surface");
        return;
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < height; ++y) {
        // The pitch counts bytes and may include padding, so the row is found on a byte pointer
        // before the cast to pixels.
        auto* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < kCanWidth; ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // A dot gets the first index past the ramp, so one check makes both dots and digits
            // beyond the ramp transparent.
            const std::size_t shade = c == '.' ? ramp.size() : static_cast<std::size_t>(c - '0');
            if (shade >= ramp.size()) {
                line[x] = SDL_MapRGBA(surface->format, 0, 0, 0, 0);
                continue;
            }
            const unsigned e = ramp[shade];
            // Each channel has 4 bits; times 17 spreads 0-15 over 0-255, so 0xF80 gives 255, 136,
            // 0.
            line[x] = SDL_MapRGBA(surface->format, static_cast<Uint8>(((e >> 8) & 15) * 17),
                                  static_cast<Uint8>(((e >> 4) & 15) * 17), static_cast<Uint8>((e & 15) * 17), 255);
        }
    }
    SDL_UnlockSurface(surface);
    target.SetSurface(surface);
    target.SetSize(kCanWidth, height);
    target.SetSourceRect({0, 0, kCanWidth, height});
    target.SetPosition(game2 ? 208 : 233, game2 ? 174 : 166);
}
