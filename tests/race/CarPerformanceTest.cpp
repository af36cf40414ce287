/*
 * Checks how a car profile turns into performance, score and per-gear tables, then drives the
 * simulation's engine tick by tick on such tables. The race settings and the physics and scoring
 * tables are process-wide state that the calculations read, so the fixture resets them around each
 * test. Tests that need other tables write them into race executable bytes held in memory and load
 * those. The engine tests start a simulation from a profile and feed it throttle, brake and shift,
 * at times setting the player's state directly to reach a gear or speed.
 */
#include "race/CarPerformance.h"
#include "race/CarScore.h"
#include "race/CarSpec.h"
#include "race/RaceSettings.h"
#include "race/RaceSim.h"
#include "support/GoldenFile.h"
#include "support/RaceExeWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testsupport::RaceExeWriter;

namespace {

// Settings and tables outlive a single test, so one that ended with game 2 scoring or an uncapped
// top speed would change the numbers of the next. Resetting before as well as after keeps a test
// independent of what ran earlier, and TearDown still runs when an ASSERT leaves the test body
// early.
class CarPerformanceTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ResetRaceSettings();
        ResetCarTables();
    }
};

// Both helpers compare raw bytes, so a field added to a table is covered without a change here.
// Padding bytes, should a table gain any, would count as well.
bool SamePhysics(const PhysicsTables& a, const PhysicsTables& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameScoring(const ScoringTables& a, const ScoringTables& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(CarPerformanceTest, RaceSpeedIsClampedAndSettingsReset) {
    // The stored speed is held to 6..15: 3 and -100 become 6, 40 becomes 15, and both limits
    // themselves pass unchanged.
    const struct { int in, stored; } cases[] = {{3, 6}, {6, 6}, {12, 12}, {15, 15}, {40, 15}, {-100, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        SetRaceSpeed(c.in);
        EXPECT_EQ(GetRaceSpeed(), c.stored);
    }
    // All three switches are turned on first, so the checks after the reset cannot pass merely
    // because they were off already.
    SetUncapTopSpeed(true);
    SetVl2FixBugs(true);
    SetVl2DosMode(true);
    ResetRaceSettings();
    EXPECT_EQ(GetRaceSpeed(), 12);
    EXPECT_FALSE(GetUncapTopSpeed() || GetVl2FixBugs() || IsVl2DosMode());
}

TEST_F(CarPerformanceTest, TuneStepsAndDosPenalty) {
    const struct {
        int level, step;
    } steps[] = {{127, 3}, {-128, -5}, {500, 3}, {-500, -5}, {-8, 0}, {-9, 0}, {-24, -1}, {8, 1}, {-1, 0}};
    for (const auto& c : steps) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(TuneStepFromLevel(c.level), c.step);
    }
    // The way back is step * 16 - 8 with the step clamped first, so 9 counts as 3 and gives 40,
    // and -9 counts as -5 and gives -88. Each of the nine steps survives the round trip.
    EXPECT_EQ(TuneLevelFromStep(0), -8);
    EXPECT_EQ(TuneLevelFromStep(3), 40);
    EXPECT_EQ(TuneLevelFromStep(9), 40);
    EXPECT_EQ(TuneLevelFromStep(-9), -88);
    for (int step = -5; step <= 3; ++step)
        EXPECT_EQ(TuneStepFromLevel(TuneLevelFromStep(step)), step) << step;
    const int penalties[6] = {0, 440, 880, 1760, 2200, 2640};
    for (int step = 0; step <= 5; ++step) {
        EXPECT_EQ(TunePenaltyDos(-step), penalties[step]) << step;
        // The range of steps is lopsided: negative steps go down to -5 but positive ones end at 3.
        // Entries 4 and 5 are therefore checked for negative steps only, and step 7 below costs
        // the same as step 3.
        if (step <= 3) {
            EXPECT_EQ(TunePenaltyDos(step), penalties[step]) << step;
        }
    }
    EXPECT_EQ(TunePenaltyDos(7), penalties[3]);
}

TEST_F(CarPerformanceTest, Game1Performance) {
    CarProfile hot = kDefaultCarProfile;
    hot.carburettorClass = 2;
    hot.gearboxClass = 3;
    hot.manifoldClass = 4;
    hot.weightClass = 8;
    hot.roofChopped = 1;
    hot.bumpersStrippedA = 1;
    hot.bumpersStrippedB = 1;
    hot.differentialKind = 0;
    // The scores fit performance * 13 / 10, truncated and capped at 130: 75 gives 97, 95 gives
    // 123, and the uncapped 101 would give 131 but stops at 130. The two hot rod rows use the same
    // car, so their difference comes from the uncap setting alone.
    const struct {
        const char* name;
        std::function<void(CarProfile&)> change;
        bool uncap;
        int performance, score;
    } cases[] = {
        {"template", [](CarProfile&) {}, false, 75, 97},
        {"automatic", [](CarProfile& p) { p.gearboxClass = 0; }, false, 72, 93},
        {"worn carburettor", [](CarProfile& p) { p.carburettorWear = 5000; }, false, 72, 93},
        // (1 - 8) * 20 / 8 truncates toward zero, and so does the negative sum after it.
        {"tune far off", [](CarProfile& p) { p.tuneOffset = 8; }, false, 70, 91},
        {"out-of-range classes clamp", [](CarProfile& p) { p.weightClass = 40, p.engineClass = -3; }, false,
         76, 98},
        {"hot rod", [&](CarProfile& p) { p = hot; }, false, 95, 123},
        {"hot rod uncapped", [&](CarProfile& p) { p = hot; }, true, 101, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy of the template per case keeps one case's change from reaching the next.
        CarProfile p = kDefaultCarProfile;
        c.change(p);
        SetUncapTopSpeed(c.uncap);
        EXPECT_EQ(ComputePerformance(p), c.performance);
        EXPECT_EQ(ComputeCarScore(p), c.score);
    }
}

TEST_F(CarPerformanceTest, Game2PerformanceFollowsTuneRuleOfTheSettings) {
    // The reset leaves the built-in tables in place, so game 2's have to be loaded first. The
    // column count is asserted because the numbers below mean nothing on another table.
    ASSERT_TRUE(LoadScoringTables(testsupport::MakeRaceExe(true), true));
    ASSERT_EQ(GetScoringTables().columns, 9);
    const struct {
        const char* name;
        int tune, engineWear;
        bool fixBugs, dos;
        int performance;
    } cases[] = {
        {"template", 0, 0, false, false, 85},
        {"tune counted as its size", 100, 0, false, false, 84},
        {"tune in steps with fixes", 100, 0, true, false, 78},
        {"tune in DOS steps", 100, 0, false, true, 79},
        {"DOS wins over fixes", 100, 0, true, true, 79},
        {"engine wear", 0, 5000, false, false, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CarProfile p = kDefaultCarProfile;
        p.game2Tune = c.tune;
        p.engineWear = c.engineWear;
        // Both settings are written for every case, false included, so none is left over from the
        // row before.
        SetVl2FixBugs(c.fixBugs);
        SetVl2DosMode(c.dos);
        EXPECT_EQ(ComputePerformance(p), c.performance);
    }
}

TEST_F(CarPerformanceTest, DifferentialAndPowerModifiers) {
    EXPECT_EQ(DifferentialModifier(100, 0), 105);
    EXPECT_EQ(DifferentialModifier(100, 1), 100);
    EXPECT_EQ(DifferentialModifier(100, 2), 100);
    CarProfile p = kDefaultCarProfile;
    EXPECT_EQ(PowerModifiers(1000, p), 1000);
    p.mufflerKind = 1;
    p.exhaustKind = 1;
    // With fixes off, a muffler and exhaust of kind 1 change nothing while the muffler is still
    // fitted; removing it is what adds the 50.
    EXPECT_EQ(PowerModifiers(1000, p), 1000);
    p.mufflerRemoved = 1;
    EXPECT_EQ(PowerModifiers(1000, p), 1050);
    p.differentialKind = 0;
    // Differential kind 0 raises DifferentialModifier's result but lowers the power: 5 percent of
    // 1050 is 52.5, truncated to 52, and that is taken off.
    EXPECT_EQ(PowerModifiers(1000, p), 1050 - 52);
    // With fixes on, kind 2 gets a modifier of its own, 95 instead of the plain 100 checked above.
    SetVl2FixBugs(true);
    EXPECT_EQ(DifferentialModifier(100, 2), 95);
    p = kDefaultCarProfile;
    p.mufflerKind = 1;
    p.exhaustKind = 1;
    // Each later share is 5 percent of the running sum, truncated: 1030 / 20 = 51 makes 1081, and
    // 1081 / 20 = 54 makes 1135. Taking both from the original 1000 would give 1130, so the order
    // of the additions matters.
    p.differentialKind = 2;
    // 1000 + 30, + 51, + 54
    EXPECT_EQ(PowerModifiers(1000, p), 1135);
}

TEST_F(CarPerformanceTest, CarTablesOfTheTemplate) {
    vlrace::CarTables t;
    BuildCarTables(kDefaultCarProfile, t);
    EXPECT_EQ(t.gearCount, 4);
    EXPECT_EQ(t.automatic, 0);
    EXPECT_EQ(t.shiftRpm, 4500);
    EXPECT_EQ(t.performance, 75);
    EXPECT_EQ(t.topSpeed, 97);
    EXPECT_EQ(t.driftConstant, 2);
    // Values are hundredths of an rpm per mph, indexed by gear with neutral at 0; the engine test
    // further down divides by 100. Second and third are first's 23750 divided by 2 and 3,
    // truncated.
    const int16_t rpmPerMph[5] = {28500, 23750, 11875, 7916, 5876};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.rpmPerMph[i], rpmPerMph[i]) << i;
    // First gear's middle band ends at the shift rpm of 4500. Its lowest band rises by 180, two
    // fifths of the middle band's 450, while neutral rises and falls by 375 in each band.
    const vlrace::GearBand first[3] = {{2900, 180, 112}, {4500, 450, 112}, {5700, 45, 112}};
    const vlrace::GearBand neutral[3] = {{2900, 375, 375}, {4500, 375, 375}, {5700, 375, 375}};
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(t.gears[1][b].rpm, first[b].rpm);
        EXPECT_EQ(t.gears[1][b].rise, first[b].rise);
        EXPECT_EQ(t.gears[1][b].fall, first[b].fall);
        EXPECT_EQ(t.gears[0][b].rise, neutral[b].rise);
        EXPECT_EQ(t.gears[0][b].fall, neutral[b].fall);
    }

    CarProfile grippy = kDefaultCarProfile;
    grippy.tireClass = 2;
    grippy.tireWear = 9999;
    grippy.gearboxClass = 0;
    BuildCarTables(grippy, t);
    EXPECT_EQ(t.automatic, 1);
    EXPECT_EQ(t.gearCount, 3);
    EXPECT_EQ(t.driftConstant, 4);
    // The division comes before the multiplication, so the fifth is truncated first. This car gets
    // three fifths of the middle band's rise in its lowest band, where the template gets two.
    EXPECT_EQ(t.gears[1][0].rise, 3 * (t.gears[1][1].rise / 5));
}

TEST_F(CarPerformanceTest, CarScoreGoldenGridNeverPassesTheCap) {
    testsupport::GoldenFile golden(
        QUILL_SOURCE_DIR "/tests/race/CarScoreGolden.txt",
        "# FNV-1a 64 of the car score grid of CarPerformanceTest.cpp per table and "
        "settings.\n# Rewrite on purpose only: QUILL_UPDATE_GOLDEN=1\n");
    // The bytes do not change between runs, so they are built once and loaded again after each
    // reset.
    const std::vector<unsigned char> game2Exe = testsupport::MakeRaceExe(true);
    for (int tablesOf = 1; tablesOf <= 2; ++tablesOf) {
        // The settings number is a bit set: 1 uncaps the top speed, 2 turns the fixes on, 4
        // selects DOS mode. With two sets of tables that makes 16 hashes.
        for (int settings = 0; settings < 8; ++settings) {
            ResetCarTables();
            if (tablesOf == 2) {
                ASSERT_TRUE(LoadScoringTables(game2Exe, true));
            }
            SetUncapTopSpeed(settings & 1);
            SetVl2FixBugs(settings & 2);
            SetVl2DosMode(settings & 4);
            // The hash is chained through 17280 scores per combination, so the order of the loops
            // and the values in them are part of the golden result. Reordering or extending the
            // grid changes the hashes even if no score changes.
            uint64_t hash = 0xcbf29ce484222325ull;
            CarProfile p = kDefaultCarProfile;
            // The loops count in the profile's own fields, so p carries over from one car to the
            // next. A field that varies but is not a loop counter has to be set again in the
            // innermost body, or it would keep the previous car's value.
            for (p.carburettorClass = 0; p.carburettorClass <= 2; ++p.carburettorClass)
                for (p.gearboxClass = 0; p.gearboxClass <= 3; ++p.gearboxClass)
                    for (p.engineClass = 0; p.engineClass <= 2; ++p.engineClass)
                        for (p.manifoldClass = 0; p.manifoldClass <= 8; p.manifoldClass += 2)
                            for (p.weightClass = 0; p.weightClass <= 8; p.weightClass += 4)
                                for (int body = 0; body < 8; ++body)
                                    for (int tune : {-128, -8, 0, 127}) {
                                        p.roofChopped = body & 1;
                                        p.bumpersStrippedA = (body >> 1) & 1;
                                        p.bumpersStrippedB = (body >> 2) & 1;
                                        // The differential follows the body number instead of
                                        // getting a loop of its own, which keeps the grid small:
                                        // bodies 0 to 7 give kinds 0, 1, 2, 0, 1, 2, 0, 1.
                                        p.differentialKind = body % 3;
                                        p.game2Tune = tune;
                                        // Maps the game 2 tune onto the small offset used for game
                                        // 1: -128, -8, 0 and 127 become 0, 3, 4 and 7.
                                        p.tuneOffset = (tune + 128) / 32;
                                        const int score = ComputeCarScore(p);
                                        // An ASSERT returns from the test, so a score outside
                                        // 0..130 stops it before this combination's hash is
                                        // checked and before Finish.
                                        ASSERT_LE(score, 130);
                                        ASSERT_GE(score, 0);
                                        hash = testsupport::Fnv1a64(&score, sizeof score, hash);
                                    }
            golden.Check("game" + std::to_string(tablesOf) + "_settings" + std::to_string(settings),
                         testsupport::HexOf(hash));
        }
    }
    golden.Finish();
}

TEST_F(CarPerformanceTest, GoodTablesLoad) {
    for (bool game2 : {false, true}) {
        SCOPED_TRACE(game2);
        ResetCarTables();
        RaceExeWriter w(game2);
        PhysicsTables physics = BuiltInPhysicsTables();
        // The edits keep the tables valid but different from the built-ins, so a load that
        // reported success without storing anything would fail the comparison.
        physics.shiftRpm[1] = 4800;
        physics.gearCount[0] = 4;
        physics.driftTable[2][4] = 7;
        w.PutPhysics(physics);
        ScoringTables scoring = BuiltInScoringTables();
        scoring.columns = w.Columns();
        // The last column depends on the game's table width, so a row stride taken from the wrong
        // game shows up here.
        scoring.comboScore[2][w.Columns() - 1] = 77;
        scoring.weightScore[8] = 99;
        w.PutScoring(scoring);
        ASSERT_TRUE(LoadPhysicsTables(w.bytes, game2));
        ASSERT_TRUE(LoadScoringTables(w.bytes, game2));
        EXPECT_TRUE(SamePhysics(GetPhysicsTables(), physics));
        EXPECT_TRUE(SameScoring(GetScoringTables(), scoring));
    }
}

TEST_F(CarPerformanceTest, BrokenTablesKeepTheBuiltIns) {
    const struct {
        const char* name;
        bool physics; // else scoring
        std::function<void(RaceExeWriter&)> breakIt;
    } cases[] = {
        {"physics one byte short", true, [](RaceExeWriter& w) { w.bytes.resize(w.DriftOffset() + 29); }},
        {"low band at the shift rpm", true, [](RaceExeWriter& w) { w.PutWord(w.PhysicsBase() + 70, 4600); }},
        {"low band zero", true, [](RaceExeWriter& w) { w.PutWord(w.PhysicsBase() + 78, 0); }},
        {"no acceleration", true, [](RaceExeWriter& w) { w.PutWord(w.PhysicsBase() + 40 + 28, 0); }},
        // The per-gear tables have room for four forward gears only.
        {"five gears", true, [](RaceExeWriter& w) { w.PutWord(w.GearCountOffset() + 6, 5); }},
        {"two gears", true, [](RaceExeWriter& w) { w.PutWord(w.GearCountOffset(), 2); }},
        {"neutral with a ratio", true, [](RaceExeWriter& w) { w.PutWord(w.PhysicsBase() + 10, 5); }},
        {"first above third", true, [](RaceExeWriter& w) { w.PutWord(w.PhysicsBase() + 2, 101); }},
        {"brake 21", true, [](RaceExeWriter& w) { w.PutWord(w.BrakeOffset() + 4, 21); }},
        {"brake 0", true, [](RaceExeWriter& w) { w.PutWord(w.BrakeOffset(), 0); }},
        {"scoring one byte short", false, [](RaceExeWriter& w) { w.bytes.resize(w.BrakeOffset() + 23); }},
        {"wrong leading row score", false, [](RaceExeWriter& w) { w.PutWord(w.RowScoreOffset() + 2, 51); }},
        {"wrong leading gearbox score", false,
         [](RaceExeWriter& w) { w.PutWord(w.GearboxScoreOffset() + 6, 99); }},
        {"weight 0", false, [](RaceExeWriter& w) { w.PutWord(w.WeightScoreOffset(), 0); }},
        {"weight above 100", false, [](RaceExeWriter& w) { w.PutWord(w.WeightScoreOffset() + 16, 101); }},
        {"weights not rising", false, [](RaceExeWriter& w) { w.PutWord(w.WeightScoreOffset() + 2, 40); }},
        {"combo above 100", false, [](RaceExeWriter& w) { w.PutWord(w.ComboOffset() + 8, 101); }},
    };
    for (bool game2 : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (game2 ? " (game 2)" : " (game 1)"));
            ResetCarTables();
            RaceExeWriter w(game2);
            PhysicsTables physics = BuiltInPhysicsTables();
            physics.shiftRpm[0] = 4600; // differs from the built-ins, so a wrong load shows
            w.PutPhysics(physics);
            ScoringTables scoring = BuiltInScoringTables();
            scoring.columns = w.Columns();
            scoring.weightScore[0] = 41;
            w.PutScoring(scoring);
            // The damage has to come after both tables are written, since writing them later would
            // overwrite the edit or run into the shortened bytes.
            c.breakIt(w);
            if (c.physics) {
                EXPECT_FALSE(LoadPhysicsTables(w.bytes, game2));
            } else {
                EXPECT_FALSE(LoadScoringTables(w.bytes, game2));
            }
            // Both sets are compared whichever load failed, so a rejected table may not leave part
            // of itself behind or touch the other set.
            EXPECT_TRUE(SamePhysics(GetPhysicsTables(), BuiltInPhysicsTables()));
            EXPECT_TRUE(SameScoring(GetScoringTables(), BuiltInScoringTables()));
        }
    }
}

