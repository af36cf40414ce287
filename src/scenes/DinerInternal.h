#pragma once
// Shared by the diner's files (Diner.cpp and the files it is split into): the asset manager and
// the pixel copies its pictures are built with. Not part of the scene's interface.
#include "data/AssetManager.h"
#include "game/State.h"

#include <SDL.h>

namespace diner {

inline AssetManager* Assets() {
    return GetState().GetAssetManager();
}

inline bool Inside(const SDL_Surface* s, const SDL_Rect& r) {
    return s && r.x >= 0 && r.y >= 0 && r.x + r.w <= s->w && r.y + r.h <= s->h;
}

// Copies `from` of `source` to `to` in `target` with blending off, so the pixels stay as
// they are.
inline void CopyPixels(SDL_Surface* source, const SDL_Rect& from, SDL_Surface* target, int x, int y) {
    if (!source || !target)
        return;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(source, &mode);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect src = from;
    SDL_Rect dst{x, y, from.w, from.h};
    SDL_BlitSurface(source, &src, target, &dst);
    SDL_SetSurfaceBlendMode(source, mode);
}

} // namespace diner
