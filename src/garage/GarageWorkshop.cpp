// Stand-ins for the workshop's dialogs and per-frame work that the garage reaches through its
// hot spots. Each waits for its own screen: until then it shows nothing and changes nothing,
// so the garage's checks, refusals, costs and scene changes work on their own.
#include "garage/Garage.h"

#include "game/CarSprites.h"
#include "game/State.h"
#include "garage/EngineBay.h"
#include "ui/Dialog.h"

void Garage::OpenVl2Bay() {}

void Garage::UpdateVl2Toolbar(double) {}
void Garage::StopVl2Tuning() {}
void Garage::UpdateVl2Tuning() {}
void Garage::Vl2BayRebuild() {}

SDL_Surface* Garage::MakeCarListSwatch(int paint) {
    return MakePaintSwatch(paint, 10, 6);
}
