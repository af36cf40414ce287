/*
 * Runs the race simulation tick by tick, without scenes or graphics, and checks its rules for
 * starting, steering, drifting, crashing and finishing. A typical test prepares the road arrays,
 * starts a race at a chosen segment, overwrites the player's state, runs one tick and reads the
 * result back. The simulation reads the road through a raw pointer, so a test that replaces the
 * road must start a new race before the next tick. Crash reports travel through a global sink into
 * a vector, where their wording and number can be compared. Race settings, car tables and that
 * sink outlive a single test, which is why the fixture resets them around each one.
 */
#include "race/RaceSim.h"
#include "race/RaceSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vlrace;

namespace {

class RaceSimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRaceSettings();
        ResetCarTables();
        road = std::make_unique<RoadArrays>();
        // The sink captures this fixture, so TearDown must remove it before the fixture is
        // destroyed; otherwise a later crash would write into a dead object.
        SetCrashLogSink([this](const std::string& line) { crashLines.push_back(line); });
    }
    void TearDown() override {
        SetCrashLogSink(nullptr);
        ResetRaceSettings();
    }

    // A race already past its countdown, the player standing at `segment` in neutral.
    void StartRacing(int raceType, int segment) {
        sim.Init(road.get(), raceType, kDefaultCarProfile, kDefaultCarProfile, 1234, false);
        sim.StartCruiseAt(segment);
    }
    // One tick in neutral that ends at `speed` (neutral loses 1 mph per tick).
    void StepAt(int speed, int lateral, int input = 0) {
        sim.MutablePlayer().speed = static_cast<int16_t>(speed + 1);
        sim.MutablePlayer().lateral = static_cast<int16_t>(lateral);
        sim.Step(input, 1.0f);
    }

    // The simulation holds only the raw pointer given to Init and sees later changes to these
    // arrays. Assigning a new object here frees the old one, so StartRacing has to follow before
    // the next Step.
    std::unique_ptr<RoadArrays> road;
    RaceSim sim;
    std::vector<std::string> crashLines;
};

// These values hold before any Init. The last step shows that a simulation without a road ignores
// input: full throttle leaves the engine at 1500 rpm.
TEST_F(RaceSimTest, NewSimulationDefaults) {
    RaceSim fresh;
    EXPECT_EQ(fresh.State(), 1);
    EXPECT_EQ(fresh.GetSimRaceType(), kSimRoadGame1);
    EXPECT_EQ(fresh.StartSegment(), 200);
    EXPECT_EQ(fresh.FinishSegment(), 1020);
    EXPECT_EQ(fresh.Player().rpm, 1500);
    EXPECT_EQ(fresh.Player().lateral, 2560);
    EXPECT_EQ(fresh.Driver().targetLateral, 2400);
    EXPECT_EQ(fresh.LeftEdge(), 1500);
    EXPECT_EQ(fresh.RightEdge(), 3300);
    EXPECT_EQ(fresh.PlayerTables().topSpeed, 91);
    EXPECT_EQ(fresh.RngState(), 625341585u);
    fresh.Step(RaceInputBit::Throttle, 1.0f);
    EXPECT_EQ(fresh.Player().rpm, 1500) << "without a road nothing runs";
}

TEST_F(RaceSimTest, RaceTypesSetStartFinishAndLanes) {
    // One simulation is initialised again for each row, so Init must also replace whatever the
    // previous type left behind. Type 7 shares the start and finish of type 1.
    const struct {
        int type, start, finish;
    } cases[] = {{0, 200, 380}, {1, 200, 1020}, {2, 370, 960}, {3, 9, 89}, {4, 9, 343}, {7, 200, 1020}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        sim.Init(road.get(), c.type, kDefaultCarProfile, kDefaultCarProfile, 5, false);
        EXPECT_EQ(sim.StartSegment(), c.start);
        EXPECT_EQ(sim.FinishSegment(), c.finish);
        EXPECT_EQ(sim.Player().segment, c.start);
        EXPECT_EQ(sim.Opponent().segment, c.start);
        EXPECT_EQ(sim.Player().lateral, 2560);
        EXPECT_EQ(sim.Opponent().lateral, 2200);
        EXPECT_EQ(sim.Driver().targetLateral, 2200);
        EXPECT_TRUE(sim.IsStaging());
    }
}

