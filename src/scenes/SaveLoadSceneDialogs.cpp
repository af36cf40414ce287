// The save and load scene's two dialogs (the list, the overwrite question) and the caret of
// the typed name.
#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/LibPRules.h"
#include "game/State.h"
#include "gfx/AssetLookups.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "gfx/SFont/SFont.h"
#include "scenes/SaveLoadScene.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

namespace fs = std::filesystem;

namespace {

// Each rectangle serves twice in BuildDialog, for a button and for the hover zone over it, so
// moving one moves both.
constexpr SDL_Rect kActionRect{240, 100, 56, 39};
constexpr SDL_Rect kForgetRect{240, 140, 56, 39};
constexpr SDL_Color kSelectionColor{0, 175, 239, 255};

// Game 1's picture of that number, or the DOS art's in its place, when there is one.
Bitmap* LibraryPicture(int id) {
    AssetManager* assets = GetState().GetAssetManager();
    const Asset picture = LibPAsset(id, kGame1);
    return assets && assets->HasPictureFor(picture) ? LookUpAsset(picture) : nullptr;
}

// A missing picture adds no image, and the button's text then stands alone. The picture takes the
// corner of `zone` but keeps its own size; the zone's size is used only when the surface is
// missing or empty.
void AddPicture(DialogConfig& config, const char* name, int id, const SDL_Rect& zone) {
    Bitmap* picture = LibraryPicture(id);
    if (!picture)
        return;
    const SDL_Surface* surface = picture->GetSurface();
    const int w = surface && surface->w > 0 ? surface->w : zone.w;
    const int h = surface && surface->h > 0 ? surface->h : zone.h;
    DialogImage image;
    image.bitmap = picture;
    image.dest = {zone.x, zone.y, w, h};
    image.layer = 0;
    config.images[name] = image;
}

ButtonConfig ListButton(int id, const std::string& text, const SDL_Rect& rect) {
    ButtonConfig button;
    button.id = id;
    button.text = text;
    button.rect = rect;
    // The pictures under the buttons show through.
    button.transparent = true;
    return button;
}

} // namespace

void SaveLoadScene::BuildDialog() {
    const bool save = mode_ == kModeSave;
    const std::string action = save ? "Save it" : "Load it";

    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {0, 0, 320, 200};
    config.zones.emplace_back("save_load_action", action, kActionRect.x, kActionRect.y, kActionRect.w,
                              kActionRect.h, true);
    config.zones.emplace_back("save_load_forget", "Forget it", kForgetRect.x, kForgetRect.y, kForgetRect.w,
                              kForgetRect.h, true);
    // This catch-all must stay last, because Dialog reports only the first zone that contains the
    // pointer. At (250, 110) the action zone is found first; at (10, 10) only this one matches,
    // and its empty text clears the status line.
    config.zones.emplace_back("save_load_none", "", 0, 0, 320, 200, true);
    config.buttons.push_back(ListButton(0, action, kActionRect));
    config.buttons.push_back(ListButton(1, "Forget it", kForgetRect));
    AddPicture(config, "action", save ? 303 : 302, kActionRect);
    AddPicture(config, "forget", 304, kForgetRect);
    config.onButtonPressed = [this](int id) {
        if (id == 0)
            ActivateEntry();
        else
            Leave();
    };
    // Dialog calls this on every mouse motion, not just on entering a zone, so hoveredZone_ is
    // kept to tell the two apart.
    config.onZoneHover = [this](Zone& zone) {
        // A failure stays on the status line until the pointer moves onto a button: not while
        // it rests or jiggles on the button just pressed, nor off the buttons.
        const bool entered = zone.GetId() != hoveredZone_;
        hoveredZone_ = zone.GetId();
        // After a failure, moving off the button finds empty text and returns, yet hoveredZone_
        // has already changed. Coming back then counts as entering and replaces the message.
        if (failureShown_ && (zone.GetText().empty() || !entered))
            return;
        failureShown_ = false;
        SetStatusText(zone.GetText());
    };

    ListDialogConfig list;
    // Rows keep the order of entries_; DrawCaret relies on this when it takes the last entry's
    // index as its row number.
    for (const Entry& entry : entries_)
        list.items.push_back(entry.label);
    if (IsDosArt()) {
        list.listRect = {88, 33, 91, 136};
        list.rowHeight = 9;
    } else {
        list.listRect = {79, 37, 160, 142};
    }
    list.textColor = {0, 0, 0, 255};
    list.highlightColor = kSelectionColor;
    list.selectOnClick = false;
    list.onSelect = [this](int) { ActivateEntry(); };
    listDialog_ = std::make_unique<ListDialog>(std::move(config), std::move(list));
}

