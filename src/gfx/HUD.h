#pragma once
// The status line along the bottom of a scene: the bankroll and a hint text.
#include "gfx/Bitmap.h"
#include "gfx/IDrawable.h"

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

class HUD : public IDrawable {
  public:
    HUD(const std::vector<SDL_Color>& palette, int backgroundIndex, int textIndex);
    HUD(int stockPalette, int backgroundIndex, int textIndex);

    // Shows the bankroll and the text; redrawn by itself when the money changes.
    void SetText(const std::string& text);
    // Shows only the text; money changes leave it alone.
    void SetPlainText(const std::string& text);
    void DrawTextAt(int x, int y, const std::string& text);
    void Clear();
    void Draw() override;
    void SetVisible(bool visible) override;
    bool IsVisible() const { return visible; }

    const std::string& GetText() const { return text_; }
    SDL_Color GetBackgroundColor() const { return background_; }
    SDL_Color GetTextColor() const { return textColor_; }
    Bitmap& GetTextLine() { return textLine_; }

  private:
    void WriteText(int x, int y, const std::string& text);

    SDL_Color background_{0, 0, 0, 255};
    SDL_Color textColor_{255, 255, 255, 255};
    std::string text_;
    std::optional<int> lastBankroll_;
    Bitmap backgroundLine_{320, 10, 32};
    Bitmap textLine_{320, 10, 32};
    SDL_Rect fillLeft_{0, 0, 320, 10};
    SDL_Rect fillRight_{160, 0, 320, 10};
};
