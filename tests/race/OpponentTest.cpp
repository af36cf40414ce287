// The opponent's driver, the contact between the cars and the police, on handmade roads with
// the cars placed by hand.
#include "race/RaceSettings.h"
#include "race/RaceSim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vlrace;

namespace {

TEST(OpponentView, StepsOneViewPerTickTowardTheTarget) {
    // e is the distance along the road, positive with the opponent ahead; gap is the sideways one,
    // negative with the opponent on the left. Views 0 and 2 show it beside on the left and right,
    // 3 to 8 ahead and 9 to 12 behind, with 1 as a step between. Going from left to right thus
    // takes 0, 1, 3, 2 and not a jump.
    const struct {
        const char* name;
        // A target equal to previous is taken in one go, which is why 5 with previous 8 goes
        // straight to 8 while other moves go one view at a time.
        int view, previous, e, gap;
        int next;
        bool hidden;
    } cases[] = {
        {"beside on the left stays", 0, 0, 0, -300, 0, false},
        {"left to right goes round by 1", 0, 0, 0, 300, 1, false},
        {"from 1 toward 2 goes to 3", 1, 0, 0, 300, 3, false},
        {"from 3 down to 2", 3, 1, 0, 300, 2, false},
        {"just ahead on the left", 3, 3, 10, -200, 1, false},
        {"moving ahead", 2, 2, 20, 0, 3, false},
        {"the previous view is taken at once", 5, 8, 119, 0, 8, false},
        {"out of range ahead from 8 hides", 8, 7, 200, 0, 8, true},
        {"out of range ahead from 5 steps on", 5, 4, 200, 0, 6, false},
        {"out of range behind from 12 hides", 12, 11, -100, 0, 12, true},
        {"out of range behind from 11 steps on", 11, 10, -100, 0, 12, false},
        {"falling back behind", 9, 9, -20, 0, 10, false},
        {"catching up from behind", 12, 12, -8, 0, 11, false},
        {"overlapping from behind stays behind", 10, 10, 0, 0, 9, false},
        {"from 9 to the left side", 9, 9, 0, -300, 0, false},
        {"from 9 to the right side", 9, 9, 0, 300, 2, false},
        {"from ahead to behind passes down", 5, 5, -20, 0, 4, false},
        {"from 0 to behind", 0, 0, -20, 0, 9, false},
        // After a placement: a view behind facing an opponent far ahead walks back down.
        {"placed far ahead while seen behind", 10, 11, 500, 0, 9, false},
        {"placed far ahead while seen at 9", 9, 10, 500, -50, 0, false},
        {"placed far ahead while seen at 12", 12, 12, 5000, 0, 11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OpponentViewStep step = StepOpponentView(c.view, c.previous, c.e, c.gap);
        EXPECT_EQ(step.view, c.next);
        EXPECT_EQ(step.hidden, c.hidden);
    }
}

TEST(OpponentView, NeverLeavesTheThirteenViews) {
    for (int start = 0; start <= 12; ++start)
        for (int e : {-5000, -100, -20, 0, 12, 60, 119, 120, 5000})
            for (int gap : {-400, 0, 400}) {
                int v = start, previous = start;
                for (int tick = 0; tick < 40; ++tick) {
                    const OpponentViewStep s = StepOpponentView(v, previous, e, gap);
                    if (s.hidden)
                        break;
                    // previous has to be saved before v changes, or the two would be equal on each
                    // call and the rule about the previous view would go untested.
                    previous = v;
                    v = s.view;
                    ASSERT_GE(v, 0);
                    ASSERT_LE(v, 12) << "start " << start << " e " << e << " gap " << gap;
                }
            }
}

// Puts both cars on a handmade road and runs RaceSim a tick at a time. Start builds the race and
// brings it to cruising, Place then overwrites the cars, and the tests set driver, view or police
// fields on top before Step. That order matters, as Start would wipe out what was set in the
// simulation before it.
class OpponentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRaceSettings();
        ResetCarTables();
        road = std::make_unique<RoadArrays>();
        SetCrashLogSink([](const std::string&) {});
    }
    void TearDown() override {
        SetCrashLogSink(nullptr);
        ResetRaceSettings();
    }

