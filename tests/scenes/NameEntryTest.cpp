// The new-game screen on the real State: typing a name, the car-set rows, the starting money
// of each game and art, and the way to the load screen.
#include "scenes/NameEntry.h"

#include "data/AssetManager.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "scenes/SaveLoadScene.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;

// The dynamic_cast yields null when the scene in front after the switch is not a NameEntry, so
// callers assert on the result before they use it.
NameEntry* Enter(SceneHarness& harness) {
    harness.Enter(SCENE_NAME_ENTRY);
    return dynamic_cast<NameEntry*>(harness.CurrentScene());
}

// Every file of a folder and its bytes.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    // Full paths are the keys and raw bytes the values, so two maps of one folder are equal just
    // when no file was added, removed or changed between the two calls. Binary mode keeps line
    // ends as they are on disk.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().string()] = bytes.str();
    }
    return files;
}

// Puts the whole string in one SDL_TEXTINPUT event, so a test can send several characters, or
// bytes that no key types, at once. The event starts zeroed and the copy stops one byte short of
// the buffer, which keeps the text terminated.
void TypeText(SceneHarness& harness, const char* bytes) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, bytes, sizeof e.text.text - 1);
    harness.Route(e);
}

TEST(NameEntryScene, TypingKeepsSixteenPrintableCharacters) {
    struct Step {
        const char* text; // a text event, or null for Backspace
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string expected;
    };
    // The three adjacent literals of the control-byte case join into one event: 01, x, 1B, 7F, y
    // and a tab, of which x and y are expected to stay.
    const std::vector<Case> cases = {
        {"one at a time, the 17th ignored", {{"ABCDEFGH"}, {"IJKLMNOP"}, {"Q"}}, "ABCDEFGHIJKLMNOP"},
        {"one long event is cut at 16", {{"abcdefghijklmnopqrstu"}}, "abcdefghijklmnop"},
        {"accented letters are dropped", {{"A\xC3\xA9 B"}}, "A B"},
        {"control bytes and DEL are dropped",
         {{"\x01"
           "x\x1b\x7f"
           "y\t"}},
         "xy"},
        {"Backspace on an empty name does nothing", {{nullptr}, {"Z"}}, "Z"},
        {"Backspace takes the last character", {{"Cruz"}, {nullptr}, {nullptr}}, "Cr"},
        {"a space and a tilde are printable", {{" ~"}}, " ~"},
    };
    // One harness serves every case, so the name typed in one case is still there when the next
    // begins. The Backspace loop below clears it; without it the expected names would run
    // together.
    SceneHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameEntry* entry = Enter(harness);
        ASSERT_NE(entry, nullptr);
        // The scene keeps its name between visits.
        while (!entry->GetTypedName().empty())
            harness.Key(SDLK_BACKSPACE);
        for (const Step& step : c.steps) {
            if (step.text)
                TypeText(harness, step.text);
            else
                harness.Key(SDLK_BACKSPACE);
        }
        EXPECT_EQ(entry->GetTypedName(), c.expected);
        ASSERT_EQ(entry->GetNameLabel().GetLines().size(), 1u);
        // The label adds an underscore to the name, even to a full one: 16 typed characters give a
        // line of 17.
        EXPECT_EQ(entry->GetNameLabel().GetLines()[0], c.expected + "_");
    }
}

