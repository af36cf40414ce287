/*
 * Drives the settings dialog through synthetic mouse, key and controller events and checks what
 * each one changes. A fixture points the configuration folder, the asset manager and the
 * owned-cars hook at objects of its own, builds the dialog and shows it. Clicks and button presses
 * then go in through HandleEvent, and results are read from the assets, the global race settings,
 * the written file, the row pictures, the log and two counters. Teardown undoes the global
 * redirections, because they refer to fixture members.
 */
#include "ui/SettingsDialog.h"

#include "app/Gamepad.h"
#include "app/MouseCursor.h"
#include "data/AssetManager.h"
#include "data/Settings.h"
#include "race/RaceSettings.h"
#include "scene/Scene.h"
#include "support/Events.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using testsupport::Key;
using testsupport::Mouse;

class SettingsDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetConfigDirectoryOverride(dir.path());
        SetSettingsAssetsForTesting(&assets);
        SetSettingsOwnedCarsRefresh([this] { ++carRefreshes; });
        ResetRaceSettings();
        FreeSettingsDialogArt();
        // The callback looks at the dialog member only when it runs, so it may name the pointer
        // that this very assignment fills. It also hides the dialog, which lets a test see closing
        // through IsOpen as well as through the counter.
        dialog = MakeSettingsDialog(nullptr, [this] {
            ++closes;
            dialog->Hide();
        });
        list = dynamic_cast<ListDialog*>(dialog.get());
        ASSERT_NE(list, nullptr);
        dialog->Show();
    }
    void TearDown() override {
        // The dialog goes before the art, since its list configuration holds bare SDL_Surface
        // pointers. From here on the list pointer dangles.
        dialog.reset();
        FreeSettingsDialogArt();
        // The hook captures this fixture, so it must be emptied before the fixture dies; the
        // assets pointer below is cleared for the same reason.
        SetSettingsOwnedCarsRefresh({});
        SetSettingsAssetsForTesting(nullptr);
        SetConfigDirectoryOverride(std::nullopt);
        ResetRaceSettings();
    }

    // Row r of the list: 18 pixels from y 20.
    void ClickRow(int row) { dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 50, 20 + row * 18 + 5)); }
    // Takes the left edge of a button in the bottom row and sends both press and release 5 pixels
    // inside it: Press(53) clicks at x 58.
    void Press(int x) {
        dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, x + 5, 185));
        dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, x + 5, 185));
    }
    std::filesystem::path ConfigFile() const { return dir / "config.txt"; }

    testsupport::TempDir dir{"quill-settings-dialog"};
    AssetManager assets;
    std::unique_ptr<Dialog> dialog;
    // A second, non-owning view of the object that dialog owns, for reading rows, icons and
    // scroll.
    ListDialog* list = nullptr;
    int closes = 0;
    int carRefreshes = 0;
};

TEST_F(SettingsDialogTest, AClickFlipsTheOptionWritesTheFileAndSwapsThePicture) {
    testsupport::LogCapture log;
    // Pictures are compared by pointer, so the one shown while the option is off is kept to tell
    // that the click swapped it.
    SDL_Surface* off = list->GetListConfig().rowIcons[4];
    ASSERT_NE(off, nullptr);
    ClickRow(4);
    EXPECT_TRUE(assets.SkipIntro());
    EXPECT_TRUE(dialog->IsOpen());
    EXPECT_EQ(GetConfigValue("skip_intro"), "1");
    EXPECT_NE(list->GetListConfig().rowIcons[4], off);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Settings: Skip intro on"), 1);

    ClickRow(5);
    EXPECT_TRUE(GetUncapTopSpeed()) << "the hook follows the option";
    ClickRow(6);
    EXPECT_TRUE(GetVl2FixBugs());
    // Rows 4 and 5 were flipped before this, so a count of 1 shows that only row 6 refreshed the
    // cars.
    EXPECT_EQ(carRefreshes, 1) << "owned cars take the new rules";
    ClickRow(6);
    EXPECT_FALSE(GetVl2FixBugs());
    EXPECT_EQ(
        log.Count(SDL_LOG_PRIORITY_INFO, "Settings: Fix Vorlance 2 Amiga bugs (inert parts, tuning) off"), 1);

    // The click left row 6 selected, so Down lands on row 7, whose option must still be off.
    dialog->HandleEvent(Key(SDLK_DOWN));
    EXPECT_EQ(list->GetSelectedIndex(), 7);
    EXPECT_FALSE(assets.SmoothRacing()) << "arrow keys move without flipping";
}

