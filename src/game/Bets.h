#pragma once
// The bet tables of the game's data file: car strengths, tempers and stakes.
#include <vector>

// Reads the bet tables from the current game's data file.
void LoadBetTables(const std::vector<unsigned char>& dataFile);