    void Start(int raceType, int segment, const CarProfile& opponent = kDefaultCarProfile,
               bool king = false) {
        sim.Init(road.get(), raceType, kDefaultCarProfile, opponent, 1234, king);
        sim.StartCruiseAt(segment);
    }
    void Place(int playerSegment, int playerLateral, int playerSpeed, int opponentSegment,
               int opponentLateral, int opponentSpeed) {
        CarState& p = sim.MutablePlayer();
        // Place changes position and speed alone: gear, rpm, flags and the driver's plans stay as
        // Start or the last Step left them. The eighth is zeroed so that distances between the
        // cars are whole segments.
        p.segment = playerSegment, p.eighth = 0, p.lateral = static_cast<int16_t>(playerLateral);
        p.speed = static_cast<int16_t>(playerSpeed);
        CarState& o = sim.MutableOpponent();
        o.segment = opponentSegment, o.eighth = 0, o.lateral = static_cast<int16_t>(opponentLateral);
        o.speed = static_cast<int16_t>(opponentSpeed);
    }

    std::unique_ptr<RoadArrays> road;
    RaceSim sim;
};

TEST_F(OpponentTest, FasterOpponentLevelWithThePlayer) {
    // The opponent is much faster and level with the player, so its view decides what it does.
    // Beside or ahead it is not set back. From behind it must be far enough across: 400 to the
    // left passes, 100 costs one segment, and having only the right side or no room costs two.
    const struct {
        const char* name;
        uint16_t roadFlags;
        int view, playerLateral, opponentLateral;
        int target;         // the lane it steers for
        int segmentsBehind; // where it ends up relative to the player (0: not set back)
    } cases[] = {
        {"beside on the left passes on the left", 0, 0, 2400, 2000, 2070, 0},
        {"beside on the right passes on the right", 0, 2, 2400, 2600, 2930, 0},
        {"from behind with room on the left", 0, 9, 2400, 2300, 2070, 1},
        {"from behind, room on the left, far enough across", 0, 9, 2400, 2000, 2070, 0},
        {"from behind with room only on the right", 0, 9, 1900, 1850, 2530, 2},
        {"from behind without room", RoadFlag::narrowB, 9, 2400, 2400, -1, 2},
        {"ahead keeps its lane", 0, 4, 2400, 2200, 2200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every segment gets the flags, which also clears those the previous case left on the
        // shared road.
        road->flags.fill(static_cast<int16_t>(c.roadFlags));
        Start(kSimRoadGame1, 500);
        Place(500, c.playerLateral, 21, 500, c.opponentLateral, 60);
        // Starting from its own lane makes a kept target visible: the car ahead must still aim for
        // 2200 after the tick.
        sim.MutableDriver().targetLateral = static_cast<int16_t>(c.opponentLateral);
        sim.SetOpponentViewForTesting(c.view, c.view);
        sim.Step(0, 1.0f);
        if (c.target >= 0) {
            EXPECT_EQ(sim.Driver().targetLateral, c.target);
        }
        if (c.segmentsBehind > 0)
            EXPECT_EQ(sim.Opponent().segment, 500 - c.segmentsBehind) << "set back behind the player";
        else
            EXPECT_EQ(sim.Opponent().segment, 500);
    }
}

TEST_F(OpponentTest, LaneChoiceByDistance) {
    // A straight road: right lane unless it passes left; a curve ahead picks the side.
    Start(kSimRoadGame1, 500);
    Place(500, 2560, 0, 510, 2400, 0);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Driver().targetLateral, 2700);
    EXPECT_TRUE(sim.Driver().blocking);
    // One tick covers an eighth of the way to the target: from 2400 to 2700 that is 300 / 8, 37 in
    // whole numbers, so 2437.
    EXPECT_EQ(sim.Opponent().lateral, 2400 + 300 / 8);

    // The curve values go up by one per segment from 505 to the road's end, so the bend begins
    // just ahead of the player and lies under the opponent at 510.
    for (int s = 505; s < 1120; ++s)
        road->curve[static_cast<std::size_t>(s)] = static_cast<int16_t>(s - 504);
    Start(kSimRoadGame1, 500);
    Place(500, 2560, 0, 510, 2400, 0);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Driver().targetLateral, 2200) << "a rising curve: pass on the left";
    EXPECT_TRUE(sim.Driver().passLeft);

    // Far behind: back to the centre, a lane swap waiting.
    road->curve.fill(0);
    Start(kSimRoadGame1, 500);
    Place(500, 2560, 0, 480, 3000, 0);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Driver().targetLateral, 2400);
    EXPECT_TRUE(sim.Driver().laneSwapPending);
}

