/*
 * Creates zero-filled ARGB surfaces that the caller must free.
 */
#include "scenes/SceneSurfaces.h"

SDL_Surface* NewSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s)
        SDL_FillRect(s, nullptr, 0);
    return s;
}
