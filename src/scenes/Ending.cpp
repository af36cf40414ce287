#include "scenes/Ending.h"

#include "data/GameId.h"

Ending::Ending() : CarStandInScene("Ending", 365, kGame1) {}
