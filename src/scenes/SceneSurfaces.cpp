#include "scenes/SceneSurfaces.h"

#include "gfx/Renderer.h"

SDL_Surface* NewSurface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (s)
        SDL_FillRect(s, nullptr, 0);
    return s;
}

SDL_Texture* MakeTexture(SDL_Surface* surface, bool blend) {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer || !surface)
        return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (texture)
        SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    return texture;
}
