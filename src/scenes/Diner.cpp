#include "scenes/Diner.h"

#include "data/GameId.h"

Diner::Diner() : CarStandInScene("Diner", 305, 120, true) {}
