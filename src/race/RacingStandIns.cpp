// Parts of the race view that are still to come: each does the least the frame needs, and
// is replaced where its real drawing lands.
#include "race/Racing.h"

void Racing::DrawAqueductView() {}

void Racing::DrawDosHorizon() {}

void Racing::DrawMirrorView() {}

void Racing::BuildDosSpanShapes() {}
