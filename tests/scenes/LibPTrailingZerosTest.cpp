// A lib.p whose packer leaves out each picture's trailing zero bytes holds the same pictures as
// one packed whole: the unpacker fills the bytes up with zeros. The start tells nothing of it,
// and the garage, the diner and a race look as they do with the whole lib.p.
#include "data/BitmapLibrary.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "garage/Garage.h"
#include "race/Driving.h"
#include "scene/Scene.h"
#include "scenes/Diner.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::DifferingPixels;
using testsupport::SceneHarness;
using Frame = std::vector<Uint32>;

constexpr int kPictures = 391;

struct Start {
    std::vector<std::string> told; // warnings and errors
    std::vector<Frame> garage, diner, race;
};

// The start of `game` in a generated folder, and shots of its garage with the car standing in
// it, the diner with an opponent's car standing before it, and a road race waiting for green.
Start Play(int game, bool leaveOutTrailingZeros) {
    testsupport::TempDir folder("quill-trailing-zeros");
    testsupport::GameFolderOptions options;
    options.game = game;
    options.libPWithoutTrailingZeros = leaveOutTrailingZeros;
    testsupport::WriteGameFolder(folder.path(), options);

    Start start;
    testsupport::LogCapture log;
    SceneHarness harness({.game = game, .mute = true, .folder = folder.path().string()});
    for (const testsupport::LogCapture::Line& line : log.lines())
        if (line.priority >= SDL_LOG_PRIORITY_WARN)
            start.told.push_back(line.text);
    State& state = harness.GetState();

    harness.Enter(SCENE_GARAGE);
    auto* garage = dynamic_cast<Garage*>(harness.CurrentScene());
    EXPECT_NE(garage, nullptr);
    for (int i = 0; garage && i < 200 && !garage->AcceptsZoneClicks(); ++i)
        harness.Step(1, 48);
    start.garage.push_back(harness.Shot());

    // The roster's first opponent drives up: the one picked would follow what an earlier run did.
    state.GetRoster().SetPendingOpponent(state.GetRoster().GetOpponent(0));
    harness.Enter(SCENE_DINER);
    auto* diner = dynamic_cast<Diner*>(harness.CurrentScene());
    EXPECT_NE(diner, nullptr);
    for (int i = 0; diner && i < 2000 && !diner->IsOpponentReady(); ++i)
        harness.Step();
    EXPECT_TRUE(diner && diner->IsOpponentReady());
    start.diner.push_back(harness.Shot());

    state.SetCurrentCar(state.GetOwnedCars().front());
    state.SetPendingRace(RACE_ROAD, 0, false);
    harness.Enter(SCENE_DRIVING);
    harness.Step(2);
    start.race.push_back(harness.Shot());
    return start;
}

void ExpectSameShots(const std::vector<Frame>& whole, const std::vector<Frame>& trimmed, const char* scene) {
    ASSERT_EQ(whole.size(), trimmed.size()) << scene;
    for (std::size_t f = 0; f < whole.size(); ++f)
        EXPECT_EQ(DifferingPixels(whole[f], trimmed[f]), 0) << scene << " shot " << f;
}

class LibPTrailingZeros : public ::testing::TestWithParam<int> {};

TEST_P(LibPTrailingZeros, GiveTheSamePicturesAsTheWholeLibrary) {
    const int game = GetParam();
    const std::vector<unsigned char> whole = testsupport::MakeLibP(kPictures, game);
    const std::vector<unsigned char> trimmed = testsupport::MakeLibP(kPictures, game, true);
    const BitmapLibrary wholeIndex = ReadBitmapLibrary(whole);
    const BitmapLibrary trimmedIndex = ReadBitmapLibrary(trimmed);
    ASSERT_EQ(trimmedIndex.entries.size(), wholeIndex.entries.size());
    int shorter = 0;
    for (std::size_t i = 0; i < wholeIndex.entries.size(); ++i) {
        SCOPED_TRACE(i);
        const BitmapEntry_t& w = wholeIndex.entries[i];
        const BitmapEntry_t& t = trimmedIndex.entries[i];
        ASSERT_LE(t.sizePacked, w.sizePacked);
        shorter += t.sizePacked < w.sizePacked;
        EXPECT_EQ(DecodeLibPEntry(trimmed, t, trimmedIndex.count),
                  DecodeLibPEntry(whole, w, wholeIndex.count));
    }
    // The cars, drawn on a ground of colour 0, end in zero bytes: the case proves something.
    EXPECT_GT(shorter, 20);

    const Start intact = Play(game, false);
    const Start start = Play(game, true);
    EXPECT_EQ(start.told, intact.told);
    ExpectSameShots(intact.garage, start.garage, "garage");
    ExpectSameShots(intact.diner, start.diner, "diner");
    ExpectSameShots(intact.race, start.race, "race");
}

INSTANTIATE_TEST_SUITE_P(BothGames, LibPTrailingZeros, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Game" + std::to_string(info.param);
                         });

} // namespace
