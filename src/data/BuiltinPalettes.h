#pragma once
#include "data/VlLibColor.h"

// The palettes the program falls back on when a game's own palette table is missing or
// damaged: numbers 0, 1, 4 and 5; any other number gives palette 0.
Palette12 GetBuiltinPalette(int number);

// Palette 4 with the wood shades of game 1's title pictures; reached only through the
// lib.p palette rules.
Palette12 GetBuiltinPalette6();

// Game 2's table palette 1 needs the shades of palette 5 for a few pictures.
void ApplyGame2PaletteFixes(Palette12& palette);
