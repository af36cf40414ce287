#pragma once
// Multi-line text in one colour, rendered once into its own picture.
#include "gfx/Bitmap.h"

#include <string>
#include <vector>

struct SFont_Font;

class Label : public Bitmap {
  public:
    Label() = default;
    Label(const Label& other);
    Label& operator=(const Label&) = delete;

    void Init(SFont_Font* font, int x, int y, int color);
    // width 0: as wide as the widest line plus 2; otherwise that width, with each line
    // centred in it when `centered`.
    void SetText(const std::string& text, bool centered, int width);
    void SplitLines(const std::string& text);
    void SetPosition(int x, int y) override { Bitmap::SetPosition(x, y); }
    const std::vector<std::string>& GetLines() const { return lines_; }

  private:
    SFont_Font* font_ = nullptr;
    int color_ = 0xFFFFFF;
    int lineHeight_ = 0;
    std::vector<std::string> lines_;
};
