#include "ui/GamePicker.h"

#include <algorithm>

bool RunGamePicker(SDL_Renderer*, const std::vector<GameChoice>& choices, GameChoice& current) {
    if (!choices.empty() && std::find(choices.begin(), choices.end(), current) == choices.end())
        current = choices.front();
    return true;
}
