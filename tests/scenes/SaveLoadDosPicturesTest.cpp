// Game 2's DOS art draws the save and load screens from its own DOS files: the background
// (LIB2 picture 1), the load and save buttons (4, 5) and the forget button (6), whether game 1's
// disks are in the folder or not.
#include "data/DosLibrary.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "scenes/SaveLoadScene.h"
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/LibraryWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Frame = std::vector<Uint32>;

constexpr int kBackground = 1; // LIB2 picture 1, standing for game 1's lib.p 300

// The pictures of game 2's LIB2, as they are.
std::vector<DosLibraryPicture> Pictures(const std::vector<unsigned char>& library) {
    const DosBitmapLibrary index = ReadDosBitmapLibrary(library, true);
    std::vector<DosLibraryPicture> pictures;
    for (const DOSBitmapEntry_t& entry : index.entries) {
        DosLibraryPicture kept;
        kept.width = entry.width;
        kept.height = entry.height;
        kept.flag = entry.flag;
        kept.extra = entry.extra;
        kept.planar = DecodeDosEntry(library, entry);
        pictures.push_back(std::move(kept));
    }
    return pictures;
}

// A whole-screen picture of diagonal bands in every colour, like nothing else in the folder.
DosLibraryPicture Bands() {
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            indices.push_back(static_cast<std::uint8_t>(1 + (x / 8 + y / 8) % 15));
    return DosPictureFromIndices(320, 200, 0, indices);
}

enum class Lib2 { kGenerated, kBands, kFirstPictureOnly };

// Game 2's Amiga zip and its DOS files loose, LIB2 as generated, with its background as Bands
// makes it, or holding only its first picture; with `game1`, game 1's Amiga zip too.
void WriteFolder(const fs::path& folder, bool game1, Lib2 lib2) {
    GameFolderOptions options;
    options.game = 2;
    WriteGameFolder(folder, options);
    if (game1) {
        options.game = 1;
        WriteGameFolder(folder, options);
    }
    for (auto [name, bytes] : MakeDosFiles(2)) {
        if (name == "LIB2" && lib2 != Lib2::kGenerated) {
            std::vector<DosLibraryPicture> pictures = Pictures(bytes);
            if (lib2 == Lib2::kBands)
                pictures.at(kBackground) = Bands();
            else
                pictures.resize(1);
            bytes = BuildDosBitmapLibrary(pictures, true);
        }
        WriteWholeFile(folder / name, bytes);
    }
}

// The save screen, then the load screen, each a few frames after it opened.
std::vector<Frame> Shoot(bool game1, Lib2 lib2) {
    TempDir folder("quill-saveload-dos");
    WriteFolder(folder.path(), game1, lib2);
    SceneHarnessOptions options;
    options.game = 2;
    options.dos = true;
    options.mute = true;
    options.folder = folder.path().string();
    SceneHarness harness(options);
    harness.GetState().SetPlayerName("Ann");
    std::vector<Frame> frames;
    for (int mode : {SaveLoadScene::kModeSave, SaveLoadScene::kModeLoad}) {
        harness.Enter(SCENE_GARAGE);
        SaveLoadScene* scene = harness.GetState().GetSaveLoadScene();
        EXPECT_NE(scene, nullptr);
        if (!scene)
            return frames;
        scene->Configure(mode, SCENE_GARAGE);
        harness.Enter(SCENE_SAVE_LOAD);
        harness.Step(3);
        frames.push_back(harness.Shot());
    }
    return frames;
}

TEST(SaveLoadDosPictures, AreGame2sOwnWithOrWithoutGame1sDisks) {
    const std::vector<Frame> alone = Shoot(false, Lib2::kBands);
    const std::vector<Frame> withGame1 = Shoot(true, Lib2::kBands);
    const std::vector<Frame> plainBackground = Shoot(false, Lib2::kGenerated);
    ASSERT_EQ(alone.size(), 2u);
    ASSERT_EQ(withGame1.size(), 2u);
    ASSERT_EQ(plainBackground.size(), 2u);
    for (std::size_t mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "save screen" : "load screen");
        EXPECT_EQ(DifferingPixels(alone[mode], withGame1[mode]), 0) << "the same frame with game 1's disks";
        // The bands show over most of the screen: the background is DOS picture 1001.
        EXPECT_GT(DifferingPixels(alone[mode], plainBackground[mode]), 320 * 200 / 2);
    }
}

// A LIB2 too short to hold the screens' pictures, without game 1's disks: they are not asked
// for, so no "Asset not found" line names them, and the screens are black where they would be.
TEST(SaveLoadDosPictures, ALibraryWithoutThemLeavesThemOutQuietly) {
    LogCapture log;
    const std::vector<Frame> frames = Shoot(false, Lib2::kFirstPictureOnly);
    ASSERT_EQ(frames.size(), 2u);
    for (const std::string& line : log.Texts(SDL_LOG_PRIORITY_ERROR))
        for (const char* picture : {": 300", ": 302", ": 303", ": 304"})
            EXPECT_EQ(line.find("Asset not found (wrong type of asset?)" + std::string(picture)),
                      std::string::npos)
                << line;
    for (const Frame& frame : frames)
        EXPECT_EQ(frame.at(std::size_t{320} * 60 + 10) & 0xFFFFFFu, 0u)
            << "black where the background would be";
}

} // namespace