// A controller through SDL's virtual joystick, the real software cursor and a scene showing
// the page: A acts on the row it points at and presses the button it points at.
TEST_F(SettingsDialogTest, TheControllersAFlipsRowsAndPressesButtons) {
    // SDL drops joystick input while no window of the program has the focus, unless this hint is
    // set.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // The call returns a device index, or a negative number on failure, so 0 is a success.
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0),
              0)
        << SDL_GetError();
    Gamepad& pad = GetGamepad();
    pad.Open();
    ASSERT_TRUE(pad.IsConnected());
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(pad.GetInstanceId());
    MouseCursor& cursor = GetMouseCursor();
    cursor.ResetForTesting();
    cursor.SetUsingGamepad(true);
    Scene scene;
    scene.ShowDialog(dialog.get());
    // One turn of input: the virtual button is set, SDL takes over the new state, the pad reads it
    // and the cursor acts on it. The order matters, as each step reads what the one before left.
    const auto frame = [&](SDL_GameControllerButton button, Uint8 down) {
        SDL_JoystickSetVirtualButton(joystick, button, down);
        SDL_JoystickUpdate();
        pad.Poll();
        cursor.UpdateGamepad(&scene, 16);
    };
    // Press and release need a frame each, or the pad would never see the button down.
    const auto tap = [&](SDL_GameControllerButton button) {
        frame(button, 1);
        frame(button, 0);
    };

    list->SetSelection(5);
    tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(list->GetSelectedIndex(), 6);
    // With the file gone, finding it again below proves that this tap wrote it.
    std::filesystem::remove(ConfigFile());
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(GetVl2FixBugs()) << "A on row 6 flips it";
    EXPECT_TRUE(std::filesystem::exists(ConfigFile())) << "and writes the file";
    EXPECT_EQ(closes, 0) << "Return would have pressed Save";
    EXPECT_TRUE(dialog->IsOpen());

    // Pointing at nothing, A clicks the selected row.
    cursor.SetPosition(10, 190);
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(GetVl2FixBugs());
    EXPECT_EQ(closes, 0);

    // The option was just switched off, so this tap turns it on again and gives Save a change to
    // keep.
    tap(SDL_CONTROLLER_BUTTON_A);
    cursor.SetPosition(137, 190); // on Save
    tap(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(closes, 1) << "A on Save closes";
    EXPECT_TRUE(GetVl2FixBugs()) << "and keeps the change";
    EXPECT_FALSE(dialog->IsOpen());

    pad.Close();
    // Detaching device 0 moves the others down, so index 0 is looked at each time. The loop ends
    // at the first device that is not virtual.
    while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(0))
        SDL_JoystickDetachVirtual(0);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    cursor.ResetForTesting();
}

TEST_F(SettingsDialogTest, ForgetItPutsBackTheOpeningValuesAndWritesOnceMore) {
    // Two clicks bring row 4 back to its opening value while row 5 stays changed, so the undo
    // meets both kinds of row.
    ClickRow(4);
    ClickRow(4);
    ClickRow(5);
    std::filesystem::remove(ConfigFile());
    Press(201);
    EXPECT_FALSE(assets.SkipIntro());
    EXPECT_FALSE(assets.UncapTopSpeed());
    EXPECT_FALSE(GetUncapTopSpeed()) << "undone through the hook";
    EXPECT_TRUE(std::filesystem::exists(ConfigFile())) << "written although nothing differs";
    EXPECT_EQ(closes, 1);

    dialog->Show();
    dialog->HandleEvent(Key(SDLK_ESCAPE));
    EXPECT_EQ(closes, 2) << "Escape is Forget it";
    dialog->Show();
    ClickRow(2);
    dialog->HandleEvent(Key(SDLK_RETURN));
    EXPECT_EQ(closes, 3) << "Return is Save";
    EXPECT_TRUE(assets.BetterClickboxes()) << "Save keeps the change";
}

TEST_F(SettingsDialogTest, DefaultsTurnOnRowsZeroOneAndSevenAndStayOpen) {
    testsupport::LogCapture log;
    ClickRow(2);
    ClickRow(6);
    // Clicking row 6 already refreshed the cars; from zero, the count below covers the Defaults
    // button alone.
    carRefreshes = 0;
    Press(53);
    EXPECT_TRUE(dialog->IsOpen());
    EXPECT_EQ(closes, 0);
    for (int row = 0; row < kSettingsRowCount; ++row) {
        SCOPED_TRACE(GetSettingsRowLabel(row));
        EXPECT_EQ(GetSettingsRowDefault(row), row == 0 || row == 1 || row == 7);
        // Row 0 is on by default and row 2 off, so after the reset their icons serve as the on and
        // off pictures for the other rows.
        EXPECT_EQ(list->GetListConfig().rowIcons[static_cast<std::size_t>(row)],
                  list->GetListConfig().rowIcons[GetSettingsRowDefault(row) ? 0 : 2]);
    }
    EXPECT_TRUE(assets.HillOcclusion());
    EXPECT_TRUE(assets.ExtraAnimations());
    EXPECT_TRUE(assets.SmoothRacing());
    EXPECT_FALSE(assets.BetterClickboxes());
    EXPECT_FALSE(assets.Vl2FixBugs());
    EXPECT_EQ(carRefreshes, 1) << "the bug-fix hook ran";
    EXPECT_EQ(GetConfigValue("smooth_racing"), "1");
    EXPECT_TRUE(log.Contains("Settings: restored defaults"));
}

TEST_F(SettingsDialogTest, AllRowsFitSoTheScrollButtonsDoNothing) {
    EXPECT_EQ(list->GetVisibleRows(), 8);
    for (int y : {132, 149}) {
        dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 305, y + 5));
        dialog->HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 305, y + 5));
    }
    EXPECT_EQ(list->GetScroll(), 0);
}

} // namespace
