#include "gfx/Renderer.h"

namespace {
SDL_Renderer* g_renderer = nullptr;
}

SDL_Renderer* GetRenderer() {
    return g_renderer;
}
void SetRenderer(SDL_Renderer* renderer) {
    g_renderer = renderer;
}

void DestroyTexture(SDL_Texture*& texture) {
    if (texture && g_renderer)
        SDL_DestroyTexture(texture);
    texture = nullptr;
}
