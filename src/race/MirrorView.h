#pragma once
// The door mirror: what the driver sees behind the car, drawn into a small window of the race
// surface (columns 242..317, rows 8..29) that the cockpit copies into the mirror glass.
// Inside the view y is the surface row plus 14; every write subtracts it.
#include "race/RacePixels.h"

#include <SDL.h>

#include <array>
#include <cstdint>

class Bitmap;
struct RaceFrame;

inline constexpr SDL_Rect kMirrorRect{242, 8, 76, 22};
inline constexpr SDL_Rect kMirrorDosClip{240, 8, 80, 21};

// One projected row behind the car, in mirror coordinates.
struct MirrorRow {
    int y = 0;
    int yUpper = 0;
    int yMiddle = 0;
    int yBankLeft = 0;
    int yBankRight = 0;
    int xLeft = 0;
    int xRight = 0;
    int xOuterLeft = 0;
    int xOuterRight = 0;
    int xWide = 0;
};

struct MirrorRect16 {
    int16_t x = 0, y = 0, w = 0, h = 0;
};
// The rectangles of the 64 x 43 sign sheets by size, smallest first.
inline constexpr std::array<MirrorRect16, 11> kMirrorSheetRects = {{{19, 82, 7, 4},
                                                                    {27, 81, 8, 5},
                                                                    {36, 80, 9, 6},
                                                                    {30, 70, 11, 7},
                                                                    {16, 70, 13, 8},
                                                                    {0, 69, 15, 10},
                                                                    {46, 74, 18, 12},
                                                                    {43, 60, 21, 14},
                                                                    {38, 43, 26, 17},
                                                                    {0, 43, 38, 26},
                                                                    {0, 0, 64, 43}}};

// The start gate's steps {rise, width} and gaps {gap, gap2} by size number.
struct GateStep {
    int a = 0, b = 0;
};
inline constexpr std::array<GateStep, 13> kStartGateSteps = {{{15, 17},
                                                              {13, 15},
                                                              {10, 12},
                                                              {9, 10},
                                                              {7, 10},
                                                              {5, 10},
                                                              {5, 10},
                                                              {2, 10},
                                                              {2, 10},
                                                              {2, 10},
                                                              {2, 10},
                                                              {2, 10},
                                                              {2, 10}}};
inline constexpr std::array<GateStep, 13> kStartGateGaps = {{{13, 13},
                                                             {11, 8},
                                                             {9, 6},
                                                             {7, 5},
                                                             {4, 5},
                                                             {3, 3},
                                                             {2, 3},
                                                             {2, 3},
                                                             {2, 3},
                                                             {2, 3},
                                                             {2, 3},
                                                             {2, 3},
                                                             {2, 3}}};

// The drawing primitives of the mirror window.
class MirrorPainter {
  public:
    explicit MirrorPainter(RaceFrame& frame);
    // Nothing outside rows 22..43 (42 in game 2's DOS art); columns clamped to the window.
    void Span(int x0, int x1, int y, RaceColor colour) const;
    void FillRect(int x0, int x1, int y0, int y1, RaceColor colour) const;
    // Copies the opaque pixels of a rectangle whose target lies in the window.
    void Blit(const Bitmap* bitmap, MirrorRect16 rect, int dx, int dy) const;
    void RoadsideSprite(int kind, int x, int y, int sizeRow) const;
    void SheetSprite(const Bitmap* bitmap, int x, int y, int sizeRow) const;
    // A polygon or line given in mirror coordinates.
    void Polygon(std::initializer_list<std::pair<int, int>> points, RaceColor colour,
                 const SDL_Rect& clip) const;
    void Line(int x1, int y1, int x2, int y2, RaceColor colour, const SDL_Rect& clip) const;

  private:
    RaceFrame& frame_;
    bool dos2_;
};

// The strip of the mirror the DOS art's objects are drawn for (mirror coordinates).
struct DosMirrorStrip {
    int v = 0;
    int segment = 0;
    int y = 0;
    int archTop = 0;
    int xLeft = 0, xRight = 0, xOuterLeft = 0, xOuterRight = 0, xWide = 0;
    int left = 0, right = 0, flags = 0;
};

void DrawMirrorView(RaceFrame& frame);
