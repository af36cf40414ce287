#pragma once
#include <span>
#include <string>
#include <vector>

#include "data/VlLibColor.h"

// The 122 text records of game 2's Amiga executable, one or two strings each; nothing when
// the executable is too short to hold the table.
std::vector<std::vector<std::string>> ReadExeTextTable(std::span<const unsigned char> exe);

// The 9 palettes of game 2's Amiga executable; nothing when the executable is too short or
// any colour has bits above 12.
std::vector<Palette12> ReadExePaletteTable(std::span<const unsigned char> exe);
