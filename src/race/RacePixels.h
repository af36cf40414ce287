#pragma once
// Pixel writing into the race surface: single pixels under a row limit, sprites copied with
// all-or-nothing transparency, filled polygons and lines. Everything clips silently.
#include "race/RaceColors.h"

#include <SDL.h>

#include <climits>

class Bitmap;

inline constexpr int kNoRowLimit = INT_MAX;

// The surface the race view is drawn into and the largest y that may be written.
struct RaceTarget {
    SDL_Surface* surface = nullptr;
    int rowLimit = kNoRowLimit;
};

struct RaceLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

void PutRacePixel(const RaceTarget& target, int x, int y, RaceColor colour);
// Fills x0..x1 (inclusive) of row y, clipped to the surface and the row limit.
void FillRaceSpan(const RaceTarget& target, int x0, int x1, int y, RaceColor colour);
// Copies the rectangle (srcX, srcY, w, h) of the bitmap to (x, y); w or h below 1 mean the
// whole width or height. Pixels with alpha 0 are skipped, all others written as read.
void BlitRaceSprite(const RaceTarget& target, const Bitmap* bitmap, int x, int y, bool anchorRight,
                    bool anchorBottom, int srcX = 0, int srcY = 0, int w = 0, int h = 0);
// At most 8 points; a null clip is the road area x 0..319, y 4..85.
void FillRacePolygon(const RaceTarget& target, const int* xs, const int* ys, int count, RaceColor colour,
                     const SDL_Rect* clip = nullptr);
void DrawRaceLine(const RaceTarget& target, const RaceLine& line, RaceColor colour, const SDL_Rect& clip);

// Reads a 32-bit source pixel of a surface as r, g, b, a (alpha 255 without an alpha channel).
RaceColor ReadSurfacePixel(const SDL_Surface* surface, int x, int y);
