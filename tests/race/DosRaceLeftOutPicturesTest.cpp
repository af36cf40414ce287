// A DOS picture the start left out costs a race, and its result screens, only its own rectangle
// (or that of the Amiga picture drawn in its place): each picture a frame shows is refused in
// turn, and the frame compared with the intact one.
#include "data/AssetManager.h"
#include "data/LibPRules.h"
#include "game/Car.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/Bitmap.h"
#include "race/CarState.h"
#include "race/CockpitRules.h"
#include "race/Driving.h"
#include "race/Racing.h"
#include "scene/Scene.h"
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace F = vlrace::RaceEndFlags;
using testsupport::SceneHarness;
using Bytes = std::vector<unsigned char>;
using Frame = std::vector<Uint32>;

constexpr int kWidth = 320, kHeight = 200;

Driving& TheDriving() {
    return *GetState().GetDriving();
}

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.flush()) << path;
}

// A DOS library as the start reads it: a 16-bit count, then records of 30 bytes (28 in game 2's
// form) that end with a 32-bit offset and a 16-bit packed size; a picture's packed data starts at
// 2 + record size x count + offset, with the packed-start mark the unpacker wants first.
void Refuse(Bytes& library, bool game2Form, int picture) {
    const std::size_t record = game2Form ? 28 : 30;
    const std::size_t count = library[0] | library[1] << 8;
    const std::size_t offsetAt = 2 + record * static_cast<std::size_t>(picture) + record - 6;
    const std::size_t offset = library[offsetAt] | library[offsetAt + 1] << 8 | library[offsetAt + 2] << 16 |
                               std::size_t{library[offsetAt + 3]} << 24;
    library[2 + record * count + offset] = 0x55;
}

// The frames compared: a road race at its start, the result screens of a race ended by the
// police and by a crash at 95 mph, and the cruise to the diner.
enum Moment { kStart, kBusted, kCrashed, kCruise, kMoments };

// An Amiga picture the race asks for by its lib.p number, drawn where its DOS picture is left out.
struct StandIn {
    int id = -1;
    SDL_Point at{0, 0};
};

struct Placed {
    SDL_Rect rect;
    StandIn standIn;
};

struct Shot {
    Frame frame;
    SDL_Rect standIn{0, 0, 0, 0}; // where the stand-in asked for lies (empty: none)
    SDL_Rect sky{0, 0, 0, 0};     // the race view above its horizon
};

// The frame of `moment` of a seeded road race in `folder`.
Shot RaceFrame(int game, const fs::path& folder, Moment moment, const StandIn& standIn) {
    Shot shot;
    SceneHarness harness({.game = game, .dos = true, .mute = true, .folder = folder.string()});
    State& state = harness.GetState();
    auto& owned = state.GetOwnedCars();
    owned.resize(2);
    state.SetCurrentCar(owned[0]);
    state.SetPendingRace(RACE_ROAD, 0, false);
    // Long frames end each fade at once (a frame moves the race by a tenth of a second at most),
    // so a case costs a few frames.
    state.SetSceneDirect(SCENE_DRIVING);
    for (int i = 0; i < 4 && TheDriving().GetFadeState() != Scene::FADE_SHOWN; ++i)
        harness.Step(1, 2000);
    if (moment == kCruise)
        TheDriving().StartCruise(CruiseStartSegment(SCENE_DINER), SCENE_DINER);
    harness.Step(2);
    if (moment == kBusted || moment == kCrashed) {
        vlrace::CarState& player = TheDriving().GetRacing()->GetMutableSim().MutablePlayer();
        player.endFlags = (moment == kBusted ? F::Busted : F::Crashed) | F::Lost;
        player.speed = moment == kBusted ? 0 : 95;
        harness.Step();
        for (int i = 0; i < 4 && TheDriving().IsEndScreenPending(); ++i)
            harness.Step(1, 2000);
        harness.Step(2);
    }
    EXPECT_EQ(TheDriving().GetFadeState(), Scene::FADE_SHOWN);
    if (standIn.id >= 0) {
        const GameId owner = game == 2 ? kGame2 : kGame1;
        if (Bitmap* picture =
                harness.Assets().GetAsset({LibPAssetKind(1, standIn.id, owner), 1, standIn.id, owner})) {
            const SDL_Rect r = picture->GetSurfaceRect();
            shot.standIn = {standIn.at.x, standIn.at.y, r.w, r.h};
        }
    }
    const Racing& racing = *TheDriving().GetRacing();
    const int horizon = racing.GetRows()[static_cast<std::size_t>(racing.GetTopRow())].y;
    shot.sky = {0, 18, kWidth, 14 + horizon - 18};
    shot.frame = harness.Shot();
    return shot;
}

