/*
 * Turns a picture with magenta runs in its top row into a font, then measures and draws text with
 * it. SFont_InitFont scans the runs into column pairs; a character code picks its pair by
 * arithmetic, so the glyphs must follow one another from '!' without a gap. Measuring and drawing
 * take their steps from the same marks, which keeps widths and pen movement in agreement.
 * SFont_InitFontDirect paints such a picture from a byte strip and passes it through the same
 * scan.
 */
#include "gfx/SFont/SFont.h"

#include <cassert>
#include <cstdint>
#include <cstdio>

namespace {

// Returns the raw pixel value, to be compared with one from SDL_MapRGB. The caller locks the
// surface and keeps y in range; x is checked by assertions alone.
Uint32 GetPixel(SDL_Surface* surface, int x, int y) {
    assert(x >= 0 && "X>=0");
    assert(x < surface->w && "X<Surface->w");
    const int bpp = surface->format->BytesPerPixel;
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bpp;
    switch (bpp) {
    case 1:
        return *p;
    case 2:
        return *reinterpret_cast<const Uint16*>(p);
    case 3: {
        const SDL_PixelFormat* f = surface->format;
        const Uint8 r = p[f->Rshift / 8];
        const Uint8 g = p[f->Gshift / 8];
        const Uint8 b = p[f->Bshift / 8];
        return SDL_MapRGB(f, r, g, b);
    }
    case 4:
        return *reinterpret_cast<const Uint32*>(p);
    default:
        return static_cast<Uint32>(-1);
    }
}

// Position index of a character's glyph body start, or -1 when the font has none.
int GlyphIndex(const SFont_Font* font, char ch) {
    // Signed, so codes from 128 up turn negative and fall out at the next test.
    const int c = static_cast<signed char>(ch);
    if (c < '!')
        return -1;
    // Odd entries are run ends, where a glyph body starts: '!' gives 1, '"' gives 3 and 'A' (65)
    // gives 65.
    const int o = 2 * (c - 33) + 1;
    // Drawing reads positions o-1 .. o+2: the glyph needs the whole run after it.
    if (o > font->last_column || o + 2 >= font->marker_count)
        return -1;
    return o;
}

// A character without a glyph moves the pen by the width of '!', or by nothing while the font has
// fewer than three marks.
int MissingAdvance(const SFont_Font* font) {
    return font->marker_count >= 3 ? font->marker_pos[2] - font->marker_pos[1] : 0;
}

int Advance(const SFont_Font* font, char ch) {
    if (ch == ' ')
        return font->space_width;
    const int o = GlyphIndex(font, ch);
    if (o < 0)
        return MissingAdvance(font);
    return font->marker_pos[o + 1] - font->marker_pos[o];
}

} // namespace

SFont_Font* SFont_InitFont(SDL_Surface* surface) {
    if (!surface)
        return nullptr;
    auto* font = new SFont_Font;
    font->space_width = 5;
    font->surface = surface;

    SDL_LockSurface(surface);
    const Uint32 marker = SDL_MapRGB(surface->format, 255, 0, 255);
    int x = 0;
    while (x < surface->w) {
        if (GetPixel(surface, x, 0) == marker) {
            // Tested once for both ends of a run, so a full table never keeps half a pair; later
            // runs are still stepped over.
            const bool room = font->marker_count + 2 <= 512;
            if (room)
                font->marker_pos[font->marker_count++] = x;
            while (x < surface->w && GetPixel(surface, x, 0) == marker)
                ++x;
            if (room)
                font->marker_pos[font->marker_count++] = x;
        } else {
            ++x;
        }
    }
    font->last_column = x - 1;
    const Uint32 key = surface->h > 0 && surface->w > 0 ? GetPixel(surface, 0, surface->h - 1) : 0;
    SDL_UnlockSurface(surface);
    // Transparency comes from the alpha channel.
    SDL_SetColorKey(surface, SDL_FALSE, key);
    return font;
}

// Frees the surface along with the font, so the caller must not free it separately.
void SFont_FreeFont(SFont_Font* font) {
    if (!font)
        return;
    SDL_FreeSurface(font->surface);
    delete font;
}

