/*
 * Holds four race settings in file-local variables, so the setters here are the only way to change
 * them.
 */
#include "race/RaceSettings.h"

#include <algorithm>

namespace {
int g_raceSpeed = 12;
bool g_uncapTopSpeed = false;
bool g_vl2FixBugs = false;
bool g_vl2DosMode = false;
} // namespace

void SetRaceSpeed(int ticksPerSecond) {
    // A request of 20 is stored as 15, without telling the caller.
    g_raceSpeed = std::clamp(ticksPerSecond, 6, 15);
}
int GetRaceSpeed() {
    return g_raceSpeed;
}

void SetUncapTopSpeed(bool on) {
    g_uncapTopSpeed = on;
}
bool GetUncapTopSpeed() {
    return g_uncapTopSpeed;
}

void SetVl2FixBugs(bool on) {
    g_vl2FixBugs = on;
}
bool GetVl2FixBugs() {
    return g_vl2FixBugs;
}

void SetVl2DosMode(bool on) {
    g_vl2DosMode = on;
}
bool IsVl2DosMode() {
    return g_vl2DosMode;
}

// Repeats the initial values above, so a changed default must be changed here too.
void ResetRaceSettings() {
    g_raceSpeed = 12;
    g_uncapTopSpeed = false;
    g_vl2FixBugs = false;
    g_vl2DosMode = false;
}
