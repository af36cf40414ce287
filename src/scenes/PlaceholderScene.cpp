#include "scenes/PlaceholderScene.h"

#include "gfx/Renderer.h"

void PlaceholderScene::Draw() {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    SDL_SetRenderDrawColor(renderer, 32, 48, 96, 255);
    SDL_Rect sky{0, 0, 320, 120};
    SDL_RenderFillRect(renderer, &sky);
    SDL_SetRenderDrawColor(renderer, 64, 64, 64, 255);
    SDL_Rect road{0, 120, 320, 80};
    SDL_RenderFillRect(renderer, &road);
}
