#include "app/MouseCursor.h"

MouseCursor& GetMouseCursor() {
    static MouseCursor cursor;
    return cursor;
}

void MouseCursor::OnEvent(const SDL_Event& event, Scene*) {
    if (event.type == SDL_MOUSEMOTION) {
        x_ = event.motion.x;
        y_ = event.motion.y;
    } else if (event.type == SDL_MOUSEBUTTONUP) {
        x_ = event.button.x;
        y_ = event.button.y;
    }
}

void MouseCursor::Draw(SDL_Renderer* renderer) const {
    if (!visible_ || !renderer)
        return;
    // A plain arrow: white with a black outline, tip at the hot spot.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    for (int row = 0; row < 8; ++row) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderDrawPoint(renderer, x_, y_ + row);
        SDL_RenderDrawPoint(renderer, x_ + row, y_ + row);
        if (row > 1) {
            SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
            SDL_RenderDrawLine(renderer, x_ + 1, y_ + row, x_ + row - 1, y_ + row);
        }
    }
}
