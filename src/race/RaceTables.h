#pragma once
// The race code's tables taken from the game's executable. Each loader says whether it
// found its table; without it the built-in values stay in force.
#include <vector>

bool LoadPhysicsTables(const std::vector<unsigned char>& exe, bool game2);
bool LoadScoringTables(const std::vector<unsigned char>& exe, bool game2);
bool LoadTrackVariantTable(const std::vector<unsigned char>& exe, bool game2);
// Game 2 only.
bool LoadSineTable(const std::vector<unsigned char>& exe);
bool LoadAqueductShapeTable(const std::vector<unsigned char>& exe);
bool LoadAqueductStarTable(const std::vector<unsigned char>& exe);
