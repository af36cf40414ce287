/*
 * Builds DialogConfig values for the garage: one fixed frame for sale questions, and a helper that
 * stacks rows. DialogRows holds a reference to the caller's config and appends texts, fills,
 * buttons and hover zones to it, so the config must outlive it. Labels, arrows and wide buttons
 * are placed at the current rowY_ and don't move it; the caller steps with NextRow and calls
 * Finish last, since the height comes from the final row position.
 */
#include "garage/GarageDialogRows.h"

#include "gfx/AssetLookups.h"

namespace garage {

DialogConfig SaleDialogConfig(const std::string& title, const char* left, const char* right) {
    constexpr SDL_Color kWhite{255, 255, 255, 255};
    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {34, 97, 252, 46};
    config.fillColor = {144, 144, 144, 255};
    config.borderColor = kWhite;
    config.colorScheme = 14;
    config.panels = {config.rect};
    config.texts = {{{38, 101, 248, 10}, title, kWhite, true}};
    // Id 0 is the left button and the default, id 1 the right one; at 66 wide from x 88 and 166
    // they leave a gap of 12.
    for (int id : {0, 1}) {
        ButtonConfig button;
        button.rect = {id == 0 ? 88 : 166, 123, 66, 16};
        button.text = id == 0 ? left : right;
        button.id = id;
        button.isDefault = id == 0;
        config.buttons.push_back(button);
    }
    return config;
}

namespace {

constexpr SDL_Color kWhite{255, 255, 255, 255};

} // namespace

DialogRows::DialogRows(DialogConfig& config, int x, int y, int width, int rowHeight, int fontHeight,
                       const std::string& title)
    : config_(config), x_(x), y_(y), width_(width), rowHeight_(rowHeight), fontHeight_(fontHeight),
      rowY_(y + 17) {
    config_.texts.push_back({{x, y + 3, width, 10}, title, kWhite, true});
    config_.fills.push_back({x + 3, y + 12, width - 6, 1});
}

void DialogRows::Text(int y, const std::string& text) {
    config_.texts.push_back({{Left(), y, InnerWidth(), 10}, text, kWhite, false});
}

void DialogRows::Label(const std::string& text) {
    Text(RowCentredY(rowY_, rowHeight_, fontHeight_), text);
}

void DialogRows::ArrowPair(const RowControl& up, const RowControl& down) {
    const int y = RowCentredY(rowY_, rowHeight_, 14);
    Button({Right() - 20, y, 20, 14}, "[", up);
    Button({Right() - 44, y, 20, 14}, "]", down);
}

void DialogRows::Button(const SDL_Rect& rect, const std::string& text, const RowControl& control,
                        bool defaultAndCancel) {
    config_.zones.emplace_back(control.zone, control.hover, rect.x, rect.y, rect.w, rect.h, true);
    ButtonConfig button;
    button.rect = rect;
    button.text = text;
    button.id = control.id;
    button.isDefault = defaultAndCancel;
    button.isCancel = defaultAndCancel;
    config_.buttons.push_back(std::move(button));
}

void DialogRows::WideButton(const std::string& text, const RowControl& control) {
    Button({Left(), RowCentredY(rowY_, rowHeight_, 16), InnerWidth(), 16}, text, control);
}

void DialogRows::BackButton(int y, int id) {
    Button({Right() - 66, y, 66, 16}, "Forget it", {"back", "Forget it", id}, true);
}

SDL_Rect DialogRows::Finish() {
    // A top of 24 and a final row position of 149 give a height of 149 - 24 + 4 = 129. Without a
    // NextRow after the last row, that row would fall outside the panel.
    config_.rect = {x_, y_, width_, rowY_ - y_ + 4};
    config_.panels = {config_.rect};
    return config_.rect;
}

} // namespace garage
