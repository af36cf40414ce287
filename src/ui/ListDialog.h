#pragma once
// A dialog with a scrolling list of text rows: an optional picture per row, a selection
// moved by the mouse, the wheel and the arrow keys, four scroll buttons and a callback
// for the chosen row.
#include "ui/Dialog.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ListDialogConfig {
    std::vector<std::string> items;
    // Per row, by index; null or missing entries mean no picture. Not owned.
    std::vector<SDL_Surface*> rowIcons;
    std::function<void(int)> onSelect;
    SDL_Rect listRect{0, 0, 0, 0};
    // Where the selected row's text is repeated, centred; no area means not shown.
    SDL_Rect selectionRect{0, 0, 0, 0};
    SDL_Rect topButtonRect{0, 0, 0, 0};
    SDL_Rect upButtonRect{0, 0, 0, 0};
    SDL_Rect downButtonRect{0, 0, 0, 0};
    SDL_Rect bottomButtonRect{0, 0, 0, 0};
    // Tint of the backdrop; alpha 0 means none.
    SDL_Color textColor{0, 0, 0, 0};
    // Outline of the selected row; alpha 0 means none.
    SDL_Color highlightColor{0, 0, 0, 0};
    // A click on a row reports it at once and the list stays open.
    bool selectOnClick = false;
    // A controller's A clicks what the cursor points at, a row as a button, and the selected
    // row when it points at neither. Otherwise A on a selected row sends Return, which on a
    // page with a default button presses that button instead of acting on the row.
    bool padClicksRows = false;
    // 0 or less: the font's line height.
    std::int32_t rowHeight = 0;
};

class ListDialog : public Dialog {
  public:
    ListDialog(DialogConfig config, ListDialogConfig listConfig);

    void SetItems(std::vector<std::string> items, std::vector<SDL_Surface*> icons);
    void SetSelection(int index);
    int GetSelectedIndex() const { return selected_; }
    void SetRowIcon(int row, SDL_Surface* surface);
    // The screen rect of a drawn row; all zeros for a row that is not drawn.
    SDL_Rect GetRowRect(int row) const;
    // The drawn row under a point, or -1.
    int GetRowAt(int x, int y) const;
    void ActivateRow(int row);
    void ChooseAndClose(int row);

    int GetScroll() const { return scroll_; }
    int GetVisibleRows() const { return visibleRows_; }
    int GetRowHeight() const { return rowHeight_; }
    const ListDialogConfig& GetListConfig() const { return list_; }

    bool HandleEvent(const SDL_Event& event) override;
    void Draw() override;

  private:
    int ItemCount() const { return static_cast<int>(list_.items.size()); }
    void PrepareBackdrop();

    int selected_ = -1;
    int scroll_ = 0;
    int visibleRows_ = 10;
    int rowHeight_ = 10;
    Button* upButton_ = nullptr;
    Button* downButton_ = nullptr;
    Button* topButton_ = nullptr;
    Button* bottomButton_ = nullptr;
    ListDialogConfig list_;
    int mouseX_ = 0;
    int mouseY_ = 0;
};
