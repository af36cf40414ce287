#pragma once
// The nine shades of every paint, dark to light, as 12-bit colours.
#include "data/VlLibColor.h"

inline constexpr int kPaintRampShades = 9;

// The paint's row of the ramp table; an unknown index gets paint 0.
Palette12 BuildPaintRamp(int paint);
// The ramp as pictures use it: with DOS art chosen, paints 0-5 show the EGA colours the DOS
// pictures can draw in shades 2 and 6.
Palette12 GetPaintRamp(int paint);
// One colour standing for the paint (0x810 for an unknown index).
Rgb12 PaintSwatchColor(int paint);
