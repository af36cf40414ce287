// The race tables read from the games' executables (needles, roadside objects, game 2's dials
// and aqueduct tables), the angle helpers, and the opponent's queries in the aqueduct.
#include "race/RaceTables.h"
#include "race/AqueductChannel.h"
#include "race/AqueductGeometry.h"
#include "race/RaceExeTables.h"
#include "race/Vl2Gauges.h"
#include "support/LogCapture.h"
#include "support/RaceExeWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using testsupport::MakeRaceExe;
using testsupport::RaceExeWriter;

namespace {

// Feeds generated executable images, whole and damaged in one place, to the table loaders, and
// checks what Sine, AqueductShapeFrame, GetAqueductStars and the dial and roadside readers give
// afterwards. The sine, shape and star loaders change tables shared by the whole program, so the
// fixture resets the aqueduct tables before and after each test, and a rejected image must bring
// the built-in values back. The needle and roadside loaders return their result instead, and the
// gauges keep theirs in the object. The tests at the end use no fixture: they call the opponent's
// functions with plain numbers and a hand-filled channel.
class RaceTablesTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetAqueductTables(); }
    void TearDown() override { ResetAqueductTables(); }
    testsupport::LogCapture log;
};

TEST_F(RaceTablesTest, SineAndAngles) {
    EXPECT_EQ(Sine(0), 0);
    EXPECT_EQ(Sine(90), 255) << "the computed table stops at 255";
    EXPECT_EQ(Sine(360), 0);
    // Values are the sine times 256, cut off at 255: 30 degrees gives 128, while 90 degrees would
    // give 256 and is held at 255 so that it fits a byte.
    EXPECT_EQ(Sine(30), 128);
    EXPECT_EQ(Sine(-30), -128);
    EXPECT_EQ(Sine(150), 128);
    EXPECT_EQ(Sine(210), -128);
    EXPECT_EQ(Sine(330), -128);
    EXPECT_EQ(Sine(450), 255) << "one turn taken off";
    EXPECT_EQ(Sine(-400), -Sine(40));
    // Taking one turn off 800 leaves 440, which is still outside a full turn, so the answer is 0
    // and not the sine of 80.
    EXPECT_EQ(Sine(800), 0) << "beyond two turns: 0";
    EXPECT_EQ(Sine(180 + 90), -255);

    // Sums wrap only once they reach a full turn, and they keep their sign: 370 becomes 10, but
    // -370 becomes -10 and not 350.
    EXPECT_EQ(AngleAdd(350, 20), 10);
    EXPECT_EQ(AngleAdd(-350, -20), -10);
    EXPECT_EQ(AngleAdd(359, 0), 359);
    EXPECT_EQ(AngleAdd(-359, 0), -359);

    // Angle 0 scales by 255/256 about the centre; 90 turns (x, y) into (y, -x).
    const Transform flat = MakeTransform(160, 46, 0);
    EXPECT_EQ(flat.sin, 0);
    EXPECT_EQ(flat.cos, 255);
    // An offset of 256 from the centre shows the scale: 256 * 255 / 256 = 255, one short of the
    // full offset on each axis.
    const ScreenPoint a = Rotate(flat, 160 + 256, 46 - 256);
    EXPECT_EQ(a.x, 160 + 255);
    EXPECT_EQ(a.y, 46 - 255);
    const ScreenPoint b = Rotate(MakeTransform(0, 0, 90), 256, 0);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, -255);
}

