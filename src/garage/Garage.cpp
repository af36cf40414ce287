#include "garage/Garage.h"

#include "data/GameId.h"
#include "game/State.h"

Garage::Garage() : CarStandInScene("Garage", 365, 144, true) {}

void Garage::OnSceneEnter() {
    if (hud_ && GetState().IsOutOfDough())
        hud_->SetPlainText("Garage - out of dough");
}
