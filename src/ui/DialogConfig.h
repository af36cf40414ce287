#pragma once
// Description records of a dialog, filled in by the scene that wants the dialog.
#include "gfx/WidgetConfig.h"
#include "scene/Zone.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class Bitmap;
class Button;
struct SFont_Font;

struct DialogTextConfig {
    // x, y: top-left corner; w: the width a centred text is centred in.
    SDL_Rect rect{0, 0, 0, 0};
    std::string text;
    SDL_Color color{255, 255, 255, 255};
    bool centered = false;
};

struct DialogImage {
    Bitmap* bitmap = nullptr; // not owned
    SDL_Rect dest{0, 0, 0, 0};
    std::int32_t layer = 0;
    // Part of the bitmap to draw; no area means the whole bitmap.
    SDL_Rect source{0, 0, 0, 0};
};

struct DialogConfig {
    SFont_Font* font = nullptr;
    SDL_Rect rect{0, 0, 0, 0};
    SDL_Color fillColor{96, 96, 96, 255};
    SDL_Color borderColor{255, 255, 255, 255};
    // -1 chooses the DOS colour scheme from the fill colour.
    std::int32_t colorScheme = -1;
    std::vector<ButtonConfig> buttons;
    // Ready-made buttons (checkboxes); the dialog takes ownership.
    std::vector<Button*> extraButtons;
    std::vector<DialogTextConfig> texts;
    std::vector<SDL_Rect> panels;
    std::vector<SDL_Rect> fills;
    std::vector<Zone> zones;
    std::map<std::string, DialogImage> images;
    std::function<void(int)> onButtonPressed;
    std::function<void(Zone&)> onZoneHover;
    std::function<void(Zone&)> onZoneClick;
    std::function<void()> onClose;
};

// Shows the part of an image area that falls inside a clip window.
void ClipDialogImage(DialogImage& image, const SDL_Rect& clip, const SDL_Rect& area);
