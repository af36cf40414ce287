// A DOS picture its library left out costs a town scene only itself. Each picture a scene
// shows is refused in turn, and the scene's frames are compared with those of the intact
// folder: every patch of pixels that differs must fit in a box of that picture's size (a picture
// drawn in several places may leave several patches), or of the Amiga picture drawn in its
// place. The intro hands over to the new-game screen when it does intact.
#include "data/AssetManager.h"
#include "data/DosLibrary.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "garage/Garage.h"
#include "scene/Zone.h"
#include "scenes/Intro.h"
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "support/WholeFile.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;
using testsupport::TempDir;

namespace {

using Frame = std::vector<Uint32>;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr const char* kLibraryNames[3] = {"LIB1", "LIB2", "LIB3"};

struct Shots {
    std::vector<Frame> frames;
    std::uint64_t handOver = 0; // the intro's, in milliseconds
};
using Shooter = std::function<void(SceneHarness&, Shots&)>;

struct Size {
    int w = 0, h = 0;
};

struct SceneCase {
    const char* name;
    int game;
    // Library x 1000 + number, as the DOS art numbers its pictures.
    std::vector<int> pictures;
    Shooter shoot;
    // Pictures the scene draws into a box of another size than their own.
    std::map<int, Size> drawnAs = {};
    // Each picture is drawn once a shot: no more pixels differ than it holds.
    bool drawnOnce = false;
};

void PrintTo(const SceneCase& c, std::ostream* out) {
    *out << c.name;
}

// The scene entered and let run `frames` frames, then one shot.
Shooter Still(int scene, int frames) {
    return [scene, frames](SceneHarness& harness, Shots& shots) {
        harness.Enter(scene);
        harness.Step(frames);
        shots.frames.push_back(harness.Shot());
    };
}

// The intro from its first frame, on long frames: a shot a second into each picture, and the
// time it hands over to the new-game screen.
void IntroShots(SceneHarness& harness, Shots& shots) {
    constexpr std::uint64_t kFrameMs = 64;
    harness.GetState().SetSceneDirect(SCENE_INTRO);
    const std::uint64_t start = harness.Now();
    for (std::uint64_t picture = 0; picture < 3; ++picture) {
        while (harness.Now() - start < 1000 + picture * Intro::kDosPictureMs)
            harness.Step(1, kFrameMs);
        shots.frames.push_back(harness.Shot());
    }
    while (harness.GetState().GetSceneId() == SCENE_INTRO && harness.Now() - start < 60000)
        harness.Step(1, kFrameMs);
    shots.handOver = harness.Now() - start;
}

// The title, then shots of the ending running after a press.
Shooter EndingShots(std::vector<int> framesAfterPress) {
    return [framesAfterPress](SceneHarness& harness, Shots& shots) {
        harness.Enter(SCENE_ENDING);
        harness.Step(2);
        shots.frames.push_back(harness.Shot());
        harness.Key(SDLK_SPACE);
        int stepped = 0;
        for (int at : framesAfterPress) {
            harness.Step(at - stepped);
            stepped = at;
            shots.frames.push_back(harness.Shot());
        }
    };
}

// The opponent the diner shows follows the one shown before, which a State used by an earlier
// run keeps: the King is shown every time.
void DinerShots(SceneHarness& harness, Shots& shots) {
    State& state = harness.GetState();
    state.SetCurrentOpponent(state.MakeKingOpponent());
    Still(SCENE_DINER, 300)(harness, shots);
}

SDL_Point Middle(const SDL_Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

void ClickZone(SceneHarness& harness, const std::string& id) {
    Zone* zone = harness.CurrentScene()->FindZone(id);
    ASSERT_NE(zone, nullptr) << id;
    const SDL_Point p = Middle(zone->GetRect());
    harness.Click(p.x, p.y);
}

// The newspaper's front page, then its first page of ads.
void NewspaperShots(SceneHarness& harness, Shots& shots) {
    Still(SCENE_NEWSPAPER, 3)(harness, shots);
    ClickZone(harness, "auto_parts");
    harness.Step(3);
    shots.frames.push_back(harness.Shot());
}

// The garage once the car stands in it, then (with a zone) the view that zone opens.
Shooter GarageShots(const std::string& zone = {}, int frames = 3) {
    return [zone, frames](SceneHarness& harness, Shots& shots) {
        harness.Enter(SCENE_GARAGE);
        auto* garage = dynamic_cast<Garage*>(harness.CurrentScene());
        ASSERT_NE(garage, nullptr);
        for (int i = 0; i < 200 && !garage->AcceptsZoneClicks(); ++i)
            harness.Step(1, 48);
        ASSERT_TRUE(garage->AcceptsZoneClicks());
        shots.frames.push_back(harness.Shot());
        if (zone.empty())
            return;
        ClickZone(harness, zone);
        harness.Step(frames);
        shots.frames.push_back(harness.Shot());
    };
}

// The garage, its calendar, and the garage again once Escape has closed the calendar.
void CalendarShots(SceneHarness& harness, Shots& shots) {
    GarageShots("calendar")(harness, shots);
    harness.Key(SDLK_ESCAPE);
    harness.Step(3);
    shots.frames.push_back(harness.Shot());
}

// A tire change from the car standing in the garage: the jack rolls in and lifts the car.
void TireChangeShots(SceneHarness& harness, Shots& shots) {
    GarageShots()(harness, shots);
    auto* garage = dynamic_cast<Garage*>(harness.CurrentScene());
    ASSERT_NE(garage, nullptr);
    const Part tires(0, 150, kMakerAny, TirePictureId(2), 2);
    harness.GetState().AddSpareTires(tires);
    ASSERT_TRUE(garage->StartTireChange(tires));
    for (int i = 0; i < 4; ++i) {
        harness.Step(20);
        shots.frames.push_back(harness.Shot());
    }
}

// The files of a game's DOS art, made once: each run writes them loose beside the Amiga zip.
const std::vector<testsupport::NamedFile>& DosFiles(int game) {
    static std::map<int, std::vector<testsupport::NamedFile>> files;
    auto& made = files[game];
    if (made.empty())
        made = testsupport::MakeDosFiles(game);
    return made;
}

const fs::path& AmigaFolder(int game) {
    static std::map<int, std::unique_ptr<TempDir>> folders;
    auto& folder = folders[game];
    if (!folder) {
        folder = std::make_unique<TempDir>("quill-leftout-amiga");
        testsupport::WriteGameFolder(folder->path(), {game, false, false, 375});
    }
    return folder->path();
}

DOSBitmapEntry_t Record(int game, int picture) {
    for (const auto& [name, bytes] : DosFiles(game))
        if (name == kLibraryNames[picture / 1000]) {
            const DosBitmapLibrary index = ReadDosBitmapLibrary(bytes, game == 2);
            return index.entries.at(static_cast<std::size_t>(picture % 1000));
        }
    ADD_FAILURE() << "no library for picture " << picture;
    return {};
}

// A folder of `game` with its DOS files loose, picture `refused` (-1: none) made to start with
// another byte than the packed-start mark: the start tells it and the unpacker gives nothing.
void WriteFolder(const fs::path& folder, int game, int refused) {
    fs::copy_file(AmigaFolder(game) / (game == 2 ? "vl2amiga.zip" : "vl1amiga.zip"),
                  folder / (game == 2 ? "vl2amiga.zip" : "vl1amiga.zip"));
    for (auto [name, bytes] : DosFiles(game)) {
        if (refused >= 0 && name == kLibraryNames[refused / 1000]) {
            const DOSBitmapEntry_t entry = Record(game, refused);
            bytes.at(static_cast<std::size_t>(entry.headerSize) + entry.offset) = kDosPackedStart + 1;
        }
        testsupport::WriteWholeFile(folder / name, bytes);
    }
}

// The Amiga picture of the started game that the DOS picture stands for, which is drawn in
// its place (none: 0 x 0).
Size StandInSize(AssetManager& assets, int game, int picture) {
    const GameId started = game == 2 ? kGame2 : kGame1;
    const BitmapLibrary& library = assets.FindGameData(started).library;
    Size size;
    for (std::size_t id = 0; id < library.entries.size(); ++id) {
        const int dos = started == kGame2 ? DosIdForGame2Picture(static_cast<int>(id))
                                          : DosIdForGame1Picture(static_cast<int>(id));
        if (dos == picture) {
            size.w = std::max<int>(size.w, library.entries[id].width);
            size.h = std::max<int>(size.h, library.entries[id].height);
        }
    }
    return size;
}

Shots Shoot(const SceneCase& c, int refused, Size* standIn) {
    TempDir folder("quill-leftout");
    WriteFolder(folder.path(), c.game, refused);
    SceneHarnessOptions options;
    options.game = c.game;
    options.dos = true;
    options.mute = true;
    options.folder = folder.path().string();
    SceneHarness harness(options);
    if (standIn)
        *standIn = StandInSize(harness.Assets(), c.game, refused);
    Shots shots;
    c.shoot(harness, shots);
    return shots;
}

// The pixels that differ, and the bounding box of each 8-connected patch of them.
struct Difference {
    int pixels = 0;
    std::vector<SDL_Rect> patches;
};

Difference Compare(const Frame& a, const Frame& b) {
    Difference d;
    std::vector<char> seen(a.size(), 0);
    const auto differs = [&](int x, int y) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth + x;
        return a[at] != b[at];
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!differs(x, y) || seen[static_cast<std::size_t>(y) * kWidth + x])
                continue;
            int left = x, right = x, top = y, bottom = y;
            std::vector<SDL_Point> todo{{x, y}};
            seen[static_cast<std::size_t>(y) * kWidth + x] = 1;
            while (!todo.empty()) {
                const SDL_Point p = todo.back();
                todo.pop_back();
                ++d.pixels;
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = p.x + dx;
                        const int ny = p.y + dy;
                        if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight)
                            continue;
                        char& mark = seen[static_cast<std::size_t>(ny) * kWidth + nx];
                        if (!mark && differs(nx, ny)) {
                            mark = 1;
                            todo.push_back({nx, ny});
                        }
                    }
            }
            d.patches.push_back({left, top, right - left + 1, bottom - top + 1});
        }
    return d;
}

