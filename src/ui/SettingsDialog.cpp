/*
 * Builds the settings page as a list dialog whose rows, labels, defaults and side effects come
 * from one table, kRows. MakeSettingsDialog reads the current flags into a snapshot, then wires up
 * callbacks that flip a row, restore the defaults or put the snapshot back. Changes pass through
 * WriteRow, which sets the flag in the asset manager and runs the row's hook; the callbacks then
 * save the file and refresh the checkbox pictures where the page stays open.
 */
#include "ui/SettingsDialog.h"

#include "data/AssetManager.h"
#include "game/State.h"
#include "gfx/EmbeddedImages.h"
#include "race/RaceSettings.h"
#include "ui/ListDialog.h"

#include <array>
#include <string>
#include <vector>

namespace {

struct OptionRow {
    const char* label;
    // The accessor returns a reference, so this one pointer serves both ReadRow and WriteRow.
    bool& (AssetManager::*flag)();
    bool defaultValue;
    // Called with the new value after the flag is written; null when the flag alone is enough.
    void (*hook)(bool);
};

std::function<void()>& OwnedCarsRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

// The switch is set before the refresh, so the cars are worked out again under the new setting.
void ApplyBugFixes(bool on) {
    SetVl2FixBugs(on);
    if (const auto& refresh = OwnedCarsRefresh())
        refresh();
}

// The position here is the row number used by the list, the icons and the snapshot. Change
// kSettingsRowCount together with the table: an entry left out would be zero-filled, and its null
// accessor would be called by ReadRow.
const std::array<OptionRow, kSettingsRowCount> kRows = {{
    {"Hill occlusion", &AssetManager::HillOcclusion, true, nullptr},
    {"Extra animations", &AssetManager::ExtraAnimations, true, nullptr},
    {"Better clickboxes", &AssetManager::BetterClickboxes, false, nullptr},
    {"Analog steering", &AssetManager::AnalogSteering, false, nullptr},
    {"Skip intro", &AssetManager::SkipIntro, false, nullptr},
    {"Uncap top speed to 130mph (Amiga original 122mph)", &AssetManager::UncapTopSpeed, false,
     &SetUncapTopSpeed},
    {"Fix Vorlance 2 Amiga bugs (inert parts, tuning)", &AssetManager::Vl2FixBugs, false, &ApplyBugFixes},
    {"Interpolate (smoother framerate during races)", &AssetManager::SmoothRacing, true, nullptr},
}};

AssetManager* g_testAssets = nullptr;
SDL_Surface* g_checkedArt = nullptr;
SDL_Surface* g_uncheckedArt = nullptr;

AssetManager* Assets() {
    return g_testAssets ? g_testAssets : GetState().GetAssetManager();
}

// Without an asset manager a row reads as off.
bool ReadRow(int row) {
    AssetManager* assets = Assets();
    return assets && (assets->*kRows[static_cast<std::size_t>(row)].flag)();
}

// Does not save; callers do that once after their last write. The hook runs even when there is no
// asset manager to hold the flag.
void WriteRow(int row, bool value) {
    const OptionRow& option = kRows[static_cast<std::size_t>(row)];
    if (AssetManager* assets = Assets())
        (assets->*option.flag)() = value;
    if (option.hook)
        option.hook(value);
}

SDL_Surface* ArtFor(bool on) {
    return on ? g_checkedArt : g_uncheckedArt;
}

void SaveSettingsFile() {
    if (AssetManager* assets = Assets())
        assets->SaveSettings();
}

// The callers' x values 53, 127 and 201 with a width of 66 leave gaps of 8 between buttons and 53
// at either side of the 320 wide page. The id is what onButtonPressed switches on.
ButtonConfig PageButton(const char* text, int x, int id) {
    ButtonConfig button;
    button.text = text;
    button.rect = {x, 182, 66, 16};
    button.id = id;
    button.textColor = {0, 0, 0, 255};
    button.borderColor = {0, 0, 0, 255};
    return button;
}

} // namespace

const char* GetSettingsRowLabel(int row) {
    return row >= 0 && row < kSettingsRowCount ? kRows[static_cast<std::size_t>(row)].label : "";
}

bool GetSettingsRowDefault(int row) {
    return row >= 0 && row < kSettingsRowCount && kRows[static_cast<std::size_t>(row)].defaultValue;
}

void SetSettingsOwnedCarsRefresh(std::function<void()> refresh) {
    OwnedCarsRefresh() = std::move(refresh);
}

void SetSettingsAssetsForTesting(AssetManager* assets) {
    g_testAssets = assets;
}

