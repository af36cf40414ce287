// The options dialog, the settings hub of the garage, with the video dialog and the two
// framework dialogs it leads to. Every change is applied and saved at once; a dialog that shows
// the change is rebuilt on the next frame, never from inside its own handler.
#include "garage/Garage.h"

#include "app/Display.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "garage/GarageDialogRows.h"
#include "garage/GarageRules.h"
#include "gfx/AssetLookups.h"
#include "gfx/Checkbox.h"
#include "gfx/SFont/SFont.h"
#include "race/RaceSettings.h"
#include "ui/Dialog.h"
#include "ui/KeyBindingsDialog.h"
#include "ui/ListDialog.h"
#include "ui/SettingsDialog.h"

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr SDL_Color kGreen{0, 208, 0, 255};
constexpr SDL_Color kBlue{0, 111, 239, 255};

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

// Null both without an asset manager and when the manager has no audio, so one check covers either
// case. The options dialog uses it for the Sound row's hover text and to decide whether that row
// opens anything.
AudioManager* Audio() {
    AssetManager* assets = Assets();
    return assets ? assets->GetAudio() : nullptr;
}

} // namespace

// The options and video dialogs share this handler. It tests hud_ at the time of the hover, not at
// creation, and it captures this, so the Garage must outlive the dialogs that hold it.
std::function<void(Zone&)> Garage::HoverHelp() {
    return [this](Zone& zone) {
        if (hud_)
            hud_->SetText(zone.GetText());
    };
}

// Runs from a handler of the dialog being left, so that one is only hidden and stays alive until
// its handler returns. The options dialog is a different object and can be replaced at once, which
// also brings its labels up to date.
void Garage::BackToOptions(Dialog* from) {
    if (from)
        from->Hide();
    InitOptionsDialog();
    ShowDialog(optionsDialog_.get());
}

void Garage::InitOptionsDialog() {
    SFont_Font* font = LookUpMainFont();
    DialogConfig config;
    config.font = font;
    config.fillColor = kGreen;
    config.borderColor = kBlue;
    garage::DialogRows rows(config, 60, 24, 200, 18, SFont_TextHeight(font), "Options");
    rows.Label(garage::RaceSpeedLabel(GetRaceSpeed()));
    rows.ArrowPair({"race_speed_up", "Faster races", 9},
                   {"race_speed_down", "Slower races, 6 is the original", 10});
    rows.NextRow();
    rows.WideButton("Video", {"video", "Window size and fullscreen", 12});
    rows.NextRow();
    rows.WideButton(
        "Sound",
        {"sound", Audio() ? "Volume, soundtrack and engine sound" : "Game is in muted mode (--mute)", 11});
    rows.NextRow();
    rows.WideButton("Key bindings", {"key_bindings", "See every control", 7});
    rows.NextRow();
    rows.WideButton("Settings", {"settings", "Other settings", 8});
    rows.NextRow();
    rows.BackButton(garage::RowCentredY(rows.RowY(), 18, 16), 5);
    rows.NextRow();
    rows.Finish();
    config.onZoneHover = HoverHelp();
    config.onButtonPressed = [this](int id) { OnOptionsButton(id); };
    optionsDialog_ = std::make_unique<Dialog>(std::move(config));
}

// The ids are the ones InitOptionsDialog gives its rows, so both places must change together.
// Cases that lead elsewhere hide this dialog before showing the next one; the speed buttons leave
// it open.
void Garage::OnOptionsButton(int id) {
    switch (id) {
    case 5:
        optionsDialog_->Hide();
        ShowDialog(gameMenu_.get());
        break;
    case 7:
        optionsDialog_->Hide();
        ShowKeyBindingsDialog();
        break;
    case 8:
        optionsDialog_->Hide();
        ShowSettingsDialog();
        break;
    case 9:
    case 10:
        // The setting keeps itself within 6..15, so a press at a limit saves the same value.
        SetRaceSpeed(GetRaceSpeed() + (id == 9 ? 1 : -1));
        if (AssetManager* assets = Assets())
            assets->SaveSettings();
        // Replacing optionsDialog_ here would destroy the dialog, and with it the stored function
        // that is running now.
        reopenOptions_ = true;
        break;
    case 11:
        if (!Audio())
            break;
        optionsDialog_->Hide();
        InitSoundDialog();
        ShowDialog(soundDialog_.get());
        break;
    case 12:
        optionsDialog_->Hide();
        InitVideoDialog();
        ShowDialog(videoDialog_.get());
        break;
    default:
        break;
    }
}

void Garage::ShowKeyBindingsDialog() {
    keyBindingsDialog_.reset();
    // The callback reads keyBindingsDialog_ when it is called, not now, so it finds the new dialog
    // although the member is still empty at this point.
    keyBindingsDialog_ =
        MakeKeyBindingsDialog(LookUpMainFont(), [this] { BackToOptions(keyBindingsDialog_.get()); });
    ShowDialog(keyBindingsDialog_.get());
}

void Garage::ShowSettingsDialog() {
    // The order matters: the old dialog goes first, then the art, then a new dialog is made, so
    // the old one is never left alive with freed art.
    settingsDialog_.reset();
    FreeSettingsDialogArt();
    settingsDialog_ = MakeSettingsDialog(LookUpMainFont(), [this] { BackToOptions(settingsDialog_.get()); });
    ShowDialog(settingsDialog_.get());
}

