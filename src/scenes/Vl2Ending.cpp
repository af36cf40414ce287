#include "scenes/Vl2Ending.h"

#include "data/GameId.h"

Vl2Ending::Vl2Ending() : StandInScene("Vl2Ending", 0, kGame1) {}
