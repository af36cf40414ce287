#pragma once
// A speech bubble: black text on a bubble picture, hidden 5 s of play time after it shows.
#include "gfx/IDrawable.h"
#include "gfx/LazyTexture.h"

#include <SDL.h>

#include <cstdint>
#include <string>

class Bitmap;

class Bubble : public IDrawable {
  public:
    Bubble(const std::string& text, int style, bool visible);
    ~Bubble() override;
    Bubble(const Bubble&) = delete;
    Bubble& operator=(const Bubble&) = delete;

    void SetStyle(int style);
    void SetText(const std::string& text) { RenderText(text); }
    void SetTextAndStyle(const std::string& text, int style);
    bool IsVisible() const { return visible; }
    void SetVisible(bool show) override;
    void Draw() override;

    const std::string& GetText() const { return text_; }
    int GetStyle() const { return style_; }
    SDL_Rect GetTextRect() const { return textRect_; }
    SDL_Surface* GetTextSurface() const { return textSurface_; }

  private:
    void RenderText(const std::string& text);

    std::uint64_t shownAt_ = 0;
    int style_ = 0;
    std::string text_;
    SDL_Surface* textSurface_ = nullptr;
    LazyTexture textTexture_;
    SDL_Rect textRect_{0, 0, 0, 0};
    Bitmap* background_ = nullptr;
    // Where the background sits; the text is placed by it even when the picture is missing.
    SDL_Point anchor_{80, 30};
};
