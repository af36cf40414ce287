#pragma once
// Single-line text in a proportional bitmap font, drawn onto SDL surfaces.
//
// A font is a picture whose top row marks where each glyph begins and ends with
// magenta runs; the rows below hold the glyphs, '!' first, in code order. Text is
// drawn in the picture's own colours (the fonts are white), so callers colour it by
// setting the colour modulation of the font's surface around a write.
#include <SDL.h>

#include <span>

struct SFont_Font {
    SDL_Surface* surface = nullptr;
    // Pairs of (first column of a marker run, first column after it) along row 0.
    int marker_pos[512] = {};
    int last_column = 0;
    int space_width = 5;
    // How many entries of marker_pos the scan filled; the rest are not glyph edges.
    int marker_count = 0;
};

// Takes ownership of the surface; null for a null surface.
SFont_Font* SFont_InitFont(SDL_Surface* surface);
void SFont_FreeFont(SFont_Font* font);

void SFont_Write(SDL_Surface* dst, const SFont_Font* font, int x, int y, const char* text);
void SFont_WriteCenter(SDL_Surface* dst, const SFont_Font* font, int y, const char* text);
int SFont_TextWidth(const SFont_Font* font, const char* text);
int SFont_TextHeight(const SFont_Font* font);

// Builds a font from a strip of one byte per pixel (non-zero = ink), as the games
// keep their fonts: glyph i starts at offsets[i], rows are `stride` bytes apart, it
// is widths[i] pixels wide and sits in a cell of cells[i] columns. The tables come
// from a game file, so every glyph is clamped to its cell and to the strip, and a
// glyph that starts outside the strip stays blank. Null on bad arguments.
SFont_Font* SFont_InitFontDirect(std::span<const unsigned char> bytes, int stride,
                                 std::span<const int> offsets, std::span<const int> widths,
                                 std::span<const int> cells, int first, int count, int height, Uint8 r,
                                 Uint8 g, Uint8 b);

// Prints every printable character with its width, for checking a new font by eye.
void SFont_PrintWidths(const SFont_Font* font);
