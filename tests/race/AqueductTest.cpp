/*
 * Checks the aqueduct race from its tables up to the running simulation. The first tests cover the
 * channel, which holds one set of flags per segment, and the functions that turn a lateral
 * position into wall slope, obstacle hits, rim side and tumble steps. The fixture then joins the
 * channel to a RaceSim, places the car and steps it one tick at a time. Many expected values sit
 * on either side of a limit, so changing a comparison or the rounding shows up here.
 */
#include "race/AqueductChannel.h"
#include "race/AqueductGeometry.h"
#include "race/RaceHelpers.h"
#include "race/RaceSettings.h"
#include "race/RaceSim.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vlrace;

namespace {

// The course has 742 segments, and the second half repeats the first backwards: segment s equals
// segment 741 - s. An index outside 0 to 741 reads as 0, so callers can look past either end.
TEST(AqueductChannelTest, LayoutAndMirroredHalf) {
    AqueductChannel ch;
    BuildAqueductChannel(ch);
    EXPECT_EQ(ch.At(371), ch.At(370));
    EXPECT_EQ(ch.At(741), ch.At(0));
    for (int j = 0; j <= 370; ++j)
        ASSERT_EQ(ch.At(371 + j), ch.At(370 - j)) << j;
    EXPECT_EQ(ch.At(-1), 0);
    EXPECT_EQ(ch.At(742), 0);
    EXPECT_EQ(ch.At(100000), 0);

    EXPECT_TRUE(ch.At(342) & ChannelFlag::finish);
    // Masking with both panel bits shows that a low panel takes the place of the full one and
    // isn't added to it.
    EXPECT_EQ(ch.At(137) & (ChannelFlag::leftPanel | ChannelFlag::leftLowPanel), ChannelFlag::leftLowPanel);
    EXPECT_EQ(ch.At(281) & (ChannelFlag::leftPanel | ChannelFlag::leftLowPanel), ChannelFlag::leftLowPanel);
    EXPECT_EQ(ch.At(136) & (ChannelFlag::rightPanel | ChannelFlag::rightLowPanel),
              ChannelFlag::rightLowPanel);
    EXPECT_EQ(ch.At(280) & (ChannelFlag::rightPanel | ChannelFlag::rightLowPanel),
              ChannelFlag::rightLowPanel);
    EXPECT_TRUE(ch.At(17) & ChannelFlag::leftPanel);
    EXPECT_TRUE(ch.At(16) & ChannelFlag::rightPanel);
    // Segments 3..6 are a stripe gap, and the joint at 1 and 7 adds to what is there.
    EXPECT_EQ(ch.At(3), ChannelFlag::stripeGap);
    EXPECT_EQ(ch.At(7), ChannelFlag::joint);
    EXPECT_EQ(ch.At(4), ChannelFlag::stripeGap | ChannelFlag::block);
    EXPECT_EQ(ch.At(124), ChannelFlag::pillars | ChannelFlag::stripeGap);
    EXPECT_TRUE(ch.At(5) & ChannelFlag::leftPicture);
    EXPECT_TRUE(ch.At(358) & ChannelFlag::rightPicture);
    EXPECT_TRUE(IsCrashRoadFlag(ch.At(4)));
    EXPECT_TRUE(IsCrashRoadFlag(ch.At(124)));
    EXPECT_FALSE(IsCrashRoadFlag(ch.At(342)));

    RoadArrays roads;
    // Two arrays are made dirty first, so the loop shows that clearing really writes and doesn't
    // just find zeros.
    roads.flags[5] = 3;
    roads.rightBank[1119] = -7;
    ClearRoadArrays(roads);
    for (const RoadArray* a : roads.All())
        for (int16_t v : *a)
            ASSERT_EQ(v, 0);
}

TEST(AqueductChannelTest, SlopeRecord) {
    const AqueductSlopeRecord centre = AqueductSlope(2400);
    // Values joined with OR give 0 only if every one of them is 0, so one check covers the five
    // fields.
    EXPECT_EQ(centre.rise | centre.roll | centre.slide | centre.offsets[0] | centre.offsets[3], 0);
    EXPECT_FALSE(centre.far);

    const AqueductSlopeRecord left = AqueductSlope(1300);
    EXPECT_TRUE(left.far);
    EXPECT_EQ(left.rise, 180);
    EXPECT_EQ(left.roll, 48);
    EXPECT_EQ(left.slide, 40);
    // As 1500 is 90 up the wall, its foot is at 1590 and 1300 is 290 up. The rise accounts for 180
    // of that, and the remaining 110 is the term seen in the offsets.
    const int leftOffsets[6] = {158 + 110, 45 + 110, 45, 110, 110, 45};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(left.offsets[i], leftOffsets[i]) << i;

    const AqueductSlopeRecord low = AqueductSlope(1500); // 90 up the left wall
    EXPECT_FALSE(low.far);
    EXPECT_EQ(low.rise, 90);
    EXPECT_EQ(low.slide, 15);

    const AqueductSlopeRecord right = AqueductSlope(3000); // 200 up the right wall
    EXPECT_TRUE(right.far);
    EXPECT_EQ(right.rise, 136);
    EXPECT_EQ(right.roll, -30) << "the division truncates toward zero";
    EXPECT_EQ(right.slide, -40);
    // This is 64, which is also what remains of the 200 up the wall after the rise of 136. The
    // offsets come to 166, -272, -472, -38, -272 and 38.
    const int f = 3520 - 3456;
    const int rightOffsets[6] = {102 + f, -272, -408 - f, -102 + f, -272, 102 - f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(right.offsets[i], rightOffsets[i]) << i;
    EXPECT_EQ(AqueductSlope(2800).rise, 0) << "the right wall starts above 2800";
}

// The return value is the number of spans written. If the array can't take the whole set, the
// result is 0 and not a partial list: pillars need two places and get nothing with one.
TEST(AqueductGeometryTest, ObstaclesAndFootprints) {
    LateralSpan spans[2];
    EXPECT_EQ(ObstacleSpans(ChannelFlag::block, spans, 2), 1);
    EXPECT_EQ(spans[0].low, 1786);
    EXPECT_EQ(spans[0].high, 3014);
    EXPECT_EQ(ObstacleSpans(ChannelFlag::pillars, spans, 2), 2);
    EXPECT_EQ(spans[1].low, 3026);
    EXPECT_EQ(ObstacleSpans(ChannelFlag::pillars, spans, 1), 0);
    EXPECT_EQ(ObstacleSpans(ChannelFlag::block, spans, 0), 0);
    EXPECT_EQ(ObstacleSpans(ChannelFlag::joint, spans, 2), 0);

    // The block spans 1786 to 3014, but the car hits it from 1627 to 3094, that is 159 below the
    // low edge and 80 above the high one. The car's position is therefore not the middle of its
    // footprint. At 2400 it passes between the pillars, while a block there is hit.
    const struct {
        int flags, lateral;
        bool hit;
    } obstacles[] = {
        {ChannelFlag::block, 2400, true},    {ChannelFlag::pillars, 2400, false},
        {ChannelFlag::block, 1626, false},   {ChannelFlag::block, 1627, true},
        {ChannelFlag::block, 3094, true},    {ChannelFlag::block, 3095, false},
        {ChannelFlag::pillars, 1600, true},  {ChannelFlag::pillars, 3100, true},
        {ChannelFlag::pillars, 1900, false}, {ChannelFlag::block, 100, false},
        {ChannelFlag::block, 9000, false},
    };
    for (const auto& c : obstacles)
        EXPECT_EQ(HitsObstacle(c.flags, c.lateral), c.hit) << c.flags << " at " << c.lateral;

    // Low panels reach further towards the middle than full ones: 1520 and 3200 hit a low panel
    // but clear a full one. There is no outer limit, so 1000 and 9999 still hit.
    const struct {
        int flags, lateral;
        bool hit;
    } panels[] = {
        {ChannelFlag::leftPanel, 1450, true},
        {ChannelFlag::leftPanel, 1520, false},
        {ChannelFlag::leftLowPanel, 1520, true},
        {ChannelFlag::leftLowPanel, 1561, false},
        {ChannelFlag::leftPanel, 1000, true},
        {ChannelFlag::rightPanel, 3261, true},
        {ChannelFlag::rightPanel, 3200, false},
        {ChannelFlag::rightLowPanel, 3200, true},
        {ChannelFlag::rightLowPanel, 3160, false},
        {ChannelFlag::rightPanel, 9999, true},
        {0, 1450, false},
    };
    for (const auto& c : panels)
        EXPECT_EQ(HitsWallPanel(c.flags, c.lateral), c.hit) << c.flags << " at " << c.lateral;
}

// The side is also the direction back to the channel: +1 at the low rim moves the car by +40 a
// step, and -1 at the high rim by -40.
TEST(AqueductGeometryTest, RimsAndTumbles) {
    EXPECT_EQ(RimSide(1190), 1);
    EXPECT_EQ(RimSide(1191), 0);
    EXPECT_EQ(RimSide(3044), 0);
    EXPECT_EQ(RimSide(3045), -1);

    TumbleStep steps[10];
    ASSERT_EQ(MakeTumble(+1, 120, 30, steps, 10), 9);
    const int bounces[8] = {0, 20, 40, 60, 80, 60, 40, 20};
    // Eight steps turn the car by 32 each, 256 in total, while the bounce climbs to 80 at the
    // fifth step and falls again. The heading changes against its own sign: 30 gives -5 a step,
    // and -13 gives 2 below.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(steps[i].roll, 32 * (i + 1));
        EXPECT_EQ(steps[i].lateral, 40);
        EXPECT_EQ(steps[i].bounce, bounces[i]);
        EXPECT_EQ(steps[i].heading, -5);
    }
    // The ninth step is all zeros, so the car ends the tumble level and on the ground.
    EXPECT_EQ(steps[8].roll | steps[8].lateral | steps[8].bounce | steps[8].heading, 0);

    ASSERT_EQ(MakeTumble(-1, 60, -13, steps, 10), 9);
    EXPECT_EQ(steps[0].roll, -34);
    EXPECT_EQ(steps[1].roll, -68);
    EXPECT_EQ(steps[0].lateral, -40);
    EXPECT_EQ(steps[2].bounce, 20);
    EXPECT_EQ(steps[0].heading, 2);

    // A short array cuts the sequence off without an error. With 8 places the zero step is lost,
    // so a caller that wants the car level at the end needs room for 9.
    EXPECT_EQ(MakeTumble(+1, 120, 0, steps, 8), 8) << "no room for the closing step";
    EXPECT_EQ(MakeTumble(+1, 120, 0, steps, 3), 3);
    EXPECT_EQ(MakeTumble(0, 120, 0, steps, 10), 0);
    EXPECT_EQ(MakeTumble(1, 120, 0, steps, 0), 0);
    // At 30 there is no full tumble, just one step that leans the opposite way to the rolls above
    // and lifts the car by 10.
    ASSERT_EQ(MakeTumble(+1, 30, 0, steps, 10), 1);
    EXPECT_EQ(steps[0].roll, -6);
    EXPECT_EQ(steps[0].bounce, 10);
    ASSERT_EQ(MakeTumble(-1, 30, 0, steps, 10), 1);
    EXPECT_EQ(steps[0].roll, 6);
}

TEST(RaceHelpersTest, SmallRules) {
    EXPECT_EQ(FuelNeededForRace(0), 7);
    EXPECT_EQ(FuelNeededForRace(2), 17);
    EXPECT_EQ(FuelNeededForRace(4), 12);
    EXPECT_EQ(FuelNeededForRace(1), 0);
    EXPECT_TRUE(IsGrudgeNightDay(3));
    EXPECT_TRUE(IsGrudgeNightDay(10));
    // Days 3 and 10 are seven apart, and so are -4 and 3, but in C++ -4 % 7 is -4, so a plain
    // remainder doesn't match 3 for a negative day.
    EXPECT_FALSE(IsGrudgeNightDay(-4));
    EXPECT_FALSE(IsGrudgeNightDay(4));
    EXPECT_EQ(ScrapValue(250), 44);
    EXPECT_EQ(JunkValue(999), 399);
    EXPECT_EQ(WreckRepairSpread(60), 20);
    EXPECT_EQ(WreckRepairSpread(61), 40);
    EXPECT_EQ(TireWearAddend(0, false, 5), 305);
    EXPECT_EQ(TireWearAddend(0, true, 5), 705);
    EXPECT_EQ(TireWearAddend(2, false, 5), 205);
    EXPECT_EQ(TireWearAddend(1, true, 5), 405);
    // Positions of 100 and 5000 are replaced by the limits 1380 and 3420 before the 160 is taken
    // off, giving 1230 and 3260.
    EXPECT_EQ(AqueductScreenX(100, 10), 10 + 1380 - 160);
    EXPECT_EQ(AqueductScreenX(5000, 0), 3420 - 160);
    EXPECT_EQ(AqueductOffsetDown(1300), 1190);
    EXPECT_EQ(AqueductOffsetUp(3044), 3564);
    // Slots are overwritten whatever they held, including the one at 0.
    std::array<int, 4> record{1, 2, 3, 0};
    RaceSimDefaultTireClasses(record);
    EXPECT_EQ(record, (std::array<int, 4>{4, 4, 4, 4}));

    // 280 - (2400 + 5 - ((4 * 10) >> 2) - 2300) / 10
    EXPECT_EQ(MirrorX(2400, 10, 2300, 4), 280 - 9);
    EXPECT_EQ(MirrorXDos(2400, 10, 2300, 4), 280 - 9);
    // The rounding term is half the depth, so at depth 1 it is 0 and the sum is 2400 + 0 - ((4 *
    // 1) >> 2) - 2300 = 99.
    EXPECT_EQ(MirrorX(2400, 0, 2300, 4), 280 - 99) << "depth 0 counts as 1";
    // The heading product wraps at 16 bits: 1000 * 40 = 40000 -> -25536.
    EXPECT_EQ(MirrorX(0, 40, 0, 1000), static_cast<int16_t>(280 - static_cast<int16_t>(20 + 6384) / 40));
    // The last argument is multiplied by the depth, 1 * 10 here. The first result is 115 / 10 + 36
    // = 47. MirrorYDos has no half-depth term and takes its base height as an argument: 210 / 10 +
    // 36 = 57.
    EXPECT_EQ(MirrorY(10, 2000, 1), (2000 + 10 + 5 - 1900) / 10 + 36);
    EXPECT_EQ(MirrorYDos(10, 2000, 1, 1800), (2000 + 10 - 1800) / 10 + 36);
    EXPECT_EQ(MirrorY(0, 1900, 3), 3 + 36);
}

// The aqueduct race in the simulation: holding at obstacles, wall panels, the block reported
// by the view and going over a rim.
class AqueductRaceTest : public ::testing::Test {
  protected:
    // The simulation gets plain pointers to the road and the channel. Calling this a second time
    // replaces the road, so Init has to follow with the new pointer before the next step. The
    // collected crash lines are not cleared here.
    void SetUp() override {
        ResetRaceSettings();
        ResetCarTables();
        road = std::make_unique<RoadArrays>();
        BuildAqueductChannel(channel);
        SetCrashLogSink([this](const std::string& line) { lines.push_back(line); });
        sim.Init(road.get(), kSimAqueduct, kDefaultCarProfile, kDefaultCarProfile, 3, false);
        sim.SetChannel(&channel);
        sim.StartCruiseAt(50);
    }
    void TearDown() override { SetCrashLogSink(nullptr); }
    // The speed is set one higher than asked because the tick works with one less: StepAt(0, ...)
    // produces a crash line with speed=0.
    void StepAt(int speed, int lateral) {
        sim.MutablePlayer().speed = static_cast<int16_t>(speed + 1);
        sim.MutablePlayer().lateral = static_cast<int16_t>(lateral);
        sim.Step(0, 1.0f);
    }

