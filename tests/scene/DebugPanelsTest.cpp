/*
 * Exercises the debug overlay and the debug panels: how wide the overlay draws itself, which rows
 * a scene reports about itself, which panels are built around the session, and how a toggle writes
 * through to the game's options. Panels are plain data, so the checks read titles, rows, buttons
 * and toggles by value. The tests share the global State and the mouse cursor, so a scene handed
 * to State has to be taken back before it goes out of scope.
 */
#include "scene/DebugPanels.h"

#include "app/MouseCursor.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "gfx/AssetLookups.h"
#include "gfx/SFont/SFont.h"
#include "scene/Scene.h"
#include "support/DrawFixtures.h"
#include "support/GameFolderWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Lets a test read the protected debug lines. Its own name matters too: the "scene" row is
// expected to show it.
class NamedScene : public Scene {
  public:
    const std::vector<std::string>& Lines() const { return debugLines_; }
};

// Gives the value of the first row with this label. An absent label yields a marker string, so the
// check fails with a readable message.
std::string RowValue(const DebugPanel& panel, const std::string& label) {
    for (const DebugRow& row : panel.rows)
        if (row.label == label)
            return row.value;
    return "<missing>";
}

TEST(DebugOverlay, KeepsItsWidthForSmallChangesAndSitsAtTheTopRight) {
    testsupport::SoftwareCanvas canvas;
    // Every glyph one pixel wide, so a line's width is its length.
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 1), 6);
    DebugOverlay overlay(font);
    // The steps depend on their order, because one overlay carries its kept width from step to
    // step. 250 keeps 311 pixels just because 301 came before it.
    struct Step {
        int lineWidth;
        int panelWidth; // surface width: kept width + 2 margins of 5
    } steps[] = {
        {301, 311}, // wider than 200: taken
        {250, 311}, // at least 0.7 of 301: kept
        {210, 220}, // below 0.7 of 301 (210.7): taken
        {150, 220}, // 200 at least, not below 0.7 of 210: kept
        {400, 410}, // wider: taken
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lineWidth);
        overlay.Clear();
        overlay.AddLine(std::string(static_cast<std::size_t>(s.lineWidth), '!'));
        // The short second line makes the height two rows of 6 plus two margins of 5, 22 in all,
        // and shows that the widest line sets the width.
        overlay.AddLine("!");
        overlay.Refresh();
        ASSERT_NE(overlay.GetSurface(), nullptr);
        EXPECT_EQ(overlay.GetSurface()->w, s.panelWidth);
        EXPECT_EQ(overlay.GetSurface()->h, 2 * 6 + 2 * 5);
        // The right edge stays on the 320 pixel border, so a panel of 311 starts at x = 9.
        EXPECT_EQ(overlay.GetRect().x, 320 - s.panelWidth);
        EXPECT_EQ(overlay.GetRect().y, 5);
    }
    SFont_FreeFont(font);
}

TEST(DebugPanels, SceneRowsNameTheClassAndPanelsFollowTheSession) {
    NamedScene scene;
    scene.GetZones().emplace_back("a", "", 0, 0, 1, 1, true);
    scene.AddDebugLine("old line");
    const std::vector<DebugPanel> own = scene.GetDebugPanels();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].title, "Scene");
    // The row holds the qualified type name, so moving the class out of the anonymous namespace
    // changes this string.
    EXPECT_EQ(RowValue(own[0], "scene"), "(anonymous namespace)::NamedScene");
    EXPECT_EQ(RowValue(own[0], "zones"), "1");
    EXPECT_EQ(RowValue(own[0], "fade level"), "0");
    EXPECT_TRUE(own[0].lines.empty()) << "the rows are rebuilt from scratch";
    ASSERT_EQ(own[0].toggles.size(), 1u);
    EXPECT_EQ(own[0].toggles[0].label, "Show zone overlays");

    GetState().SetCurrentSceneForTesting(&scene);
    const std::vector<DebugPanel> panels = BuildDebugPanels(16);
    // Taken back before the first assertion below, so a failing one cannot leave State pointing at
    // a destroyed local scene.
    GetState().SetCurrentSceneForTesting(nullptr);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[0].title, "Scenes");
    ASSERT_EQ(panels[0].buttons.size(), 14u);
    EXPECT_EQ(panels[0].buttons.front().label, "Garage");
    EXPECT_EQ(panels[0].buttons.back().label, "Rodada Raraz");
    EXPECT_EQ(panels[1].title, "Session");
    EXPECT_EQ(RowValue(panels[1], "delta"), "16 ms");
    // 1000 / 16 is 62.5, shown without its fraction.
    EXPECT_EQ(RowValue(panels[1], "fps"), "62");
    // A delta of 0 must not be divided by. No scene is current by now, and the session panel is
    // still at index 1.
    EXPECT_EQ(RowValue(BuildDebugPanels(0)[1], "fps"), "0");
    EXPECT_EQ(panels[2].title, "Scene");
}

TEST(DebugPanels, TheCursorsLinesJoinTheScenesLines) {
    NamedScene scene;
    scene.AddDebugLine("own line");
    scene.AddCursorDebugLines();
    const std::vector<std::string> cursor = GetMouseCursor().GetDebugLines();
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(cursor.front(), "=== GAMEPAD DEBUG ===");
    std::vector<std::string> expected{"own line"};
    expected.insert(expected.end(), cursor.begin(), cursor.end());
    EXPECT_EQ(scene.Lines(), expected);
}

// Last in this file: it loads a generated game into the one global State.
TEST(DebugPanels, ZoneOverlayToggleWritesTheGameOption) {
    testsupport::TempDir home("quill-home");
    // Both variables are set before Init, so a lookup through them during loading finds the
    // temporary folder and not the user's own.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    testsupport::TempDir game("quill-game");
    testsupport::WriteGameFolder(game.path(), {1, false, false, 300});
    GetState().Init(false, game.path().string(), true, 0, false);
    AssetManager* assets = GetState().GetAssetManager();
    ASSERT_NE(assets, nullptr);

    NamedScene scene;
    const std::vector<DebugPanel> panels = scene.GetDebugPanels();
    ASSERT_EQ(panels[0].toggles.size(), 1u);
    // The toggle carries the address of the live option, not a copy, so a write through it is seen
    // by the next lookup.
    bool* flag = panels[0].toggles[0].value;
    EXPECT_EQ(flag, &assets->ShowZoneOverlays());
    ASSERT_NE(flag, nullptr);
    *flag = true;
    EXPECT_TRUE(LookUpZoneOverlaysOption());
    *flag = false;
    EXPECT_FALSE(LookUpZoneOverlaysOption());
}

} // namespace