TEST_F(RaceSimTest, CountdownScalesWithRaceSpeed) {
    // The range scales with race speed from 26..50 at 12. Speed 6 halves it to 13..25, and speed
    // 15 gives 32.5 and 62.5, which round up to 33 and 63.
    const struct { int raceSpeed, low, high; } cases[] = {{6, 13, 25}, {12, 26, 50}, {15, 33, 63}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raceSpeed);
        SetRaceSpeed(c.raceSpeed);
        int seen_low = 1000, seen_high = 0;
        // The range holds at most 31 values, so 3000 seeds are plenty to meet both of its ends.
        for (uint32_t seed = 0; seed < 3000; ++seed) {
            sim.Init(road.get(), kSimDrag, kDefaultCarProfile, kDefaultCarProfile, seed, false);
            seen_low = std::min(seen_low, sim.Countdown());
            seen_high = std::max(seen_high, sim.Countdown());
        }
        EXPECT_EQ(seen_low, c.low);
        EXPECT_EQ(seen_high, c.high);
    }
    SetRaceSpeed(12);
    sim.Init(road.get(), kSimDrag, kDefaultCarProfile, kDefaultCarProfile, 99, false);
    const int ticks = sim.Countdown();
    // The race leaves staging on the step that uses up the last tick: a countdown of 30 stays in
    // staging for 29 steps and starts on the 30th.
    for (int i = 1; i < ticks; ++i) {
        sim.Step(i < 5 ? RaceInputBit::Throttle : 0, 1.0f); // revving in neutral is allowed
        ASSERT_TRUE(sim.IsStaging()) << i;
    }
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.State(), 1);
    EXPECT_EQ(sim.Player().endFlags, 0);
}

TEST_F(RaceSimTest, GearBeforeGreenIsAJumpStart) {
    sim.Init(road.get(), kSimDrag, kDefaultCarProfile, kDefaultCarProfile, 99, false);
    // Throttle alone is allowed during staging, so the foul on the next step comes from the shift.
    sim.Step(RaceInputBit::Throttle, 1.0f);
    sim.Step(RaceInputBit::Throttle | RaceInputBit::Shift, 1.0f);
    EXPECT_TRUE(sim.Player().endFlags & RaceEndFlags::JumpedStart);
    EXPECT_EQ(sim.State(), 2);
    EXPECT_TRUE(sim.IsRaceOver());
    // A copy is needed, since the player's state is about to be stepped again; an unchanged tick
    // count proves that an ended race ignores Step.
    const CarState after = sim.Player();
    sim.Step(RaceInputBit::Throttle, 1.0f);
    EXPECT_EQ(sim.Player().ticks, after.ticks) << "an ended race does not run";
}

TEST_F(RaceSimTest, StartTimesGiveCountdownAndOpponentDelay) {
    sim.Init(road.get(), kSimGrudge, kDefaultCarProfile, kDefaultCarProfile, 1, false);
    // Both results fit 3 ticks for every 10 units: 110 gives 33, and the delay follows the
    // difference between the two times, 0 for equal times and 30 for 100. A first time of 0 still
    // leaves a countdown of 1.
    sim.SetStartTimes(110, 110);
    EXPECT_EQ(sim.Countdown(), 33);
    EXPECT_EQ(sim.OpponentDelay(), 0);
    sim.SetStartTimes(0, 100);
    EXPECT_EQ(sim.Countdown(), 1);
    EXPECT_EQ(sim.OpponentDelay(), 30);
}

