#include "scenes/Diner.h"

#include "data/GameId.h"

Diner::Diner() : StandInScene("Diner", 305, 120, true) {}
