#pragma once
// The setup screen where the player points the program at the game folder.
#include <SDL.h>

#include <string>

// The chosen folder, or empty when the player gave up.
//
// Not built yet: it logs where the game files are looked for and gives up, so the
// program ends cleanly instead of running without a game.
std::string RunConfigScreen(SDL_Renderer* renderer);
