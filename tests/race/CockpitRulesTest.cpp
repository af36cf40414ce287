/*
 * Checks the small rules behind the cockpit's moving parts and pictures: swinging dice, shifter
 * hand, steering marker, mirror glass, clock, crash pictures and the cache of painted pictures.
 * The animations keep their state in a struct that the caller owns and passes in with the elapsed
 * seconds, so the tests can step time exactly. The mirror test works on real bitmaps and captures
 * the log, and the rest compare plain return values.
 */
#include "race/CockpitRules.h"

#include "gfx/Bitmap.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(CockpitRulesTest, DiceSwingThroughTheirFramesAndStopOnlyAtRest) {
    // Frames are numbered outward from rest, first one side and then the other: a negative swing
    // gives its size, a positive one gives swing + 2.
    EXPECT_EQ(DiceFrameForSwing(-2), 2);
    EXPECT_EQ(DiceFrameForSwing(-1), 1);
    EXPECT_EQ(DiceFrameForSwing(0), 0);
    EXPECT_EQ(DiceFrameForSwing(1), 3);
    EXPECT_EQ(DiceFrameForSwing(2), 4);

    // Moving straight: 0, 1, 2, then back down to -2 and up again, one step per 130 ms.
    DiceState dice;
    std::vector<int> swings;
    for (int i = 0; i < 9; ++i) {
        StepDice(dice, 0.13f, true, 0);
        swings.push_back(dice.swing);
    }
    EXPECT_EQ(swings, (std::vector<int>{1, 2, 1, 0, -1, -2, -1, 0, 1}));

    // Steering left narrows the range to -1..2: the dice turn at -1.
    DiceState left;
    left.swing = 0;
    left.direction = -1;
    // The first step reaches -1 and turns there, the second returns to 0. With the full range the
    // dice would be at -2 by now.
    StepDice(left, 0.13f, true, -5);
    StepDice(left, 0.13f, true, -5);
    EXPECT_EQ(left.swing, 0) << "turned at -1";

    // Standing still the dice swing back to 0 and stay there; a short frame does nothing.
    DiceState rest;
    rest.swing = 2;
    rest.direction = -1;
    // Time left over is kept between calls: 0.1 s is too short for a step, but the next 0.04 s
    // brings the sum past 0.13 and the swing drops from 2 to 1, frame 3.
    EXPECT_EQ(StepDice(rest, 0.1f, false, 0), 4);
    EXPECT_EQ(StepDice(rest, 0.04f, false, 0), 3);
    StepDice(rest, 0.13f, false, 0);
    EXPECT_EQ(rest.swing, 0);
    EXPECT_EQ(StepDice(rest, 1.0f, false, 0), 0);
    // Time spent at rest is not saved up, so the dice do not rush through several steps when the
    // car moves off.
    EXPECT_EQ(rest.timer, 0.0f);
}

TEST(CockpitRulesTest, ShiftFromNeutralToFirstTakesFourSteps) {
    const int first = ShifterTargetPosition(false, 1, false);
    EXPECT_EQ(first, 1);
    ShifterAnim anim;
    EXPECT_TRUE(StepShifter(anim, 0.0f, first, false)) << "the hand leaves the wheel";
    struct Seen {
        int state, position, knob;
    };
    // The first entry is the state right after the call with no elapsed time. Position runs ahead
    // during the move, while the knob keeps its old place until the hand is done.
    std::vector<Seen> seen{{anim.state, anim.position, anim.knob}};
    bool handBack = false;
    for (int i = 0; i < 4; ++i) {
        handBack = StepShifter(anim, 0.13f, first, false);
        seen.push_back({anim.state, anim.position, anim.knob});
    }
    EXPECT_TRUE(handBack);
    const std::vector<std::array<int, 3>> expected = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {3, 1, 0}, {0, 1, 1}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].state, expected[i][0]);
        EXPECT_EQ(seen[i].position, expected[i][1]);
        EXPECT_EQ(seen[i].knob, expected[i][2]);
    }
}

