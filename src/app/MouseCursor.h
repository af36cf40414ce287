#pragma once
// The software cursor that replaces the hidden system cursor. It follows the mouse; in
// gamepad mode the D-pad jumps it between hot spots, the left stick moves it, and
// controller buttons become clicks and key presses handed straight to the scene.
#include "gfx/Bitmap.h"

#include <SDL.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Scene;

namespace nav {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int CenterX() const { return x + w / 2; }
    int CenterY() const { return y + h / 2; }
};

std::vector<Rect> ToNavRects(const std::vector<SDL_Rect>& rects);
// The rect whose centre is nearest to (x, y); the first on a tie; -1 for none.
int FindNearest(const std::vector<Rect>& rects, int x, int y);
// Direction 0 up, 1 down, 2 left, 3 right. Only rects ahead count; forward distance plus
// twice the sideways distance decides, the first wins a tie; -1 for none.
int FindNearestInDirection(const std::vector<Rect>& rects, int x, int y, int direction);

} // namespace nav

class MouseCursor {
  public:
    static constexpr std::uint32_t kRepeatMs = 200;
    // Full stick deflection moves this many pixels a second.
    static constexpr float kStickSpeed = 160.0f;

    MouseCursor();
    ~MouseCursor();
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    // One picture per cursor type; the hot spot is the picture's top-left corner.
    void LoadCursorTextures(const std::map<int, std::unique_ptr<Bitmap>>& pictures);
    // Destroys every texture (tests, before their renderer goes away).
    void ReleaseTextures();
    void SetCursorType(int type);
    int GetCursorType() const { return type_; }
    SDL_Texture* GetTexture() const { return texture_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool IsVisible() const { return visible_; }
    void Draw(SDL_Renderer* renderer) const;

    void SetUsingGamepad(bool on) { usingGamepad_ = on; }
    bool UsingGamepad() const { return usingGamepad_; }
    void OnEvent(const SDL_Event& event, Scene* scene);
    // A press of `button` that the scene took as its own event this frame: the next
    // UpdateGamepad does not act on it a second time (a press that ends a race and then
    // clicks into the next scene).
    void ConsumePress(int button);
    void UpdateGamepad(Scene* scene, std::uint64_t frameMs);

    std::vector<SDL_Rect> GetNavTargets(Scene* scene) const;
    void CenterOn(const SDL_Rect& rect);
    void MoveFocus(Scene* scene, int direction);
    void SnapToNearest(Scene* scene);

    void Click(Scene* scene, Uint8 button);
    void SendMotion(Scene* scene);
    void SendKey(Scene* scene, Uint32 type, SDL_Keycode key);

    std::vector<std::string> GetDebugLines() const;

    int GetX() const { return rect_.x; }
    int GetY() const { return rect_.y; }
    SDL_Rect GetRect() const { return rect_; }
    void SetPosition(int x, int y) {
        rect_.x = x;
        rect_.y = y;
    }
    std::pair<float, float> GetStickRemainder() const { return {remainderX_, remainderY_}; }
    const std::string& GetLastAction() const { return lastAction_; }
    // Back to the state at program start (textures aside).
    void ResetForTesting();

  private:
    SDL_Texture* texture_ = nullptr;
    SDL_Rect rect_{0, 0, 0, 0};
    int type_ = 1;
    std::map<int, SDL_Texture*> textures_;
    std::map<int, std::pair<int, int>> sizes_;
    bool visible_ = true;
    bool usingGamepad_ = false;
    std::uint32_t lastMoveTime_ = 0;
    int lastDirection_ = 0;
    float remainderX_ = 0.0f;
    float remainderY_ = 0.0f;
    bool debugConnected_ = false;
    float debugStickX_ = 0.0f;
    float debugStickY_ = 0.0f;
    bool heldA_ = false, heldB_ = false, heldX_ = false, heldY_ = false, heldLB_ = false, heldRB_ = false;
    std::string lastAction_;
    int lastSentX_ = INT_MIN;
    int lastSentY_ = INT_MIN;
    std::uint32_t consumedPresses_ = 0; // bit per button, until the next UpdateGamepad
    std::uint32_t ignoredPresses_ = 0;  // during UpdateGamepad: the presses it must not act on
    bool Pressed(int button) const;
};

MouseCursor& GetMouseCursor();
