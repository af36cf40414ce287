#pragma once
#include "game/CarProfile.h"

// The profile a race car drives with: the one built from its car, or for a player without a
// car the template with the gearbox the player chose; then the driver rating of its side.
CarProfile MakeCarSpec(const CarProfile* fromCar, bool isPlayer, bool playerAutomatic);
