#pragma once
// Synthetic SDL events for handing straight to scenes, dialogs and the frame loop.
#include <SDL.h>

namespace testsupport {

inline SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

inline SDL_Event Key(SDL_Keycode key) {
    return Key(SDL_KEYDOWN, key);
}

inline SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

} // namespace testsupport
