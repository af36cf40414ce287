#pragma once
// Pictures of keyboard keys and controller buttons: 16x16 cells of two icon sheets stored
// in the program, joined into two-tone strips for the controls page and the pause banner.
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace icons {

inline constexpr int kCellSize = 16;
inline constexpr int kCellsPerRow = 12;
inline constexpr int kKeyboardSheet = 0;
inline constexpr int kControllerSheet = 1;

struct Cell {
    std::int32_t sheet = kKeyboardSheet;
    // Counted row by row, 12 to a row; -1 leaves an empty gap.
    std::int32_t index = -1;
};

// Decodes both sheets on the first call; later calls do nothing, also after a failure.
void LoadSheets();
// The controller sheet for a non-zero number, else the keyboard sheet; either may be null.
SDL_Surface* GetSheet(int sheet);
SDL_Rect CellRect(int index);
// A new strip of the cells side by side, recoloured to two tones; null when there are no
// cells or none of them could be copied.
SDL_Surface* MakeStrip(const std::vector<Cell>& cells, SDL_Color light, SDL_Color dark);
// Every pixel with any opacity becomes the light colour where its red is 128 or more,
// else the dark colour; both fully opaque.
void Recolor(SDL_Surface* surface, SDL_Color light, SDL_Color dark);
// Frees both sheets and allows a new decode.
void FreeSheets();

} // namespace icons