void Garage::InitVideoDialog() {
    SFont_Font* font = LookUpMainFont();
    const bool fullscreen = IsFullscreen();
    const bool aspect = IsAspectCorrected();
    // The checkboxes get pointers to these members, because locals would be gone once this
    // function returns. Each build sets them again from the display, so the boxes start from the
    // real state.
    videoFullscreen_ = fullscreen;
    videoAspect_ = aspect;

    DialogConfig config;
    config.font = font;
    config.fillColor = {144, 144, 144, 255};
    config.borderColor = {255, 255, 255, 255};
    const int fontHeight = SFont_TextHeight(font);
    garage::DialogRows rows(config, 60, 14, 200, 16, fontHeight, "Video");
    rows.Text(33, "Window size:");
    const SDL_Rect listRect{69, 44, 165, 64};
    config.zones.emplace_back("scale_list",
                              fullscreen ? "Window size, used when fullscreen is off"
                                         : "Window size, whole multiples that fit the screen",
                              listRect.x, listRect.y, listRect.w, listRect.h, true);

    // The row position is now 112, or 122 once the aspect note takes its 10. With 12 for the size
    // line and three rows of 16 the dialog comes out 162 or 172 high. VideoDialogHeight computes
    // the same values on its own, so a layout change has to be made in both places.
    rows.SetRowY(listRect.y + listRect.h + 4);
    if (aspect) {
        rows.Text(rows.RowY(), "* integer scale, sharpest");
        rows.SetRowY(rows.RowY() + 10);
    }
    int shownScale = GetWindowScale();
    SDL_Rect display{};
    // In a window, or when the bounds can't be read, the display size is zeroed and VideoNowLine
    // prints only the picture at the window scale. In fullscreen with known bounds the scale is
    // computed from that display instead.
    if (!fullscreen || !GetWindowDisplayBounds(display))
        display = {};
    else
        shownScale = ComputeMaxWindowScale(display.w, display.h, 0, GetLogicalHeight());
    rows.Text(rows.RowY(), garage::VideoNowLine(display.w, display.h, shownScale, GetLogicalHeight()));
    rows.SetRowY(rows.RowY() + 12);

    // Adds a label on the left and a 14 x 14 box with its hover zone on the right, then moves one
    // row down. It captures config by reference, so it may run only before config is moved into
    // the dialog.
    auto checkboxRow = [&](const char* label, bool* flag, const garage::RowControl& control,
                           std::function<void(bool)> onChange) {
        rows.Label(label);
        const SDL_Rect box{rows.Right() - 14, garage::RowCentredY(rows.RowY(), 16, 14), 14, 14};
        config.zones.emplace_back(control.zone, control.hover, box.x, box.y, box.w, box.h, true);
        CheckboxConfig checkbox;
        checkbox.rect = box;
        checkbox.value = flag;
        checkbox.onChange = std::move(onChange);
        checkbox.id = control.id;
        config.extraButtons.push_back(new Checkbox(checkbox));
        rows.NextRow();
    };
    checkboxRow("Fullscreen:", &videoFullscreen_,
                {"fullscreen", "Fill the screen at the largest whole scale (F11)", 2}, [this](bool on) {
                    SetFullscreen(on);
                    SaveDisplaySettings();
                    reopenVideo_ = true;
                });
    checkboxRow("4:3 aspect ratio:", &videoAspect_, {"aspect", "Corrected aspect ratio", 3}, [this](bool on) {
        SetAspectCorrected(on);
        SaveDisplaySettings();
        reopenVideo_ = true;
    });
    rows.BackButton(rows.RowY(), 4);
    rows.NextRow();
    rows.Finish();
    config.onZoneHover = HoverHelp();
    config.onButtonPressed = [this](int id) {
        if (id == 4)
            BackToOptions(videoDialog_.get());
    };

    ListDialogConfig list;
    // The row index plus 1 is the scale, so row 2 holds 3x; onSelect and SetSelection rely on
    // that.
    for (int scale = 1; scale <= GetMaxWindowScale(); ++scale)
        list.items.push_back(garage::VideoScaleRowText(scale, aspect));
    list.listRect = listRect;
    list.topButtonRect = {240, 44, 15, 15};
    list.upButtonRect = {240, 60, 15, 15};
    list.downButtonRect = {240, 77, 15, 15};
    list.bottomButtonRect = {240, 93, 15, 15};
    list.textColor = {255, 255, 255, 255};
    list.rowHeight = 10;
    list.selectOnClick = true;
    list.onSelect = [this](int row) {
        // In fullscreen the window scale waits for the window; the list keeps showing it.
        if (IsFullscreen()) {
            if (videoDialog_)
                videoDialog_->SetSelection(GetWindowScale() - 1);
            return;
        }
        SetWindowScale(row + 1);
        SaveDisplaySettings();
        reopenVideo_ = true;
    };
    videoDialog_ = std::make_unique<::ListDialog>(std::move(config), std::move(list));
    videoDialog_->SetSelection(GetWindowScale() - 1);
}