    // Members are destroyed in reverse order, so the simulation goes before the channel and the
    // road it points to.
    std::unique_ptr<RoadArrays> road;
    AqueductChannel channel;
    RaceSim sim;
    std::vector<std::string> lines;
};

// At speed 40 the car moves 3 eighths of a segment a tick, from 73 and 6 eighths to 74 and 1. A
// hold replaces that move with a single eighth, 6 to 7, and a speed step of 0. The tick after a
// hold is free, so the car creeps up to the block and is not stopped for good.
TEST_F(AqueductRaceTest, CarIsHeldBeforeABlockOnEveryOtherTick) {
    sim.PlacePlayer(73, 6, 0, 2400, 0); // the block is at 76
    StepAt(40, 2400);
    EXPECT_FALSE(sim.HeldThisTick()) << "the first tick after set-up only arms the check";
    EXPECT_EQ(sim.Player().segment, 74);
    EXPECT_EQ(sim.Player().eighth, 1);
    sim.MutablePlayer().eighth = 6;
    StepAt(40, 2400);
    EXPECT_TRUE(sim.HeldThisTick());
    EXPECT_EQ(sim.Player().segment, 74);
    EXPECT_EQ(sim.Player().eighth, 7);
    EXPECT_EQ(sim.Player().speedStep, 0);
    StepAt(40, 2400);
    EXPECT_FALSE(sim.HeldThisTick()) << "after a hold the next tick moves on";
    EXPECT_EQ(sim.Player().segment, 75);
    EXPECT_FALSE(sim.IsRaceOver());
    // The tick before this one moved freely, so the check is active again. The car passes because
    // 1500 is below 1627, where the block begins to be hit.
    sim.PlacePlayer(74, 6, 0, 1500, 0);
    StepAt(40, 1500); // beside the block the car passes
    EXPECT_FALSE(sim.HeldThisTick());
    EXPECT_EQ(sim.Player().segment, 75);
}

// Segment 17 has a full left panel, and 1450 is within its reach even at speed 0.
TEST_F(AqueductRaceTest, WallPanelsAndReportedBlocksCrash) {
    sim.PlacePlayer(17, 0, 0, 1450, 0);
    StepAt(0, 1450);
    EXPECT_TRUE(sim.IsCrashed());
    EXPECT_TRUE(lines.empty()) << "a wall panel writes no crash line";

    // Starting again gives a simulation that hasn't crashed. Here the crash comes from the
    // reported hit alone, with the car in the middle of the channel, and it does write a line.
    SetUp();
    sim.PlacePlayer(30, 0, 0, 2400, 0);
    sim.SetAqueductBlockHit(true);
    StepAt(0, 2400);
    EXPECT_TRUE(sim.IsCrashed());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Crash: aqueduct block seg=30 lateral=2400 speed=0 edges=1500..3300\n");
}

// 1150 is beyond the low rim at 1190, so this tick starts the tumble but doesn't end the race. The
// nine steps are played in the ticks that follow.
TEST_F(AqueductRaceTest, OverTheRimTumblesThenCrashes) {
    sim.PlacePlayer(30, 0, 0, 1150, 0);
    StepAt(60, 1150);
    EXPECT_TRUE(sim.TumblePlaying());
    EXPECT_FALSE(sim.IsRaceOver());
    int ticks = 0;
    int lateral = sim.Player().lateral;
    // The limit of 20 ends the loop if the race is never declared over, and the tick count below
    // then fails.
    while (!sim.IsRaceOver() && ticks < 20) {
        sim.MutablePlayer().speed = 61;
        sim.Step(0, 1.0f);
        ++ticks;
        // The closing step has no sideways movement, so the 40 is expected just on the eight ticks
        // before it, 320 in total.
        if (!sim.IsRaceOver()) {
            EXPECT_EQ(sim.Player().lateral, lateral + 40);
            lateral = sim.Player().lateral;
        }
    }
    EXPECT_EQ(ticks, 9) << "eight tumble steps and the closing one";
    EXPECT_TRUE(sim.IsCrashed());
    EXPECT_EQ(sim.TumbleRoll(), 0);
    EXPECT_TRUE(lines.empty());
}

// The movement is the slide of the slope record for the position: +15 at 1500 and -40 at 3000,
// both towards the middle. It works at speed 0 too, and being on a wall doesn't count as off the
// road.
TEST_F(AqueductRaceTest, WallsSlideTheCarBackDown) {
    sim.PlacePlayer(30, 0, 0, 1500, 0);
    StepAt(0, 1500);
    EXPECT_EQ(sim.Player().lateral, 1515);
    StepAt(0, 3000);
    EXPECT_EQ(sim.Player().lateral, 2960);
    EXPECT_FALSE(sim.Player().offRoad);
}

} // namespace
