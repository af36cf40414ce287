/*
 * Adds a scrolling list to the base dialog, with scroll_ as the first row shown and selected_ as
 * the chosen row or -1. HandleEvent lets the base act first and then applies wheel, clicks and
 * keys to these two values. Draw writes the visible texts on the backdrop, lets the base draw, and
 * puts row pictures and the selection outline on top. A callback may destroy the dialog, so code
 * that needs a member afterwards first checks a weak pointer to alive_.
 */
#include "ui/ListDialog.h"

#include "data/DosArtMode.h"
#include "gfx/DosColors.h"
#include "gfx/Renderer.h"
#include "gfx/SFont/SFont.h"

#include <algorithm>

namespace {

// Edges count on all four sides.
bool InsideInclusive(const SDL_Rect& r, int x, int y) {
    // The far edges lie one pixel past the drawn area: a rect at y 20 with height 144 accepts 164
    // as well. GetRowAt turns that last line down when the rows fill the rect.
    return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

} // namespace

// The config parameter has been moved into the base by the time the body runs, so the body reads
// config_.
ListDialog::ListDialog(DialogConfig config, ListDialogConfig listConfig)
    : Dialog(std::move(config)), list_(std::move(listConfig)) {
    alwaysDrawBackdrop_ = true;
    // Without a usable height the initial one stays, so row lookups never divide by zero.
    const int height = list_.rowHeight > 0 ? list_.rowHeight : SFont_TextHeight(config_.font);
    if (height > 0)
        rowHeight_ = height;
    // A height of 144 with rows of 18 gives 8; a list lower than one row still shows one. Without
    // a list height the initial count stays.
    if (list_.listRect.h > 0)
        visibleRows_ = std::max(1, list_.listRect.h / rowHeight_);

    auto makeButton = [this](const char* label, const SDL_Rect& rect, std::function<void()> onClick) {
        ButtonConfig button;
        button.text = label;
        button.rect = rect;
        button.textColor = {255, 255, 255, 255};
        button.faceColor = config_.fillColor;
        button.borderColor = config_.borderColor;
        button.onClick = std::move(onClick);
        // buttons_ owns the button, and the returned pointer merely refers to it.
        buttons_.push_back(std::make_unique<Button>(std::move(button)));
        return buttons_.back().get();
    };
    topButton_ = makeButton("\\", list_.topButtonRect, [this] { scroll_ = 0; });
    upButton_ = makeButton("[", list_.upButtonRect, [this] {
        if (scroll_ > 0)
            --scroll_;
    });
    // Stops when the last item is in view: with 19 items and 8 visible rows, scroll_ ends at 11.
    downButton_ = makeButton("]", list_.downButtonRect, [this] {
        if (scroll_ + visibleRows_ < ItemCount())
            ++scroll_;
    });
    bottomButton_ = makeButton("^", list_.bottomButtonRect,
                               [this] { scroll_ = std::max(0, ItemCount() - visibleRows_); });
}

// Selection and scroll start over because the old indices may not exist in the new list. The
// surfaces are not copied, so the caller must keep them alive while they are listed.
void ListDialog::SetItems(std::vector<std::string> items, std::vector<SDL_Surface*> icons) {
    list_.items = std::move(items);
    list_.rowIcons = std::move(icons);
    selected_ = -1;
    scroll_ = 0;
}

// Scrolls just far enough to show the row: with 8 visible rows and scroll_ 0, index 10 gives
// scroll_ 3, and rows 3 to 10 show. An index out of range clears the selection and leaves the
// scroll alone. onSelect is not called.
void ListDialog::SetSelection(int index) {
    if (index < 0 || index >= ItemCount()) {
        selected_ = -1;
        return;
    }
    selected_ = index;
    if (index < scroll_)
        scroll_ = index;
    if (index >= scroll_ + visibleRows_)
        scroll_ = index + 1 - visibleRows_;
    scroll_ = std::max(scroll_, 0);
}

// Replaces an existing entry without freeing the old surface; a row beyond the end of the icon
// list is ignored.
void ListDialog::SetRowIcon(int row, SDL_Surface* surface) {
    if (row >= 0 && row < static_cast<int>(list_.rowIcons.size()))
        list_.rowIcons[static_cast<std::size_t>(row)] = surface;
}

SDL_Rect ListDialog::GetRowRect(int row) const {
    if (row < scroll_ || row >= scroll_ + visibleRows_ || row >= ItemCount())
        return {0, 0, 0, 0};
    const SDL_Rect& area = list_.listRect;
    // With the list at y 20, rows of 18 and scroll_ 3, row 10 is at 20 + 7 * 18 = 146.
    return {area.x, area.y + (row - scroll_) * rowHeight_, area.w, rowHeight_};
}

int ListDialog::GetRowAt(int x, int y) const {
    const SDL_Rect& area = list_.listRect;
    // A point above the list must be refused before the division, which rounds towards zero and
    // would place a point a few pixels above in the first visible row.
    if (x < area.x || x > area.x + area.w || y < area.y)
        return -1;
    const int row = scroll_ + (y - area.y) / rowHeight_;
    // Only a drawn row counts: the strip below the last drawn row selects nothing.
    if (row < 0 || row >= ItemCount() || row >= scroll_ + visibleRows_)
        return -1;
    return row;
}

void ListDialog::ActivateRow(int row) {
    if (row < 0)
        return;
    if (!list_.selectOnClick) {
        ChooseAndClose(row);
        return;
    }
    // A copy is called, because the handler may destroy the dialog and with it the stored function
    // while it is still running.
    if (auto onSelect = list_.onSelect)
        onSelect(row);
}

// A negative row closes the list without reporting anything.
void ListDialog::ChooseAndClose(int row) {
    const std::weak_ptr<int> alive = alive_;
    if (row >= 0) {
        if (auto onSelect = list_.onSelect)
            onSelect(row);
    }
    if (!alive.expired())
        Hide();
}

bool ListDialog::HandleEvent(const SDL_Event& event) {
    const std::weak_ptr<int> alive = alive_;
    // With a default button, Return is that button's press and nothing more: a button that
    // refuses and keeps the list open (a gearbox still in the car) must not see the list
    // close under it because the row was chosen as well.
    const bool returnPressesButton = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN &&
                                     std::any_of(GetButtons().begin(), GetButtons().end(),
                                                 [](const auto& button) { return button->IsDefault(); });
    // The default button test is done before this call, since a press handled here may destroy the
    // dialog and its buttons.
    const bool result = Dialog::HandleEvent(event);
    // The order matters: IsOpen reads a member and may be asked only while the dialog still
    // exists.
    if (alive.expired() || !IsOpen())
        return result;

    if (event.type == SDL_MOUSEMOTION) {
        mouseX_ = event.motion.x;
        mouseY_ = event.motion.y;
    }
    // The position comes from the last mouse motion. One wheel event scrolls one row, however
    // large its step, and leaves the selection where it is.
    if (event.type == SDL_MOUSEWHEEL && InsideInclusive(list_.listRect, mouseX_, mouseY_)) {
        if (event.wheel.y > 0 && scroll_ > 0)
            --scroll_;
        else if (event.wheel.y < 0 && scroll_ + visibleRows_ < ItemCount())
            ++scroll_;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN &&
        InsideInclusive(list_.listRect, event.button.x, event.button.y)) {
        const int row = GetRowAt(event.button.x, event.button.y);
        if (row >= 0) {
            selected_ = row;
            // Otherwise a click just selects the row, and Return is needed to choose it.
            if (list_.selectOnClick)
                ActivateRow(row);
        }
    }
    if (event.type != SDL_KEYDOWN || alive.expired())
        return result;

    switch (event.key.keysym.sym) {
    case SDLK_ESCAPE:
        Hide();
        return result;
    case SDLK_RETURN:
        // The dialog may be gone after this, so nothing but the local result is used.
        if (selected_ >= 0 && !returnPressesButton)
            ActivateRow(selected_);
        return result;
    case SDLK_UP:
        if (selected_ > 0) {
            --selected_;
            if (selected_ < scroll_)
                scroll_ = selected_;
        }
        return true;
    case SDLK_DOWN:
        // Without a selection this goes from -1 to row 0. Moving from row 7 to 8 with 8 visible
        // rows sets scroll_ to 1. The key counts as consumed at the end of the list too.
        if (selected_ < ItemCount() - 1) {
            ++selected_;
            if (selected_ >= scroll_ + visibleRows_)
                scroll_ = selected_ - visibleRows_ + 1;
        }
        return true;
    default:
        return result;
    }
}

void ListDialog::PrepareBackdrop() {
    SDL_Surface* backdrop = backdrop_.GetSurface();
    SFont_Font* font = config_.font;
    if (backdrop) {
        SDL_Rect area = list_.listRect;
        // The surface keeps its pixels between frames, so the old rows must be wiped before the
        // new ones are written.
        SDL_FillRect(backdrop, &area, 0);
        const int end = std::min(scroll_ + visibleRows_, ItemCount());
        for (int i = scroll_; i < end; ++i)
            SFont_Write(backdrop, font, area.x, area.y + (i - scroll_) * rowHeight_,
                        list_.items[static_cast<std::size_t>(i)].c_str());
        // The line is cleared also without a selection: the backdrop outlives a hide and a
        // SetItems, and would go on naming a row that is no longer selected.
        const SDL_Rect& sel = list_.selectionRect;
        if (sel.w > 0 && sel.h > 0) {
            SDL_Rect clear = sel;
            SDL_FillRect(backdrop, &clear, 0);
            if (selected_ >= 0 && selected_ < ItemCount()) {
                const char* text = list_.items[static_cast<std::size_t>(selected_)].c_str();
                SFont_Write(backdrop, font, sel.x + (sel.w - SFont_TextWidth(font, text)) / 2, sel.y, text);
            }
        }
    }
    // Comes after the writing, so that the texture receives this frame's rows.
    backdrop_.UpdateTexture();

    const bool hasPanels = !config_.panels.empty();
    if (SDL_Texture* texture = backdrop_.GetTexture();
        texture && (list_.textColor.a != 0 || (IsDosArt() && hasPanels))) {
        // The colour mod multiplies, so white leaves the texture as it is. White is also the
        // starting colour for the DOS mapping when the list sets no tint of its own.
        SDL_Color tint = list_.textColor.a != 0 ? list_.textColor : SDL_Color{255, 255, 255, 255};
        if (hasPanels)
            tint = MapDialogTextColor(GetColorScheme(), tint);
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    }
}

void ListDialog::Draw() {
    if (!IsOpen())
        return;
    // The rows go onto the backdrop before it is drawn, so a frame shows its own rows.
    PrepareBackdrop();
    Dialog::Draw();

    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    const SDL_Rect& area = list_.listRect;
    const int end = std::min(scroll_ + visibleRows_, ItemCount());
    // The icon list may be shorter than the items, so both ends are checked.
    for (int i = scroll_; i < end && i < static_cast<int>(list_.rowIcons.size()); ++i) {
        SDL_Surface* icon = list_.rowIcons[static_cast<std::size_t>(i)];
        if (!icon)
            continue;
        // Made anew in each frame, so a surface changed through SetRowIcon shows at the next draw.
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, icon);
        if (!texture)
            continue;
        const SDL_Rect dest{area.x + area.w - icon->w - 2, area.y + (i - scroll_) * rowHeight_, icon->w,
                            icon->h};
        SDL_RenderCopy(renderer, texture, nullptr, &dest);
        SDL_DestroyTexture(texture);
    }

    // A selected row that is scrolled out of view gets no outline.
    if (list_.highlightColor.a != 0 && selected_ >= scroll_ && selected_ < end) {
        Uint8 r, g, b, a;
        // The renderer's colour is saved and put back, so later drawing does not inherit the
        // highlight.
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
        const SDL_Color c = MapDialogBorderColor(GetColorScheme(), list_.highlightColor);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, list_.highlightColor.a);
        // The frame lies one pixel outside the row at the top and sides, and its bottom line falls
        // on the row's last pixel line: a row from 20 to 37 is framed from 19 to 37.
        const SDL_Rect outline{area.x - 1, area.y + (selected_ - scroll_) * rowHeight_ - 1, area.w + 2,
                               rowHeight_ + 1};
        SDL_RenderDrawRect(renderer, &outline);
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
    }
}