TEST_F(RaceSimTest, FinishDeadHeatAndLoserOnceStopped) {
    const struct {
        const char* name;
        int opponentEighth;
        bool playerWins;
    } cases[] = {{"dead heat goes to the player", 0, true}, {"opponent one eighth ahead", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At 14 mph the car moves 2 eighths a tick, so from segment 379, eighth 6, it lands
        // exactly on segment 380, eighth 0. The opponent waits there at eighth 0 for the dead
        // heat, or at eighth 1 to be just ahead.
        StartRacing(kSimDrag, 379);
        sim.MutablePlayer().eighth = 6;
        // The opponent waits on the finish line: past it, it only slows down.
        sim.MutableOpponent().segment = 380;
        sim.MutableOpponent().eighth = static_cast<int16_t>(c.opponentEighth);
        sim.MutableOpponent().speed = 0;
        StepAt(14, 2560);
        ASSERT_TRUE(sim.Finished());
        EXPECT_EQ(sim.PlayerWon(), c.playerWins);
        EXPECT_FALSE(sim.HasLoser()) << "nobody has lost while the player still rolls";
        int ticks = 0;
        // The winner is known at once, but Lost is handed out only at standstill. The limit of 50
        // ticks keeps a car that never stops from hanging the test.
        while (sim.Player().speed > 0 && ticks++ < 50) {
            EXPECT_FALSE(sim.HasLoser());
            sim.Step(0, 1.0f);
        }
        EXPECT_TRUE(sim.HasLoser());
        EXPECT_TRUE((c.playerWins ? sim.Opponent() : sim.Player()).endFlags & RaceEndFlags::Lost);
        EXPECT_FALSE((c.playerWins ? sim.Player() : sim.Opponent()).endFlags & RaceEndFlags::Lost);
        EXPECT_EQ(sim.State(), 1) << "a loss alone does not end the simulation";
    }
}

TEST_F(RaceSimTest, HoldingLeftAndLettingGo) {
    StartRacing(kSimRoadGame1, 300);
    // The input grows by 2 a tick and stops at 24, reached on the twelfth tick; the two further
    // ticks of the loop check that it stays there.
    const int expectedInput[12] = {-2, -4, -6, -8, -10, -12, -14, -16, -18, -20, -22, -24};
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        const int heading = sim.Player().heading;
        StepAt(60, 2560, RaceInputBit::Left);
        const int input = expectedInput[std::min(i, 11)];
        EXPECT_EQ(sim.Player().steerInput, input);
        // The shift rounds down, so left and right are not mirror images. An input of -2 gives
        // -(-1 + 1) = 0 and does not turn the car yet, while -24 gives -(-12 + 1) = 11.
        EXPECT_EQ(sim.Player().heading - heading, -((input >> 1) + 1));
        if (i >= 11) {
            EXPECT_EQ(sim.Player().wheel, -17);
        }
    }
    // Letting go clears the input at once, but the wheel returns gradually. The steps fit a loss
    // of a quarter, rounded down, plus 1: 17 loses 4 + 1 and becomes 12, then 12 loses 3 + 1 and
    // becomes 8.
    for (int expected : {-12, -8, -5, -3, -2, -1, 0, 0}) {
        StepAt(60, 2560);
        EXPECT_EQ(sim.Player().steerInput, 0);
        EXPECT_EQ(sim.Player().wheel, expected);
    }
}

TEST_F(RaceSimTest, SteeringRulesAndHalfDeflection) {
    StartRacing(kSimRoadGame1, 300);
    StepAt(60, 2560, RaceInputBit::Right);
    EXPECT_EQ(sim.Player().heading, -2) << "a right command of 2 turns by 2";
    // Opposite directions cancel, and the input of 2 built up on the tick before is dropped as
    // well.
    StepAt(60, 2560, RaceInputBit::Left | RaceInputBit::Right);
    EXPECT_EQ(sim.Player().steerInput, 0);
    // An analog stick at half deflection stops at 12.
    StartRacing(kSimRoadGame1, 300);
    // Ten ticks at 2 each would reach 20, so the 12 comes from the limit: half of the full 24.
    // StepAt cannot be used because it passes full deflection.
    for (int i = 0; i < 10; ++i) {
        sim.MutablePlayer().speed = 61;
        sim.MutablePlayer().lateral = 2560;
        sim.Step(RaceInputBit::Right, 0.5f);
    }
    EXPECT_EQ(sim.Player().steerInput, 12);
    // Standing still does not turn the car.
    StartRacing(kSimRoadGame1, 300);
    StepAt(0, 2560, RaceInputBit::Right);
    EXPECT_EQ(sim.Player().heading, 0);
}

