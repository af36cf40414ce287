#pragma once
// The software cursor that replaces the hidden system cursor.
//
// Minimal for now: it follows the mouse and draws a small arrow. Controller
// navigation, cursor pictures and hot-spot snapping come with the controller work.
#include <SDL.h>

#include <cstdint>
#include <map>

class Scene;

class MouseCursor {
  public:
    void SetVisible(bool visible) { visible_ = visible; }
    bool IsVisible() const { return visible_; }
    void SetCursorType(int type) { type_ = type; }
    int GetCursorType() const { return type_; }
    void SetUsingGamepad(bool on) { usingGamepad_ = on; }
    bool UsingGamepad() const { return usingGamepad_; }
    void LoadCursorTextures(const std::map<int, SDL_Surface*>&) {}
    void OnEvent(const SDL_Event& event, Scene* scene);
    void UpdateGamepad(Scene*, std::uint64_t) {}
    void Draw(SDL_Renderer* renderer) const;

  private:
    bool visible_ = true;
    bool usingGamepad_ = false;
    int type_ = 1;
    int x_ = 160;
    int y_ = 100;
};

MouseCursor& GetMouseCursor();
