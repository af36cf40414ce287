#pragma once
// The part records of what sits under a car (exhaust, muffler, differential), and where the
// garage draws its jack and the under-car overlay.
#include "game/Part.h"

// Fills `part` as a new part of the category (5 exhaust, 6 muffler, 7 differential) and kind.
// An exhaust keeps the maker it was made for; mufflers and differentials fit every car.
void MakeUnderCarPart(Part& part, int category, int kind, int maker);
int UnderCarOverlayX();
