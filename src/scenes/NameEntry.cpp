#include "scenes/NameEntry.h"

#include "data/AssetManager.h"
#include "data/GameId.h"
#include "game/SceneIds.h"
#include "game/State.h"

namespace {

constexpr std::size_t kMaxNameLength = 20;

} // namespace

NameEntry::NameEntry() : StandInScene("NameEntry", 318, kGame1) {}

void NameEntry::OnSceneEnter() {
    typed_.clear();
    ShowTyped();
    SDL_StartTextInput();
}

void NameEntry::OnSceneExit() {
    SDL_StopTextInput();
}

void NameEntry::ShowTyped() {
    if (hud_)
        hud_->SetPlainText("Name: " + typed_);
}

bool NameEntry::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        for (const char* c = event.text.text; *c && typed_.size() < kMaxNameLength; ++c)
            if (static_cast<unsigned char>(*c) >= 32 && static_cast<unsigned char>(*c) < 127)
                typed_ += *c;
        ShowTyped();
        return true;
    }
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_BACKSPACE && !typed_.empty()) {
            typed_.pop_back();
            ShowTyped();
            return true;
        }
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
            StartGame();
            return true;
        }
    }
    return Scene::HandleEvent(event);
}

void NameEntry::StartGame() {
    State& state = GetState();
    state.SetPlayerName(typed_);
    AssetManager* assets = state.GetAssetManager();
    const bool game2Dos = assets && assets->GetGame() == kGame2 && assets->UsesDosArt();
    state.SetBankroll(game2Dos ? 1200 : 750);
    state.NewGame();
    state.SetScene(SCENE_NEWSPAPER);
}