void SFont_Write(SDL_Surface* dst, const SFont_Font* font, int x, int y, const char* text) {
    if (!text || !font || !dst)
        return;
    const int* p = font->marker_pos;
    for (const char* c = text; *c != '\0' && x <= dst->w; ++c) {
        const int o = *c == ' ' ? -1 : GlyphIndex(font, *c);
        if (o < 0) {
            x += Advance(font, *c);
            continue;
        }
        // Copy from the middle of the run before the glyph to the middle of the run
        // after it, so overhangs drawn under the markers reach the text.
        SDL_Rect src;
        src.x = (p[o - 1] + p[o]) / 2;
        src.y = 1;
        src.w = (p[o + 1] + p[o + 2]) / 2 - src.x;
        src.h = font->surface->h - 1;
        // Shifts left by the half run copied before the body, so the body itself lands on x. With
        // marks 10, 14, 20, 24 the source is columns 12 to 21, drawn at x - 2, and the pen then
        // moves 6.
        SDL_Rect dstRect{x - (p[o] - src.x), y, src.w, src.h};
        SDL_BlitSurface(font->surface, &src, dst, &dstRect);
        x += p[o + 1] - p[o];
    }
}

void SFont_WriteCenter(SDL_Surface* dst, const SFont_Font* font, int y, const char* text) {
    if (!dst)
        return;
    SFont_Write(dst, font, dst->w / 2 - SFont_TextWidth(font, text) / 2, y, text);
}

int SFont_TextWidth(const SFont_Font* font, const char* text) {
    if (!text || !font)
        return 0;
    int width = 0;
    for (const char* c = text; *c != '\0'; ++c)
        width += Advance(font, *c);
    return width;
}

int SFont_TextHeight(const SFont_Font* font) {
    return font && font->surface ? font->surface->h - 1 : 0;
}

SFont_Font* SFont_InitFontDirect(std::span<const unsigned char> bytes, int stride,
                                 std::span<const int> offsets, std::span<const int> widths,
                                 std::span<const int> cells, int first, int count, int height, Uint8 r,
                                 Uint8 g, Uint8 b) {
    if (bytes.empty() || count <= 0 || height <= 0 || first <= 32)
        return nullptr;
    const auto n = static_cast<std::size_t>(count);
    if (offsets.size() < n || widths.size() < n || cells.size() < n)
        return nullptr;

    // One marker column before each glyph and one after the last: cells of 5 and 4 give 1 + 6 + 5
    // = 12. The 64-bit sum can't overflow on wild table values before the limit is tested.
    std::int64_t width = 1;
    for (std::size_t i = 0; i < n; ++i)
        width += std::int64_t{cells[i] > 0 ? cells[i] : 0} + 1;
    // A picture past SDL's comfortable size means the table is garbage.
    if (width > 65535 || height > 4096)
        return nullptr;

    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), height + 1, 32, SDL_PIXELFORMAT_RGBA8888);
    if (!surface)
        return nullptr;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 0, 0, 0));
    SDL_LockSurface(surface);
    // Opaque, because SFont_InitFont compares with SDL_MapRGB, which sets full alpha in a format
    // that has an alpha channel.
    const Uint32 marker = SDL_MapRGBA(surface->format, 255, 0, 255, 255);
    const Uint32 ink = SDL_MapRGBA(surface->format, r, g, b, 255);
    const Uint32 clear = SDL_MapRGBA(surface->format, 0, 0, 0, 0);
    auto put = [surface](int x, int y, Uint32 value) {
        if (x < 0 || y < 0 || x >= surface->w || y >= surface->h)
            return;
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        row[x] = value;
    };

    const auto size = static_cast<std::int64_t>(bytes.size());
    int column = 0;
    // The exit sits after the marker so that the last glyph gets a closing run as well; GlyphIndex
    // rejects a glyph without one.
    for (std::size_t i = 0;; ++i) {
        put(column, 0, marker);
        if (i == n)
            break;
        const int cell = cells[i] > 0 ? cells[i] : 0;
        const int glyphWidth = widths[i] < 0 ? 0 : (widths[i] < cell ? widths[i] : cell);
        const std::int64_t offset = offsets[i];
        if (offset >= 0 && offset < size) {
            for (int j = 0; j < height; ++j) {
                for (int k = 0; k < glyphWidth; ++k) {
                    // Worked out in 64 bits and tested per pixel, since a large or negative stride
                    // can leave the strip midway through a glyph that started inside it.
                    const std::int64_t at = offset + static_cast<std::int64_t>(stride) * j + k;
                    const bool set = at >= 0 && at < size && bytes[static_cast<std::size_t>(at)] != 0;
                    put(column + 1 + k, j + 1, set ? ink : clear);
                }
            }
        }
        column += cell + 1;
    }
    SDL_UnlockSurface(surface);

    SFont_Font* font = SFont_InitFont(surface);
    if (!font)
        SDL_FreeSurface(surface);
    return font;
}

void SFont_PrintWidths(const SFont_Font* font) {
    for (char c = '!'; c <= '~'; ++c) {
        const char text[2] = {c, '\0'};
        std::printf("%c %d\n", c, SFont_TextWidth(font, text));
    }
}