TEST_F(RaceTablesTest, SineTableFromTheExecutable) {
    std::vector<unsigned char> exe = MakeRaceExe(true);
    EXPECT_TRUE(LoadSineTable(exe));
    EXPECT_EQ(Sine(90), 255);

    // A table of its own (topping out at 250) is taken as it stands.
    for (std::size_t a = 0; a <= 90; ++a)
        exe[RaceExeWriter::kSineOffset + a] =
            std::min<unsigned char>(exe[RaceExeWriter::kSineOffset + a], 250);
    // Clipping a sine table at 250 leaves a run of equal entries near 90 degrees, so the loader
    // must accept equal neighbours and refuse only a fall. It also fixes 250 as a last entry that
    // is still good enough.
    EXPECT_TRUE(LoadSineTable(exe));
    EXPECT_EQ(Sine(90), 250);

    // Each row damages one thing: a value of 0 or more is written at the given position, -1 leaves
    // the bytes alone, and then the image is brought to the given size. The 1 written at entry 40
    // falls below the entries before it, and the 249 at entry 90 misses the lowest accepted end by
    // one.
    const struct {
        const char* name;
        std::size_t at;
        int value;
        std::size_t size;
    } broken[] = {
        {"one byte short", 0, -1, 261298},
        {"not rising", RaceExeWriter::kSineOffset + 40, 1, 270000},
        {"not starting at 0", RaceExeWriter::kSineOffset, 3, 270000},
        {"ending below 250", RaceExeWriter::kSineOffset + 90, 249, 270000},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bad = exe; // tops out at 250, which would show if taken
        if (c.value >= 0)
            bad[c.at] = static_cast<unsigned char>(c.value);
        bad.resize(c.size);
        EXPECT_FALSE(LoadSineTable(bad));
        // A refused table doesn't leave the previous one in force: the 250 taken from the good
        // image before the loop must be gone.
        EXPECT_EQ(Sine(90), 255) << "the computed table is back";
        EXPECT_EQ(Sine(45), 181);
    }
}

TEST_F(RaceTablesTest, AqueductPictureTable) {
    // Kinds 0 to 8 map to pictures 274 to 282. A kind outside that range gets the first picture,
    // so the caller still has an id to draw with.
    EXPECT_EQ(AqueductShapeId(0), 274);
    EXPECT_EQ(AqueductShapeId(8), 282);
    EXPECT_EQ(AqueductShapeId(9), 274);
    EXPECT_EQ(AqueductShapeId(-1), 274);
    EXPECT_EQ(AqueductShapeFrame(0, 0), (AqueductFrameRect{0, 88, 85, 12}));
    EXPECT_EQ(AqueductShapeFrame(8, 6), (AqueductFrameRect{0, 16, 4, 3}));
    // Unlike the picture id, a frame outside kinds 0 to 8 or frames 0 to 6 doesn't fall back to
    // the first one but gives an empty rectangle.
    EXPECT_EQ(AqueductShapeFrame(9, 0), AqueductFrameRect{});
    EXPECT_EQ(AqueductShapeFrame(0, 7), AqueductFrameRect{});

    std::vector<unsigned char> exe = MakeRaceExe(true);
    exe[RaceExeWriter::kShapeOffset + 10] = 9; // kind 0, frame 0, x
    EXPECT_TRUE(LoadAqueductShapeTable(exe));
    EXPECT_EQ(AqueductShapeFrame(0, 0).x, 9);

    std::vector<unsigned char> wrongId = exe;
    // Records are 38 bytes long and begin with the picture id, high byte first. Kind 4 has id 278,
    // which is 0x0116; setting its second byte to 0x20 makes it 0x0120, or 288. The loader
    // compares the ids with the expected ones, which guards against reading some other data as the
    // table.
    wrongId[RaceExeWriter::kShapeOffset + 38 * 4 + 1] = 0x20; // kind 4 says 288
    EXPECT_FALSE(LoadAqueductShapeTable(wrongId));
    EXPECT_EQ(AqueductShapeFrame(0, 0).x, 0) << "the built-in table is back";
    // Loading the good image again makes the x of 9 current, so the 0 after the shortened image
    // shows a reset and not a leftover from the failure before.
    EXPECT_TRUE(LoadAqueductShapeTable(exe));
    std::vector<unsigned char> shortExe(exe.begin(), exe.begin() + 92869);
    EXPECT_FALSE(LoadAqueductShapeTable(shortExe));
    EXPECT_EQ(AqueductShapeFrame(0, 0).x, 0);
}

