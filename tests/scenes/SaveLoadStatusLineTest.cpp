// The status line of the save and load screen after a failure: "Load failed" or "Save failed"
// stays while the pointer rests or jiggles on the button that was just pressed, and gives way
// only when the pointer moves onto a button.
#include "scenes/SaveLoadScene.h"

#include "data/Settings.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "support/SceneHarness.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using testsupport::SceneHarness;

namespace {

constexpr int kActionX = 240 + 28, kActionY = 100 + 20;
constexpr int kForgetX = 240 + 28, kForgetY = 140 + 20;

class SaveLoadStatusLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness = std::make_unique<SceneHarness>();
        scene = GetState().GetSaveLoadScene();
        ASSERT_NE(scene, nullptr);
        scene->SetDisk2ImageForTesting(std::nullopt);
        GetState().SetPlayerName("Ann");
        GetState().SetSaveName("");
        const fs::path folder = GetSavesDirectory() / "vl1";
        fs::create_directories(folder);
        // Spares that are no table: the save is listed but cannot be loaded.
        std::ofstream(folder / "bad.toml", std::ios::binary)
            << "version = 1\ngame = \"vl1\"\nname = \"Someone\"\nsave_name = \"Bad\"\nspares = 5\n";
    }
    void TearDown() override { harness.reset(); }

    void OpenLoadList() {
        harness->Enter(SCENE_GARAGE);
        scene->Configure(SaveLoadScene::kModeLoad, SCENE_GARAGE);
        harness->Enter(SCENE_SAVE_LOAD);
        ASSERT_EQ(scene->GetEntries().size(), 1u);
        ASSERT_NE(scene->GetListDialog(), nullptr);
        const SDL_Rect row = scene->GetListDialog()->GetRowRect(0);
        harness->Click(row.x + 4, row.y + row.h / 2);
        ASSERT_EQ(scene->GetListDialog()->GetSelectedIndex(), 0);
    }

    std::unique_ptr<SceneHarness> harness;
    SaveLoadScene* scene = nullptr;
};

TEST_F(SaveLoadStatusLineTest, AFailureStaysUntilThePointerMovesOntoAButton) {
    OpenLoadList();
    harness->Move(kActionX, kActionY);
    EXPECT_EQ(scene->GetStatusText(), "Load it");
    harness->Click(kActionX, kActionY);
    harness->Step();
    ASSERT_EQ(GetState().GetSceneId(), SCENE_SAVE_LOAD);
    ASSERT_EQ(scene->GetStatusText(), "Load failed");

    // The hand that clicked moves a little, still on the button.
    harness->Move(kActionX + 1, kActionY);
    harness->Move(kActionX + 2, kActionY + 1);
    EXPECT_EQ(scene->GetStatusText(), "Load failed");
    // Off the buttons the failure stays too.
    harness->Move(10, 10);
    EXPECT_EQ(scene->GetStatusText(), "Load failed");
    // Back onto a button: the line names it again.
    harness->Move(kActionX, kActionY);
    EXPECT_EQ(scene->GetStatusText(), "Load it");
    harness->Move(kForgetX, kForgetY);
    EXPECT_EQ(scene->GetStatusText(), "Forget it");
}

TEST_F(SaveLoadStatusLineTest, AFailureByReturnGivesWayToTheNextButtonPointedAt) {
    OpenLoadList();
    harness->Move(10, 10);
    harness->Key(SDLK_RETURN);
    harness->Step();
    ASSERT_EQ(scene->GetStatusText(), "Load failed");
    harness->Move(11, 10);
    EXPECT_EQ(scene->GetStatusText(), "Load failed");
    harness->Move(kForgetX, kForgetY);
    EXPECT_EQ(scene->GetStatusText(), "Forget it");
}

} // namespace
