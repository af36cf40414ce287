#include "game/State.h"

#include "data/AssetManager.h"
#include "scene/Scene.h"
#include "scenes/PlaceholderScene.h"

#include <SDL.h>

State& GetState() {
    static State state;
    return state;
}

State::State() = default;
State::~State() = default;

void State::Init(bool debug, const std::string& gameDir, bool mute, int game, bool dos) {
    debug_ = debug;
    assets_ = std::make_unique<AssetManager>();
    assets_->Init(gameDir, mute, game, dos);
    assets_->ReadAssets();
    placeholder_ = std::make_unique<PlaceholderScene>();
    placeholder_->Init(debug);
}

void State::SetScene(int id) {
    if (currentScene_)
        currentScene_->OnSceneExit();
    sceneId_ = id;
    currentScene_ = placeholder_.get();
    if (currentScene_) {
        currentScene_->OnSceneEnter();
        currentScene_->StartFadeIn();
    }
}

void State::AdvanceClock(std::uint64_t ms) {
    const bool dosArt = assets_ && assets_->UsesDosArt();
    const bool driving = sceneId_ == 3 || sceneId_ == 4;
    const bool town = sceneId_ == 0 || sceneId_ == 1 || sceneId_ == 2 || sceneId_ == 5 || sceneId_ == 13;
    if (!town && !(driving && dosArt))
        return;
    const std::uint64_t rate = dosArt ? 30 : 25;
    clockRemainder_ += ms * rate;
    elapsedTicks_ += static_cast<std::int32_t>(clockRemainder_ / 3000);
    clockRemainder_ %= 3000;
}

bool State::SkipIntro() const {
    return assets_ && assets_->SkipIntro();
}

void State::SaveSettings() {
    if (assets_)
        assets_->SaveSettings();
}
