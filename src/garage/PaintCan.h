#pragma once
// The small paint can of the Amiga art, drawn from a text template in the shades of a paint
// ramp. The garage shows it in the car's colour; game 1's ending shows one of its own.
class Bitmap;

// Draws the can for `paint` into `target` and places it: the 12-row can of game 1 at
// (233, 166), or game 2's 9-row can at (208, 174). On failure it logs and leaves `target` as
// it was.
void CreatePaintCanSurface(Bitmap& target, int paint, bool game2);
