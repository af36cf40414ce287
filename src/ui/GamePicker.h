#pragma once
// The picker offered when the game folder holds more than one game or version.
#include "data/GameId.h"

#include <SDL.h>

#include <vector>

// One playable game and version.
struct GameChoice {
    GameId game = 0;
    bool dos = false;
    bool operator==(const GameChoice&) const = default;
};

// False when the player closed the picker. May change `current`.
//
// Not built yet: it keeps the current choice when it is offered, else takes the
// first one on the list.
bool RunGamePicker(SDL_Renderer* renderer, const std::vector<GameChoice>& choices, GameChoice& current);