TEST_F(CarPerformanceTest, CarSpecOfPlayerAndOpponent) {
    // A null profile stands for the template. For the player the last argument picks the
    // automatic, gearbox class 0.
    const CarProfile manual = MakeCarSpec(nullptr, true, false);
    EXPECT_EQ(manual.gearboxClass, 2);
    EXPECT_EQ(manual.driverRating, 130);
    EXPECT_EQ(MakeCarSpec(nullptr, true, true).gearboxClass, 0);
    CarProfile built = kDefaultCarProfile;
    built.gearboxClass = 3;
    built.engineClass = 1;
    // The automatic flag is on here too, yet the opponent keeps the gearbox it was built with, as
    // the flag acts on the player's car alone.
    const CarProfile opponent = MakeCarSpec(&built, false, true);
    EXPECT_EQ(opponent.gearboxClass, 3);
    EXPECT_EQ(opponent.engineClass, 1);
    EXPECT_EQ(opponent.driverRating, 100);
    EXPECT_EQ(opponent.aggression, 8);
    EXPECT_EQ(opponent.reaction, 10);
}

// Engine and gearbox, driven through the simulation's engine update of the player's car.
class EngineTest : public CarPerformanceTest {
  protected:
    void Start(const CarProfile& player) {
        sim.Init(&road, vlrace::kSimRoadGame1, player, kDefaultCarProfile, 7, false);
    }
    // Runs the engine update alone, one tick per call. A shift goes up while the throttle is held
    // and down when it is released, so the two arguments together choose the direction.
    void Tick(bool throttle, bool brake = false, bool shift = false) {
        sim.UpdateEngine(sim.MutablePlayer(), sim.PlayerTables(), throttle, brake, shift);
    }
    const vlrace::CarState& Car() const { return sim.Player(); }

