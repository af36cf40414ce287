// The floor time_first_frame measures the game's start against: a bare SDL program that makes
// the window the game makes at the same scale, the same accelerated renderer (the software one
// at scale 1, as the game asks for), and shows one cleared frame. It links SDL alone, so its
// start counts the loading of SDL's shared libraries as the game's does.
//   bare_first_frame [SCALE]   (4 unless given)
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int wanted = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_first_frame: %s\n", SDL_GetError());
        return 1;
    }
    // The largest scale whose window fits the desktop, as the game works it out.
    SDL_Rect usable{0, 0, 320, 200};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int fits = std::max(1, std::min((usable.h - 32) / 200, usable.w / 320));
    const int scale = std::min(wanted, fits);
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 200 * scale, 0);
    if (!window) {
        std::fprintf(stderr, "bare_first_frame: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    if (scale == 1)
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) {
        std::fprintf(stderr, "bare_first_frame: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
