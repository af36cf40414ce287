/*
 * Turns a car profile into the numbers it drives with. Two shared tables start as copies of the
 * built-in ones; each loader fills a local table from the executable and replaces the shared one
 * only once its checks pass. ComputePerformance rates a profile from the scoring table, whose
 * column count also selects the formula, and BuildCarTables scales the physics table by that
 * rating and by the top speed ComputeCarScore derives from it. Tables must be loaded or reset
 * before a car is built, because its numbers are copies that don't follow later changes.
 */
#include "race/CarPerformance.h"

#include "data/ByteReader.h"
#include "race/CarScore.h"
#include "race/RaceSettings.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr PhysicsTables kBuiltInPhysics = {
    {{0, 25, 50, 100, 0}, {0, 25, 50, 100, 0}, {0, 25, 50, 75, 100}, {0, 30, 50, 80, 100}},
    {{500, 600, 300, 100, 70}, {600, 700, 350, 120, 90}, {600, 760, 380, 140, 90}},
    {2900, 2900, 2500},
    {4500, 5000, 5200},
    {3, 3, 4, 4},
    {9, 8, 5},
    {{2, 5, 8, 11, 14}, {0, 2, 4, 6, 8}, {0, 0, 1, 2, 4}},
};

// Five columns, so these scores select game 1's formula; the last four entries of each combo row
// stay zero.
constexpr ScoringTables kBuiltInScoring = {
    {0, 50, 100},
    {0, 33, 66, 100},
    {{0, 0, 100, 0, 0}, {0, 50, 0, 100, 75}, {0, 0, 0, 50, 100}},
    {40, 44, 48, 60, 64, 68, 80, 84, 88},
    5,
};

PhysicsTables g_physics = kBuiltInPhysics;
ScoringTables g_scoring = kBuiltInScoring;

// Where each game keeps its tables in the Amiga executable.
struct TableOffsets {
    // Several tables sit back to back from base: gear ratios at 0, acceleration at 40, rpm pairs
    // at 70, combo scores at 82. The weight scores follow the three brake words.
    std::size_t base, counts, brakes, drift;
};
constexpr TableOffsets kGame1Offsets{182704, 182836, 182844, 182944};
constexpr TableOffsets kGame2Offsets{265452, 265608, 265616, 266004};

const TableOffsets& OffsetsFor(bool game2) {
    return game2 ? kGame2Offsets : kGame1Offsets;
}

int Word(std::span<const unsigned char> exe, std::size_t pos) {
    return static_cast<int>(ReadBE16(exe.data(), pos));
}

} // namespace

// The reference is to the live table, so a later load or reset changes what its holder sees.
const PhysicsTables& GetPhysicsTables() {
    return g_physics;
}
const ScoringTables& GetScoringTables() {
    return g_scoring;
}
const PhysicsTables& BuiltInPhysicsTables() {
    return kBuiltInPhysics;
}
const ScoringTables& BuiltInScoringTables() {
    return kBuiltInScoring;
}

void ResetCarTables() {
    g_physics = kBuiltInPhysics;
    g_scoring = kBuiltInScoring;
}

bool LoadPhysicsTables(std::span<const unsigned char> exe, bool game2) {
    const TableOffsets& at = OffsetsFor(game2);
    // The furthest end of the four blocks. From base that is 40 bytes of ratios, 30 of
    // acceleration and 12 of rpm pairs; a shorter file would be read past its end.
    const std::size_t need = std::max({at.brakes + 6, at.counts + 8, at.drift + 30, at.base + 82});
    if (exe.size() < need)
        return false;
    PhysicsTables t{};
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 5; ++i)
            t.gearRatio[g][i] = Word(exe, at.base + (g * 5 + i) * 2);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 5; ++i)
            t.acceleration[c][i] = Word(exe, at.base + 40 + (c * 5 + i) * 2);
        // The two limits alternate, four bytes per class: class 1 has its low band at 74 and its
        // shift rpm at 76.
        t.lowBandRpm[c] = Word(exe, at.base + 70 + 4 * c);
        t.shiftRpm[c] = Word(exe, at.base + 72 + 4 * c);
    }
    for (int g = 0; g < 4; ++g)
        t.gearCount[g] = Word(exe, at.counts + g * 2);
    for (int b = 0; b < 3; ++b)
        t.brake[b] = Word(exe, at.brakes + b * 2);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 5; ++i)
            t.driftTable[c][i] = Word(exe, at.drift + (c * 5 + i) * 2);

    // The low band must end below the shift rpm, or the middle band built from them would be
    // empty.
    for (int c = 0; c < 3; ++c) {
        if (t.lowBandRpm[c] < 1 || t.lowBandRpm[c] >= t.shiftRpm[c])
            return false;
        for (int i = 0; i < 5; ++i)
            if (t.acceleration[c][i] < 1)
                return false;
    }
    for (int g = 0; g < 4; ++g) {
        // The per-gear tables hold neutral and four forward gears; a fifth gear would have no
        // ratio to drive with, so such a table is refused.
        if (t.gearCount[g] < 3 || t.gearCount[g] > 4)
            return false;
        if (t.gearRatio[g][0] != 0 || t.gearRatio[g][1] > t.gearRatio[g][3])
            return false;
    }
    for (int b = 0; b < 3; ++b)
        if (t.brake[b] < 1 || t.brake[b] > 20)
            return false;
    g_physics = t;
    return true;
}

