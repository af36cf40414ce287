/*
 * Computes single pump steps without keeping any state; the caller feeds each result back in.
 */
#include "scenes/PumpRules.h"

#include <algorithm>

// Fuel 95, cap 100, step 10, money 1, price 2 gives fuel 100, money 0.
PumpStepResult PumpStep(int fuel, int money, int price, int step, int cap) {
    PumpStepResult r{fuel, money, false, false};
    if (fuel < cap && money > 0) {
        r.fuel = std::min(cap, fuel + step);
        r.money = money - std::min(price, money);
        r.stepped = true;
    }
    r.done = r.fuel >= cap || r.money <= 0;
    return r;
}

// Fuel 93, units 8, cap 100: nothing changes, but done is set.
PumpStepResult Vl2PumpStep(int fuel, int money, int units, int cap) {
    PumpStepResult r{fuel, money, false, false};
    if (cap - fuel >= units && money > 0) {
        r.fuel = fuel + units;
        r.money = money - 1;
        r.stepped = true;
    }
    r.done = cap - r.fuel < units || r.money <= 0;
    return r;
}
