/*
 * Scales performance by 1.3, capped at 130: 90 gives 117.
 */
#include "race/CarScore.h"

#include "race/CarPerformance.h"

#include <algorithm>

int ComputeCarScore(const CarProfile& profile) {
    return std::min(130, ComputePerformance(profile) * 13 / 10);
}
