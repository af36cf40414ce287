// The garage's game menu: save, load, a new game, quit and the options.
#include "garage/Garage.h"

#include "data/AssetManager.h"
#include "game/State.h"
#include "gfx/AssetLookups.h"
#include "scenes/SaveLoadScene.h"
#include "ui/Dialog.h"

#include <SDL.h>

namespace {

struct MenuButton {
    const char* zone;
    const char* text;
    SDL_Rect rect;
    int id;
};
// The ids are the cases of OnMenuButtonPressed and do not follow the order of the table: Options
// is 5 but stands before Quit, 3. The buttons form two columns at x 92 and 164, with rows 18
// apart.
constexpr MenuButton kMenuButtons[] = {
    {"save_game", "Save Game", {92, 94, 66, 16}, 0}, {"old_game", "Old Game", {92, 112, 66, 16}, 1},
    {"new_game", "New Game", {92, 130, 66, 16}, 2},  {"options", "Options", {164, 94, 66, 16}, 5},
    {"quit", "Quit", {164, 112, 66, 16}, 3},         {"forget_it", "Forget it", {164, 130, 66, 16}, 4},
};

// The mode is set before the scene changes, so the save and load scene already knows it on entry.
void OpenSaveLoad(int mode) {
    State& state = GetState();
    if (SaveLoadScene* scene = state.GetSaveLoadScene())
        scene->Configure(mode, SCENE_GARAGE);
    state.SetScene(SCENE_SAVE_LOAD);
}

} // namespace

void Garage::InitGameMenuDialog() {
    DialogConfig config;
    config.font = LookUpMainFont();
    config.rect = {82, 77, 156, 76};
    config.fillColor = {0, 208, 0, 255};
    config.borderColor = {0, 111, 239, 255};
    config.panels = {config.rect};
    config.texts.push_back({{85, 80, 150, 10}, "Save, Restart, or Quit.", {255, 255, 255, 255}, true});
    config.fills = {{85, 89, 150, 1}};
    for (const MenuButton& b : kMenuButtons) {
        // Each entry becomes a zone and a button on the same rect: the zone gives the hover text
        // for the HUD, the button reports the press by its id.
        config.zones.emplace_back(b.zone, b.text, b.rect.x, b.rect.y, b.rect.w, b.rect.h, true);
        ButtonConfig button;
        button.rect = b.rect;
        button.text = b.text;
        button.id = b.id;
        // Save Game (0) is the default button and Forget it (4) the cancel button.
        button.isDefault = b.id == 0;
        button.isCancel = b.id == 4;
        config.buttons.push_back(button);
    }
    config.onZoneHover = [this](Zone& zone) {
        if (hud_)
            hud_->SetText(zone.GetText());
    };
    config.onButtonPressed = [this](int id) { OnMenuButtonPressed(id); };
    gameMenu_ = std::make_unique<Dialog>(std::move(config));
}

void Garage::OnMenuButtonPressed(int id) {
    switch (id) {
    case 0:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::MenuDialogConfig::onButtonPressed: Save Game");
        gameMenu_->Hide();
        // The scene's dialog pointer is cleared as well as the menu hidden, so the garage has no
        // dialog set when the player comes back.
        ShowDialog(nullptr);
        OpenSaveLoad(SaveLoadScene::kModeSave);
        break;
    case 1:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::MenuDialogConfig::onButtonPressed: Load Game");
        gameMenu_->Hide();
        ShowDialog(nullptr);
        OpenSaveLoad(SaveLoadScene::kModeLoad);
        break;
    case 2:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::MenuDialogConfig::onButtonPressed: New Game");
        gameMenu_->Hide();
        GetState().SetScene(SCENE_NAME_ENTRY);
        break;
    case 3: {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::MenuDialogConfig::onButtonPressed: Quit Game");
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // Quitting goes through the event queue, so it takes the same path as closing the window.
        // The menu stays open until then.
        SDL_PushEvent(&quit);
        break;
    }
    case 4:
        gameMenu_->Hide();
        break;
    case 5:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Garage::MenuDialogConfig::onButtonPressed: Options");
        gameMenu_->Hide();
        // The options are built afresh on each opening. The call to Scene::ShowDialog skips the
        // garage's own version, whose extra step concerns only the engine bay's dialog.
        InitOptionsDialog();
        Scene::ShowDialog(optionsDialog_.get());
        break;
    default:
        break;
    }
}