class DosPictureLeftOut : public ::testing::TestWithParam<SceneCase> {};

TEST_P(DosPictureLeftOut, CostsTheSceneOnlyThePictureItself) {
    const SceneCase& c = GetParam();
    const Shots intact = Shoot(c, -1, nullptr);
    ASSERT_FALSE(intact.frames.empty());
    for (const int picture : c.pictures) {
        SCOPED_TRACE(::testing::Message() << kLibraryNames[picture / 1000] << " picture " << picture % 1000);
        Size standIn;
        const Shots shots = Shoot(c, picture, &standIn);
        const DOSBitmapEntry_t own = Record(c.game, picture);
        const auto drawn = c.drawnAs.find(picture);
        const Size box = drawn == c.drawnAs.end() ? Size{} : drawn->second;
        const Size allowed{std::max({int{own.width}, standIn.w, box.w}),
                           std::max({int{own.height}, standIn.h, box.h})};
        ASSERT_EQ(shots.frames.size(), intact.frames.size());
        EXPECT_EQ(shots.handOver, intact.handOver) << "the intro's length";
        bool shown = false;
        for (std::size_t f = 0; f < shots.frames.size(); ++f) {
            const Difference d = Compare(intact.frames[f], shots.frames[f]);
            shown = shown || d.pixels > 0;
            if (c.drawnOnce) {
                EXPECT_LE(d.pixels, std::max(allowed.w * allowed.h, standIn.w * standIn.h)) << "shot " << f;
            }
            for (const SDL_Rect& patch : d.patches)
                EXPECT_TRUE(patch.w <= allowed.w && patch.h <= allowed.h)
                    << "shot " << f << ": " << d.pixels << " pixels differ, among them a patch of " << patch.w
                    << " x " << patch.h << " at (" << patch.x << ", " << patch.y << "), past the picture's "
                    << own.width << " x " << own.height << " (its stand-in's " << standIn.w << " x "
                    << standIn.h << ")";
        }
        EXPECT_TRUE(shown) << "the scene does not show the picture: the case proves nothing";
    }
}

