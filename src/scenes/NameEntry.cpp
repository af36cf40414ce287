/*
 * Gathers a name and a choice of extra car sets, then hands both over and starts the game. Init
 * builds the label, the two buttons and one row per offered set; HandleEvent edits name_ or passes
 * mouse buttons to the controls. A ticked box changes only its row's `enabled`, and StartNewGame
 * alone hands these values to the AssetManager, so leaving by "Old Game" does not apply them. The
 * label holds its own text, so UpdateNameLabel has to follow each change of name_.
 */
#include "scenes/NameEntry.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/LibPRules.h"
#include "game/CarSets.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "scenes/SaveLoadScene.h"

namespace {

constexpr int kBackground = 318;         // game 1's picture
constexpr int kGame2DosBackground = 132; // game 2's, shown with its DOS art

AssetManager* Assets() {
    return GetState().GetAssetManager();
}

ButtonConfig MakeButton(const char* text, SDL_Rect rect, bool isDefault, std::function<void()> onClick) {
    ButtonConfig config;
    config.rect = rect;
    config.text = text;
    config.isDefault = isDefault;
    config.onClick = std::move(onClick);
    config.textColor = {0, 0, 0, 255};
    config.faceColor = {144, 144, 144, 255};
    config.borderColor = {0, 0, 0, 255};
    if (AssetManager* assets = Assets())
        config.font = assets->GetMainFont();
    return config;
}

} // namespace

NameEntry::NameEntry() : Scene(LibPAsset(kBackground, kGame1), 0) {}

NameEntry::~NameEntry() = default;

void NameEntry::Init(bool debug) {
    AssetManager* assets = Assets();
    // Game 2's DOS art shows a picture of its own. Game 1's is not looked for there: a player of
    // game 2 alone lacks it, and a scene whose picture is missing covers itself in black, over
    // the picture shown in its place.
    const bool ownPicture = IsGame2DosArt() && assets;
    const Asset created = backgroundAsset_;
    if (ownPicture)
        backgroundAsset_ = Asset{kAssetPlain, 1, 0, 0};
    Scene::Init(debug);
    // Only the base Init is given the plain asset; afterwards the scene names its own picture
    // again, so a further Init starts from the same asset.
    backgroundAsset_ = created;
    if (ownPicture) {
        background_ = assets->GetAsset(
            Asset{LibPAssetKind(1, kGame2DosBackground, kGame2), 1, kGame2DosBackground, kGame2});
        if (background_) {
            background_->SetVisible(true);
            // Runs only when the picture was found; otherwise the surface stays as the base left
            // it.
            UncoverPicture();
        }
    }
    if (auto* picture = dynamic_cast<Bitmap*>(background_))
        picture->SetPosition(IsDosArt() ? 16 : 19, 6);

    SFont_Font* font = assets ? assets->GetMainFont() : nullptr;
    name_.clear();
    nameLabel_.Init(font, 143, 65, 0x000000);
    UpdateNameLabel();

    oldGameButton_ = std::make_unique<Button>(
        MakeButton("Old Game", {150, 162, 66, 16}, false, [this] { OpenOldGame(); }));
    okButton_ =
        std::make_unique<Button>(MakeButton("OK", {222, 162, 66, 16}, true, [this] { StartNewGame(); }));

    rows_.clear();
    if (!assets)
        return;
    const std::vector<CarSetDef>& sets = GetCarSetDefs();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const int index = static_cast<int>(i);
        if (IsBuiltInCarSetOf(sets[i], assets->GetGame()))
            continue;
        if (!assets->IsCarSetAvailable(index) || !assets->IsCarSetUsableInArtMode(index))
            continue;
        // Counts offered rows, not sets, so skipped sets leave no gap: if only sets 0 and 2 are
        // offered, their boxes lie at y 112 and 128.
        const int n = static_cast<int>(rows_.size());
        auto row = std::make_unique<SetRow>();
        row->car_set_index = index;
        row->enabled = assets->IsCarSetEnabled(index);
        CheckboxConfig box;
        box.rect = {114, 112 + 16 * n, 14, 14};
        // The checkbox is given a pointer into the row. Rows are held by unique_ptr, so this
        // address stays valid while rows_ grows.
        box.value = &row->enabled;
        row->checkbox = std::make_unique<Checkbox>(box);
        row->label.Init(font, 132, 114 + 16 * n, 0x000000);
        row->label.SetText(sets[i].name + (sets[i].has_drivers ? " cars & drivers" : " cars"), false, 0);
        rows_.push_back(std::move(row));
    }
}

