#include "app/Overlays.h"

#include "gfx/Renderer.h"

// Stand-in until dialogs and fonts exist: the dialog answers Return (quit) and
// Escape (forget it) and shows as a grey frame; the pause overlay is the dark veil.
namespace {
bool* g_open = nullptr;
bool* g_quit = nullptr;
} // namespace

void OpenQuitDialog(bool* open, bool* quit) {
    if (!g_open) {
        g_open = open;
        g_quit = quit;
    }
    *g_open = true;
}

void QuitDialogHandleEvent(const SDL_Event& event) {
    if (!g_open || event.type != SDL_KEYDOWN)
        return;
    if (event.key.keysym.sym == SDLK_RETURN) {
        *g_open = false;
        *g_quit = true;
    } else if (event.key.keysym.sym == SDLK_ESCAPE) {
        *g_open = false;
    }
}

void DrawQuitDialog() {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    const SDL_Rect rect{80, 77, 160, 46};
    SDL_SetRenderDrawColor(renderer, 144, 144, 144, 255);
    SDL_RenderFillRect(renderer, &rect);
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderDrawRect(renderer, &rect);
}

void DrawPauseOverlay() {
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    const SDL_Rect all{0, 0, 320, 200};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 160);
    SDL_RenderFillRect(renderer, &all);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}
