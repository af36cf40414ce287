#include "scenes/SaveLoadScene.h"

#include "data/GameId.h"

SaveLoadScene::SaveLoadScene() : StandInScene("SaveLoadScene", 300, kGame1) {}
