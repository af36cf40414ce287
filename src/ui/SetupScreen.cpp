#include "ui/SetupScreen.h"

std::string RunConfigScreen(SDL_Renderer*) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION,
                "RunConfigScreen: no game folder found; set VORLANCE_DATA to the folder with the game files");
    return {};
}
