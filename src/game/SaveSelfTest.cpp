#include "game/SaveSelfTest.h"

#include <SDL.h>

bool RunSaveSelfTest() {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "RunSaveSelfTest: saved games are not built yet");
    return false;
}
