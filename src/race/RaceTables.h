#pragma once
// Game 2's aqueduct tables taken from the game's executable. Each loader says whether it
// found its table; without it the built-in values stay in force.
#include <vector>

bool LoadSineTable(const std::vector<unsigned char>& exe);
bool LoadAqueductShapeTable(const std::vector<unsigned char>& exe);
bool LoadAqueductStarTable(const std::vector<unsigned char>& exe);