TEST_F(OpponentTest, GivesUpWhenClearlyBehindLateInTheRace) {
    Start(kSimDrag, 300);
    // Drag: (380 - 200) * 3 / 4 + 200 = 335.
    Place(335, 2560, 0, 300, 2200, 0);
    // The opponent is 35 segments behind, yet 335 itself is not past the limit, so it drives on.
    sim.Step(0, 1.0f);
    EXPECT_FALSE(sim.Driver().gaveUp);
    Place(336, 2560, 0, 334, 2200, 0);
    sim.Step(0, 1.0f);
    EXPECT_FALSE(sim.Driver().gaveUp) << "only two segments behind";
    Place(336, 2560, 0, 300, 2200, 0);
    sim.Step(0, 1.0f);
    EXPECT_TRUE(sim.Driver().gaveUp);
    EXPECT_TRUE(sim.Opponent().endFlags & RaceEndFlags::GaveUp);
    EXPECT_FALSE(sim.IsRaceOver()) << "an opponent giving up does not end the race";
}

TEST_F(OpponentTest, CurvesAreTakenAtAHeldSpeed) {
    // A curve value that grows by one per segment bends the whole road evenly, so the opponent is
    // in a curve wherever it is placed.
    for (int s = 0; s < 1120; ++s)
        road->curve[static_cast<std::size_t>(s)] = static_cast<int16_t>(s);
    Start(kSimRoadGame1, 500);
    const int performance = sim.OpponentTables().performance;
    Place(500, 2560, 0, 520, 2200, 130);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Driver().decision, 5) << "braked at the entry";
    // Being ahead takes 8 off the performance figure; the last part of the test, with the opponent
    // 20 segments behind, takes off half of that, 4.
    EXPECT_EQ(sim.Opponent().speed, performance - 8) << "ahead of the player: full aggression";
    EXPECT_TRUE(sim.Driver().inCurve);

    CarState& o = sim.MutableOpponent();
    // These values need not fit together, and an engine update would change them, so finding them
    // untouched proves that it was skipped.
    o.speed = 77, o.rpm = 3333, o.gear = 2;
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Driver().decision, 4);
    EXPECT_EQ(sim.Opponent().speed, 77) << "no engine update in a curve";
    EXPECT_EQ(sim.Opponent().rpm, 3333);
    EXPECT_EQ(sim.Opponent().gear, 2);

    // Not ahead of the player: half the aggression.
    Start(kSimRoadGame1, 500);
    Place(520, 2560, 0, 500, 2200, 130);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Opponent().speed, performance - 4);
}

TEST_F(OpponentTest, SpeedLimitsOnTheStraight) {
    Start(kSimRoadGame1, 500);
    const int cruise = sim.Driver().cruiseSpeed;
    // Level with the player: at most the player's speed + 16, or its cruise speed.
    Place(500, 2560, 60, 502, 2200, 120);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Driver().decision, 1);
    // The bound uses the player's speed after the tick, not the 60 that was placed, because the
    // player's car has also been stepped.
    EXPECT_EQ(sim.Opponent().speed, std::max(sim.Player().speed + 16, cruise));
    // Far ahead of a slow player: its cruise speed.
    Place(500, 2560, 50, 520, 2200, 120);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Driver().decision, 2);
    EXPECT_EQ(sim.Opponent().speed, cruise);
    // Far ahead of a fast player: its risky speed.
    Place(500, 2560, 110, 520, 2200, 125);
    // The lead is 20 segments both times; the player's speed, 50 or 110, decides between cruise
    // and risky speed.
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Opponent().speed, sim.Driver().riskySpeed);
    // The gear matches the speed it was held to.
    EXPECT_GE(sim.Opponent().gear, 1);
    EXPECT_LE(sim.Opponent().rpm, 5700);
}

TEST_F(OpponentTest, PoliceArmOnlyInGame1RoadRacesAgainstOthersThanTheKing) {
    // Arming depends on the seed, so 400 of them are tried: one in four would be 100, and 60 and
    // 140 leave room for chance.
    int armed = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        sim.Init(road.get(), kSimRoadGame1, kDefaultCarProfile, kDefaultCarProfile, seed, false);
        if (sim.Police().state == 1) {
            ++armed;
            EXPECT_GE(sim.Police().triggerSegment, 510);
            EXPECT_LT(sim.Police().triggerSegment, 765);
        }
        for (int type : {kSimDrag, kSimRoadGame2, kSimGrudge, kSimAqueduct}) {
            sim.Init(road.get(), type, kDefaultCarProfile, kDefaultCarProfile, seed, false);
            EXPECT_EQ(sim.Police().state, 0);
        }
        sim.Init(road.get(), kSimRoadGame1, kDefaultCarProfile, kDefaultCarProfile, seed, true);
        EXPECT_EQ(sim.Police().state, 0) << "never against the King";
    }
    EXPECT_GT(armed, 60);
    EXPECT_LT(armed, 140) << "about one race in four";
}

