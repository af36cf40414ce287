#pragma once
// Where the pictures of a car come from: the lib.p library of the game a car set belongs to,
// a car set's own sprite library, or the DOS library LIB2. Every picture returned here is
// owned by the asset manager's caches; callers copy what they keep.
#include "data/VlLibColor.h"
#include "game/CarModel.h"

#include <SDL.h>

class AnimatedBitmap;
class Bitmap;
class WheelAnimation;
struct CarSetDef;
struct Opponent;

// The car set of a model; an index outside the table counts as the first set.
const CarSetDef& CarSetOfModel(const CarModel& model);

bool UsesCarSetSprites(const CarModel& model);
// The first of the four wheel sprites of a tire class in a car set's sprites.
int WheelSpriteBase(const CarModel& model, int tireClass);
Bitmap* LoadCarSetSprite(const CarModel& model, int sprite, const Palette12& ramp);
// Null for a sprite number below 0.
Bitmap* LoadCarSprite(const CarModel& model, int sprite, const Palette12& ramp);
Bitmap* LoadWheelWellPicture(const CarModel& model, const Palette12& ramp);
Bitmap* LoadDriverFace(const Opponent& opponent);
// Fills the wheels with the four frames of the tire class; a missing frame leaves them as
// they were.
void LoadWheelAnimation(const CarModel& model, int tireClass, WheelAnimation& wheels);
// One wheel frame for a still picture. `rect` (when given) receives the frame's place in a
// wheel sheet, (0, 0, 0, 0) for a separate sprite; `size` (when given) the frame's size.
Bitmap* LoadWheelSprite(const CarModel& model, int tireClass, int frame, SDL_Rect* rect, SDL_Point* size);

// The first row from the top whose pixel in `column` is not fully clear; the height when none.
int FirstOpaqueRow(const SDL_Surface* surface, int column);
// A 12-bit colour 0x0RGB in the surface format, each nibble times 17, opaque.
Uint32 MapRgb12(const SDL_PixelFormat* format, Rgb12 color);
// The paint sample of the car list: a white frame around shades 1 to 8 of the paint, left to
// right. The caller owns the surface; null when it cannot be made.
SDL_Surface* MakePaintSwatch(int paint, int w, int h);