TEST(NameEntryScene, StartingMoneyFollowsTheGameAndArt) {
    struct Case {
        int game;
        bool dos;
        int money;
    };
    // Only game 2 with DOS art starts with 1200. Game and art are fixed when a harness is built,
    // so each case needs its own.
    for (const Case& c :
         {Case{1, false, 750}, Case{1, true, 750}, Case{2, false, 750}, Case{2, true, 1200}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        SceneHarness harness(SceneHarnessOptions{c.game, c.dos});
        NameEntry* entry = Enter(harness);
        ASSERT_NE(entry, nullptr);
        harness.Type("Ada");
        harness.Key(SDLK_RETURN);
        State& state = harness.GetState();
        EXPECT_EQ(state.GetSceneId(), SCENE_NEWSPAPER) << "Return starts at once";
        EXPECT_EQ(state.GetBankroll(), c.money);
        EXPECT_EQ(state.GetPlayerName(), "Ada");
    }
}

// Game 2's DOS art shows its own picture; a player of game 2 alone has no game-1 picture to
// look for, and the screen must not be covered in black for the lack of one.
TEST(NameEntryScene, Game2DosShowsItsOwnPictureWithoutGame1sFiles) {
    // The capture has to exist before the harness, or asset messages logged while the State loads
    // would be missed.
    testsupport::LogCapture log;
    SceneHarness harness(SceneHarnessOptions{2, true});
    ASSERT_NE(Enter(harness), nullptr);
    harness.Step(2);
    for (const std::string& line : log.Texts())
        EXPECT_EQ(line.find("Asset not found"), std::string::npos) << line;
    // The generated picture is grey where it lies below its number.
    EXPECT_NE(harness.Pixel(44, 20), 0xFF000000u) << "the picture is hidden";
}

TEST(NameEntryScene, OkWithAnEmptyNameStartsAsPlayerAndWritesNoSettingsWithoutRows) {
    SceneHarness harness;
    NameEntry* entry = Enter(harness);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->GetRows().empty()) << "the generated game 1 folder has no extra car set";
    // Taken after the scene is entered and before the click, so that a difference can come only
    // from starting the game. With no car-set rows there is no choice to store, and the folder
    // must stay byte for byte the same.
    const auto before = Snapshot(harness.SettingsFolder());
    // The click lands at 255, 170, written as a corner plus an offset into the button.
    harness.Click(222 + 33, 162 + 8);
    State& state = harness.GetState();
    EXPECT_EQ(state.GetSceneId(), SCENE_NEWSPAPER);
    EXPECT_EQ(state.GetPlayerName(), "Player");
    EXPECT_EQ(Snapshot(harness.SettingsFolder()), before);
}

TEST(NameEntryScene, OldGameOpensTheLoadScreenAndTheNameStaysForTheNextVisit) {
    SceneHarness harness;
    NameEntry* entry = Enter(harness);
    ASSERT_NE(entry, nullptr);
    harness.Type("Rex");
    harness.Click(150 + 33, 162 + 8);
    State& state = harness.GetState();
    EXPECT_EQ(state.GetSceneId(), SCENE_SAVE_LOAD);
    SaveLoadScene* saveLoad = state.GetSaveLoadScene();
    ASSERT_NE(saveLoad, nullptr);
    EXPECT_EQ(saveLoad->GetMode(), SaveLoadScene::kModeLoad);
    EXPECT_EQ(saveLoad->GetReturnScene(), SCENE_NAME_ENTRY);

    // The same pointer comes back, so the State keeps one NameEntry for all visits. That is why
    // the typed name survives the trip to the load screen.
    EXPECT_EQ(Enter(harness), entry);
    EXPECT_EQ(entry->GetTypedName(), "Rex");
    EXPECT_EQ(entry->GetNameLabel().GetLines().at(0), "Rex_");
}

TEST(NameEntryScene, ACarSetRowIsTickedAndSavedOnStart) {
    // Game 1's files beside game 2's make game 1's cars an extra set of game 2.
    testsupport::WriteGameFolder(testsupport::GeneratedGameFolder(2, false), {1, false, false, 375});
    SceneHarness harness(SceneHarnessOptions{2, false});
    NameEntry* entry = Enter(harness);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetRows().size(), 1u);
    // A reference to the row the scene itself holds, so row.enabled below shows the click's
    // effect, while before is a copy of the old value.
    const NameEntry::SetRow& row = *entry->GetRows()[0];
    EXPECT_EQ(row.label.GetLines().at(0), "Vorlance cars & drivers");
    EXPECT_EQ(row.label.GetRect().x, 132);
    EXPECT_EQ(row.label.GetRect().y, 114);
    const bool before = row.enabled;
    harness.Click(114 + 7, 112 + 7);
    EXPECT_NE(row.enabled, before) << "the checkbox is bound to the row";
    // The keypad Enter starts the game just as Return does in the starting-money test.
    harness.Key(SDLK_KP_ENTER);
    EXPECT_EQ(harness.GetState().GetSceneId(), SCENE_NEWSPAPER);
    // The expected value comes from the row, not from a constant, so the test holds whether the
    // box began ticked or not. The setting and the asset manager must both agree with what the row
    // shows.
    EXPECT_EQ(harness.Setting("car_set_amiga"), row.enabled ? "1" : "0");
    EXPECT_EQ(harness.Assets().IsCarSetEnabled(0), row.enabled);
}

} // namespace