TEST(CockpitRulesTest, ShifterTablesAndFreeze) {
    // Gears do not map to consecutive positions: 1, 2, 3 and 4 sit at 1, 3, 6 and 8, and the hand
    // passes through those between.
    EXPECT_EQ(ShifterTargetPosition(false, 0, false), 0);
    EXPECT_EQ(ShifterTargetPosition(false, 2, false), 3);
    EXPECT_EQ(ShifterTargetPosition(false, 3, false), 6);
    EXPECT_EQ(ShifterTargetPosition(false, 4, false), 8);
    EXPECT_EQ(ShifterTargetPosition(false, 9, false), 8) << "gear clamped";
    EXPECT_EQ(ShifterTargetPosition(true, 2, true), 2);
    EXPECT_EQ(ShifterTargetPosition(true, 2, false), 0);
    EXPECT_EQ(ShifterKnobOffset(false, 8).x, 31);
    EXPECT_EQ(ShifterKnobOffset(false, 8).y, 29);
    EXPECT_EQ(ShifterKnobOffset(true, 2).y, 34);
    EXPECT_EQ(ShifterKnobOffset(true, 3).x, 0) << "outside the automatic's table";

    // A shift going down runs backwards; a crash puts the knob on the target at once.
    ShifterAnim anim;
    anim.knob = 8;
    StepShifter(anim, 0.0f, 6, false);
    EXPECT_EQ(anim.step, -1);
    // 0.26 s pays for two steps: one to get the hand under way, one to move it from 8 to 7.
    StepShifter(anim, 0.26f, 6, false);
    EXPECT_EQ(anim.position, 7) << "at most what the time allows, several steps in one frame";
    EXPECT_FALSE(StepShifter(anim, 0.0f, 3, true));
    EXPECT_EQ(anim.state, 0);
    EXPECT_EQ(anim.knob, 3);
}

TEST(CockpitRulesTest, SteeringMarkerDropsWithTheSteering) {
    EXPECT_EQ(SteeringMarkerDrop(0), 0);
    EXPECT_EQ(SteeringMarkerDrop(-5), 1);
    // The sign of the steering is ignored and the drop ends at 13, so -400 gives the same as 24.
    EXPECT_EQ(SteeringMarkerDrop(12), 3);
    EXPECT_EQ(SteeringMarkerDrop(24), 13);
    EXPECT_EQ(SteeringMarkerDrop(-400), 13);
}

std::unique_ptr<Bitmap> Opaque(int w, int h) {
    auto bitmap = std::make_unique<Bitmap>(w, h, 32);
    // The fill has no zero channel, so a pixel that reads 0 can only have been cut.
    SDL_FillRect(bitmap->GetSurface(), nullptr, 0xFF112233);
    return bitmap;
}

Uint32 PixelAt(const Bitmap& b, int x, int y) {
    const SDL_Surface* s = b.GetSurface();
    // The pitch counts bytes, so the row is found on a byte pointer before the cast. This holds
    // for 32-bit surfaces only, and the coordinates are not checked.
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

TEST(CockpitRulesTest, DoorMirrorGlassIsCutFromTheDashboard) {
    // A 100-row dashboard has its glass in rows 11..26.
    EXPECT_EQ(DoorMirrorGlassRow(0, 100), 11);
    EXPECT_EQ(DoorMirrorGlassRow(15, 100), 26);
    auto dash = Opaque(320, 100);
    EXPECT_TRUE(CutDoorMirrorGlass(*dash));
    EXPECT_EQ(PixelAt(*dash, 7, 11), 0u);
    EXPECT_EQ(PixelAt(*dash, 34, 11), 0u);
    EXPECT_NE(PixelAt(*dash, 35, 11), 0u) << "row 0 ends at column 34";
    EXPECT_EQ(PixelAt(*dash, 35, 12), 0u);
    EXPECT_EQ(PixelAt(*dash, 32, 26), 0u);
    EXPECT_NE(PixelAt(*dash, 33, 26), 0u);
    EXPECT_NE(PixelAt(*dash, 6, 20), 0u);
    EXPECT_NE(PixelAt(*dash, 20, 10), 0u);
    EXPECT_NE(PixelAt(*dash, 20, 27), 0u);

    // Too low a picture: the first row falls above it, the error is logged, nothing is cut.
    testsupport::LogCapture log;
    auto shallow = Opaque(320, 80);
    EXPECT_FALSE(CutDoorMirrorGlass(*shallow));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "Driving: door mirror glass row 0 falls outside"), 1);
    // Too narrow: the rows done before the first that does not fit stay cut.
    auto narrow = Opaque(35, 100);
    EXPECT_FALSE(CutDoorMirrorGlass(*narrow));
    EXPECT_EQ(PixelAt(*narrow, 10, 11), 0u);
    EXPECT_NE(PixelAt(*narrow, 10, 12), 0u);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "row 1 falls outside"), 1);
}

