#include "race/CarScore.h"

#include <algorithm>

// Stand-in until the race simulation's scoring tables exist: a fixed weighing of the part
// classes, so better parts always rate higher, capped at 130 like the real score.
int ComputeCarScore(const CarProfile& profile) {
    auto cls = [](int value, int high) { return std::clamp(value, 0, high); };
    int performance = 60 + 4 * cls(profile.carburettorClass, 2) + 3 * cls(profile.gearboxClass, 3) +
                      6 * cls(profile.engineClass, 2) + 2 * cls(profile.manifoldClass, 8) +
                      3 * cls(profile.tireClass, 2) - cls(profile.weightClass, 8) -
                      cls(profile.tuneOffset, 8) - cls(profile.engineWear, 10000) / 2000;
    return std::min(130, performance * 13 / 10);
}
