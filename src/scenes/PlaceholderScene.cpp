/*
 * Draws a background and up to four pictures of the running game, with one hot spot read from an
 * embedded layout text and the status line on top.
 */
#include "scenes/PlaceholderScene.h"

#include "data/AssetManager.h"
#include "data/LibPRules.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "gfx/Renderer.h"
#include "scene/SceneLayout.h"

namespace {

constexpr const char* kLayout = R"(
[[zones]]
id = "road"
text = "The open road"
rect = [0, 120, 320, 70]
)";

// The asset kind is worked out for the running game, so one id can be requested in either game;
// callers must expect null.
Bitmap* Picture(AssetManager& assets, int id) {
    Asset request;
    request.kind = LibPAssetKind(1, id, assets.GetGame());
    request.source = 1;
    request.id = id;
    request.game = assets.GetGame();
    return assets.GetAsset(request);
}

} // namespace

PlaceholderScene::PlaceholderScene() {
    zones_ = SceneLayout::Load(kLayout);
}

void PlaceholderScene::Draw() {
    Scene::Draw();
    SDL_Renderer* renderer = GetRenderer();
    AssetManager* assets = GetState().GetAssetManager();
    if (!renderer)
        return;
    if (assets) {
        if (Bitmap* background = Picture(*assets, 0)) {
            background->SetPosition(0, 0);
            background->Draw();
        }
        int x = 8;
        // x moves on only after a picture was drawn, so a missing one leaves no gap: without 11,
        // picture 12 stands at 80.
        for (int id = 10; id < 14; ++id) {
            if (Bitmap* picture = Picture(*assets, id)) {
                picture->SetPosition(x, 140);
                picture->Draw();
                x += 72;
            }
        }
    }
    // The status line lies on top of the pictures.
    if (hud_)
        hud_->Draw();
}
