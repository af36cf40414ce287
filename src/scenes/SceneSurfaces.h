#pragma once
// Small surface helpers the town scenes share.
#include <SDL.h>

// A 32-bit ARGB surface of that size, cleared to transparent; null when SDL cannot make it.
SDL_Surface* NewSurface(int w, int h);
