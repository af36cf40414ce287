#include "scenes/PlaceholderScene.h"

#include "gfx/Renderer.h"
#include "scene/SceneLayout.h"

namespace {

constexpr const char* kLayout = R"(
[[zones]]
id = "road"
text = "The open road"
rect = [0, 120, 320, 70]
)";

} // namespace

PlaceholderScene::PlaceholderScene() {
    zones_ = SceneLayout::Load(kLayout);
}

void PlaceholderScene::Draw() {
    Scene::Draw();
    SDL_Renderer* renderer = GetRenderer();
    if (!renderer)
        return;
    SDL_SetRenderDrawColor(renderer, 32, 48, 96, 255);
    SDL_Rect sky{0, 0, 320, 120};
    SDL_RenderFillRect(renderer, &sky);
    SDL_SetRenderDrawColor(renderer, 64, 64, 64, 255);
    SDL_Rect road{0, 120, 320, 70};
    SDL_RenderFillRect(renderer, &road);
    // The status line lies on top of the picture.
    if (hud_)
        hud_->Draw();
}
