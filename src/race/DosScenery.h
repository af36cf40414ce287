#pragma once
// The DOS art's roadside scenery: vector shapes of coloured spans in several sizes, sign
// pictures in seven fixed sizes, red arches carrying a shape or a sign, start gates; the
// road-view rows and mirror strips of both games; game 1's horizon strips; and the halving
// of opponent pictures for the farther view states.
#include "data/DosShapes.h"
#include "race/RacePixels.h"

#include <SDL.h>

#include <memory>
#include <vector>

class Bitmap;
struct RaceFrame;
struct DosMirrorStrip;

inline constexpr SDL_Rect kRoadsideClip{0, 4, 320, 84};

// The shape size for a row: clamp(9 - row, 0, limit).
int DosSizeIndex(int row, int limit);

// The scenery mask of a race: 0 while cruising, else 1 drag, 2 grudge run, 8 aqueduct,
// 16 game 2's road race, 0 game 1's.
int RaceObjectMaskFor(bool cruising, int simRaceType);

// One sign size {x, w, h} in row 0 of a 320-wide sign picture.
struct DosPictureSize {
    int x = 0, w = 0, h = 0;
};
DosPictureSize DosPictureSizeAt(int index);

void DosSpan(const RaceTarget& target, int x0, int x1, int y, int colour, const SDL_Rect& clip);
void DrawDosShape(const RaceTarget& target, const std::vector<DosShape>* shapes, int shape, int x, int y,
                  int size, int direction, const SDL_Rect& clip);
// Copies the opaque pixels of a rectangle of a 32-bit picture to surface position (dx, dy).
void CopyPictureRect(const RaceTarget& target, const Bitmap* picture, int sx, int sy, int w, int h, int dx,
                     int dy);
// anchor 1 right, 0 centre, -1 left.
void DrawDosPictureObject(const RaceFrame& frame, int id, int x, int y, int row, int anchor,
                          const SDL_Rect& clip);
void DrawDosArch(const RaceFrame& frame, int xLeft, int xRight, int yTop, int yRoad, int row, int postWidth,
                 int flags, bool city, const SDL_Rect& clip);
void DrawDosStartGate(const RaceFrame& frame, int x, int y, int row, int direction, const SDL_Rect& clip);

// One road-view row (1..10) of each game's DOS art.
void DrawGame1DosRoadside(const RaceFrame& frame, int row);
void DrawGame2DosRoadside(const RaceFrame& frame, int row);
// One door-mirror strip of each game's DOS art.
void DrawGame1DosMirrorObjects(const RaceFrame& frame, const DosMirrorStrip& strip);
void DrawGame2DosMirrorObjects(const RaceFrame& frame, const DosMirrorStrip& strip);

// Game 1's DOS horizon: the two scrolled strips and the ground below them.
struct HorizonShift {
    int p = 0, q = 0;
};
HorizonShift HorizonScroll(int heading, int shift);
// Any of the pictures may be missing; each costs only its own rows.
void DrawDosHorizon(const RaceFrame& frame, const Bitmap* far, const Bitmap* near, const Bitmap* cruiseScene);

// A copy of the picture keeping the columns and rows whose bit of the repeating 8-bit mask is
// set (most significant bit first); null when nothing would be kept.
std::unique_ptr<Bitmap> SubsampleBitmap(const Bitmap* picture, int keepMask);
