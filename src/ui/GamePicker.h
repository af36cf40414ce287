#pragma once
// The picker offered when the game folder holds more than one game or version: one button
// per choice in a grid of the two games (rows) by Amiga and DOS art (columns).
//
// Like the setup screen it is its own modal loop on the bare renderer; GamePicker holds its
// state and events so tests can hand it events, RunGamePicker polls SDL and draws.
#include "data/GameId.h"
#include "gfx/Button.h"

#include <SDL.h>

#include <memory>
#include <vector>

struct SFont_Font;

// One playable game and version.
struct GameChoice {
    GameId game = 0;
    bool dos = false;
    bool operator==(const GameChoice&) const = default;
};

class GamePicker {
  public:
    // The places of the titles, from the title font's line height.
    struct Layout {
        int pickY;
        int game1Y;
        int game2Y;
    };
    static Layout MakeLayout(int titleLineHeight);
    static SDL_Rect ButtonRect(const Layout& layout, int titleLineHeight, const GameChoice& choice);

    // `output` receives the pick; the selection starts on the last choice equal to it.
    GamePicker(SFont_Font* bee, SFont_Font* small, const std::vector<GameChoice>& choices,
               GameChoice* output);
    GamePicker(const GamePicker&) = delete;
    GamePicker& operator=(const GamePicker&) = delete;

    // One polled event. False after a quit event: nothing more is read this frame. A drop's
    // file name or text is freed here.
    bool HandleEvent(SDL_Event& event);
    void Draw(SDL_Renderer* renderer, SDL_Surface* picture);

    bool IsRunning() const { return running_; }
    bool Result() const { return result_; }
    int Selected() const { return selected_; }
    const Button& GetButton(int index) const { return *buttons_[static_cast<std::size_t>(index)]; }
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }

  private:
    void Move(int d);
    void ActivateSelected();

    SFont_Font* bee_;
    SFont_Font* small_;
    Layout layout_;
    std::vector<std::unique_ptr<Button>> buttons_;
    int selected_ = 0;
    bool running_ = true;
    bool result_ = false;
    int lastStick_ = 0;
};

// False when the player closed the picker. When the picker's fonts or picture cannot be made
// it returns true at once and leaves `current` as it was, so the preselected game starts.
bool RunGamePicker(SDL_Renderer* renderer, const std::vector<GameChoice>& choices, GameChoice& current);
