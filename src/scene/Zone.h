#pragma once
// A rectangular hot spot of a scene or dialog: its text names it in the status line,
// a left click runs its action.
#include <SDL.h>

#include <functional>
#include <string>

class Zone {
  public:
    Zone() = default;
    Zone(std::string id, std::string text, int x, int y, int w, int h, bool enabled);

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    void SetRect(int x, int y, int w, int h);
    void SetText(const std::string& text) { text_ = text; }
    const std::string& GetId() const { return id_; }
    const std::string& GetText() const { return text_; }
    SDL_Rect GetRect() const { return {x_, y_, w_, h_}; }
    bool IsEnabled() const { return enabled_; }
    // Enabled zones only; a zone of width or height 0 contains nothing.
    bool Contains(int px, int py) const;

    std::function<void()> onClick;

  private:
    std::string id_;
    std::string text_;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    bool enabled_ = true;
};