TEST_F(RaceSimTest, DriftFollowsTheHeadingAgainstTheCurve) {
    StartRacing(kSimRoadGame1, 300);
    road->curve[300] = 0;
    // A positive heading moves the car toward smaller lateral values. The drift of 50 / 4 = 12.5
    // is cut to 12 in both directions; rounding down would give 13 for the negative heading.
    sim.MutablePlayer().heading = 10;
    StepAt(41, 2560); // step 3, drift constant 2: 10 * 5 / 4
    EXPECT_EQ(sim.Player().lateral, 2560 - 12);
    sim.MutablePlayer().heading = -10;
    StepAt(41, 2560);
    EXPECT_EQ(sim.Player().lateral, 2560 + 12) << "divided toward zero";
}

TEST_F(RaceSimTest, InterpolationBlendsNearbyStatesOnly) {
    CarState a, b;
    // In eighths, the states lie at 100 * 8 + 6 = 806 and 101 * 8 + 1 = 809. Lateral, heading and
    // elevation each differ by 1, so the midpoint shows how a half is rounded in either direction.
    a.segment = 100, a.eighth = 6, a.lateral = 2400, a.heading = -1, a.elevation = 0;
    b.segment = 101, b.eighth = 1, b.lateral = 2401, b.heading = 0, b.elevation = -1;
    const CarState half = InterpolateCarState(a, b, 0.5f);
    EXPECT_EQ(half.segment * 8 + half.eighth, 806 + 2) << "3 eighths, half rounds away from zero";
    EXPECT_EQ(half.lateral, 2401);
    EXPECT_EQ(half.heading, 0);
    EXPECT_EQ(half.elevation, -1);
    const CarState start = InterpolateCarState(a, b, 0.0f);
    EXPECT_EQ(start.segment, 100);
    EXPECT_EQ(start.eighth, 6);
    CarState far = b;
    // A gap of more than 256 eighths counts as a jump, not as motion: the later state is taken
    // whole, so a car that was moved elsewhere does not slide across the road.
    far.segment = a.segment + 33; // 258 eighths on
    const CarState jumped = InterpolateCarState(a, far, 0.5f);
    EXPECT_EQ(jumped.segment, far.segment);
    EXPECT_EQ(jumped.lateral, far.lateral);
    CarState edge = a;
    // 32 segments are 32 * 8 = 256 eighths, the widest gap that is still blended; half of it is
    // 128.
    edge.segment = a.segment + 32;
    EXPECT_EQ(InterpolateCarState(a, edge, 0.5f).segment * 8 + InterpolateCarState(a, edge, 0.5f).eighth,
              806 + 128)
        << "256 eighths still blend";
}

