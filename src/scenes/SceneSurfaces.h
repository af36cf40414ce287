#pragma once
// Small surface and texture helpers the town scenes share.
#include <SDL.h>

// A 32-bit ARGB surface of that size, cleared to transparent; null when SDL cannot make it.
SDL_Surface* NewSurface(int w, int h);

// A texture of the surface on the program's renderer, blended or not; null without a renderer,
// a surface or when SDL fails.
SDL_Texture* MakeTexture(SDL_Surface* surface, bool blend);
