// The DOS art's scenery rules: shape sizes by row, spans and their direction, the sign
// pictures' anchors, the halving of pictures by a keep mask, the horizon's scroll and the
// scenery mask of each race.
#include "race/DosScenery.h"

#include "gfx/Bitmap.h"
#include "race/RaceFrame.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The surface starts out filled with 0 and a test counts what is left nonzero, so a test that
// draws several cases has to call Clear between them or earlier pixels join the count.
class DosSceneryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 120, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr);
        Clear();
    }
    void TearDown() override { SDL_FreeSurface(surface); }
    void Clear() { SDL_FillRect(surface, nullptr, 0); }
    // The pitch is in bytes and the format has 4 bytes a pixel, hence the division. Nothing checks
    // the range: x must lie in 0..319 and y in 0..119.
    uint32_t At(int x, int y) const {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    }
    int Count() const {
        int n = 0;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                n += At(x, y) != 0;
        return n;
    }
    SDL_Surface* surface = nullptr;
};

TEST(DosSceneryRules, SizeIndexByRow) {
    // Each case fits 9 - row, held between 0 and the limit: row 4 gives 5, row 10 would give -1
    // and stays at 0, and row 1 would give 8 and stops at 6 or 7. The limit therefore changes only
    // the nearest rows.
    const struct {
        int row, limit, size;
    } cases[] = {{1, 6, 6},  {3, 6, 6}, {4, 6, 5}, {8, 6, 1}, {9, 6, 0},
                 {10, 6, 0}, {2, 7, 7}, {1, 7, 7}, {3, 7, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(DosSizeIndex(c.row, c.limit), c.size);
    }
}

TEST(DosSceneryRules, ObjectMaskByRaceAndCruise) {
    // A cruise yields 0 even for race types that have a mask of their own, as the drag and game 2
    // road cases show by appearing both ways.
    const struct {
        bool cruising;
        int type, mask;
    } cases[] = {{false, vlrace::kSimDrag, 1},      {false, vlrace::kSimGrudge, 2},
                 {false, vlrace::kSimAqueduct, 8},  {false, vlrace::kSimRoadGame2, 16},
                 {false, vlrace::kSimRoadGame1, 0}, {true, vlrace::kSimRoadGame2, 0},
                 {true, vlrace::kSimDrag, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(RaceObjectMaskFor(c.cruising, c.type), c.mask);
    }
}

TEST(DosSceneryRules, HorizonScrollRoundsToEightAndSplitsByHeading) {
    // The heading is shifted left, cut toward zero to a multiple of 8 and wrapped at 320; p and q
    // add up to 320. Heading 5 gives 10, then 8; -5 gives -8, so 312. The last case shows a 16-bit
    // wrap: 20000 << 2 is 80000, which becomes 14464, and 14464 modulo 320 is 64.
    const struct {
        int heading, shift, p, q;
    } cases[] = {{0, 1, 320, 0},    {5, 1, 8, 312},     {-5, 1, 312, 8},   {7, 1, 8, 312},
                 {170, 1, 16, 304}, {-170, 2, 280, 40}, {40, 2, 160, 160}, {20000, 2, 64, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.heading << " << " << c.shift);
        const HorizonShift s = HorizonScroll(c.heading, c.shift);
        EXPECT_EQ(s.p, c.p);
        EXPECT_EQ(s.q, c.q);
    }
}

TEST_F(DosSceneryTest, ShapeSpansRunRightOrMirroredLeft) {
    // One size of one shape: a span 3 columns right of the anchor, one row up, 3 pixels long.
    const std::vector<DosShape> shapes = {{{{{3, 0xFF, 2}, 4}}}};
    const SDL_Rect all{0, 0, 320, 120};
    // The row offset 0xFF acts as a signed -1, so row 50 becomes 49. The third number is the
    // length less one: 100 + 3 starts at column 103 and 2 more pixels end at 105.
    DrawDosShape({surface}, &shapes, 0, 100, 50, 0, 1, all);
    EXPECT_NE(At(103, 49), 0u);
    EXPECT_NE(At(105, 49), 0u);
    EXPECT_EQ(Count(), 3);
    Clear();
    // Direction -1 negates the column offsets: the span starts at 100 - 3 = 97 and runs left to
    // 95.
    DrawDosShape({surface}, &shapes, 0, 100, 50, 0, -1, all);
    EXPECT_NE(At(95, 49), 0u);
    EXPECT_NE(At(97, 49), 0u);
    EXPECT_EQ(Count(), 3);
    // Missing shapes and sizes are skipped, not clamped; so are colours past 15 and rows
    // outside the clip.
    Clear();
    DrawDosShape({surface}, &shapes, 1, 100, 50, 0, 1, all);
    DrawDosShape({surface}, &shapes, 0, 100, 50, 1, 1, all);
    // The clip covers rows 0 to 48, so the span on row 49 falls just outside it.
    DrawDosShape({surface}, &shapes, 0, 100, 50, 0, 1, SDL_Rect{0, 0, 320, 49});
    const std::vector<DosShape> bright = {{{{{0, 0, 2}, 16}}}};
    DrawDosShape({surface}, &bright, 0, 100, 50, 0, 1, all);
    DosSpan({surface}, 10, 20, 5, -1, all);
    EXPECT_EQ(Count(), 0);
    // Spans are clipped at the sides and never swapped.
    DosSpan({surface}, 315, 330, 5, 4, SDL_Rect{0, 0, 318, 120});
    // A left end beyond the right end draws nothing, which leaves the 3 pixels at columns 315 to
    // 317 that the clip let through from the span before.
    DosSpan({surface}, 20, 10, 6, 4, all);
    EXPECT_EQ(Count(), 3);
}

TEST_F(DosSceneryTest, SignPicturesStandByTheirAnchor) {
    auto sign = std::make_unique<Bitmap>(320, 43, 32);
    SDL_FillRect(sign->GetSurface(), nullptr, SDL_MapRGBA(sign->GetSurface()->format, 200, 10, 10, 255));
    RacePictures pictures;
    // Only id 2047 resolves to a picture; the null for other ids is what the missing-picture case
    // at the end relies on.
    pictures.dosPicture = [&](int id) -> const Bitmap* { return id == 2047 ? sign.get() : nullptr; };
    RaceFrame frame;
    frame.target = {surface};
    frame.pictures = &pictures;
    // Row 3 and nearer take the largest size, 64 x 43.
    const struct {
        int anchor, left, top;
    } cases[] = {{1, 100 - 64, 80 - 43}, {0, 100 - 32, 80 - 21}, {-1, 100, 80 - 43}};
    const SDL_Rect all{0, 0, 320, 120};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        Clear();
        // Anchor 1 puts the picture up and to the left of (100, 80), anchor -1 up and to the
        // right, and 0 centres it on the point, with the odd height 43 halved to 21.
        DrawDosPictureObject(frame, 2047, 100, 80, 3, c.anchor, all);
        EXPECT_EQ(Count(), 64 * 43);
        EXPECT_NE(At(c.left, c.top), 0u);
        // An empty pixel just left of the corner, together with the exact count, pins the
        // position; a picture shifted by one column would fail here.
        EXPECT_EQ(At(c.left - 1, c.top), 0u);
        EXPECT_NE(At(c.left + 63, c.top + 42), 0u);
    }
    // The farthest rows take the 8 x 8 size; a clip cuts the picture; a missing one is skipped.
    Clear();
    DrawDosPictureObject(frame, 2047, 100, 80, 10, 0, all);
    EXPECT_EQ(Count(), 64);
    Clear();
    // The clip ends before row 74 and the centred picture begins at 80 - 21 = 59, so rows 59 to 73
    // remain, 15 of the 43.
    DrawDosPictureObject(frame, 2047, 100, 80, 3, 0, SDL_Rect{0, 4, 320, 70});
    EXPECT_EQ(Count(), 64 * (74 - 59));
    Clear();
    DrawDosPictureObject(frame, 2049, 100, 80, 3, 0, all);
    EXPECT_EQ(Count(), 0);
}

TEST_F(DosSceneryTest, SubsampleKeepsTheMaskedColumnsAndRows) {
    auto picture = std::make_unique<Bitmap>(16, 12, 32);
    SDL_Surface* s = picture->GetSurface();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] =
                SDL_MapRGBA(s->format, static_cast<Uint8>(x), static_cast<Uint8>(y), 0, 255);
    // The mask repeats every 8 columns and rows, its highest bit standing for the first. 0x80
    // keeps positions 0 and 8, which both 16 columns and 12 rows contain, so the result is 2 x 2.
    // A mask that keeps nothing gives null rather than an empty bitmap.
    const struct { int mask, w, h; } cases[] = {{0xFF, 16, 12}, {0xAA, 8, 6}, {0x00, 0, 0}, {0x80, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const std::unique_ptr<Bitmap> out = SubsampleBitmap(picture.get(), c.mask);
        if (c.w == 0) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetSurface()->w, c.w);
        EXPECT_EQ(out->GetSurface()->h, c.h);
    }
    // 0xAA keeps columns and rows 0, 2, 4, ...: pixel (k, m) comes from (2k, 2m).
    const std::unique_ptr<Bitmap> half = SubsampleBitmap(picture.get(), 0xAA);
    const SDL_Surface* h = half->GetSurface();
    Uint8 r, g, b, a;
    // Red holds the source column and green the source row, so the pixel at column 3, row 2 must
    // read back as 6 and 4.
    SDL_GetRGBA(static_cast<const uint32_t*>(h->pixels)[2 * h->pitch / 4 + 3], h->format, &r, &g, &b, &a);
    EXPECT_EQ(r, 6);
    EXPECT_EQ(g, 4);
    EXPECT_EQ(SubsampleBitmap(nullptr, 0xFF), nullptr);
}

} // namespace
