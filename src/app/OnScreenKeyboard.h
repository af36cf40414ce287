#pragma once
// The controller's text-entry keyboard, drawn at the bottom of the picture while a scene
// or dialog takes text input and the player has not put it away. It types by handing
// text and key events straight to the current scene.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

class Scene;

class OnScreenKeyboard {
  public:
    using Layout = std::vector<std::vector<std::string>>;

    static const Layout& FullLayout();
    static const Layout& NumericLayout();

    bool IsActive();
    void Toggle() { dismissed_ = !dismissed_; }
    void SetNumericLayout(bool numeric);
    bool IsNumeric() const { return numeric_; }
    void Reset();
    bool IsOnFirstRow() const { return row_ == 0; }
    bool IsShifted() const { return shift_; }

    void MoveCursor(int dx, int dy);
    std::string GetSelectedKey();
    int GetRow() const { return row_; }
    int GetColumn() const { return column_; }
    std::string KeyLabel(const std::string& key) const;
    void PressKey(Scene* scene, const std::string& key);
    void PushKey(Scene* scene, SDL_Keycode key);
    void PushText(Scene* scene, const std::string& text);
    void HandleGamepad(Scene* scene);
    void Draw(SDL_Renderer* renderer);

  private:
    void EnsureLayout() {
        if (layout_.empty())
            Reset();
    }

    bool shift_ = true;
    Layout layout_;
    bool numeric_ = false;
    bool dismissed_ = false;
    int row_ = 0;
    int column_ = 0;
    std::uint32_t lastMoveTime_ = 0;
    int lastDx_ = 0;
    int lastDy_ = 0;
};

OnScreenKeyboard& GetOnScreenKeyboard();