bool LoadScoringTables(std::span<const unsigned char> exe, bool game2) {
    const TableOffsets& at = OffsetsFor(game2);
    const int columns = game2 ? 9 : 5;
    const std::size_t combo = at.base + 82;
    // Each column takes 6 bytes over the three rows, so what follows moves with the game: base +
    // 112 for five columns, base + 136 for nine.
    const std::size_t rows = combo + 6 * columns;
    const std::size_t gearbox = rows + 6;
    const std::size_t weight = at.brakes + 6;
    if (exe.size() < std::max(gearbox + 8, at.brakes + 24))
        return false;
    ScoringTables t{};
    t.columns = columns;
    for (int i = 0; i < 3; ++i)
        t.rowScore[i] = Word(exe, rows + i * 2);
    for (int i = 0; i < 4; ++i)
        t.gearboxScore[i] = Word(exe, gearbox + i * 2);
    for (int i = 0; i < 9; ++i)
        t.weightScore[i] = Word(exe, weight + i * 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < columns; ++c)
            t.comboScore[r][c] = Word(exe, combo + (r * columns + c) * 2);

    // These scores must match exactly, which also shows that the offsets fit this executable.
    if (t.rowScore[0] != 0 || t.rowScore[1] != 50 || t.rowScore[2] != 100)
        return false;
    if (t.gearboxScore[0] != 0 || t.gearboxScore[1] != 33 || t.gearboxScore[2] != 66 ||
        t.gearboxScore[3] != 100)
        return false;
    // Weight scores must rise strictly within 1..100, so the last is the largest and can serve as
    // game 1's divisor.
    for (int i = 0; i < 9; ++i) {
        if (t.weightScore[i] < 1 || t.weightScore[i] > 100)
            return false;
        if (i > 0 && t.weightScore[i] <= t.weightScore[i - 1])
            return false;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < columns; ++c)
            if (t.comboScore[r][c] > 100)
                return false;
    g_scoring = t;
    return true;
}

// Kind 0 adds a twentieth here and loses one in PowerModifiers, trading acceleration for rating;
// kind 2 does the reverse, but only with the fixes on. Division truncates: 67 becomes 70.
int DifferentialModifier(int p, int kind) {
    if (kind == 0)
        return p + p / 20;
    if (kind == 2 && GetVl2FixBugs())
        return p - p / 20;
    return p;
}

// The steps compound in order, each taking its share of the value already changed: 1000 with the
// muffler removed and differential kind 0 goes to 1050, then 998.
int PowerModifiers(int a, const CarProfile& profile) {
    const bool fix = GetVl2FixBugs();
    if (profile.mufflerRemoved)
        a += a / 20;
    else if (fix && profile.mufflerKind == 1)
        a += a * 3 / 100;
    if (fix && profile.exhaustKind == 1)
        a += a / 20;
    if (profile.differentialKind == 0)
        a -= a / 20;
    else if (profile.differentialKind == 2 && fix)
        a += a / 20;
    return a;
}

// Each step spans 16 levels, and the ends are clamped: level 0 gives 128 / 16 - 7 = 1, level 127
// gives 8, held to 3.
int TuneStepFromLevel(int level) {
    return std::clamp((std::clamp(level, -128, 127) + 128) / 16 - 7, -5, 3);
}
// Returns the middle of the step's 16 levels, so TuneStepFromLevel gives the same step back: 1
// becomes 8, and 136 / 16 - 7 is 1.
int TuneLevelFromStep(int step) {
    return std::clamp(step, -5, 3) * 16 - 8;
}
// The inner division truncates before the scaling, so the penalty grows unevenly: steps 1, 2 and 3
// cost 440, 880 and 1760.
int TunePenaltyDos(int step) {
    return 440 * ((4 * std::abs(std::clamp(step, -5, 3))) / 3);
}

