#pragma once
// A clickable button: a framed face with a text or picture, pressed look while held.
#include "gfx/Bitmap.h"
#include "gfx/IDrawable.h"
#include "gfx/Rectangle.h"
#include "gfx/WidgetConfig.h"

#include <memory>

class Button : public IDrawable {
  public:
    explicit Button(ButtonConfig config);
    ~Button() override;
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    void RebuildFace();
    void BuildImageStates();
    void Draw() override;
    void SetVisible(bool visible) override { this->visible = visible; }
    bool IsVisible() const { return visible; }

    // Presses on a left press inside, runs onClick on the release inside.
    void HandleEvent(const SDL_Event& event);
    // Runs the button as if clicked (Enter, Escape, hotkeys).
    void Activate();

    SDL_Rect GetRect() const { return config_.rect; }
    bool IsDefault() const { return config_.isDefault; }
    bool IsCancel() const { return config_.isCancel; }
    bool HasHotkey(int key) const { return config_.hotkey != 0 && config_.hotkey == key; }
    bool Contains(int x, int y) const;
    bool IsPressed() const { return pressed_; }
    const ButtonConfig& GetConfig() const { return config_; }

  protected:
    ButtonConfig config_;
    std::unique_ptr<Rectangle> face_;
    std::unique_ptr<Rectangle> highlight_;
    std::unique_ptr<Bitmap> content_;
    bool pressed_ = false;
    // Expires with the button, so a handler that destroys it is noticed.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
