#include "scenes/SaveLoadScene.h"

#include "data/GameId.h"

#include <SDL.h>

SaveLoadScene::SaveLoadScene() : StandInScene("SaveLoadScene", 300, kGame1) {}

void SaveLoadScene::Configure(int mode, int returnScene) {
    mode_ = mode;
    returnScene_ = returnScene;
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveLoadScene::Configure - mode=%d, return scene=%d", mode,
                returnScene);
}
