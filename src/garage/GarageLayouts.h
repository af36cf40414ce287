#pragma once
// The garage's hot spots, one TOML layout per game and art.
#include <string_view>

// The layout of game 1 or game 2 with the Amiga or the DOS art's rectangles.
std::string_view GarageLayoutText(bool game2, bool dosArt);
