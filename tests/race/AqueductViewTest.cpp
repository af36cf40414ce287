// The aqueduct view's own rules: the roll frames of its pictures, the sections' depths and
// the quadrilateral fill with its clipping.
#include "race/AqueductView.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AqueductViewTest, RollFrameByAngle) {
    const struct {
        int angle, frame;
    } cases[] = {{-90, 5}, {-31, 5}, {-30, 3}, {-16, 3}, {-15, 1}, {-8, 1}, {-7, 0}, {0, 0},
                 {7, 0},   {8, 2},   {15, 2},  {16, 4},  {30, 4},  {31, 6}, {90, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(RollFrame(c.angle), c.frame);
    }
}

TEST(AqueductViewTest, SectionsLagOneFrameAndFarDepthsIgnoreTheEighth) {
    AqueductSections a, b;
    BuildAqueductSections(a, 2400, 1900, 50, 0, 0, 0);
    BuildAqueductSections(b, 2400, 1900, 50, 56, 0, 0);
    for (int i = 12; i < kAqueductMainSections; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.main[static_cast<std::size_t>(i)].floorY, b.main[static_cast<std::size_t>(i)].floorY);
    }
    EXPECT_NE(a.main[1].floorY, b.main[1].floorY);
    EXPECT_EQ(a.mirrorSegment, 320);
    // On the centre of the floor the channel is symmetric about the view's middle.
    EXPECT_EQ(a.main[0].leftFloorX + a.main[0].rightFloorX, 320);
    // Up the left wall: this frame still uses the flat offsets, the next one the wall's.
    AqueductSections c;
    BuildAqueductSections(c, 1300, 1900, 50, 0, 0, 0);
    EXPECT_EQ(c.main[5].floorY, a.main[5].floorY);
    const int before = c.main[5].floorY;
    BuildAqueductSections(c, 1300, 1900, 50, 0, 0, 0);
    EXPECT_NE(c.main[5].floorY, before);
    EXPECT_EQ(c.previous[0], AqueductSlope(1300).offsets[0]);
}

class QuadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 120, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr);
        SDL_FillRect(surface, nullptr, 0);
    }
    void TearDown() override { SDL_FreeSurface(surface); }
    bool Set(int x, int y) const {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] != 0;
    }
    SDL_Surface* surface = nullptr;
};

TEST_F(QuadTest, FillsBetweenEdgesInsideTheClip) {
    const RaceColor white = PackRaceColor(255, 255, 255);
    const struct {
        const char* name;
        ScreenPoint q[4];
        SDL_Rect clip;
        int x, y;
        bool set;
    } cases[] = {
        {"inside", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {0, 4, 320, 82}, 15, 15, true},
        {"edge columns", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {0, 4, 320, 82}, 20, 20, true},
        {"outside", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {0, 4, 320, 82}, 21, 15, false},
        {"below the clip", {{10, 80}, {20, 80}, {20, 100}, {10, 100}}, {0, 4, 320, 82}, 15, 86, false},
        {"last clip row", {{10, 80}, {20, 80}, {20, 100}, {10, 100}}, {0, 4, 320, 82}, 15, 85, true},
        {"left of the mirror",
         {{200, 10}, {300, 10}, {300, 20}, {200, 20}},
         {242, 8, 76, 22},
         241,
         15,
         false},
        {"mirror's last column",
         {{200, 10}, {330, 10}, {330, 20}, {200, 20}},
         {242, 8, 76, 22},
         317,
         15,
         true},
        {"past the mirror", {{200, 10}, {330, 10}, {330, 20}, {200, 20}}, {242, 8, 76, 22}, 318, 15, false},
        {"past the screen", {{300, 10}, {400, 10}, {400, 20}, {300, 20}}, {0, 4, 400, 82}, 319, 15, true},
        {"triangle tip", {{50, 10}, {50, 10}, {70, 30}, {30, 30}}, {0, 4, 320, 82}, 50, 10, true},
        {"beside the tip", {{50, 10}, {50, 10}, {70, 30}, {30, 30}}, {0, 4, 320, 82}, 40, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_FillRect(surface, nullptr, 0);
        FillQuad({surface}, c.q, white, c.clip);
        EXPECT_EQ(Set(c.x, c.y), c.set);
    }
}

TEST_F(QuadTest, ProbeReportsTheRunOfARowWithoutDrawing) {
    const ScreenPoint q[4] = {{60, 70}, {120, 70}, {140, 95}, {40, 95}};
    const QuadSpan s = FillQuad({surface}, q, PackRaceColor(1, 1, 1), {0, 4, 320, 82}, 85, false);
    EXPECT_TRUE(s.covered);
    EXPECT_EQ(s.left, 48);
    EXPECT_EQ(s.right, 132);
    EXPECT_FALSE(Set(100, 85));
    EXPECT_FALSE(FillQuad({surface}, q, 1, {0, 4, 320, 82}, 60, false).covered);
}

TEST_F(QuadTest, StripePiecesEndOnTheWholeStripesEdges) {
    // A straight channel whose centre stripe narrows from 80..240 (near, y 80) to 150..170 (far,
    // y 10); the sections at the gap's two ends are put 8 columns off that line, as the
    // sections' own rounding can put them a few columns off.
    AqueductSection S[kAqueductMainSections];
    for (int k = 0; k < kAqueductMainSections; ++k) {
        AqueductSection& s = S[k];
        s.floorY = 80 - 5 * k;
        s.wallTopY = s.floorY - 20;
        s.stripeLeftX = 80 + 5 * k;
        s.stripeRightX = 240 - 5 * k;
        s.leftFloorX = s.stripeLeftX - 40;
        s.rightFloorX = s.stripeRightX + 40;
        s.centreX = (s.leftFloorX + s.rightFloorX) / 2;
        s.leftWallTopX = s.leftFloorX - 20;
        s.rightWallTopX = s.rightFloorX + 20;
    }
    S[11].stripeLeftX += 8;
    S[8].stripeLeftX -= 8;
    // The gap: positions 3..5 from the far end (sections 11..9); the stripe is missing between
    // section 11 (y 25) and section 8 (y 40).
    AqueductChannel channel;
    for (int k = 9; k <= 11; ++k)
        channel.Set(100 + k, ChannelFlag::stripeGap);
    // The stripe's colour (entry 1) apart from the surfaces' and the lines'.
    const Palette12 palette = {0x000, 0x0F0, 0x888, 0x888, 0xF00};
    AqueductPainter p;
    p.target = {surface};
    p.transform = {0, 0, 0, 256}; // upright and unscaled
    p.palette = &palette;
    DrawAqueductChannel(p, S, 14, channel, 0, 100, {0, 4, 320, 82}, true);

    const uint32_t stripe = PackRaceColor(0, 255, 0);
    auto leftmost = [&](int y) {
        for (int x = 0; x < 320; ++x)
            if (static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] == stripe)
                return x;
        return -1;
    };
    // On the line from (150, 10) to (80, 80): x 135 at y 25 and x 120 at y 40.
    EXPECT_EQ(leftmost(25), 135);
    EXPECT_EQ(leftmost(40), 120);
    EXPECT_EQ(leftmost(32), -1);
    EXPECT_EQ(leftmost(10), 150);
    EXPECT_EQ(leftmost(80), 80);
}

