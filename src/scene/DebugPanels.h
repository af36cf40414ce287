#pragma once
// Debugging aids that hang on the debug flag: a text overlay inside each scene and
// the panels a debug UI would show. No option turns the debug flag on.
#include "gfx/Bitmap.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SFont_Font;

struct DebugRow {
    std::string label;
    std::string value;
};

struct DebugButton {
    std::string label;
    std::function<void()> action;
};

struct DebugToggle {
    std::string label;
    bool* value = nullptr;
};

struct DebugFlag {
    std::string label;
    bool flag = false;
};

struct DebugPanel {
    std::string title;
    std::vector<std::string> lines;
    int order = 0;
    std::vector<DebugRow> rows;
    std::vector<DebugToggle> toggles;
    std::vector<DebugButton> buttons;
    int width = 0;
    int height = 0;
    std::vector<DebugFlag> flags;
};

// Lines of text on a dark panel at the top right of the scene.
class DebugOverlay : public Bitmap {
  public:
    explicit DebugOverlay(SFont_Font* font);
    void Clear();
    void AddLine(const std::string& text);
    void Refresh();
    void Draw() override;

  private:
    SFont_Font* font_ = nullptr;
    std::vector<std::string> lines_;
    int margin_ = 5;
    bool dirty_ = true;
    int width_ = 200;
    SDL_Color background_{0, 0, 0, 150};
};

// The host of a docking debug UI; this build has none, so it takes and shows nothing.
class DebugUiHost {
  public:
    bool HandleEvent(const SDL_Event&) { return false; }
    bool Start(SDL_Window*, SDL_Renderer*, int, int) { return false; }
    void Render(const std::vector<DebugPanel>&) {}
    void Shutdown() {}
    bool IsActive() const { return false; }
    SDL_Texture* GetTarget() const { return nullptr; }
    SDL_Rect GetGameViewport() const { return {0, 0, 0, 0}; }
};

std::vector<DebugPanel> BuildDebugPanels(std::uint64_t frameDeltaMs);
