#pragma once
// The numbers a race runs on: the physics and scoring tables (taken from the game's Amiga
// executable when it holds them, built-in otherwise), each game's performance formula, the
// per-car tables the simulation drives with, and the engine-tune steps of the garage.
#include "game/CarProfile.h"

#include <cstdint>
#include <span>

struct ScoringTables {
    int rowScore[3];
    int gearboxScore[4];
    int comboScore[3][9];
    int weightScore[9];
    int columns; // 5 for game 1's layout, 9 for game 2's
};

struct PhysicsTables {
    int gearRatio[4][5];    // per gearbox class and gear: % of top speed reached at 5700 rpm
    int acceleration[3][5]; // per carburettor class and gear: rpm gained per tick at full power
    int lowBandRpm[3];
    int shiftRpm[3];
    int gearCount[4]; // per gearbox class
    int brake[3];     // per tire class; checked on load, not driven with
    int driftTable[3][5];
};

namespace vlrace {

struct GearBand {
    int16_t rpm = 0; // the band holds up to this rpm
    int16_t rise = 0;
    int16_t fall = 0;
};

struct CarTables {
    int32_t gearCount = 4;
    uint8_t automatic = 0;
    int16_t rpmPerMph[5] = {}; // rpm per mph x 100, neutral first
    GearBand gears[5][3] = {};
    int16_t shiftRpm = 4500;
    int16_t driftConstant = 2;
    int16_t performance = 70;
    int16_t topSpeed = 91;
};

} // namespace vlrace

const PhysicsTables& GetPhysicsTables();
const ScoringTables& GetScoringTables();
const PhysicsTables& BuiltInPhysicsTables();
const ScoringTables& BuiltInScoringTables();

// Each returns false, changing nothing, when the executable is short or its tables fail the
// checks; the caller logs the warning.
bool LoadPhysicsTables(std::span<const unsigned char> exe, bool game2);
bool LoadScoringTables(std::span<const unsigned char> exe, bool game2);

// Puts the built-in physics and scoring tables back (tests, and a switch to another game).
void ResetCarTables();

int ComputePerformance(const CarProfile& profile);
void BuildCarTables(const CarProfile& profile, vlrace::CarTables& tables);

int DifferentialModifier(int performance, int differentialKind);
int PowerModifiers(int acceleration, const CarProfile& profile);

// Game 2's engine tune: a stored level -128..127 against the garage's steps -5..3.
int TuneStepFromLevel(int level);
int TuneLevelFromStep(int step);
// The tune penalty of game 2's DOS data.
int TunePenaltyDos(int step);
