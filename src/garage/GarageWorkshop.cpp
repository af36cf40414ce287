// The car list's paint swatches.
#include "garage/Garage.h"

#include "game/CarSprites.h"

SDL_Surface* Garage::MakeCarListSwatch(int paint) {
    return MakePaintSwatch(paint, 10, 6);
}
