#include "scenes/GrudgeNight.h"

#include "data/GameId.h"

GrudgeNight::GrudgeNight() : StandInScene("GrudgeNight", 0, kGame1) {}

void GrudgeNight::SetupField() {}
