#include "scenes/Ending.h"

#include "data/GameId.h"

Ending::Ending() : StandInScene("Ending", 365, kGame1) {}