TEST_F(OpponentTest, PoliceAppearOnlyBehindAFiveSegmentLead) {
    for (int lead : {4, 5}) {
        SCOPED_TRACE(lead);
        Start(kSimRoadGame1, 600);
        // Police state 1 waits for the trigger segment, 0 is none, 2 is a chase and 3 a chase with
        // the siren on. The player stands right on the trigger at 600, so this tick decides
        // between 0 and 2.
        sim.MutablePolice() = PoliceState{1, 600};
        Place(600, 2560, 0, 600 - lead, 2200, 0);
        // The opponent's car becomes the police car, so a flag left from giving up has to be
        // cleared with the switch.
        sim.MutableOpponent().endFlags = RaceEndFlags::GaveUp;
        sim.Step(0, 1.0f);
        if (lead == 4) {
            EXPECT_EQ(sim.Police().state, 0) << "no police this race";
            EXPECT_FALSE(sim.TakeCopSwitch());
        } else {
            EXPECT_EQ(sim.Police().state, 2);
            EXPECT_TRUE(sim.TakeCopSwitch());
            EXPECT_FALSE(sim.TakeCopSwitch()) << "read once";
            EXPECT_EQ(sim.OpponentProfile().gearboxClass, 3);
            EXPECT_EQ(sim.OpponentProfile().engineClass, 2);
            EXPECT_EQ(sim.OpponentProfile().manifoldClass, 4);
            EXPECT_EQ(sim.Driver().cruiseSpeed, sim.OpponentTables().performance * 60 / 100);
            EXPECT_FALSE(sim.Opponent().endFlags & RaceEndFlags::GaveUp) << "the police car does not give up";
        }
    }
}

TEST_F(OpponentTest, ThePoliceCarArrestsOnceThreeSegmentsAhead) {
    for (int ahead : {2, 3}) {
        SCOPED_TRACE(ahead);
        Start(kSimRoadGame1, 700);
        sim.MutablePolice() = PoliceState{3, 600};
        Place(700, 2560, 41, 700 + ahead, 2200, 0); // 40 after its tick in neutral
        sim.Step(0, 1.0f);
        if (ahead == 2) {
            EXPECT_FALSE(sim.IsBusted());
        } else {
            EXPECT_TRUE(sim.IsBusted());
            EXPECT_TRUE(sim.Player().endFlags & RaceEndFlags::Lost);
            EXPECT_EQ(sim.BustedSpeed(), 40);
            EXPECT_EQ(sim.BustedFine(), 20);
            EXPECT_FALSE(sim.IsSirenOn());
            EXPECT_EQ(sim.State(), 2);
        }
    }
}

TEST_F(OpponentTest, ASirenWhenThePoliceCloseIn) {
    Start(kSimRoadGame1, 700);
    sim.MutablePolice() = PoliceState{2, 600};
    // The gap is 16 segments here and 15 below, which is the edge where state 2 becomes 3.
    Place(720, 2560, 0, 704, 2200, 0);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Police().state, 2);
    Place(719, 2560, 0, 704, 2200, 0);
    sim.Step(0, 1.0f);
    EXPECT_EQ(sim.Police().state, 3);
    EXPECT_TRUE(sim.IsSirenOn());
}

TEST_F(OpponentTest, AMishapDuringAChaseIsAnArrest) {
    Start(kSimRoadGame1, 700);
    sim.MutablePolice() = PoliceState{2, 600};
    Place(720, 2560, 90, 690, 2200, 0);
    // The police car is 30 segments behind and could not arrest by being ahead; the blown engine
    // alone does it.
    sim.MutablePlayer().endFlags = RaceEndFlags::EngineBlown;
    sim.Step(0, 1.0f);
    EXPECT_TRUE(sim.IsBusted());
    EXPECT_EQ(sim.BustedFine(), 75);

    // Beating the police car only ends the siren.
    Start(kSimRoadGame1, 700);
    sim.MutablePolice() = PoliceState{3, 600};
    Place(720, 2560, 0, 710, 2200, 0);
    sim.MutableOpponent().endFlags = RaceEndFlags::Lost;
    sim.Step(0, 1.0f);
    EXPECT_FALSE(sim.IsBusted());
    EXPECT_FALSE(sim.IsSirenOn());
}

