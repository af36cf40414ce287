// Parts of the race view that are still to come: each does the least the frame needs, and
// is replaced where its real drawing lands.
#include "race/Racing.h"

void Racing::DrawDosHorizon() {}

void Racing::DrawMirrorView() {}

void Racing::BuildDosSpanShapes() {}

void Racing::DrawGame1DosRoadside(int) {}

void Racing::DrawGame2DosRoadside(int) {}

int Racing::RaceObjectMask() const {
    return 0;
}
