// The door mirror's own rules: the window its spans may reach in each art, the opponent drawn
// only in the strip of its distance while behind, the rows behind the start of the road, and a
// city street as each art draws it.
#include "race/MirrorView.h"

#include "gfx/Bitmap.h"
#include "race/RaceFrame.h"
#include "support/GoldenFile.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class MirrorViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 320, 120, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr);
        SDL_FillRect(surface, nullptr, 0);
        frame.target = {surface};
        frame.road = &road;
        frame.rows = &rows;
        frame.pictures = &pictures;
        frame.state = &state;
        frame.player.segment = 300;
        frame.player.lateral = 2400;
        frame.opponent.lateral = 2400;
    }
    void TearDown() override { SDL_FreeSurface(surface); }
    uint32_t At(int x, int y) const {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    }
    int CountOf(RaceColor c) const {
        int n = 0;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                n += At(x, y) == c;
        return n;
    }
    SDL_Surface* surface = nullptr;
    RoadArrays road{};
    RaceRows rows{};
    RacePictures pictures;
    RaceDrawState state;
    RaceFrame frame;
};

TEST_F(MirrorViewTest, SpansStayInTheWindowOfTheArt) {
    const RaceColor white = PackRaceColor(255, 255, 255);
    const struct {
        int dosArt, x, y; // mirror coordinates
        bool set;
    } cases[] = {{0, 250, 21, false}, {0, 250, 22, true},  {0, 250, 43, true}, {0, 250, 44, false},
                 {0, 241, 30, false}, {0, 242, 30, true},  {0, 317, 30, true}, {0, 318, 30, false},
                 {1, 241, 30, false}, {1, 317, 43, true},  {2, 240, 30, true}, {2, 239, 30, false},
                 {2, 319, 30, true},  {2, 250, 43, false}, {2, 250, 42, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "art " << c.dosArt << " at " << c.x << "," << c.y);
        SDL_FillRect(surface, nullptr, 0);
        frame.dosArt = c.dosArt;
        const MirrorPainter mp(frame);
        // A span from far outside to the point: the columns are clamped, the rows are not.
        mp.Span(c.x < 280 ? 0 : 400, c.x, c.y, white);
        const int x = c.x < 280 ? std::max(c.x, 0) : std::min(c.x, 319);
        EXPECT_EQ(At(x, c.y - 14) == white, c.set);
    }
}

TEST_F(MirrorViewTest, OpponentOnlyInItsStripWhileBehind) {
    auto car = std::make_unique<Bitmap>(6, 4, 32);
    const RaceColor paint = PackRaceColor(10, 200, 30);
    SDL_FillRect(car->GetSurface(), nullptr, SDL_MapRGBA(car->GetSurface()->format, 10, 200, 30, 255));
    for (auto& p : pictures.opponent)
        p = car.get();
    frame.opponentPresent = true;
    frame.opponent.segment = 297;
    const struct {
        int view, segment;
        bool hidden, shown;
    } cases[] = {{8, 297, false, false},  {9, 297, false, true},  {12, 297, false, true},
                 {13, 297, false, false}, {10, 297, true, false}, {10, 291, false, false},
                 {10, 293, false, true},  {10, 300, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view " << c.view << " segment " << c.segment);
        SDL_FillRect(surface, nullptr, 0);
        frame.opponentView = c.view;
        frame.opponentHidden = c.hidden;
        frame.opponent.segment = c.segment;
        DrawMirrorView(frame);
        EXPECT_EQ(CountOf(paint) > 0, c.shown);
    }
}

TEST_F(MirrorViewTest, RowsBehindTheStartReadSegmentZero) {
    // At segment 0 every strip reads segment 0: a town there puts pavement in the mirror, while
    // the segments past the end of the road are never read.
    frame.player.segment = 0;
    const RaceColor pavement = PackRaceColor(170, 170, 170);
    DrawMirrorView(frame);
    EXPECT_EQ(CountOf(pavement), 0);
    road.flags[1119] = RoadFlag::city;
    DrawMirrorView(frame);
    EXPECT_EQ(CountOf(pavement), 0);
    road.flags[0] = RoadFlag::city;
    DrawMirrorView(frame);
    EXPECT_GT(CountOf(pavement), 0);
}

// A city street bending away and climbing behind the car, so that each strip spans several
// rows: its kerbs are half grass on the sides whose objects carry 0x80 and its edges, outer ones
// too, step toward the car row by row. Each art's mirror window as one FNV-1a value; both the
// pavement and the kerbs' grass must show, so the golden never pins an empty window.
TEST_F(MirrorViewTest, CityStreetInEachArt) {
    testsupport::GoldenFile golden(QUILL_SOURCE_DIR "/tests/race/MirrorGolden.txt",
                                   "# The door mirror over a bending, climbing city street (FNV-1a of its window).\n");
    for (int s = 280; s < 300; ++s) {
        road.flags[static_cast<std::size_t>(s)] = RoadFlag::city | (s % 2 ? RoadFlag::dash : 0);
        road.leftObjects[static_cast<std::size_t>(s)] = s % 3 ? 0x80 : 0;
        road.rightObjects[static_cast<std::size_t>(s)] = s % 3 ? 0 : 0x80;
        road.curve[static_cast<std::size_t>(s)] = 4 * (300 - s);
        road.elevation[static_cast<std::size_t>(s)] = 2 * (s - 300);
    }
    frame.player.lateral = 2000;
    const struct {
        const char* name;
        int game, dosArt;
    } arts[] = {{"g1amiga", 0, 0}, {"g2amiga", 1, 0}, {"g1dos", 0, 1}, {"g2dos", 1, 2}};
    for (const auto& a : arts) {
        SCOPED_TRACE(a.name);
        SDL_FillRect(surface, nullptr, 0);
        frame.game = a.game;
        frame.dosArt = a.dosArt;
        DrawMirrorView(frame);
        EXPECT_GT(CountOf(a.dosArt ? DosTableColor(4) : PackRaceColor(170, 170, 170)), 0) << "pavement";
        EXPECT_GT(CountOf(a.dosArt ? DosTableColor(9) : kRaceGreenAmiga), 0) << "the kerbs' grass";
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (int y = 0; y < 30; ++y)
            for (int x = 240; x < 320; ++x) {
                const uint32_t p = At(x, y);
                hash = testsupport::Fnv1a64(&p, sizeof p, hash);
            }
        golden.Check(a.name, testsupport::HexOf(hash));
    }
    golden.Finish();
}

} // namespace
