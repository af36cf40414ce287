// Bitmap fonts: a font picture whose top row marks the glyph cells (the input's first two
// bytes give its size, the rest its pixels), and fonts built from a glyph strip and its
// tables as the executables hold them.
#include "FuzzSupport.h"

#include "gfx/SFont/SFont.h"

#include <SDL.h>

#include <climits>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const int width = 1 + data[0];
    const int height = 1 + data[1] % 32;
    if (data[2] & 1) {
        // Glyph tables: offsets, widths and cells of `count` glyphs, read as signed bytes
        // scaled to reach past the strip and the int range.
        const std::span<const uint8_t> rest = FuzzRest(data, size, 3);
        const int count = static_cast<int>(rest.size() / 3);
        std::vector<int> offsets(count), widths(count), cells(count);
        for (int i = 0; i < count; ++i) {
            offsets[i] = static_cast<int8_t>(rest[3 * i]) * 4;
            widths[i] = static_cast<int8_t>(rest[3 * i + 1]);
            const int8_t c = static_cast<int8_t>(rest[3 * i + 2]);
            cells[i] = c == 127 ? INT_MAX : c == -128 ? INT_MIN : c;
        }
        SFont_FreeFont(SFont_InitFontDirect(rest, width, offsets, widths, cells, 33, count, height, 1, 2, 3));
        return 0;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA8888);
    if (!surface)
        return 0;
    const std::span<const uint8_t> pixels = FuzzRest(data, size, 3);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        const std::size_t from = std::size_t(y) * width * 4;
        if (from < pixels.size())
            std::memcpy(row, pixels.data() + from,
                        std::min<std::size_t>(std::size_t(width) * 4, pixels.size() - from));
    }
    SFont_Font* font = SFont_InitFont(surface);
    if (!font) {
        SDL_FreeSurface(surface);
        return 0;
    }
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 16, 32, SDL_PIXELFORMAT_RGBA8888);
    if (target) {
        SFont_Write(target, font, -3, 2, "Hello, World! ~{}");
        SFont_WriteCenter(target, font, 1, "AZaz09");
        SDL_FreeSurface(target);
    }
    SFont_TextWidth(font, "\x7F\x80\xFF abc");
    SFont_FreeFont(font);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    // An 11 x 3 picture: markers (magenta) at 0, 4 and 10, two glyphs between them.
    FuzzBytes picture{10, 2, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 11; ++x) {
            const bool marker = y == 0 && (x == 0 || x == 4 || x == 10);
            const bool ink = y > 0 && x % 2 == 1;
            const uint8_t r = marker ? 255
                              : ink  ? 200
                                     : 0,
                          g = 0, b = marker ? 255 : 0, a = marker || ink ? 255 : 0;
            picture.insert(picture.end(), {a, b, g, r});
        }
    FuzzBytes tables{7, 7, 1, 0, 4, 6, 1, 4, 6, 2, 3, 5};
    tables.resize(tables.size() + 64, 1);
    return {picture, tables};
}