struct Case {
    const char* what;
    int id; // library x 1000 + picture
    Moment moment;
    std::vector<SDL_Rect> own; // where it is drawn, its copies on the door glass included
    StandIn standIn = {};
    bool sky = false;   // drawn across the sky above the horizon, as the cruise's backdrop is
    bool alone = false; // in the folder whose lib.p leaves out the Amiga stand-ins too
};

// The Amiga pictures that stand in for the busted screen's pictures and game 2's start panel.
std::map<int, std::array<int, 3>> StandInsLeftOut(int game) {
    const std::vector<int> ids =
        game == 2 ? std::vector<int>{100, 101, 289, 290} : std::vector<int>{124, 125};
    std::map<int, std::array<int, 3>> claims;
    for (int id : ids)
        claims[id] = {4096, 4096, 8}; // more than the games could show: left out at the start
    return claims;
}

// A picture of the generated libraries at (x, y) at its generated size.
SDL_Rect At(int game, int id, int x, int y) {
    const auto [w, h] = testsupport::GeneratedDosPictureSize(game, id);
    return {x, y, w, h};
}

// The door mirror (its own frame, backdrop and edge) and the copy of it in the door glass.
const SDL_Rect kMirror{240, 18, 80, 27}, kDoorGlass{8, 103, 32, 21};
// The busted screen: its first picture and the name and car lines fitted to it.
const SDL_Rect kBustedLines{94, 72, 226, 37};

std::vector<Case> CasesOf(int game) {
    std::vector<Case> cases;
    if (game == 1) {
        cases = {
            {"far horizon strip and sky", 1005, kStart, {{0, 18, 320, 31}}},
            {"near horizon strip", 1267, kStart, {{0, 49, 320, 20}}},
            {"mirror backdrop", 1009, kStart, {kMirror, kDoorGlass}},
            {"mirror edge", 1243, kStart, {kMirror, kDoorGlass}, {82, {240, 18}}},
            {"start lights", 1013, kStart, {At(1, 1013, 130, 18)}, {97, {130, 18}}},
            {"roof and dashboard", 1014, kStart, {{0, 0, 320, 18}, {0, 100, 320, 90}}},
            {"pillar", 1006, kStart, {At(1, 1006, 0, 18)}},
            {"dashboard top", 1007, kStart, {At(1, 1007, 88, 95)}},
            {"clock", 1240, kStart, {At(1, 1240, 120, 122)}},
            {"steering wheel", 1001, kStart, {{80, 163, 184, 26}}},
            {"shifter plate", 1245, kStart, {At(1, 1245, 264, 123)}},
            {"shifter knob", 1248, kStart, {At(1, 1245, 264, 123)}},
            {"busted sheet", 1110, kBusted, {At(1, 1110, 88, 20), kBustedLines}, {124, {88, 20}}},
            {"busted photo", 1263, kBusted, {At(1, 1263, 0, 69)}, {125, {0, 69}}},
            {"crash view", 1259, kCrashed, {{0, 11, 320, 108}}},
            {"crash dashboard", 1260, kCrashed, {At(1, 1260, 0, 119)}},
            {"far horizon strip in town", 1005, kCruise, {{0, 18, 320, 29}}},
            {"near horizon strip in town", 1267, kCruise, {{0, 47, 320, 16}}},
            {"town scene", 1008, kCruise, {At(1, 1008, 44, 59)}},
            {"busted sheet without a stand-in",
             1110,
             kBusted,
             {At(1, 1110, 88, 20), kBustedLines},
             {},
             false,
             true},
            {"busted photo without a stand-in", 1263, kBusted, {At(1, 1263, 0, 69)}, {}, false, true},
        };
    } else {
        // The generated car's interior style is 0: its dashboard, hood, clock, wheel and glass.
        cases = {
            {"road backdrop", 2056, kStart, {{0, 18, 320, 82}}, {285, {0, 18}}},
            {"start panel", 2067, kStart, {{8, 18, 48, 82}}, {289, {8, 18}}},
            {"start panel's lamps", 2068, kStart, {{56, 18, 48, 82}}, {290, {56, 18}}},
            {"roof", 2013, kStart, {At(2, 2013, 0, 0)}},
            {"dashboard", 2011, kStart, {At(2, 2011, 0, 100)}},
            {"pillar", 2003, kStart, {At(2, 2003, 0, 18)}},
            {"mirror frame", 2005, kStart, {kMirror, kDoorGlass}},
            {"mirror road", 2037, kStart, {kMirror, kDoorGlass}},
            {"hood", 2014, kStart, {At(2, 2014, 72, 90)}},
            {"clock", 2059, kStart, {At(2, 2059, 114, 137)}},
            {"steering wheel", 2073, kStart, {{80, 160, 184, 30}}},
            {"shifter plate", 2017, kStart, {At(2, 2017, 264, 139)}},
            {"shifter knob", 2022, kStart, {At(2, 2017, 264, 139)}},
            {"busted sheet", 2009, kBusted, {At(2, 2009, 88, 20), kBustedLines}, {100, {88, 20}}},
            {"busted photo", 2051, kBusted, {At(2, 2051, 0, 69)}, {101, {0, 69}}},
            {"crash view", 2064, kCrashed, {{0, 11, 320, 108}}},
            {"crash dashboard", 2066, kCrashed, {At(2, 2066, 0, 119)}},
            {"crash glass", 2048, kCrashed, {At(2, 2048, 64, 90)}},
            {"sky strip in town", 2002, kCruise, {}, {39, {0, 18}}, true},
            {"town backdrop", 2055, kCruise, {}, {40, {0, 18}}, true},
            {"busted sheet without a stand-in",
             2009,
             kBusted,
             {At(2, 2009, 88, 20), kBustedLines},
             {},
             false,
             true},
            {"busted photo without a stand-in", 2051, kBusted, {At(2, 2051, 0, 69)}, {}, false, true},
            {"start panel without a stand-in", 2067, kStart, {At(2, 2067, 8, 18)}, {}, false, true},
            {"start panel's lamps without a stand-in", 2068, kStart, {At(2, 2068, 56, 18)}, {}, false, true},
        };
    }
    for (int i = 0; i < 3; ++i) {
        const DosCrashPicture& p = DosCrashPictures(game == 2)[i];
        cases.push_back({"crash picture", p.picture, kCrashed, {At(game, p.picture, p.x, p.y)}});
    }
    return cases;
}

