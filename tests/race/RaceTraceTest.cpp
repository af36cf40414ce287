// Whole races from scripted input, hashed tick by tick against tests/race/RaceTraceGolden.txt.
#include "race/AqueductChannel.h"
#include "race/CourseBuilder.h"
#include "race/RaceSettings.h"
#include "race/RaceSim.h"
#include "support/GoldenFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vlrace;

namespace {

// Runs whole races from scripts and folds both cars and the simulation state into one hash after
// each tick, which is compared with a stored line, so a change in behaviour shows up at the first
// tick that differs. A script builds its course and starts the simulation in a Race, chooses the
// input from the state before each step, and checks the ending. Fixed seeds make the runs
// repeatable. The sink for crash lines and the race settings are shared by the whole program, so
// the test sets them anew for each script and the fixture restores them.
class Hasher {
  public:
    // Each value is widened to 64 bits first, so changing a field from bool to int, say, leaves
    // the hash alone. The running hash is the start of the next one, which makes the order of the
    // calls count. A fraction would be lost in the cast.
    template <typename T> void Add(T value) {
        const int64_t wide = static_cast<int64_t>(value);
        hash_ = testsupport::Fnv1a64(&wide, sizeof wide, hash_);
    }
    uint64_t Value() const { return hash_; }

  private:
    // The usual starting value of 64 bit FNV-1a, so that a hash of nothing is not zero.
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The order and number of these fields are part of the stored traces: adding, dropping or moving
// one changes the hash of each tick in each script, even if the races run as before.
void AddCar(Hasher& h, const CarState& c) {
    h.Add(c.speed), h.Add(c.rpm), h.Add(c.gear), h.Add(c.driveEngaged), h.Add(c.steerInput), h.Add(c.wheel);
    h.Add(c.heading), h.Add(c.elevation), h.Add(c.lateral), h.Add(c.segment), h.Add(c.eighth);
    h.Add(c.speedStep), h.Add(c.endFlags), h.Add(c.offRoad), h.Add(c.ticks), h.Add(c.overRevTicks);
    h.Add(c.distance), h.Add(c.engineStress), h.Add(c.gearboxStress);
}

uint64_t HashTick(const RaceSim& sim) {
    Hasher h;
    AddCar(h, sim.Player());
    AddCar(h, sim.Opponent());
    h.Add(sim.State()), h.Add(sim.Countdown()), h.Add(sim.OpponentDelay()), h.Add(sim.Finished());
    h.Add(sim.PlayerWon()), h.Add(sim.FallSide()), h.Add(sim.LeftEdge()), h.Add(sim.RightEdge());
    h.Add(sim.LeftEdgeAhead()), h.Add(sim.RightEdgeAhead()), h.Add(sim.TumbleRoll()),
        h.Add(sim.TumbleBounce());
    // The state of the random numbers is hashed too, so one draw more or less shows at once and
    // not only when it first moves a car.
    h.Add(sim.TumblePlaying()), h.Add(sim.HeldThisTick()), h.Add(sim.RngState()), h.Add(sim.ThrottleCut());
    return h.Value();
}

// The bits come first so that a script can write Input{bits} and leave the steering at full
// strength; Input{} means hands off.
struct Input {
    int bits = 0;
    float steer = 1.0f;
};

// Everything one scripted race needs; scripts fill the road and start the simulation.
struct Race {
    // The simulation is handed the addresses of the road and, in the aqueduct, of the channel.
    // Both are declared before it and so are destroyed after it. A Race should stay where it is
    // once its script has started the simulation.
    std::unique_ptr<RoadArrays> road = std::make_unique<RoadArrays>();
    AqueductChannel channel;
    RaceSim sim;
    // Crash lines arrive here through the sink that the test sets before the script's setUp runs.
    std::vector<std::string> crashes;
    // Set after a step in which the tumble plays. The police script borrows it to remember that
    // the police car took the opponent's place.
    bool sawTumble = false;
};

// Objects and hazards draw from one random sequence, so the order of these calls fixes the course:
// another draw in the scattering would move the hazards as well.
void BuildCourse(RoadArrays& road, bool game2, uint32_t seed, int variant) {
    Rng rng;
    rng.Seed(seed);
    ScatterRoadsideObjects(road, rng, 1, game2);
    LayCourse(road, variant, game2, 1);
    PlaceHazards(road, rng, game2);
}

// Looking ahead near the finish can pass the last segment, 1119; the clamp repeats the end segment
// instead of reading outside the array.
int At(const RoadArray& a, int segment) {
    return a[static_cast<std::size_t>(std::clamp(segment, 0, 1119))];
}

// Keeps the car on a lane: the heading that drifts it back toward the lane, held with the keys.
int SteerToLane(const RaceSim& sim, const RoadArrays& road, int lane) {
    const CarState& p = sim.Player();
    // The curve is read two segments ahead, so the heading begins to turn before the car reaches
    // the bend.
    const int curve = At(road.curve, p.segment + 2);
    // A car at 2800 that should be on 2560 is 240 too far right, which adds 20 to the heading
    // wanted; a larger heading points left. The share is capped at 25 from a distance of 300 on,
    // and less than 12 off the lane adds nothing, so the car doesn't hunt around it.
    const int target = curve + std::clamp((p.lateral - lane) / 12, -25, 25);
    if (p.heading > target)
        return RaceInputBit::Right;
    if (p.heading < target)
        return RaceInputBit::Left;
    return 0;
}

// Manual driving: first gear at green, up a gear at 5200 rpm.
int ManualThrottle(const RaceSim& sim) {
    const CarState& p = sim.Player();
    int bits = RaceInputBit::Throttle;
    // The shift bit is asked for again in each tick while the condition holds. In the top gear it
    // is left out, whatever the engine speed.
    if (p.gear == 0 || (p.rpm >= 5200 && p.gear < sim.PlayerTables().gearCount))
        bits |= RaceInputBit::Shift;
    return bits;
}

// Lane for game 2's road: out of the way of a rock ahead.
int Game2Lane(const RaceSim& sim, const RoadArrays& road) {
    const CarState& p = sim.Player();
    // Sixteen segments are searched, and the first hazard that lies in the way decides. Values of
    // 0 or less aren't treated as rocks.
    for (int s = p.segment; s < p.segment + 16; ++s) {
        const int h = At(road.hazard, s);
        if (h > 0) {
            // The hazard value is a sixteenth of the road's width: 9 gives 1500 + 1012 = 2512, in
            // the way of the usual lane 2560, so the car moves to 1900. Values 8 to 11 fall
            // between 2300 and 2800; 7 gives 2287 and is passed without moving.
            const int x = 1500 + h * 1800 / 16;
            if (x > 2300 && x < 2800)
                return 1900;
        }
    }
    return 2560;
}

// Looking 24 segments ahead leaves room to brake before the road narrows on either side.
bool NarrowingAhead(const RaceSim& sim, const RoadArrays& road) {
    for (int s = sim.Player().segment; s < sim.Player().segment + 24; ++s)
        if (At(road.flags, s) & (RoadFlag::narrowL | RoadFlag::narrowR))
            return true;
    return false;
}

// The test calls setUp once, drive before each step and checkEnding after the last. A race that is
// still going after maxTicks fails, so the limit must leave room for the whole run.
struct Script {
    const char* name;
    int raceSpeed;
    int maxTicks;
    std::function<void(Race&)> setUp;
    std::function<Input(Race&, int tick)> drive;
    std::function<void(const Race&)> checkEnding;
};

std::vector<Script> Scripts() {
    std::vector<Script> scripts;
    scripts.push_back({
        "drag",
        12,
        700,
        [](Race& r) {
            BuildCourse(*r.road, false, 77, 0);
            // The profiles are the player's and then the opponent's, and the number after them
            // seeds the race. The course has its own seed, 77, so either can be changed alone.
            r.sim.Init(r.road.get(), kSimDrag, kDefaultCarProfile, kDefaultCarProfile, 4242, false);
        },
        [](Race& r, int) {
            if (r.sim.IsStaging())
                return Input{};
            // Held on its lane: a shove from the opponent would otherwise put it off the road.
            return Input{ManualThrottle(r.sim) | SteerToLane(r.sim, *r.road, 2560)};
        },
        [](const Race& r) {
            // The same car, driven by an opponent that shifts early, wins by a nose.
            EXPECT_TRUE(r.sim.Finished());
            EXPECT_FALSE(r.sim.PlayerWon());
            EXPECT_TRUE(r.sim.Player().endFlags & RaceEndFlags::Lost);
            EXPECT_EQ(r.sim.Player().speed, 0);
            EXPECT_EQ(r.sim.PlayerTables().gearCount, r.sim.Player().gear) << "shifted through every gear";
        },
    });
    scripts.push_back({
        "road1",
        12,
        2500,
        [](Race& r) {
            BuildCourse(*r.road, false, 0x1234, 3);
            CarProfile automatic = kDefaultCarProfile;
            // Class 0 is the automatic gearbox, which has to be put in drive once and then shifts
            // by itself; that's why this script doesn't use ManualThrottle.
            automatic.gearboxClass = 0;
            r.sim.Init(r.road.get(), kSimRoadGame1, automatic, kDefaultCarProfile, 99, false);
        },
        [](Race& r, int) {
            if (r.sim.IsStaging())
                return Input{};
            int bits = RaceInputBit::Throttle | SteerToLane(r.sim, *r.road, 2560);
            // Shift is asked for until the drive has engaged. Asking afterwards would be a new
            // request to the gearbox, so it stops there.
            if (!r.sim.Player().driveEngaged)
                bits |= RaceInputBit::Shift;
            return Input{bits};
        },
        [](const Race& r) {
            EXPECT_TRUE(r.sim.Finished());
            EXPECT_TRUE(r.sim.PlayerWon());
            EXPECT_TRUE(r.sim.HasLoser());
            EXPECT_FALSE(r.sim.IsRaceOver());
            EXPECT_TRUE(r.crashes.empty());
        },
    });
    scripts.push_back({
        "road2",
        15,
        2500,
        [](Race& r) {
            // The narrowing script uses this same course and the same race seed. Only the driving
            // differs: this one slows down in time and wins, the other keeps its foot down and
            // crashes.
            BuildCourse(*r.road, true, 0xBEEF, 0);
            r.sim.Init(r.road.get(), kSimRoadGame2, kDefaultCarProfile, kDefaultCarProfile, 1717, false);
        },
        [](Race& r, int) {
            if (r.sim.IsStaging())
                return Input{};
            const int steer = SteerToLane(r.sim, *r.road, Game2Lane(r.sim, *r.road));
            // Braking comes before the other choices. It starts above 50, which leaves a margin
            // below the 60 mph at which a narrowing crashes the car.
            if (NarrowingAhead(r.sim, *r.road) && r.sim.Player().speed > 50)
                return Input{RaceInputBit::Brake | steer};
            // Above 70 the car only rolls and steers, so it never carries much more speed than the
            // brakes can take off within the search distance.
            if (r.sim.Player().speed > 70)
                return Input{steer};
            return Input{ManualThrottle(r.sim) | steer};
        },
        [](const Race& r) {
            EXPECT_TRUE(r.sim.Finished());
            EXPECT_TRUE(r.sim.PlayerWon());
            EXPECT_TRUE(r.sim.HasLoser());
            EXPECT_TRUE(r.crashes.empty());
        },
    });
    scripts.push_back({
        "grudge",
        12,
        600,
        [](Race& r) {
            BuildCourse(*r.road, false, 31, 5);
            // The strip is built on top of a finished course, so it has to come after BuildCourse,
            // which would otherwise lay the road over it.
            BuildGrudgeStrip(*r.road);
            r.sim.Init(r.road.get(), kSimGrudge, kDefaultCarProfile, kDefaultCarProfile, 555, false);
            r.sim.SetStartTimes(110, 110);
        },
        [](Race& r, int) {
            if (r.sim.IsStaging())
                return Input{};
            return Input{ManualThrottle(r.sim) | SteerToLane(r.sim, *r.road, 2700)};
        },
        [](const Race& r) {
            EXPECT_TRUE(r.sim.Finished());
            EXPECT_TRUE(r.sim.PlayerWon());
            EXPECT_FALSE(r.sim.Player().endFlags & RaceEndFlags::LaneFoul);
            EXPECT_TRUE(r.sim.HasLoser());
        },
    });
    scripts.push_back({
        "aqueduct",
        12,
        800,
        [](Race& r) {
            // The channel takes the place of the road here, so the road arrays are emptied instead
            // of being filled by BuildCourse.
            ClearRoadArrays(*r.road);
            BuildAqueductChannel(r.channel);
            r.sim.Init(r.road.get(), kSimAqueduct, kDefaultCarProfile, kDefaultCarProfile, 8080, false);
            r.sim.SetChannel(&r.channel);
        },
        [](Race& r, int) {
            if (r.sim.IsStaging())
                return Input{};
            int bits = ManualThrottle(r.sim);
            // The car first settles low on the left side at 1700. From segment 101 on the left key
            // is held without regard to any lane, which drives it up the wall and over the rim.
            if (r.sim.Player().segment > 100)
                bits |= RaceInputBit::Left;
            else
                bits |= SteerToLane(r.sim, *r.road, 1700);
            return Input{bits};
        },
        [](const Race& r) {
            EXPECT_TRUE(r.sawTumble);
            EXPECT_TRUE(r.sim.IsCrashed());
            EXPECT_TRUE(r.crashes.empty()) << "going over the rim writes no crash line";
        },
    });
    scripts.push_back({
        "narrowing",
        12,
        2000,
        [](Race& r) {
            BuildCourse(*r.road, true, 0xBEEF, 0);
            r.sim.Init(r.road.get(), kSimRoadGame2, kDefaultCarProfile, kDefaultCarProfile, 1717, false);
        },
        [](Race& r, int) {
            if (r.sim.IsStaging())
                return Input{};
            return Input{ManualThrottle(r.sim) | SteerToLane(r.sim, *r.road, Game2Lane(r.sim, *r.road))};
        },
        [](const Race& r) {
            EXPECT_TRUE(r.sim.IsCrashed());
            // Asserted, not just expected, because the next check reads the first line and would
            // fail on an empty list.
            ASSERT_EQ(r.crashes.size(), 1u);
            // Finding the text at position 0 means that the line starts with it. The segment
            // number after it is left open.
            EXPECT_EQ(r.crashes[0].rfind("Crash: narrowing over 60 mph seg=", 0), 0u) << r.crashes[0];
        },
    });
    scripts.push_back({
        "police",
        12,
        3000,
        [](Race& r) {
            BuildCourse(*r.road, false, 0x5150, 2);
            CarProfile slow = kDefaultCarProfile;
            // The weak engine goes to the opponent; the player keeps the default car.
            slow.engineClass = 0;
            // The first seed whose race has the police waiting.
            for (uint32_t seed = 1;; ++seed) {
                r.sim.Init(r.road.get(), kSimRoadGame1, kDefaultCarProfile, slow, seed, false);
                if (r.sim.Police().state == 1)
                    break;
            }
        },
        [](Race& r, int) {
            if (r.sim.IsStaging())
                return Input{};
            const int steer = SteerToLane(r.sim, *r.road, 2560);
            // Flat out (shifting below 5000 rpm, where no shift breaks the gearbox) until the
            // police show up, then it pulls over.
            if (r.sim.Police().state < 2) {
                const CarState& p = r.sim.Player();
                int bits = (p.rpm < 5300 ? RaceInputBit::Throttle : 0) | steer;
                if (p.gear == 0 || (p.rpm >= 4900 && p.gear < r.sim.PlayerTables().gearCount))
                    bits |= RaceInputBit::Shift;
                return Input{bits};
            }
            // Once the switch has been seen, the left side of the or is true and TakeCopSwitch
            // isn't called again.
            r.sawTumble = r.sawTumble || r.sim.TakeCopSwitch();
            return Input{RaceInputBit::Brake | steer};
        },
        [](const Race& r) {
            EXPECT_TRUE(r.sawTumble) << "the police car took the opponent's place";
            EXPECT_TRUE(r.sim.IsBusted());
            EXPECT_TRUE(r.sim.Player().endFlags & RaceEndFlags::Lost);
            EXPECT_FALSE(r.sim.IsSirenOn());
            EXPECT_EQ(r.sim.OpponentProfile().tireClass, 2);
            // The police car must have passed the player and stand more than two segments ahead by
            // the time the race is over.
            EXPECT_GT(r.sim.Opponent().segment, r.sim.Player().segment + 2);
            EXPECT_GT(r.sim.BustedFine(), 0);
        },
    });
    scripts.push_back({
        "aqueduct-finish",
        12,
        1500,
        [](Race& r) {
            ClearRoadArrays(*r.road);
            BuildAqueductChannel(r.channel);
            r.sim.Init(r.road.get(), kSimAqueduct, kDefaultCarProfile, kDefaultCarProfile, 9090, false);
            r.sim.SetChannel(&r.channel);
            // Blocks hold the car but cannot crash it.
            r.sim.SetInvulnerable(true);
        },
        [](Race& r, int) {
            if (r.sim.IsStaging())
                return Input{};
            const int steer = SteerToLane(r.sim, *r.road, 2400);
            // Coasting above 60 holds the speed down, so the car stays near the middle of the
            // channel at 2400 and doesn't climb the walls.
            if (r.sim.Player().speed > 60)
                return Input{steer};
            return Input{ManualThrottle(r.sim) | steer};
        },
        [](const Race& r) {
            EXPECT_TRUE(r.sim.Finished());
            EXPECT_TRUE(r.sim.HasLoser());
            EXPECT_GE(r.sim.Opponent().segment, 300) << "the opponent drove the channel too";
        },
    });
    return scripts;
}

class RaceTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRaceSettings();
        ResetCarTables();
        ResetCourseTables();
    }
    void TearDown() override {
        // The sink refers to a Race that lives only inside the test's loop, so it must be taken
        // away before something else writes a crash line.
        SetCrashLogSink(nullptr);
        ResetRaceSettings();
        ResetCourseTables();
    }
};