    // Init is given the road's address, so the road is declared before the simulation and is
    // destroyed after it.
    RoadArrays road;
    vlrace::RaceSim sim;
};

TEST_F(EngineTest, AutomaticNeverOverRevsButWearStillBlowsIt) {
    CarProfile automatic = kDefaultCarProfile;
    automatic.gearboxClass = 0;
    Start(automatic);
    Tick(true, false, true);
    EXPECT_EQ(Car().gear, 1);
    EXPECT_EQ(Car().driveEngaged, 1);
    int topGear = 0;
    for (int i = 0; i < 600; ++i) {
        Tick(true);
        // The automatic has to stay below 5700, the rpm the manual car reaches when it blows, so
        // its over-rev count never starts.
        ASSERT_LE(Car().rpm, 5690);
        ASSERT_EQ(Car().overRevTicks, 0);
        topGear = std::max<int>(topGear, Car().gear);
    }
    EXPECT_EQ(topGear, sim.PlayerTables().gearCount) << "the automatic shifts up by itself";
    EXPECT_EQ(Car().endFlags, 0);

    // Starting again on the same simulation gives a fresh car. Only the wear differs, so the
    // engine blowing within 400 ticks is not caused by over-revving the way the manual's is.
    automatic.engineWear = 9890;
    Start(automatic);
    Tick(true, false, true);
    for (int i = 0; i < 400 && !(Car().endFlags & vlrace::RaceEndFlags::EngineBlown); ++i)
        Tick(true);
    EXPECT_TRUE(Car().endFlags & vlrace::RaceEndFlags::EngineBlown);
}