// Puts the question over the hidden list. Both buttons take the question down first, then either
// write the save or go back to the list.
void SaveLoadScene::ConfirmOverwrite(const fs::path& path, const std::string& name) {
    if (listDialog_)
        listDialog_->Hide();
    // Without text input, keys pressed at the question do not arrive as typed characters.
    SDL_StopTextInput();

    DialogConfig config;
    config.rect = {34, 97, 252, 46};
    config.fillColor = {144, 144, 144, 255};
    config.borderColor = {255, 255, 255, 255};
    config.colorScheme = 7;
    config.panels = {config.rect};
    config.font = LookUpMainFont();
    config.texts.push_back({{38, 103, 248, 10}, "Overwrite " + name + " ?", {255, 255, 255, 255}, true});
    ButtonConfig overwrite;
    overwrite.id = 0;
    overwrite.text = "Overwrite";
    overwrite.rect = {88, 123, 66, 16};
    config.buttons.push_back(overwrite);
    ButtonConfig forget;
    forget.id = 1;
    forget.text = "Forget it";
    forget.rect = {166, 123, 66, 16};
    config.buttons.push_back(forget);
    // The path and name are captured by value, since the references end with this call while the
    // question waits for an answer.
    config.onButtonPressed = [this, path, name](int id) {
        if (overwriteDialog_)
            overwriteDialog_->Hide();
        ShowDialog(nullptr);
        if (id == 0)
            WriteSave(path, name);
        else
            BackToList();
    };
    // Dialog calls this for Escape, as neither button is set up here as a cancel button, and for a
    // mouse press outside config.rect. Both count as a refusal.
    config.onClose = [this] { BackToList(); };
    overwriteDialog_ = std::make_unique<Dialog>(std::move(config));
    ShowDialog(overwriteDialog_.get());
}

// The caret belongs to the new-save row, which has to be the last entry; in load mode or with the
// list closed nothing is drawn.
void SaveLoadScene::DrawCaret() {
    if (mode_ != kModeSave || !listDialog_ || !listDialog_->IsOpen() || entries_.empty() ||
        entries_.back().kind != ENTRY_NEW_SAVE)
        return;
    // Blinks with the game's clock: shown for ticks 0 to 399, hidden for 400 to 799, and so on.
    if ((GetGameTicks() / 400) % 2 != 0)
        return;
    const SDL_Rect row = listDialog_->GetRowRect(static_cast<int>(entries_.size()) - 1);
    if (row.w <= 0 || row.h <= 0)
        return;
    SFont_Font* font = LookUpMainFont();
    const int w = typedName_.empty() ? 0 : SFont_TextWidth(font, typedName_.c_str());
    int c = SFont_TextWidth(font, "M");
    if (c < 1)
        c = 6;
    SDL_Renderer* renderer = GetRenderer();
    // The caret is left out when it would pass the row's right edge. In a row 160 wide with an 8
    // wide caret, it is drawn up to a name width of 152.
    if (!renderer || row.x + row.w < row.x + w + c)
        return;
    // The renderer's draw colour is shared state, so it is saved here and put back after the fill.
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_SetRenderDrawColor(renderer, kSelectionColor.r, kSelectionColor.g, kSelectionColor.b,
                           kSelectionColor.a);
    const SDL_Rect caret{row.x + w, row.y, c, row.h - 1};
    SDL_RenderFillRect(renderer, &caret);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
}