TEST_F(RaceTablesTest, StarTable) {
    std::vector<unsigned char> exe = MakeRaceExe(true);
    EXPECT_TRUE(LoadAqueductStarTable(exe));
    EXPECT_EQ(GetAqueductStars().mirror[6], (StarPoint{280, -5}));

    // The list column picks main, bright main, mirror or bright mirror stars, in that order. The
    // rows probe the limits from both sides: a main star may lie at x 319 and y 60 but not at 320
    // or 61, and a mirror star may go up to y -16 but not -17.
    const struct {
        const char* name;
        std::size_t list;
        int x, y;
        bool good;
    } cases[] = {
        {"main star at the right edge", 0, 319, 60, true},
        {"main star past the right edge", 0, 320, 10, false},
        {"main star below the view", 1, 10, 61, false},
        {"main star above the view", 0, 10, -1, false},
        {"mirror star at its upper bound", 2, 10, -16, true},
        {"mirror star above its bound", 3, 10, -17, false},
        {"mirror star left of the view", 2, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RaceExeWriter w(true);
        w.PutStars();
        const std::size_t at = RaceExeWriter::kStarOffsets[c.list];
        // The mask stores a negative coordinate as its 16 bit two's complement: -16 is written as
        // 0xFFF0 and must be read back as signed. Only the first star of the chosen list is
        // overwritten, x first and y two bytes later.
        w.PutWord(at, c.x & 0xFFFF);
        w.PutWord(at + 2, c.y & 0xFFFF);
        EXPECT_EQ(LoadAqueductStarTable(w.bytes), c.good);
        const AqueductStars& stars = GetAqueductStars();
        const StarPoint first = c.list == 0   ? stars.main[0]
                                : c.list == 1 ? stars.brightMain[0]
                                : c.list == 2 ? stars.mirror[0]
                                              : stars.brightMirror[0];
        // One bad star refuses all four lists, so a failure is checked on the main list whichever
        // list was damaged. The first row leaves (319, 60) in main[0], and the refusal in the
        // second row must replace it with (16, 15).
        if (c.good)
            EXPECT_EQ(first, (StarPoint{static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)}));
        else
            EXPECT_EQ(stars.main[0], (StarPoint{16, 15})) << "the built-in stars are back";
    }
    std::vector<unsigned char> shortExe(exe.begin(), exe.begin() + 261479);
    EXPECT_FALSE(LoadAqueductStarTable(shortExe)) << "the last list does not fit";
}

TEST_F(RaceTablesTest, NeedleTable) {
    std::vector<unsigned char> exe = MakeRaceExe(false);
    // This is the smallest image that holds the whole table: the last y of the last line sits in
    // byte 75127, so one byte less is refused below.
    exe.resize(75128);
    const std::vector<NeedleLine> lines = LoadNeedleTable(exe);
    ASSERT_EQ(lines.size(), 82u);
    EXPECT_EQ(lines.front(), (NeedleLine{-2, 4, -10, 13}));
    EXPECT_EQ(lines.back(), (NeedleLine{3, 4, 11, 13}));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR), 0);

    std::vector<unsigned char> lastWrong = exe;
    // The last byte should be 13, the final y of the last line. With 12 there the size is still
    // right, so an empty result shows that the loader checks the contents too.
    lastWrong[75127] = 12;
    EXPECT_TRUE(LoadNeedleTable(lastWrong).empty());

    exe.resize(75127);
    EXPECT_TRUE(LoadNeedleTable(exe).empty());
    // The start tells a missing table, in the executable's one line; every race reads it again.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(RaceTablesTest, RoadsideTable) {
    RaceExeWriter w(false, 200000);
    w.PutRoadside(20, 180);
    // A record is 54 bytes and starts with its picture id. An id of 0 is turned into -1, but the
    // record still counts, so the records after it keep their index.
    w.PutWord(w.RoadsideOffset() + 54 * 3, 0); // record 3 without a picture
    RoadsideTable t = LoadRoadsideTable(w.bytes, w.RoadsideOffset(), 20);
    EXPECT_EQ(t.count, 20);
    EXPECT_EQ(t.pictureIds[0], 180);
    EXPECT_EQ(t.pictureIds[3], -1);
    EXPECT_EQ(t.rects[1][10], (RoadsideRect{0, 0, 22, 32}));

    // The count asked for is cut to 23 even though 30 is requested, which keeps the reader within
    // a table of that many entries.
    t = LoadRoadsideTable(w.bytes, w.RoadsideOffset(), 30);
    EXPECT_EQ(t.count, 23) << "at most 23 records";

    // Only 10 bytes follow this offset in an image of 200000, less than one record of 54, so
    // nothing is read and the count is 0.
    t = LoadRoadsideTable(w.bytes, 199990, 20);
    EXPECT_EQ(t.count, 0);
    EXPECT_TRUE(log.lines().empty()) << "told by the start, not by each race";
}

