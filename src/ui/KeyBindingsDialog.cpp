/*
 * Builds the controls page as a list whose rows are mostly pictures. The row table is turned into
 * two parallel lists, texts and raw surface pointers, while a third list owns the surfaces.
 * ControlsPage takes the owners along with the list, so the raw pointers stay valid while the page
 * is shown. A row's text is drawn at the left and its key strip at the right, and a section header
 * is one picture across the row.
 */
#include "ui/KeyBindingsDialog.h"

#include "data/DosArtMode.h"
#include "gfx/SFont/SFont.h"
#include "ui/ListDialog.h"

#include <string>

namespace {

struct FreeSurface {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Picture = std::unique_ptr<SDL_Surface, FreeSurface>;

// The page owns the pictures its rows point at, so they go with the page, whoever holds it and
// whenever it goes.
class ControlsPage : public ListDialog {
  public:
    ControlsPage(DialogConfig config, ListDialogConfig list, std::vector<Picture> pictures)
        : ListDialog(std::move(config), std::move(list)), pictures_(std::move(pictures)) {}

  private:
    // Destroyed before the ListDialog base, whose list still holds the raw pointers at that
    // moment; dropping that list does not touch the surfaces.
    std::vector<Picture> pictures_;
};

icons::Cell Key(int index) {
    return {icons::kKeyboardSheet, index};
}

icons::Cell Pad(int index) {
    return {icons::kControllerSheet, index};
}

// Keyboard cells.
constexpr int kKeyD = 12, kKeyF = 13, kKeyG = 14, kKeyP = 9, kCtrl = 48, kEsc = 52, kEnter = 53, kSpace = 54,
              kLeft = 55, kRight = 56, kUp = 57, kDown = 58;
// Controller cells.
constexpr int kPadA = 0, kPadX = 1, kPadB = 2, kPadY = 3, kLB = 4, kRB = 5, kLT = 6, kRT = 7, kMenu = 14,
              kLeftStick = 17, kDpad = 18;

// The id 0 is what the page's press handler looks for. As the default button it also keeps Return
// from activating a selected row in ListDialog. At x 127 and 66 wide it is centred on 160.
ButtonConfig ForgetItButton() {
    ButtonConfig button;
    button.text = "Forget it";
    button.rect = {127, 182, 66, 16};
    button.isDefault = true;
    button.isCancel = true;
    button.id = 0;
    button.textColor = {0, 0, 0, 255};
    button.borderColor = {0, 0, 0, 255};
    return button;
}

} // namespace

// The order here is the order on the page. Headers carry no cells, and a row may leave out its
// keys or its pads.
std::vector<KeyBindingRow> BuildKeyBindingRows() {
    return {
        {"MENUS", {}, {}, true},
        {"Move the cursor", {}, {Pad(kLeftStick)}, false},
        {"Next button", {}, {Pad(kDpad)}, false},
        {"Click", {}, {Pad(kPadA)}, false},
        {"Back / close dialog", {Key(kEsc)}, {Pad(kPadB)}, false},
        {"Snap to nearest", {}, {Pad(kPadX)}, false},
        {"Confirm", {Key(kEnter)}, {Pad(kRB)}, false},
        {"Go to the garage", {Key(kKeyG)}, {Pad(kLB)}, false},
        {"Go to the diner", {Key(kKeyD)}, {Pad(kPadY)}, false},
        {"DRIVING", {}, {}, true},
        {"Throttle", {Key(kUp)}, {Pad(kRT)}, false},
        {"Brake", {Key(kDown)}, {Pad(kLT)}, false},
        {"Steer", {Key(kLeft), Key(kRight)}, {Pad(kLeftStick), Pad(kDpad)}, false},
        {"Shift", {Key(kSpace)}, {Pad(kPadA), Pad(kRB)}, false},
        {"Skip the drive", {Key(kSpace)}, {Pad(kPadA)}, false},
        {"ANYWHERE", {}, {}, true},
        {"Pause", {Key(kKeyP)}, {Pad(kMenu)}, false},
        {"Fullscreen", {Key(kCtrl), Key(kKeyF)}, {}, false},
        {"Gamepad mode", {Key(kCtrl), Key(kKeyG)}, {}, false},
    };
}

// The caller owns the returned surface, which is null when SDL cannot create it. The art mode is
// read here, so a finished picture keeps the look it was made with.
SDL_Surface* MakeSectionHeader(SFont_Font* font, const char* title, int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return nullptr;
    const bool dos = IsDosArt();
    // DOS art gets a transparent ground, otherwise the picture is filled with the same grey as the
    // page.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 144, 144, 144, dos ? 0 : 255));
    const int titleW = SFont_TextWidth(font, title);
    const int titleX = (width - titleW) / 2;
    // The glyph surface belongs to the font and is used by other text too, so the black tint has
    // to be taken off again right after the title is written.
    if (font && dos)
        SDL_SetSurfaceColorMod(font->surface, 0, 0, 0);
    SFont_Write(s, font, titleX, (height - SFont_TextHeight(font)) / 2, title);
    if (font && dos)
        SDL_SetSurfaceColorMod(font->surface, 255, 255, 255);

    const Uint32 line =
        dos ? SDL_MapRGBA(s->format, 0, 0, 0, 255) : SDL_MapRGBA(s->format, 255, 255, 255, 255);
    // Each line stops 4 pixels short of the title. At width 287 a title 47 wide starts at 120, so
    // the left line is 116 long, and the right one starts at 171 and is also 116 long. A title too
    // wide for this leaves a width of 0 or less, and the line is skipped.
    SDL_Rect left{0, height / 2, titleX - 4, 1};
    if (left.w > 0)
        SDL_FillRect(s, &left, line);
    const int rightX = titleX + titleW + 4;
    SDL_Rect right{rightX, height / 2, width - rightX, 1};
    if (right.w > 0)
        SDL_FillRect(s, &right, line);
    return s;
}

std::unique_ptr<Dialog> MakeKeyBindingsDialog(SFont_Font* font, std::function<void()> close) {
    std::vector<std::string> items;
    std::vector<SDL_Surface*> icons;
    std::vector<Picture> pictures;
    for (const KeyBindingRow& row : BuildKeyBindingRows()) {
        SDL_Surface* icon = nullptr;
        if (row.isHeader) {
            // The text stays empty because the picture holds the title.
            items.emplace_back();
            // ListDialog puts a picture 2 pixels inside the right edge of the list, so 287 in a
            // 289 wide list starts exactly at the left edge. The height is that of a row.
            icon = MakeSectionHeader(font, row.label, 287, 18);
        } else {
            items.emplace_back(row.label);
            std::vector<icons::Cell> cells = row.keys;
            // The cell with index -1 stands between keys and pads, and is added just when a row
            // has both.
            if (!row.keys.empty() && !row.pads.empty())
                cells.push_back({icons::kKeyboardSheet, -1});
            cells.insert(cells.end(), row.pads.begin(), row.pads.end());
            icon = icons::MakeStrip(cells, {144, 144, 144, 255}, {209, 209, 209, 255});
        }
        if (icon)
            pictures.emplace_back(icon);
        // A failed picture is still entered as null, otherwise the later icons would slip to the
        // wrong rows.
        icons.push_back(icon);
    }

    DialogConfig config;
    config.font = font;
    config.rect = {0, 0, 320, 200};
    config.fillColor = {144, 144, 144, 255};
    config.borderColor = {255, 255, 255, 255};
    config.panels = {{0, 0, 320, 200}};
    config.texts = {{{3, 4, 314, 10}, "Controls", {255, 255, 255, 255}, true}};
    config.fills = {{4, 12, 312, 1}};
    config.buttons = {ForgetItButton()};
    config.onButtonPressed = [close](int id) {
        if (id == 0 && close)
            close();
    };

    ListDialogConfig list;
    list.items = std::move(items);
    list.rowIcons = std::move(icons);
    // 144 high with rows of 18 shows 8 rows at a time. The scroll buttons stand to the right, two
    // level with the top and two ending at 164 like the list.
    list.listRect = {6, 20, 289, 144};
    list.rowHeight = 18;
    list.topButtonRect = {299, 20, 15, 15};
    list.upButtonRect = {299, 37, 15, 15};
    list.downButtonRect = {299, 132, 15, 15};
    list.bottomButtonRect = {299, 149, 15, 15};
    list.padClicksRows = true;
    // Moving the owners does not move the surfaces, so the pointers in the list remain good.
    return std::make_unique<ControlsPage>(std::move(config), std::move(list), std::move(pictures));
}