TEST_F(RaceTraceTest, ScriptedRacesMatchTheirTraces) {
    testsupport::GoldenFile golden(
        QUILL_SOURCE_DIR "/tests/race/RaceTraceGolden.txt",
        "# FNV-1a 64 of both car states and the simulation state after each tick of the "
        "scripted races of RaceTraceTest.cpp.\n# Rewrite on purpose only: "
        "QUILL_UPDATE_GOLDEN=1\n");
    for (const Script& script : Scripts()) {
        SCOPED_TRACE(script.name);
        // The speed set by the script before would otherwise stay in force, and a trace would
        // depend on the order of the scripts.
        ResetRaceSettings();
        SetRaceSpeed(script.raceSpeed);
        Race race;
        // Set before setUp so that no line is missed. Each round replaces the sink of the round
        // before, whose Race is already gone.
        SetCrashLogSink([&race](const std::string& line) { race.crashes.push_back(line); });
        script.setUp(race);
        int tick = 0;
        for (; tick < script.maxTicks; ++tick) {
            // The script sees the state left by the previous step, and the hash is taken after the
            // new one. So tick 0 stands for the state after the first step, not for the start.
            const Input in = script.drive(race, tick);
            race.sim.Step(in.bits, in.steer);
            race.sawTumble = race.sawTumble || race.sim.TumblePlaying();
            char name[64];
            // The tick is padded to four digits, giving names such as drag:0007, which sort in the
            // order of the race.
            std::snprintf(name, sizeof name, "%s:%04d", script.name, tick);
            golden.Check(name, testsupport::HexOf(HashTick(race.sim)));
            // A race is over in state 2, or when a loser is known and the player stands still. The
            // check comes after the hash, so the last tick is in the trace as well.
            if (race.sim.State() == 2 || (race.sim.HasLoser() && race.sim.Player().speed == 0))
                break;
        }
        EXPECT_LT(tick, script.maxTicks) << "the race ended";
        script.checkEnding(race);
    }
    golden.Finish();
}

} // namespace