// SDL_FreeSurface accepts null, and clearing the pointers makes a second call harmless and lets
// the next page load the pictures again.
void FreeSettingsDialogArt() {
    SDL_FreeSurface(g_checkedArt);
    SDL_FreeSurface(g_uncheckedArt);
    g_checkedArt = nullptr;
    g_uncheckedArt = nullptr;
}

std::unique_ptr<Dialog> MakeSettingsDialog(SFont_Font* font, std::function<void()> close) {
    if (!g_checkedArt)
        g_checkedArt = LoadEmbeddedImage(EmbeddedImage::CheckboxChecked);
    if (!g_uncheckedArt)
        g_uncheckedArt = LoadEmbeddedImage(EmbeddedImage::CheckboxUnchecked);
    // Only a warning: the page still opens, with null icons for the picture that is missing.
    if (!g_checkedArt || !g_uncheckedArt)
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "settings_dialog: failed to decode the checkbox art");

    std::vector<std::string> items;
    std::vector<SDL_Surface*> icons;
    // The state at opening, copied into the button callback so that "Forget it" can return to it
    // even after "Defaults".
    std::array<bool, kSettingsRowCount> snapshot{};
    for (int row = 0; row < kSettingsRowCount; ++row) {
        items.emplace_back(kRows[static_cast<std::size_t>(row)].label);
        snapshot[static_cast<std::size_t>(row)] = ReadRow(row);
        icons.push_back(ArtFor(snapshot[static_cast<std::size_t>(row)]));
    }

    // The list does not exist yet while its callbacks are made.
    auto holder = std::make_shared<ListDialog*>(nullptr);

    DialogConfig config;
    config.font = font;
    config.rect = {0, 0, 320, 200};
    config.fillColor = {144, 144, 144, 255};
    config.borderColor = {255, 255, 255, 255};
    config.panels = {{0, 0, 320, 200}};
    config.texts = {{{3, 4, 314, 10}, "Settings", {255, 255, 255, 255}, true}};
    config.fills = {{4, 18, 312, 1}};
    ButtonConfig save = PageButton("Save", 127, 1);
    save.isDefault = true;
    ButtonConfig forget = PageButton("Forget it", 201, 2);
    forget.isCancel = true;
    config.buttons = {PageButton("Defaults", 53, 0), save, forget};
    config.onButtonPressed = [holder, close, snapshot](int id) {
        switch (id) {
        case 0:
            // Writes all rows, including those already at their default, so the hooks run each
            // time. The page stays open, hence the icon updates.
            for (int row = 0; row < kSettingsRowCount; ++row) {
                WriteRow(row, kRows[static_cast<std::size_t>(row)].defaultValue);
                if (*holder)
                    (*holder)->SetRowIcon(row, ArtFor(ReadRow(row)));
            }
            SaveSettingsFile();
            SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Settings: restored defaults");
            break;
        // Nothing to write here, because each click and "Defaults" have already saved.
        case 1:
            if (close)
                close();
            break;
        case 2:
            // Only rows that differ are written, so the hook of an untouched option, such as the
            // refresh of the owned cars, does not run.
            for (int row = 0; row < kSettingsRowCount; ++row)
                if (ReadRow(row) != snapshot[static_cast<std::size_t>(row)])
                    WriteRow(row, snapshot[static_cast<std::size_t>(row)]);
            SaveSettingsFile();
            if (close)
                close();
            break;
        default:
            break;
        }
    };

    ListDialogConfig list;
    list.items = std::move(items);
    list.rowIcons = std::move(icons);
    // The height of 144 holds exactly eight rows of 18.
    list.listRect = {6, 20, 289, 144};
    list.rowHeight = 18;
    list.topButtonRect = {299, 20, 15, 15};
    list.upButtonRect = {299, 37, 15, 15};
    list.downButtonRect = {299, 132, 15, 15};
    list.bottomButtonRect = {299, 149, 15, 15};
    list.selectOnClick = true;
    list.padClicksRows = true;
    list.onSelect = [holder](int row) {
        if (!*holder || row < 0 || row >= kSettingsRowCount)
            return;
        // Selecting a row is the toggle itself: the new value is the opposite of the stored flag,
        // not of the picture shown.
        const bool value = !ReadRow(row);
        WriteRow(row, value);
        (*holder)->SetRowIcon(row, ArtFor(value));
        SaveSettingsFile();
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Settings: %s %s",
                    kRows[static_cast<std::size_t>(row)].label, value ? "on" : "off");
    };

    // The callbacks move into the dialog and share only a raw pointer back to it, so the holder
    // does not keep the dialog alive.
    auto dialog = std::make_unique<ListDialog>(std::move(config), std::move(list));
    *holder = dialog.get();
    return dialog;
}
