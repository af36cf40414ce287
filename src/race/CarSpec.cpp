/*
 * Makes a car's profile from a given car or the default, then sets its driver rating.
 */
#include "race/CarSpec.h"

// playerAutomatic counts only when fromCar is null; a given car keeps its own gearbox.
CarProfile MakeCarSpec(const CarProfile* fromCar, bool isPlayer, bool playerAutomatic) {
    CarProfile spec = kDefaultCarProfile;
    if (fromCar)
        spec = *fromCar;
    else
        spec.gearboxClass = playerAutomatic ? 0 : 2;
    spec.driverRating = isPlayer ? 130 : 100;
    return spec;
}
