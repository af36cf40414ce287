// Parts of the race view that are still to come: each does the least the frame needs, and
// is replaced where its real drawing lands.
#include "race/Racing.h"

void Racing::SetupOpponent() {}

void Racing::LoadOpponentSprites() {}

// Without interpolation the view shows the cars where the last tick left them.
void Racing::UpdateViewStates() {
    viewPlayer = sim.Player();
    viewOpponent = sim.Opponent();
}

void Racing::ClearView() {}

int Racing::ProjectRows() {
    return -1;
}

void Racing::DrawAqueductView() {}

void Racing::DrawDosHorizon() {}

void Racing::DrawRoadRows(int) {}

void Racing::DrawBackdrop(int) {}

bool Racing::IsGame2RoadView() const {
    return false;
}

void Racing::DrawTownBlocks(int) {}

void Racing::DrawRoadsideObjects(int) {}

void Racing::DrawOpponent(int) {}

void Racing::DrawStartLights() {}

void Racing::DrawMirrorView() {}

void Racing::CopyMirrorToDoor() {}

void Racing::DrawGearText() {}

void Racing::DrawTachometer(SDL_Renderer*) {}

void Racing::DrawSpeedometer(SDL_Renderer*) {}

void Racing::BuildDosSpanShapes() {}
