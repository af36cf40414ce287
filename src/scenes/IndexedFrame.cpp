/*
 * Turns a 320 x 200 picture of one-byte colour indices into a streaming texture and copies it over
 * the whole render target. The caller supplies the colour table, for which HalfBrightTable is one
 * source, and the LazyTexture that provides the texture.
 */
#include "scenes/IndexedFrame.h"

#include "gfx/Renderer.h"

#include <cstring>

namespace {
constexpr int kWidth = 320;
constexpr int kHeight = 200;
} // namespace

std::vector<VlLibColor> HalfBrightTable(const std::array<std::uint16_t, 32>& palette) {
    return MakeColorTable(Palette12(palette.begin(), palette.end()), true);
}

// Returns false before anything is drawn when the renderer, table, pixels or texture is not
// usable.
bool DrawIndexedFrame(LazyTexture& frame, const std::vector<std::uint8_t>& pixels,
                      const std::vector<VlLibColor>& table) {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer || table.empty() || pixels.size() < std::size_t{kWidth} * kHeight)
        return false;
    SDL_Texture* texture =
        frame.GetBlank(SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (!texture)
        return false;
    // ABGR8888 packs red in the lowest byte of each 32-bit pixel.
    std::vector<std::uint32_t> colours(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        colours[i] =
            0xFF000000u | (std::uint32_t{table[i].b} << 16) | (std::uint32_t{table[i].g} << 8) | table[i].r;
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &locked, &pitch) != 0 || !locked)
        return false;
    for (int y = 0; y < kHeight; ++y) {
        // The pitch is in bytes and may exceed 1280, so rows are stepped in bytes before the cast.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked) + y * pitch);
        const std::uint8_t* from = pixels.data() + static_cast<std::size_t>(y) * kWidth;
        for (int x = 0; x < kWidth; ++x)
            row[x] = colours[from[x] % colours.size()];
    }
    SDL_UnlockTexture(texture);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    return true;
}
