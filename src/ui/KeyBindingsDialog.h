#pragma once
// The "Controls" help page: each action in three sections with pictures of its keyboard
// keys and controller buttons.
#include "gfx/ControlIcons.h"
#include "ui/Dialog.h"

#include <functional>
#include <memory>
#include <vector>

struct SFont_Font;

struct KeyBindingRow {
    const char* label = "";
    std::vector<icons::Cell> keys;
    std::vector<icons::Cell> pads;
    bool isHeader = false;
};

std::vector<KeyBindingRow> BuildKeyBindingRows();
// A title picture: the title centred with a line to either side.
SDL_Surface* MakeSectionHeader(SFont_Font* font, const char* title, int width, int height);
// The page is a ListDialog that owns its rows' pictures.
std::unique_ptr<Dialog> MakeKeyBindingsDialog(SFont_Font* font, std::function<void()> close);
