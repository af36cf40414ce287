#include "scenes/GasStation.h"

#include "data/GameId.h"

GasStation::GasStation() : CarStandInScene("GasStation", 340, 142, true) {}
