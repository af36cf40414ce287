#pragma once
// The car score: a car's rating (its top speed in mph, at most 130).
#include "game/CarProfile.h"

int ComputeCarScore(const CarProfile& profile);