TEST_F(RaceTablesTest, Game2Dials) {
    vlrace::Vl2Gauges gauges;
    EXPECT_FALSE(gauges.IsLoaded());
    EXPECT_EQ(gauges.NeedleAt(0, 50), vlrace::Vl2Gauges::Line{}) << "nothing before a load";

    RaceExeWriter w(true);
    w.PutDials(37);
    ASSERT_TRUE(gauges.Load(w.bytes));
    EXPECT_TRUE(gauges.IsLoaded());
    // Dial 0: pivot (60, 40), tip offset (-20, -10): the tip starts at (40, 50).
    EXPECT_EQ(gauges.NeedleAt(0, 0), (vlrace::Vl2Gauges::Line{60, 40, 40, 50}));
    // A value below the dial's range is held at 0, so the needle rests on its first position.
    EXPECT_EQ(gauges.NeedleAt(0, -10), gauges.NeedleAt(0, 0));
    // Value 130 walks 36 of the 37 steps: 5 up, 5 up-right, 5 right, ... (runs of 5).
    int x = 40, y = 50, n = 36;
    const int dx[3] = {0, 1, 1}, dy[3] = {-1, -1, 0};
    // The loop walks the same runs by hand: 36 steps are seven runs of 5 and one of 1. That makes
    // 15 steps up, 11 up-right and 10 right, so the tip goes from (40, 50) to (61, 24).
    for (int k = 0; n > 0; ++k) {
        const int run = std::min(5, n);
        x += run * dx[k % 3], y += run * dy[k % 3], n -= run;
    }
    EXPECT_EQ(gauges.NeedleAt(0, 130), (vlrace::Vl2Gauges::Line{60, 40, x, y}));
    // Values above 130 are held there, which keeps the walk from running past the end of the path.
    EXPECT_EQ(gauges.NeedleAt(0, 500), gauges.NeedleAt(0, 130));
    EXPECT_EQ(gauges.NeedleAt(7, 65), gauges.NeedleAt(5, 65)) << "dial 7 is read as dial 5";
    // A pivot at x 160 shows that dial 5 really was loaded; two empty lines would have passed the
    // comparison above.
    EXPECT_EQ(gauges.NeedleAt(5, 65).x1, 160);

    // A dial record is 14 bytes, with its step count at byte 8 and the place of its path at byte
    // 10. The first row lowers dial 2's count to 36 while its path still holds 37 steps, so the
    // path no longer ends where the count says.
    const struct {
        const char* name;
        std::function<void(RaceExeWriter&)> breakIt;
    } broken[] = {
        {"overshooting path",
         [](RaceExeWriter& b) { b.PutWord(RaceExeWriter::kDialOffset + 14 * 2 + 8, 36); }},
        {"no steps", [](RaceExeWriter& b) { b.PutWord(RaceExeWriter::kDialOffset + 8, 0); }},
        {"path past the end",
         [](RaceExeWriter& b) { b.PutWord(RaceExeWriter::kDialOffset + 14 * 3 + 10, 0x7FFF); }},
        {"one byte short", [](RaceExeWriter& b) { b.bytes.resize(259571); }},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        RaceExeWriter b(true);
        b.PutDials(37);
        c.breakIt(b);
        vlrace::Vl2Gauges g;
        EXPECT_FALSE(g.Load(b.bytes));
        EXPECT_FALSE(g.IsLoaded());
        // In the first round these gauges still hold the good load from above, so this also shows
        // that a failed load throws away dials already in use.
        EXPECT_FALSE(gauges.Load(b.bytes));
        EXPECT_FALSE(gauges.IsLoaded()) << "a failed load leaves the gauges unloaded";
    }
}