TEST_F(EngineTest, ManualBlowsOnTheSixteenthRedLineTick) {
    Start(kDefaultCarProfile);
    Tick(true, false, true);
    ASSERT_EQ(Car().gear, 1);
    int ticks = 0;
    while (!(Car().endFlags & vlrace::RaceEndFlags::EngineBlown) && ticks < 200) {
        // The count is read before the tick to pin the exact step: 15 ticks are survived and the
        // one that raises it to 16 blows the engine. The limit of 200 ends the loop if that never
        // happens.
        const int before = Car().overRevTicks;
        Tick(true);
        ++ticks;
        if (Car().endFlags & vlrace::RaceEndFlags::EngineBlown) {
            EXPECT_EQ(before, 15);
            EXPECT_EQ(Car().overRevTicks, 16);
        } else {
            ASSERT_LE(Car().overRevTicks, 15);
        }
    }
    EXPECT_TRUE(Car().endFlags & vlrace::RaceEndFlags::EngineBlown);
    EXPECT_EQ(Car().rpm, 5700);
}

TEST_F(EngineTest, ShiftingAtTheEndsOfTheGearbox) {
    Start(kDefaultCarProfile);
    Tick(true, false, true);
    ASSERT_EQ(Car().gear, 1);
    Tick(false, false, true);
    EXPECT_EQ(Car().gear, 0) << "down from first is neutral";
    Tick(false, false, true);
    EXPECT_EQ(Car().gear, 0);
    // Fourth is the template's top gear. Setting it directly skips the shifts in between, which
    // would have added to the stress counted below.
    sim.MutablePlayer().gear = 4;
    sim.MutablePlayer().rpm = 3000;
    Tick(true, false, true);
    EXPECT_EQ(Car().gear, 4) << "no gear above the top";
    // Neutral to first and first to neutral add 3 each; the refused shifts below neutral and above
    // fourth add nothing.
    EXPECT_EQ(Car().gearboxStress, 3 + 3 + 0) << "only real shifts add stress";
}

TEST_F(EngineTest, NeutralRevsWithoutMovingAndBrakesSlowTheCar) {
    Start(kDefaultCarProfile);
    for (int i = 0; i < 5; ++i)
        Tick(true);
    EXPECT_GT(Car().rpm, 1500);
    EXPECT_EQ(Car().speed, 0);
    sim.MutablePlayer().gear = 3;
    sim.MutablePlayer().speed = 80;
    Tick(false, true);
    // Braking takes 80 / 16 + 2 = 7, leaving 73. In gear the rpm follows from the new speed, not
    // the old one: 73 * 7916 / 100 = 5778.
    EXPECT_EQ(Car().speed, 80 - (80 / 16 + 2));
    EXPECT_EQ(Car().rpm, Car().speed * sim.PlayerTables().rpmPerMph[3] / 100);
    sim.MutablePlayer().gear = 0;
    Tick(false);
    // Coasting in neutral costs 1 mph, from 73 to 72, and the rpm then comes from the speed
    // without a gear ratio: 72 * 30 + 1500 = 3660.
    EXPECT_EQ(Car().speed, 72);
    EXPECT_EQ(Car().rpm, 72 * 30 + 1500);
}

} // namespace