TEST_F(OpponentTest, RammingFromBehindEndsTheRaceUnlessThePoliceChase) {
    for (int police : {0, 2}) {
        SCOPED_TRACE(police);
        Start(kSimRoadGame1, 500);
        sim.MutablePolice().state = static_cast<int16_t>(police);
        Place(500, 2560, 80, 501, 2560, 20);
        OpponentDriver& d = sim.MutableDriver();
        // The driver is put into a contact already under way, so one tick is enough to finish it.
        d.viewState = 2, d.close = 1, d.rearEnding = 1;
        sim.Step(0, 1.0f);
        // Comparing with the whole mask asks for both flags in the first case and for neither in
        // the second.
        const uint16_t hit = RaceEndFlags::Lost | RaceEndFlags::HitOpponent;
        if (police == 0) {
            EXPECT_EQ(sim.Player().endFlags & hit, hit);
            EXPECT_EQ(sim.State(), 2);
        } else {
            EXPECT_EQ(sim.Player().endFlags & hit, 0);
        }
    }
}

TEST_F(OpponentTest, SideBySideContact) {
    // Steering into the opponent beside: a bash, and every other tick it drops back a segment.
    Start(kSimRoadGame1, 500);
    Place(500, 2560, 60, 500, 2300, 60);
    OpponentDriver& d = sim.MutableDriver();
    // The opponent is 260 to the left at the same segment, which view 0 stands for, and both the
    // stored steering and the key point that way.
    d.viewState = 0, d.close = 1;
    sim.MutablePlayer().steerInput = -2;
    sim.Step(RaceInputBit::Left, 1.0f);
    EXPECT_TRUE(sim.TakeBash());
    EXPECT_EQ(sim.ContactTicks(), 1);
    // Positions are counted in eighths, eight to a segment. From 4000 the car also drives forward
    // during the tick, so the check asks for less than 4005 instead of exactly a segment less.
    EXPECT_LT(sim.Opponent().segment * 8 + sim.Opponent().eighth, 500 * 8 + 5) << "set back a segment";

    // A blocking opponent shoves the player aside after more than three ticks.
    Start(kSimRoadGame1, 500);
    CarProfile mean = kDefaultCarProfile;
    mean.aggression = 0; // Next(2) decides
    bool shoved = false;
    // Whether a shove comes is random, so seeds are tried until one gives it; each starts with a
    // fresh Init to clear the contact count.
    for (uint32_t seed = 1; seed < 20 && !shoved; ++seed) {
        sim.Init(road.get(), kSimRoadGame1, kDefaultCarProfile, mean, seed, false);
        sim.StartCruiseAt(500);
        for (int tick = 0; tick < 6 && !shoved; ++tick) {
            // Both cars are set level again on each tick, 300 apart and a segment further on, and
            // the driver fields with them, so that their own driving cannot break the contact.
            Place(500 + tick, 2400, 60, 500 + tick, 2100, 60);
            OpponentDriver& b = sim.MutableDriver();
            b.viewState = 0, b.close = 1, b.blocking = 1;
            const int before = sim.Player().lateral;
            sim.Step(0, 1.0f);
            if (sim.TakeBash()) {
                shoved = true;
                // tick counts from 0, so 3 is the fourth tick in contact.
                EXPECT_GE(tick, 3) << "only after more than three ticks side by side";
                EXPECT_GT(sim.Player().lateral, before + 200) << "pushed 300 to the right";
                EXPECT_EQ(sim.ThrottleCut(), 2);
                EXPECT_FALSE(sim.Driver().blocking);
                EXPECT_EQ(sim.ContactTicks(), 0);
            }
        }
    }
    // Without this, seeds that bring no shove would let the test pass with nothing checked.
    EXPECT_TRUE(shoved);
}

TEST_F(OpponentTest, ShiftRpmFromTheReaction) {
    CarProfile quick = kDefaultCarProfile;
    quick.reaction = 70; // counts as 40
    sim.Init(road.get(), kSimRoadGame1, kDefaultCarProfile, quick, 1, false);
    // A reaction of 40 lowers the shift point by 4000 rpm, with 1500 as the floor.
    EXPECT_EQ(sim.OpponentShiftRpmValue(), std::max(1500, sim.OpponentTables().shiftRpm - 4000));
    CarProfile automatic = kDefaultCarProfile;
    automatic.gearboxClass = 0;
    sim.Init(road.get(), kSimRoadGame1, kDefaultCarProfile, automatic, 1, false);
    EXPECT_EQ(sim.OpponentShiftRpmValue(), sim.OpponentTables().shiftRpm);
    EXPECT_EQ(sim.Driver().targetLateral, sim.Opponent().lateral);
}

} // namespace
