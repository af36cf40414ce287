#pragma once
// The rows the driving scene's debug panels show about the road, the player's car, the
// opponent and the police.
#include "scene/DebugPanels.h"

#include <vector>

class Racing;

void AddTrackDebugRows(const Racing& racing, std::vector<DebugRow>& rows, int topRow);
void AddOpponentDriverRows(const Racing& racing, std::vector<DebugRow>& rows);
void AddOpponentLampRow(const Racing& racing, std::vector<DebugRow>& rows);
// "chevy", "chrysler", "cop", ... for the opponent's car type; "chevy" outside 0..6.
const char* OpponentCarTypeName(int type);