// The pictures each scene shows in its shots in the generated folders (the DOS folder writer).
const SceneCase kCases[] = {
    {"Game1Intro", 1, {2, 0, 3}, IntroShots},
    {"Game2Intro", 2, {2, 0, 3}, IntroShots},
    {"Game1NameEntry", 1, {1016}, Still(SCENE_NAME_ENTRY, 3)},
    {"Game2NameEntry", 2, {1002}, Still(SCENE_NAME_ENTRY, 3)},
    {"Game1Newspaper", 1, {1021, 1026, 1027}, NewspaperShots},
    {"Game2Newspaper", 2, {1007, 1187, 1188, 1013}, NewspaperShots},
    {"Game1Garage", 1, {1032, 1189}, GarageShots()},
    {"Game2Garage", 2, {1018, 1020, 1198}, GarageShots()},
    {"Game1EngineBay", 1, {1069, 1076, 1080, 1084, 1089, 1095, 1222}, GarageShots("engine")},
    {"Game2EngineBay", 2, {1054, 1061, 1065, 1069, 1075, 1147, 1186}, GarageShots("engine")},
    {"Game1Transmission", 1, {1070, 1099, 1103}, GarageShots("transmission")},
    {"Game2Transmission", 2, {1055, 1077, 1081}, GarageShots("transmission")},
    {"Game2UnderCar", 2, {1199, 1200, 1203, 1205}, GarageShots("under_car", 120)},
    {"Game1TiresView", 1, {1073}, GarageShots("tires", 60)},
    {"Game1TireChange", 1, {1034, 1035, 1036}, TireChangeShots, {}, true},
    {"Game2TireChange", 2, {1021, 1020, 1022}, TireChangeShots, {}, true},
    {"Game1Calendar", 1, {1219, 1220}, CalendarShots},
    {"Game2Calendar", 2, {1144, 1145}, CalendarShots},
    {"Game1Stickers", 1, {1186, 1187, 1188, 1189, 1190, 1191, 1192, 1193}, GarageShots("stickers")},
    {"Game1Diner", 1, {1093, 1142}, DinerShots},
    {"Game2Diner", 2, {1073}, DinerShots},
    {"Game1GasStation", 1, {1090, 1181, 1189}, Still(SCENE_GAS_STATION, 300)},
    // The attendant's frames are 24 x 20, larger than the generated sheet.
    {"Game2GasStation", 2, {1072, 1150}, Still(SCENE_GAS_STATION, 300), {{1150, {24, 20}}}},
    {"Game1HallOfFame", 1, {4}, Still(SCENE_KING_OF_COUNTY, 3)},
    {"Game2HallOfFame", 2, {1209}, Still(SCENE_KING_OF_COUNTY, 3)},
    {"Game1Ending", 1, {8, 5, 6, 1032}, EndingShots({400, 560})},
    {"Game2Ending", 2, {1211, 1083, 1181, 1195}, EndingShots({30, 120, 240})},
};