TEST_F(RaceSimTest, SpeedSteps) {
    // The pairs fit one step per started 14 mph up to 98, then one more for every 4 mph: 97 / 14 +
    // 1 = 7, 98 gives 8, and 102 gives 8 + 4 / 4 = 9. Zero and negative speeds do not move the
    // car, and 16 is the most it can move.
    const struct {
        int speed, step;
    } cases[] = {{-3, 0}, {0, 0},  {1, 1},   {13, 1},  {14, 2},   {27, 2},   {28, 3},
                 {97, 7}, {98, 8}, {101, 8}, {102, 9}, {129, 15}, {130, 16}, {500, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(SpeedToStep(c.speed), c.step) << c.speed;
}

TEST_F(RaceSimTest, Game1RoadEdgesAndCrashZone) {
    // With edges at 1500 and 3300, the car counts as off the road below 1530 or above 3230. The
    // crash comes later, more than 230 beyond the left edge or 190 beyond the right one. The rows
    // test both sides of each limit.
    const struct {
        int lateral;
        bool offRoad;
        const char* crash; // null: still racing
    } cases[] = {
        {1530, false, nullptr},       {1529, true, nullptr},        {3230, false, nullptr},
        {3231, true, nullptr},        {1270, true, nullptr},        {3490, true, nullptr},
        {1269, true, "off the road"}, {3491, true, "off the road"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lateral);
        crashLines.clear();
        StartRacing(kSimRoadGame1, 300);
        StepAt(0, c.lateral);
        EXPECT_EQ(sim.Player().offRoad != 0, c.offRoad);
        if (c.crash) {
            EXPECT_TRUE(sim.IsCrashed());
            EXPECT_EQ(sim.State(), 2);
            ASSERT_EQ(crashLines.size(), 1u);
            EXPECT_EQ(crashLines[0], std::string("Crash: ") + c.crash + " seg=300 lateral=" +
                                         std::to_string(c.lateral) + " speed=0 edges=1500..3300\n");
        } else {
            EXPECT_FALSE(sim.IsRaceOver());
            EXPECT_TRUE(crashLines.empty());
        }
    }
}

TEST_F(RaceSimTest, RoadsideObjectsAndArchesCrashOnlyOffTheRoad) {
    // Laterals 1400 and 3300 are off the road but short of the crash zone, so any crash there must
    // come from the object or arch.
    const struct {
        const char* name;
        int left, right, flags, lateral;
        const char* line;
    } cases[] = {
        {"left object", 0x10, 0, 0, 1400,
         "Crash: left roadside object seg=300 lateral=1400 speed=0 edges=1500..3300\n"},
        {"left narrowing object", 0x1000, 0, 0, 1400,
         "Crash: left roadside object seg=300 lateral=1400 speed=0 edges=1500..3300\n"},
        {"right object", 0, 0x10, 0, 3300,
         "Crash: right roadside object seg=300 lateral=3300 speed=0 edges=1500..3300\n"},
        {"arch", 0, 0, 0x4000, 3300, "Crash: overhead arch seg=300 lateral=3300 speed=0 edges=1500..3300\n"},
        {"object on the other side", 0x10, 0, 0, 3300, nullptr},
        {"arch while on the road", 0, 0, 0x4000, 2400, nullptr},
        {"narrowed left edge", 0, 0, 0x20, 2000,
         "Crash: overhead arch seg=300 lateral=2000 speed=0 edges=2000..3300\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crashLines.clear();
        road = std::make_unique<RoadArrays>();
        road->leftObjects[300] = static_cast<int16_t>(c.left);
        road->rightObjects[300] = static_cast<int16_t>(c.right);
        // The narrowing case gets an arch as well, because narrowing alone would leave nothing to
        // see. At lateral 2000 the car is on a normal road, but with the left edge moved to 2000
        // it is off the road, and the arch then makes it crash.
        road->flags[300] = static_cast<int16_t>(c.flags | (c.flags == 0x20 ? 0x4000 : 0));
        StartRacing(kSimRoadGame1, 300);
        StepAt(0, c.lateral);
        if (c.line) {
            ASSERT_EQ(crashLines.size(), 1u);
            EXPECT_EQ(crashLines[0], c.line);
            EXPECT_TRUE(sim.Player().endFlags & RaceEndFlags::Crashed);
        } else {
            EXPECT_TRUE(crashLines.empty());
        }
    }
}

TEST_F(RaceSimTest, Game2NarrowingRocksAndDeflectors) {
    const struct {
        const char* name;
        int speed, nextFlags, flags, hazard;
        bool crashed;
        const char* reason;
    } cases[] = {
        {"narrowing at 60", 60, 0x20, 0, 0, false, nullptr},
        {"narrowing at 61", 61, 0x40, 0, 0, true, "narrowing over 60 mph"},
        {"rock at 30", 30, 0, 0x04, 8, false, nullptr},
        {"rock at 31", 31, 0, 0x04, 8, true, "rock"},
        {"rock beside the car", 80, 0, 0x04, 16, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crashLines.clear();
        road = std::make_unique<RoadArrays>();
        // Narrowing is placed one segment ahead of the car and the rock on the car's own segment.
        // The later check that the car is still in 500 proves that the narrowing was seen in
        // advance.
        road->flags[501] = static_cast<int16_t>(c.nextFlags);
        road->flags[500] = static_cast<int16_t>(c.flags);
        road->hazard[500] = static_cast<int16_t>(c.hazard);
        StartRacing(kSimRoadGame2, 500);
        StepAt(c.speed, 2400);
        ASSERT_EQ(sim.Player().segment, 500);
        EXPECT_EQ(sim.IsCrashed(), c.crashed);
        if (c.reason) {
            ASSERT_EQ(crashLines.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this tests the
            // beginning of the line and leaves lateral, speed and edges open.
            EXPECT_EQ(crashLines[0].rfind(std::string("Crash: ") + c.reason + " seg=500", 0), 0u)
                << crashLines[0];
        } else {
            EXPECT_TRUE(crashLines.empty());
        }
    }

    // The second hazard kind pushes the car aside and slows it.
    road = std::make_unique<RoadArrays>();
    road->flags[500] = 0x1000;
    road->hazard[500] = 8; // x = 2400
    // The side depends on where the hazard at 2400 lies. From 2400 it is within lateral + 47 and
    // the heading becomes 40; from 2340 the limit is 2387, so the heading becomes -40. The speed
    // drops from 60 to 50.
    StartRacing(kSimRoadGame2, 500);
    StepAt(60, 2400);
    EXPECT_FALSE(sim.IsRaceOver());
    EXPECT_EQ(sim.Player().heading, 40);
    EXPECT_EQ(sim.Player().speed, 50);
    StartRacing(kSimRoadGame2, 500);
    StepAt(60, 2340); // x beyond lateral + 47
    EXPECT_EQ(sim.Player().heading, -40);
}

TEST_F(RaceSimTest, Game2BarriersDropsAndFallSide) {
    // A positive bank acts as a wall and a negative one as a drop. FallSide tells the two drops
    // apart, -1 for left and 1 for right, and stays 0 when the car hits something instead of going
    // over.
    const struct {
        const char* name;
        int leftBank, rightBank, nextRightObjects, speed, lateral;
        const char* reason;
        int fallSide;
    } cases[] = {
        {"left wall", 4000, 0, 0, 30, 1490, "left barrier", 0},
        {"just off beside the wall", 4000, 0, 0, 30, 1510, nullptr, 0},
        {"right wall", 0, 4000, 0, 30, 3320, "right barrier", 0},
        {"right drop at 40", 0, -4000, 0x8000, 40, 3300, "right drop", 0},
        {"over the left drop", -4000, 0, 0, 30, 1300, "off the road", -1},
        {"over the right drop", 0, -4000, 0, 30, 3400, "off the road", 1},
        {"rock pile", 0, 0, 0, 30, 1900, "rock pile", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crashLines.clear();
        road = std::make_unique<RoadArrays>();
        road->leftBank[600] = static_cast<int16_t>(c.leftBank);
        road->rightBank[600] = static_cast<int16_t>(c.rightBank);
        road->rightObjects[601] = static_cast<int16_t>(c.nextRightObjects);
        // The table has no column for left objects, so this case is recognised by its name;
        // renaming the row would silently take the rocks away.
        if (std::string(c.name) == "rock pile")
            road->leftObjects[600] = 0x10;
        StartRacing(kSimRoadGame2, 600);
        StepAt(c.speed, c.lateral);
        if (c.reason) {
            ASSERT_EQ(crashLines.size(), 1u);
            EXPECT_EQ(crashLines[0].rfind(std::string("Crash: ") + c.reason + " ", 0), 0u) << crashLines[0];
        } else {
            EXPECT_TRUE(crashLines.empty());
        }
        EXPECT_EQ(sim.FallSide(), c.fallSide);
    }
    // Slower than 40 the drop pushes the car back, and nothing else happens this tick.
    crashLines.clear();
    road = std::make_unique<RoadArrays>();
    road->rightBank[600] = -4000;
    road->rightObjects[601] = static_cast<int16_t>(0x8000);
    // At 39 mph the drop at 3300 acts as a bumper: the car is put 300 back toward the road, turned
    // by 30 and slowed by 10. At 40, in the table above, the same spot is a crash.
    StartRacing(kSimRoadGame2, 600);
    StepAt(39, 3300);
    EXPECT_TRUE(crashLines.empty());
    EXPECT_EQ(sim.Player().lateral, 3000);
    EXPECT_EQ(sim.Player().heading, 30);
    EXPECT_EQ(sim.Player().speed, 29);
}

TEST_F(RaceSimTest, GrudgeWallBouncesSlowCarsAndCrashesFastOnes) {
    // The wall stands at 3050. Below 40 mph the car is set back 200 to 2850 and loses 10 mph; from
    // 40 on it crashes.
    for (int speed : {39, 40}) {
        SCOPED_TRACE(speed);
        crashLines.clear();
        StartRacing(kSimGrudge, 30);
        StepAt(speed, 3050);
        if (speed < 40) {
            EXPECT_FALSE(sim.IsRaceOver());
            EXPECT_EQ(sim.Player().lateral, 2850);
            EXPECT_EQ(sim.Player().heading, 20);
            EXPECT_EQ(sim.Player().speed, speed - 10);
        } else {
            EXPECT_TRUE(sim.IsCrashed());
        }
        EXPECT_TRUE(crashLines.empty()) << "the wall writes no crash line";
    }
    StartRacing(kSimGrudge, 30);
    StepAt(20, 3049);
    EXPECT_EQ(sim.Player().lateral, 3049) << "one unit short of the wall";
    // The same race goes on from the step before, which left the car unharmed. At 2549 it has left
    // its lane on the other side, and that foul ends the race.
    StepAt(20, 2549);
    EXPECT_TRUE(sim.Player().endFlags & RaceEndFlags::LaneFoul);
    EXPECT_EQ(sim.State(), 2);
}

TEST_F(RaceSimTest, GrudgeStripAwayFromTheWallIsTestedLikeAnyRoad) {
    // Only the wall ends the strip's tests early: leaving the road on the left still crashes,
    // and an overhead structure still counts for a car off the road.
    const struct {
        int lateral;
        // Unsigned because 0x8000 does not fit a positive int16_t; the cast below keeps the bit
        // pattern for the road array.
        uint16_t flags;
        const char* reason;
    } cases[] = {{1200, 0, "off the road"}, {1520, 0x8000, "overhead arch"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        crashLines.clear();
        road = std::make_unique<RoadArrays>();
        road->flags[30] = static_cast<int16_t>(c.flags);
        StartRacing(kSimGrudge, 30);
        StepAt(20, c.lateral);
        EXPECT_TRUE(sim.IsCrashed());
        ASSERT_EQ(crashLines.size(), 1u);
        EXPECT_EQ(crashLines[0].rfind(std::string("Crash: ") + c.reason + " ", 0), 0u) << crashLines[0];
    }
}

TEST_F(RaceSimTest, InvulnerableCarsKeepDrivingOffTheRoad) {
    StartRacing(kSimRoadGame1, 300);
    sim.SetInvulnerable(true);
    StepAt(50, 1000);
    EXPECT_EQ(crashLines.size(), 1u) << "the crash is still reported";
    EXPECT_FALSE(sim.IsRaceOver());
    EXPECT_TRUE(sim.Player().offRoad);
    // The speed is set without StepAt's extra 1 because off the road the whole loss is 50 / 16 + 2
    // = 5, leaving 45; the usual 1 mph of neutral does not come on top.
    sim.MutablePlayer().speed = 50;
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Player().speed, 50 - (50 / 16 + 2)) << "off the road brakes";

    // One blocked bit rejects the whole value: 0x40 alone is applied, but 0x60 also carries 0x20,
    // so nothing is set. Without invulnerability the same values all go through.
    const struct {
        uint16_t bits;
        bool applied;
    } cases[] = {{0x02, false}, {0x04, false}, {0x10, false}, {0x20, false}, {0x24, false},
                 {0x60, false}, {0x40, true},  {0x80, true},  {0x100, true}, {0x01, true}};
    for (const auto& c : cases) {
        StartRacing(kSimRoadGame1, 300);
        sim.SetInvulnerable(true);
        sim.SetEndFlags(c.bits);
        EXPECT_EQ(sim.Player().endFlags, c.applied ? c.bits : 0) << c.bits;
        sim.SetInvulnerable(false);
        sim.SetEndFlags(c.bits);
        EXPECT_EQ(sim.Player().endFlags, c.bits) << c.bits;
    }
}

TEST_F(RaceSimTest, CrashLineGoesToStandardErrorByDefault) {
    // A null sink restores output to standard error, undoing what SetUp installed. Capturing must
    // begin before the step that crashes.
    SetCrashLogSink(nullptr);
    StartRacing(kSimRoadGame1, 300);
    testing::internal::CaptureStderr();
    StepAt(0, 1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Crash: off the road seg=300 lateral=1000 speed=0 edges=1500..3300\n");
}

TEST_F(RaceSimTest, TireBreakdownAndSlowBy10) {
    CarProfile worn = kDefaultCarProfile;
    worn.tireWear = 10000;
    int broken = 0;
    for (uint32_t seed = 1; seed < 50; ++seed) {
        sim.Init(road.get(), kSimRoadGame1, worn, kDefaultCarProfile, seed, false);
        // 0 means the tyres last the whole race, which can happen even at a wear of 10000, so such
        // seeds are skipped and the count below makes sure that some did fail.
        if (sim.TireBreakdownSegment() == 0)
            continue;
        ++broken;
        // 610 is halfway between the start at 200 and the finish at 1020, and 205 is a quarter of
        // that distance, so a failure falls into the third quarter of the race.
        EXPECT_GE(sim.TireBreakdownSegment(), 610);
        EXPECT_LT(sim.TireBreakdownSegment(), 610 + 205);
    }
    EXPECT_GT(broken, 0);
    CarProfile fresh = kDefaultCarProfile;
    fresh.tireWear = 7999;
    sim.Init(road.get(), kSimRoadGame1, fresh, kDefaultCarProfile, 3, false);
    EXPECT_EQ(sim.TireBreakdownSegment(), 0);

    StartRacing(kSimRoadGame1, 300);
    // The speed stops at 0 instead of going negative: both 10 and 3 end at 0, while 11 keeps 1.
    for (const auto& [before, after] : std::vector<std::pair<int, int>>{{10, 0}, {11, 1}, {3, 0}, {90, 80}}) {
        sim.MutablePlayer().speed = static_cast<int16_t>(before);
        sim.SlowBy10();
        EXPECT_EQ(sim.Player().speed, after);
    }
}

TEST_F(RaceSimTest, PlacementsAndQueries) {
    StartRacing(kSimRoadGame1, 300);
    sim.MutablePlayer().endFlags = RaceEndFlags::Lost;
    sim.MutableOpponent().endFlags = RaceEndFlags::Lost | RaceEndFlags::GaveUp;
    // Set before the placement, which works out the road edges for the new segment; the left edge
    // of 2000 checked below comes from this flag.
    road->flags[1119] = 0x80;
    // Values out of range are clamped: 5000 becomes the last segment, 1119, and 12 becomes eighth
    // 7. Placing the player also clears Lost from both cars but leaves the opponent's GaveUp.
    sim.PlacePlayer(5000, 12, 7, 2000, 3);
    EXPECT_EQ(sim.Player().segment, 1119);
    EXPECT_EQ(sim.Player().eighth, 7);
    EXPECT_EQ(sim.Player().heading, 7);
    EXPECT_EQ(sim.Player().rpm, 1500);
    EXPECT_EQ(sim.Player().endFlags, 0);
    EXPECT_EQ(sim.Opponent().endFlags, RaceEndFlags::GaveUp);
    EXPECT_EQ(sim.LeftEdge(), 2000);
    EXPECT_EQ(sim.State(), 1);
    sim.PlaceOpponent(-4, 2100);
    EXPECT_EQ(sim.Opponent().segment, 0);
    EXPECT_EQ(sim.Opponent().lateral, 2100);
    // The wheel is turned equally far in both checks, so only the speed decides: the car skids at
    // 21 but not at 20.
    sim.MutablePlayer().wheel = -12;
    sim.MutablePlayer().speed = 21;
    EXPECT_TRUE(sim.IsSkidding());
    sim.MutablePlayer().speed = 20;
    EXPECT_FALSE(sim.IsSkidding());
    EXPECT_FALSE(sim.TakeBash());
    EXPECT_FALSE(sim.TakeCopSwitch());
    EXPECT_EQ(sim.BustedFine(), 0);
}

TEST_F(RaceSimTest, PastTheFinishTheCarLinesUpAndBrakes) {
    StartRacing(kSimDrag, 380);
    // At 50 mph the car moves 4 eighths, so starting from eighth 7 it enters segment 381 within
    // this tick. Its heading then takes the curve value of 2 set there instead of keeping 5.
    sim.MutablePlayer().eighth = 7;
    sim.MutablePlayer().heading = 5;
    road->curve[381] = 2;
    StepAt(50, 2800);
    EXPECT_EQ(sim.Player().segment, 381);
    EXPECT_EQ(sim.Player().lateral, 2660) << "100 toward the lane, no drift once lined up";
    EXPECT_EQ(sim.Player().heading, 2);
}

} // namespace
