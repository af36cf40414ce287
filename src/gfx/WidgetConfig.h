#pragma once
// Description records of the widgets, filled in by the scenes and dialogs that want them.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

class Bitmap;
struct SFont_Font;

struct RectangleConfig {
    SDL_Rect rect{0, 0, 0, 0};
    SDL_Color fillColor{0, 0, 0, 255};
    SDL_Color borderColor{0, 0, 0, 255};
    // Distance of the border line from the edge; > 0 paints the margin in the fill colour.
    std::int32_t borderInset = 0;
};

struct ButtonConfig {
    SDL_Rect rect{0, 0, 0, 0};
    std::string text;
    std::function<void()> onClick;
    bool isDefault = false;
    // Reported through the dialog's onButtonPressed when onClick is empty.
    std::int32_t id = -1;
    SDL_Color textColor{0, 0, 0, 255};
    SDL_Color faceColor{144, 144, 144, 255};
    SDL_Color borderColor{0, 0, 0, 255};
    // Draws nothing and only reacts to clicks.
    bool transparent = false;
    Bitmap* image = nullptr;
    SDL_Rect imageSource{0, 0, 0, 0};
    SFont_Font* font = nullptr;
    bool isCancel = false;
    std::int32_t hotkey = 0;
};

struct CheckboxConfig {
    SDL_Rect rect{0, 0, 0, 0};
    // The bound flag; null means the checkbox keeps a flag of its own.
    bool* value = nullptr;
    std::function<void(bool)> onChange;
    bool enabled = true;
    std::int32_t id = 0;
};