INSTANTIATE_TEST_SUITE_P(TownScenes, DosPictureLeftOut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

// The calendar's page left out (game 2's, with no Amiga page to stand in for it): the calendar
// opens all the same, today's mark drawn where it is on the intact page, and Escape closes it
// back to the garage, not past it to the quit dialog.
TEST(DosCalendarLeftOut, OpensWithTodaysMarkAndEscapeClosesIt) {
    constexpr int kPage = 1144; // July's, the page of the first game day
    const auto run = [](int refused, std::vector<Frame>& frames, SDL_Rect& mark) {
        TempDir folder("quill-leftout");
        WriteFolder(folder.path(), 2, refused);
        SceneHarnessOptions options;
        options.game = 2;
        options.dos = true;
        options.mute = true;
        options.folder = folder.path().string();
        SceneHarness harness(options);
        Shots shots;
        GarageShots("calendar")(harness, shots);
        auto* garage = dynamic_cast<Garage*>(harness.CurrentScene());
        ASSERT_NE(garage, nullptr);
        Dialog* calendar = garage->GetCalendarDialog();
        ASSERT_NE(calendar, nullptr);
        EXPECT_TRUE(calendar->IsOpen());
        EXPECT_EQ(garage->GetDialog(), calendar);
        EXPECT_EQ(calendar->FindImage("calendar") == nullptr, refused == kPage);
        const DOSBitmapEntry_t page = Record(2, kPage);
        EXPECT_EQ(calendar->GetConfig().rect.w, int{page.width}) << "sized from the page's record";
        EXPECT_EQ(calendar->GetConfig().rect.h, int{page.height});
        const DialogImage* highlight = calendar->FindImage("date_highlight");
        ASSERT_NE(highlight, nullptr);
        mark = highlight->dest;
        harness.Key(SDLK_ESCAPE);
        harness.Step(3);
        EXPECT_FALSE(calendar->IsOpen());
        EXPECT_EQ(garage->GetDialog(), nullptr) << "no quit dialog";
        EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_GARAGE);
        frames = shots.frames;
        frames.push_back(harness.Shot());
    };
    std::vector<Frame> intact, refused;
    SDL_Rect intactMark{}, refusedMark{};
    run(-1, intact, intactMark);
    run(kPage, refused, refusedMark);
    ASSERT_EQ(refused.size(), 3u);
    ASSERT_EQ(intact.size(), 3u);
    EXPECT_EQ(refusedMark.x, intactMark.x);
    EXPECT_EQ(refusedMark.y, intactMark.y);
    // The mark's pixels are the intact calendar's; the page's own differ.
    const auto at = [](const Frame& frame, int x, int y) {
        return frame[static_cast<std::size_t>(y) * kWidth + x];
    };
    int markPixels = 0;
    for (int y = intactMark.y; y < intactMark.y + intactMark.h; ++y)
        for (int x = intactMark.x; x < intactMark.x + intactMark.w; ++x)
            markPixels +=
                at(refused[1], x, y) == at(intact[1], x, y) && at(intact[1], x, y) != at(refused[0], x, y);
    EXPECT_GT(markPixels, 0) << "today's mark is drawn";
    EXPECT_GT(Compare(intact[1], refused[1]).pixels, 0) << "the page is not drawn";
    EXPECT_EQ(Compare(intact[2], refused[2]).pixels, 0) << "Escape closes the calendar alike";
}

} // namespace