TEST(CockpitRulesTest, ClockHands) {
    // Midnight of the game clock: hour number ((0 / 2) + 20) % 12 + 1 = 9.
    EXPECT_EQ(ClockHandAngles(0).hour, 90 - 270);
    EXPECT_EQ(ClockHandAngles(0).minute, 90);
    // 300 ticks an hour, 5 a minute: 1:30 -> hour number 9, minute 30.
    const ClockAngles half = ClockHandAngles(300 + 150);
    EXPECT_EQ(half.minute, 90 - 180);
    // The hour hand also creeps half a degree per minute: 30 minutes take off 15 more.
    EXPECT_EQ(half.hour, 90 - 270 - 15);
    EXPECT_TRUE(IsNearAxis(90));
    EXPECT_TRUE(IsNearAxis(-185));
    EXPECT_TRUE(IsNearAxis(171));
    EXPECT_FALSE(IsNearAxis(45));
    // -100 is 10 degrees from -90 and already too far, while 171 is 9 from 180 and still near.
    EXPECT_FALSE(IsNearAxis(-100));
    EXPECT_EQ(ClockHandPoint(100, 50, 0, 10).x, 110);
    // Screen rows grow downward, so pointing up subtracts from y: 50 - 10 = 40.
    EXPECT_EQ(ClockHandPoint(100, 50, 90, 10).y, 40);
}

TEST(CockpitRulesTest, DosCrashPicturesNeedMoreThan90Mph) {
    const DosCrashPicture* pictures = DosCrashPictures(false);
    EXPECT_EQ(pictures[0].picture, 1264);
    EXPECT_EQ(DosCrashPictures(true)[2].picture, 2053);
    const int dueAt[3] = {285, 457, 514};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(DosCrashPictureDue(pictures[i].delay, dueAt[i] - 1, 95.0f));
        EXPECT_TRUE(DosCrashPictureDue(pictures[i].delay, dueAt[i], 95.0f));
        // The speed limit is strict: at exactly 90 the picture is not due however long the wait.
        EXPECT_FALSE(DosCrashPictureDue(pictures[i].delay, 5000, 90.0f));
    }
}

TEST(CockpitRulesTest, PaintedPicturesAreMadeOncePerPaint) {
    CockpitPictureCache cache;
    std::vector<int> made;
    // Records each call, so the list shows when the cache really asked for a picture and when it
    // answered from memory.
    auto maker = [&made](int id) -> std::unique_ptr<Bitmap> {
        made.push_back(id);
        if (id == 9)
            return nullptr;
        return std::make_unique<Bitmap>(2, 2, 32);
    };
    Bitmap* first = cache.Get(2013, 3, maker);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Get(2013, 3, maker), first);
    EXPECT_EQ(cache.Get(9, 3, maker), nullptr);
    EXPECT_EQ(cache.Get(9, 3, maker), nullptr);
    EXPECT_EQ(made, (std::vector<int>{2013, 9})) << "a missing picture is not tried again";
    cache.Get(2013, 4, maker);
    EXPECT_EQ(made.back(), 2013) << "a new paint makes the picture again";
    EXPECT_EQ(cache.Size(), 1u) << "the old paint's pictures are gone";
}

} // namespace
