#pragma once

// The race settings: process-wide values the race simulation and the performance formulas
// read. Set from the settings file, the settings dialog and the DOS-art loader.

// Simulation ticks per second, clamped to 6..15 (12 at start).
void SetRaceSpeed(int ticksPerSecond);
int GetRaceSpeed();

void SetUncapTopSpeed(bool on);
bool GetUncapTopSpeed();

void SetVl2FixBugs(bool on);
bool GetVl2FixBugs();

// Whether game 2's DOS data set is in use.
void SetVl2DosMode(bool on);
bool IsVl2DosMode();

// Puts every race setting back to its start value (tests).
void ResetRaceSettings();