// The arguments are the opponent's lateral place, steering and segment, then the player's lateral
// place and segment. The expected values are left as formulas because each division drops its
// fraction, so the order of the divisions matters.
TEST(AqueductOpponentTest, SteeringAroundObstacles) {
    const int none[6] = {};
    AqueductChannel channel;
    // No obstacle ahead: level with the player it keeps its own steering (one seventh of it).
    EXPECT_EQ(AqueductSteer(2000, 70, 100, 2400, 99, none, channel), (70 * 6 / 7) / 6);
    // Well ahead: the lane on the player's side, in its way.
    EXPECT_EQ(AqueductSteer(2400, 0, 110, 2000, 100, none, channel), ((1940 - 2400) * 6 / 7) / 6);
    EXPECT_EQ(AqueductSteer(2400, 0, 110, 3000, 100, none, channel), ((2860 - 2400) * 6 / 7) / 6);
    // Behind: the lane away from the player's side.
    EXPECT_EQ(AqueductSteer(2400, 0, 95, 2000, 100, none, channel),
              ((((2400 + 3320) / 2) - 2400) * 6 / 7) / 6);

    // A block three segments ahead, the opponent left of the player: the left wall lane.
    channel.Set(103, ChannelFlag::block);
    // The distance is divided by 2 here instead of 7, so the opponent turns much harder for a
    // block: -787 * 6 / 2 = -2361, and a sixth of that is -393.
    EXPECT_EQ(AqueductSteer(2000, 0, 100, 2400, 99, none, channel), ((1213 - 2000) * 6 / 2) / 6);
    // Right of the player: the right wall lane.
    EXPECT_EQ(AqueductSteer(2800, 0, 100, 2400, 99, none, channel), ((3520 - 2800) * 6 / 2) / 6);
    // Pillars well ahead: between them.
    AqueductChannel pillars;
    pillars.Set(100, ChannelFlag::pillars);
    // With the pillars on the opponent's own segment nothing is divided away, and the full 370 to
    // the lane at 2370 comes back.
    EXPECT_EQ(AqueductSteer(2000, 0, 100, 2400, 90, none, pillars), (2370 - 2000) * 6 / 6);

    // Past the end of the course the reversed half of the table is not looked at.
    AqueductChannel beyond;
    // The block is only six segments ahead of the opponent at 366, yet the answer equals that of
    // an empty channel: 70 * 6 / 7 / 6 = 10.
    beyond.Set(372, ChannelFlag::block);
    EXPECT_EQ(AqueductSteer(2000, 70, 366, 2400, 365, none, beyond), (70 * 6 / 7) / 6);
}

TEST(AqueductOpponentTest, TiltAndFloorHeight) {
    const int none[6] = {};
    // Frame 3 is the upright picture, with lower frames leaning left and higher ones right. Past
    // the steepest picture the frame is -1 while the angle is still reported. The two rolled views
    // aren't mirror images: -20 gives an angle of -25, but 20 stays 20.
    const struct {
        const char* name;
        int lateral, viewAngle, frame, angle;
    } cases[] = {
        {"on the floor", 2400, 0, 3, 0},           {"far up the right wall", 3500, 0, 6, 45},
        {"far up the left wall", 1400, 0, 0, -45}, {"low on the left wall", 1500, 0, 2, -13},
        {"rolled view", 2400, -20, 1, -25},        {"too steep", 2400, -100, -1, -100},
        {"rolled the other way", 2400, 20, 4, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OpponentTiltResult r = OpponentTilt(c.lateral, none, c.viewAngle);
        EXPECT_EQ(r.frame, c.frame);
        EXPECT_EQ(r.angle, c.angle);
    }
    EXPECT_EQ(OpponentFloorHeight(2400, none), 2000);
    // Both walls are checked where the rise is the same: 340 * 200 / 400 = 170, which puts the
    // floor at 1830. Heights get smaller going up.
    EXPECT_EQ(OpponentFloorHeight(3520, none), 2000 - 340 * 200 / 400);
    EXPECT_EQ(OpponentFloorHeight(1240, none), 2000 - 200 * 340 / 400);
}

TEST(AqueductOpponentTest, AnchorAfterRotation) {
    // Upright: the anchor keeps its place, scaled by 255/256.
    AnchorOffset a = TiltAnchor(40, 20, 0, 20);
    // The anchor lies 20 from the left, half of the width of 40, and 20 * 255 / 256 cut to a whole
    // number is 19. So even an upright car moves by one pixel.
    EXPECT_EQ(a.x, 19);
    EXPECT_EQ(a.y, 1);
    // A quarter turn.
    a = TiltAnchor(40, 20, 90, 20);
    EXPECT_EQ(a.x, 18);
    EXPECT_EQ(a.y, 21);
}

} // namespace
