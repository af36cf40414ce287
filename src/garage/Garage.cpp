#include "garage/Garage.h"

#include "data/GameId.h"

Garage::Garage() : StandInScene("Garage", 365, 144, true) {}
