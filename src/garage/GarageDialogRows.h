#pragma once
// The column of rows the options, sound and video dialogs share: a title with a line under it,
// rows laid out from the top with their controls centred in the row, and a zone with hover
// help on every control. The dialog's height follows from its rows.
#include "ui/DialogConfig.h"

#include <SDL.h>

#include <string>

namespace garage {

// The frame of the garage's yes/no sale questions (selling a car, a counter-offer, a spare):
// the title line on grey, a white border, `left` as the default button and `right` beside it.
DialogConfig SaleDialogConfig(const std::string& title, const char* left, const char* right);

// Where an element of height `height` sits in a row of `rowHeight` starting at `rowY`.
constexpr int RowCentredY(int rowY, int rowHeight, int height) {
    return rowY + (rowHeight - height) / 2;
}

struct RowControl {
    const char* zone;
    const char* hover;
    int id;
};

class DialogRows {
  public:
    // Writes the title and its line into `config`; the first row starts 17 below the top.
    DialogRows(DialogConfig& config, int x, int y, int width, int rowHeight, int fontHeight,
               const std::string& title);

    int Left() const { return x_ + 5; }
    int Right() const { return x_ + width_ - 5; }
    int InnerWidth() const { return width_ - 10; }
    int RowY() const { return rowY_; }
    void SetRowY(int y) { rowY_ = y; }
    void NextRow() { rowY_ += rowHeight_; }

    // A white text at (left, y), the inner width wide.
    void Text(int y, const std::string& text);
    // The row's label, centred for the font's line height.
    void Label(const std::string& text);
    // "[" at the right edge and "]" 24 pixels further left, 20 x 14.
    void ArrowPair(const RowControl& up, const RowControl& down);
    // A button with its zone on the same rectangle.
    void Button(const SDL_Rect& rect, const std::string& text, const RowControl& control,
                bool defaultAndCancel = false);
    // A button across the inner width, 16 high, centred in the row.
    void WideButton(const std::string& text, const RowControl& control);
    // "Forget it", 66 x 16 at the right edge, default and cancel.
    void BackButton(int y, int id);
    // The dialog's rectangle and its one bordered panel: the height runs to the current row
    // position and 4 more.
    SDL_Rect Finish();

  private:
    DialogConfig& config_;
    int x_;
    int y_;
    int width_;
    int rowHeight_;
    int fontHeight_;
    int rowY_;
};

} // namespace garage
