#include "scenes/GasStation.h"

#include "data/GameId.h"

GasStation::GasStation() : StandInScene("GasStation", 340, 142, true) {}