// Whether the main view reports the car reaching a block or pillar, with the view drawn as the
// race draws it: the car steady at `lateral` (so the wall offsets have caught up), rows shifted
// up by 14 and the whole channel turned by the slope's roll.
bool ViewReportsContact(int lateral, int segment, int subStep, int heading, bool mainView = true) {
    AqueductChannel channel;
    BuildAqueductChannel(channel);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 120, 32, SDL_PIXELFORMAT_ABGR8888);
    AqueductSections sec;
    for (int frame = 0; frame < 2; ++frame)
        BuildAqueductSections(sec, lateral, 1900, segment, subStep, heading, 0);
    for (AqueductSection& s : sec.main) {
        s.floorY -= 14;
        s.wallTopY -= 14;
    }
    const AqueductSection& farthest = sec.main[kAqueductMainSections - 1];
    const Palette12 palette = {};
    AqueductPainter p;
    p.target = {surface};
    p.angle = AqueductSlope(lateral).roll;
    p.transform = MakeTransform((farthest.leftFloorX + farthest.rightFloorX) >> 1, farthest.floorY, p.angle);
    p.palette = &palette;
    const bool contact =
        DrawAqueductChannel(p, sec.main.data(), 14, channel, 0, segment, {0, 4, 320, 82}, mainView);
    SDL_FreeSurface(surface);
    return contact;
}

TEST(AqueductViewTest, ContactNeedsTheObstacleOnTheViewsBottomRowUnderTheCar) {
    // The block at segment 76 and the pillars at 124. The view is stricter than the simulation's
    // footprint on the block's left: the block's top meets the bottom row a little farther away
    // than the car's own depth, so a car at 1602 (clear of the block by the footprint) is still
    // caught, while one hugging the left wall at 1520 passes.
    const struct {
        const char* name;
        int lateral, segment, subStep, heading;
        bool contact;
    } cases[] = {
        {"block ahead, centre", 2400, 75, 0, 0, true},
        {"block ahead, footprint clear but view not", 1602, 75, 0, 0, true},
        {"block ahead, left wall", 1520, 75, 0, 0, false},
        {"block ahead, left wall, last eighth", 1520, 75, 56, 0, false},
        {"block ahead, left wall, turned right", 1520, 75, 24, -10, false},
        {"block ahead, left of the car", 2900, 75, 0, 0, false},
        {"block's top still short of the bottom row", 1602, 75, 56, 0, false},
        {"held two segments short, centre", 2400, 74, 56, 0, true},
        {"held two segments short, left wall", 1520, 74, 56, 0, false},
        {"block three segments ahead", 2400, 73, 56, 0, false},
        {"pillars ahead, centre lane", 2400, 123, 0, 0, false},
        {"pillars ahead, on the left pillar", 1700, 123, 0, 0, true},
        // The edges: the block's sides a few steps either way of where contact starts, and the
        // left pillar's foot ending on the car's column 80 or one column short of it.
        {"block's left side just clear", 1570, 75, 0, 0, false},
        {"block's left side just reached", 1584, 75, 0, 0, true},
        {"block's right side just reached", 2810, 75, 0, 0, true},
        {"block's right side just clear", 2824, 75, 0, 0, false},
        {"left pillar's foot ends on the car's column", 1970, 123, 0, 0, true},
        {"left pillar's foot one column short", 1972, 123, 0, 0, false},
        {"left pillar's foot well short", 2000, 123, 0, 0, false},
        {"right pillar just clear", 2620, 123, 0, 0, false},
        {"right pillar just reached", 2634, 123, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewReportsContact(c.lateral, c.segment, c.subStep, c.heading), c.contact);
    }
    // Only the main view reaches the car; the mirror's drawing never reports it.
    EXPECT_FALSE(ViewReportsContact(2400, 75, 0, 0, false));
}

} // namespace
