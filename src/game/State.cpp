#include "game/State.h"

#include "scene/Scene.h"
#include "scenes/PlaceholderScene.h"

#include "data/Settings.h"

#include <SDL.h>

State& GetState() {
    static State state;
    return state;
}

State::State() = default;
State::~State() = default;

void State::Init(bool debug, const std::string& gameDir, bool mute, int game, bool dos) {
    (void)gameDir;
    (void)mute;
    (void)game;
    (void)dos;
    debug_ = debug;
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
    const bool dosArt = false;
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
    return ParseConfigInt(GetConfigValue("skip_intro")).value_or(0) != 0;
}

void State::SaveSettings() {
    // Until the asset manager keeps the game's settings, writing back means keeping every
    // stored key as it is, in the file's canonical order.
    SaveConfig(LoadConfig());
}