bool Inside(const std::vector<SDL_Rect>& rects, int x, int y) {
    const SDL_Point p{x, y};
    for (const SDL_Rect& r : rects)
        if (SDL_PointInRect(&p, &r))
            return true;
    return false;
}

class DosRaceLeftOutPictures : public ::testing::TestWithParam<int> {};

TEST_P(DosRaceLeftOutPictures, EachCostsOnlyItsOwnRectangle) {
    const int game = GetParam();
    testsupport::TempDir withStandIns("quill-race-left-out"), alone("quill-race-left-out");
    testsupport::WriteGameFolder(withStandIns.path(), {game, true, true, 375});
    const std::map<int, std::array<int, 3>> claims = StandInsLeftOut(game);
    testsupport::WriteGameFolder(alone.path(),
                                 {game, true, true, 375, [&](const std::string& name, Bytes& bytes) {
                                      if (name == "lib.p")
                                          bytes = testsupport::ClaimPictureSizes(bytes, claims);
                                  }});
    std::array<std::array<std::unique_ptr<Frame>, kMoments>, 2> intact;
    for (const Case& c : CasesOf(game)) {
        SCOPED_TRACE(::testing::Message() << c.what << " (" << c.id << ")");
        const testsupport::TempDir& dir = c.alone ? alone : withStandIns;
        auto& whole = intact[c.alone][static_cast<std::size_t>(c.moment)];
        if (!whole)
            whole = std::make_unique<Frame>(RaceFrame(game, dir.path(), c.moment, {}).frame);

        const fs::path library = dir.path() / ("LIB" + std::to_string(c.id / 1000 + 1));
        const Bytes original = ReadBytes(library);
        Bytes refused = original;
        Refuse(refused, game == 2, c.id % 1000);
        WriteBytes(library, refused);
        const Shot shot = RaceFrame(game, dir.path(), c.moment, c.standIn);
        const Frame& frame = shot.frame;
        WriteBytes(library, original);

        std::vector<SDL_Rect> own = c.own;
        if (!SDL_RectEmpty(&shot.standIn))
            own.push_back(shot.standIn);
        if (c.sky)
            own.push_back(shot.sky);
        int differing = 0, outside = 0;
        SDL_Point first{-1, -1};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if ((*whole)[static_cast<std::size_t>(y * kWidth + x)] ==
                    frame[static_cast<std::size_t>(y * kWidth + x)])
                    continue;
                ++differing;
                if (!Inside(own, x, y) && outside++ == 0)
                    first = {x, y};
            }
        EXPECT_GT(differing, 0) << "the intact frame shows it";
        EXPECT_EQ(outside, 0) << "the first at (" << first.x << ", " << first.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(BothGames, DosRaceLeftOutPictures, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Game" + std::to_string(info.param);
                         });

} // namespace