void NameEntry::UpdateNameLabel() {
    // The caret belongs to the label only and is not part of name_.
    nameLabel_.SetText(name_ + "_", false, 0);
}

void NameEntry::OnSceneEnter() {
    Scene::OnSceneEnter();
    SDL_StartTextInput();
}

void NameEntry::OnSceneExit() {
    SDL_StopTextInput();
    Scene::OnSceneExit();
}

bool NameEntry::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_TEXTINPUT:
        // The length is tested before each byte: with 14 characters typed, "abcd" adds "ab" and
        // the rest is dropped. Bytes outside printable ASCII are skipped and use up no room.
        for (const char* c = event.text.text; *c && name_.size() < kMaxNameLength; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte >= 32 && byte <= 126)
                name_ += static_cast<char>(byte);
        }
        UpdateNameLabel();
        return true;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_BACKSPACE) {
            if (!name_.empty()) {
                name_.pop_back();
                UpdateNameLabel();
            }
            return true;
        }
        if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
            StartNewGame();
            return true;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // The buttons exist only after Init, hence the tests. Presses and releases go to each
        // control in turn, and the base class does not see them.
        if (oldGameButton_)
            oldGameButton_->HandleEvent(event);
        if (okButton_)
            okButton_->HandleEvent(event);
        for (auto& row : rows_)
            row->checkbox->HandleEvent(event);
        return true;
    default:
        break;
    }
    return Scene::HandleEvent(event);
}

void NameEntry::Draw() {
    Scene::Draw();
    nameLabel_.Draw();
    if (oldGameButton_)
        oldGameButton_->Draw();
    if (okButton_)
        okButton_->Draw();
    for (auto& row : rows_) {
        row->label.Draw();
        row->checkbox->Draw();
    }
}

void NameEntry::OpenOldGame() {
    State& state = GetState();
    if (SaveLoadScene* saveLoad = state.GetSaveLoadScene())
        saveLoad->Configure(SaveLoadScene::kModeLoad, SCENE_NAME_ENTRY);
    state.SetScene(SCENE_SAVE_LOAD);
}

void NameEntry::StartNewGame() {
    State& state = GetState();
    AssetManager* assets = state.GetAssetManager();
    // Without offered sets there was nothing to choose, and the settings are not written.
    if (assets && !rows_.empty()) {
        for (const auto& row : rows_)
            assets->SetCarSetEnabled(row->car_set_index, row->enabled);
        assets->SaveSettings();
    }
    state.SetPlayerName(name_);
    const bool game2Dos = assets && assets->UsesDosArt() && assets->GetGame() == kGame2;
    state.SetBankroll(game2Dos ? 1200 : 750);
    state.NewGame();
    // audio is null without an asset manager, and the test then stops before using it. Music other
    // than the win piece is not restarted.
    if (AudioManager* audio = assets ? assets->GetAudio() : nullptr; audio && audio->IsWinPiecePlaying())
        audio->RestartMusic();
    state.SetScene(SCENE_NEWSPAPER);
}

void NameEntry::UncoverPicture() {
    if (!surface_)
        return;
    // SDL_FillRect writes the colour without blending, so alpha 0 replaces the black. The texture
    // has to be rebuilt afterwards to show the change.
    SDL_FillRect(surface_, nullptr, SDL_MapRGBA(surface_->format, 0, 0, 0, 0));
    RebuildTexture();
}