int ComputePerformance(const CarProfile& profile) {
    const ScoringTables& s = g_scoring;
    const int c = std::clamp(profile.carburettorClass, 0, 2);
    const int g = std::clamp(profile.gearboxClass, 0, 3);
    const int e = std::clamp(profile.engineClass, 0, 2);
    const int w = std::clamp(profile.weightClass, 0, 8);
    // Game 1's formula works in whole points, and the engine class picks the combo row; game 2's
    // swaps the roles of engine and carburettor.
    if (s.columns != 9) {
        const int m = std::clamp(profile.manifoldClass, 0, s.columns - 1);
        const int t = std::clamp(profile.tuneOffset, 0, 8);
        const int wear = std::clamp(profile.carburettorWear, 0, 10000);
        const int d = s.weightScore[8] < 1 ? 88 : s.weightScore[8];
        // With the built-in tables, top classes, no tune offset and the cap on, this is 25 + 15 +
        // 15 + 2 + 10 = 67. Offsets above 1 make the tune term negative.
        int p = s.rowScore[c] / 4 + s.gearboxScore[g] * 15 / 100 + s.comboScore[e][m] * 15 / 100 +
                ((GetUncapTopSpeed() ? 8 : 1) - t) * 20 / 8 + s.weightScore[w] * 10 / d;
        if (profile.roofChopped)
            p += 9;
        if (profile.bumpersStrippedA)
            p += 5;
        if (profile.bumpersStrippedB)
            p += 1;
        p = DifferentialModifier(p, profile.differentialKind);
        // Wear scales the points down, then 30 percent of them (24 for gearbox class 0) go on top
        // of 70: 67 unworn points give 90, or 86 with class 0.
        return ((10000 - wear) * p / 10000) * (g == 0 ? 24 : 30) / 100 + 70;
    }
    const int m = std::clamp(profile.manifoldClass, 0, 8);
    const int wear = std::clamp(profile.engineWear, 0, 10000);
    const int tune = std::clamp(profile.game2Tune, -128, 127);
    // DOS mode takes precedence over the fixes. Level 0 costs 440 in DOS mode, 330 with the fixes
    // and nothing otherwise.
    int penalty;
    if (IsVl2DosMode())
        penalty = TunePenaltyDos(TuneStepFromLevel(tune));
    else if (GetVl2FixBugs())
        penalty = 330 * std::abs((tune + 128) / 16 - 7);
    else
        penalty = std::abs(tune);
    // Game 2 counts in hundredths of a point, hence the larger bonuses below and the division by
    // 100 at the end.
    const int sum = s.weightScore[w] * 10 + s.comboScore[c][m] * 15 + s.rowScore[e] * 25 +
                    s.gearboxScore[g] * 15 - penalty;
    int p = sum + (profile.roofChopped ? 1680 : 880);
    if (profile.bumpersStrippedA)
        p += 400;
    if (profile.bumpersStrippedB)
        p += 100;
    p = DifferentialModifier(p, profile.differentialKind);
    return ((10000 - wear) * (p / 100) / 10000) * (g == 0 ? 8 : 10) * 3 / 100 + 70;
}

void BuildCarTables(const CarProfile& profile, vlrace::CarTables& tables) {
    const PhysicsTables& ph = g_physics;
    const int c = std::clamp(profile.carburettorClass, 0, 2);
    const int g = std::clamp(profile.gearboxClass, 0, 3);
    const int tc = std::clamp(profile.tireClass, 0, 2);
    const int perf = ComputePerformance(profile);
    const int top = ComputeCarScore(profile);

    tables = vlrace::CarTables{};
    tables.automatic = g == 0 ? 1 : 0;
    tables.gearCount = ph.gearCount[g];
    tables.shiftRpm = static_cast<int16_t>(ph.shiftRpm[c]);
    tables.performance = static_cast<int16_t>(perf);
    tables.topSpeed = static_cast<int16_t>(top);
    // Tire class 2 triples the first gear's low-band rise instead of doubling it; under game 2's
    // tables this needs the fixes.
    const bool steepFirst = tc == 2 && (g_scoring.columns != 9 || GetVl2FixBugs());
    for (int i = 0; i < 5; ++i) {
        // The floor of 20 keeps neutral's zero ratio from dividing by zero and the result within
        // 16 bits: 570000 / 20 is 28500, while 17 would already overflow.
        tables.rpmPerMph[i] = static_cast<int16_t>(570000 / std::max(ph.gearRatio[g][i] * top / 100, 20));
        const int acc = PowerModifiers(ph.acceleration[c][i] * perf / 100, profile);
        const int k = i == 1 ? (steepFirst ? 3 : 2) : 1;
        // Revs fall faster in higher gears: a quarter of the acceleration in first, all of it in
        // fourth. Neutral uses the full value too.
        const int fall = i == 0 ? acc : acc / (5 - i);
        tables.gears[i][0] = {static_cast<int16_t>(ph.lowBandRpm[c]),
                              static_cast<int16_t>(k * (acc / (i == 0 ? 1 : 5))), static_cast<int16_t>(fall)};
        tables.gears[i][1] = {static_cast<int16_t>(ph.shiftRpm[c]), static_cast<int16_t>(acc),
                              static_cast<int16_t>(fall)};
        // Past the shift rpm a gear keeps a tenth of its pull, so an acceleration of 540 rises by
        // only 54; neutral keeps it all.
        tables.gears[i][2] = {5700, static_cast<int16_t>(acc / (i == 0 ? 1 : 10)),
                              static_cast<int16_t>(fall)};
    }
    // Every 2000 of tire wear moves one column along, up to the last: wear 5000 reads column 2.
    tables.driftConstant = static_cast<int16_t>(ph.driftTable[tc][std::clamp(profile.tireWear / 2000, 0, 4)]);
}
