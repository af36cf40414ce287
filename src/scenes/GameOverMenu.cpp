#include "scenes/GameOverMenu.h"

#include "data/GameId.h"

GameOverMenu::GameOverMenu() : StandInScene("GameOverMenu", 0, kGame1) {}
