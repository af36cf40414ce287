#pragma once
// The fill-up rules of the gas station over plain values: one step of the pump adds fuel (in
// tenths of a gallon) and takes money, never past the tank's cap and never below $0.

struct PumpStepResult {
    int fuel = 0;
    int money = 0;
    bool stepped = false;
    // The tank is full or the money is gone: the pump stops.
    bool done = false;
    friend bool operator==(const PumpStepResult&, const PumpStepResult&) = default;
};

// Game 1: `step` tenths for `price` dollars (or what is left), up to `cap`.
PumpStepResult PumpStep(int fuel, int money, int price, int step, int cap);
// Game 2: `units` tenths for a dollar, only while a whole step still fits below `cap`.
PumpStepResult Vl2PumpStep(int fuel, int money, int units, int cap);
