/*
 * Shows a background picture chosen by the running game, with the scene's name as plain status
 * text. The constructors only store numbers; Init resolves them to an asset before it runs the
 * base's Init.
 */
#include "scenes/StandInScene.h"

#include "data/AssetManager.h"
#include "data/LibPRules.h"
#include "game/State.h"

#include <type_traits>
#include <utility>

template <class Base>
StandInSceneOf<Base>::StandInSceneOf(std::string name, int background, int game)
    : Base(Asset{kAssetPlain, 1, 0, 0}, 0), name_(std::move(name)) {
    // Both slots get the same picture, so it shows whichever game runs.
    picture_[0] = picture_[1] = background;
    pictureGame_[0] = pictureGame_[1] = game;
}

// The bool is not read and only selects this overload. pictureGame_ keeps its defaults, so each
// slot draws from its own game.
template <class Base>
StandInSceneOf<Base>::StandInSceneOf(std::string name, int game1Background, int game2Background, bool)
    : Base(Asset{kAssetPlain, 1, 0, 0}, 0), name_(std::move(name)) {
    picture_[0] = game1Background;
    picture_[1] = game2Background;
}

template <class Base> void StandInSceneOf<Base>::Init(bool debug) {
    this->backgroundAsset_ = Asset{kAssetPlain, 1, 0, 0};
    if (AssetManager* assets = GetState().GetAssetManager()) {
        const int slot = assets->GetGame() == kGame2 ? 1 : 0;
        const int id = picture_[slot];
        const GameId game = pictureGame_[slot] == 1 ? kGame2 : kGame1;
        // A picture the game's library lacks leaves the scene black rather than asking
        // the asset manager for it on every frame.
        if (id > 0 && assets->IsGameLoaded(game) &&
            static_cast<std::size_t>(id) < assets->FindGameData(game).library.entries.size())
            this->backgroundAsset_ = Asset{LibPAssetKind(1, id, game), 1, id, game};
    }
    Base::Init(debug);
    // Compiled only for car scenes, so a plain Scene needs no SetAudioManager.
    if constexpr (std::is_base_of_v<CarScene, Base>) {
        if (AssetManager* assets = GetState().GetAssetManager())
            this->SetAudioManager(assets->GetAudio());
    }
    if (this->hud_)
        this->hud_->SetPlainText(name_);
}

// The member bodies live here, so another base needs its own instantiation.
template class StandInSceneOf<Scene>;
template class StandInSceneOf<CarScene>;
