#include "scenes/Intro.h"

#include "data/GameId.h"
#include "game/SceneIds.h"
#include "game/State.h"

Intro::Intro() : StandInScene("Intro", 0, kGame1) {}

bool Intro::HandleEvent(const SDL_Event& event) {
    const bool key = event.type == SDL_KEYDOWN && !event.key.repeat;
    const bool click = event.type == SDL_MOUSEBUTTONDOWN;
    if (!key && !click)
        return Scene::HandleEvent(event);
    GetState().SetScene(SCENE_NAME_ENTRY);
    return true;
}
