#pragma once
// Small race rules that the town scenes, the race end and the views share.
#include <array>

// Tenths of fuel a race takes: 0 drag, 2 road race, 4 aqueduct race.
int FuelNeededForRace(int kind);
bool IsGrudgeNightDay(int day);
int ScrapValue(int bodyValue);
int JunkValue(int carValue);
int WreckRepairSpread(int speed);
int TireWearAddend(int tireClass, bool flag, int r);

// Door-mirror projection, in the 16-bit arithmetic of the original drawing code. The DOS forms
// are game 2's DOS art.
int MirrorX(int lateral, int depth, int worldX, int headingDiff);
int MirrorXDos(int lateral, int depth, int worldX, int headingDiff);
int MirrorY(int depth, int height, int elevationDiff);
int MirrorYDos(int depth, int height, int elevationDiff, int base);

int AqueductScreenX(int lateral, int base);
inline int AqueductOffsetDown(int x) {
    return x - 110;
}
inline int AqueductOffsetUp(int x) {
    return x + 520;
}

// The tire classes of a grudge-run record.
void RaceSimDefaultTireClasses(std::array<int, 4>& record);

// Channel flags of a block or pillars.
inline bool IsCrashRoadFlag(int flags) {
    return (flags & 0x10) != 0 || (flags & 0x80) != 0;
}
