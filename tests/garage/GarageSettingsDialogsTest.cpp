// The garage's settings dialogs on the real State: the options dialog and the video, sound,
// key-bindings and settings dialogs it leads to, and the radio. Every change is applied, saved
// at once and shown by a rebuilt dialog on the next frame.
#include "garage/Garage.h"

#include "app/Display.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/State.h"
#include "race/RaceSettings.h"
#include "support/FakeSoundPlayers.h"
#include "support/SceneHarness.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::SceneHarness;

// Drives a real garage scene through the harness with clicks, keys and pointer moves, then reads
// the result from the dialogs, the settings file, the display state and the audio manager. A test
// calls Start, which builds the scene over fake sound players, and usually OpenOptions, then
// presses buttons by id. A press applies and saves its change within the same frame, and the
// harness's next Step replaces the dialog, so a dialog pointer has to be fetched again after it.
// Display, race speed and sound factory are process-wide, which is why the fixture puts them back
// after a test.
bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Gives failure messages the actual numbers, since SameRect reports just true or false.
std::string RectText(const SDL_Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h);
}

// The texts a dialog was built with, in order.
std::vector<std::string> Texts(const Dialog& dialog) {
    // The order is part of what is tested: the options test expects its title at the front, and
    // the radio tests compare the whole list.
    std::vector<std::string> texts;
    for (const DialogTextConfig& text : dialog.GetConfig().texts)
        texts.push_back(text.text);
    return texts;
}

// Matches a whole text, not a part of one, so "Race speed: 6" isn't found in a dialog that shows
// "Race speed: 6 (orig)".
bool HasText(const Dialog& dialog, const std::string& text) {
    for (const std::string& t : Texts(dialog))
        if (t == text)
            return true;
    return false;
}

// Points into the dialog's own configuration, so the result lasts no longer than that dialog and
// goes stale with a rebuild. An id without a button gives null, which the sound test uses to prove
// that a row is absent.
const ButtonConfig* FindButton(const Dialog& dialog, int id) {
    for (const ButtonConfig& b : dialog.GetConfig().buttons)
        if (b.id == id)
            return &b;
    return nullptr;
}

// Integer halves are enough to land inside a button: {235, 43, 20, 14} gives the point (245, 50).
SDL_Point Middle(const SDL_Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

class GarageSettings : public ::testing::Test {
  protected:
    // Runs after a failed assertion as well, so one test's display, speed or sound setup can't
    // reach the next.
    void TearDown() override {
        // The harness goes first, while the settings its scene was using are still in place; the
        // resets below then have no running garage to disturb.
        harness.reset();
        AudioManager::SetPlayerFactoryForTesting({});
        SetDisplayBoundsForTesting(std::nullopt);
        SetFullscreen(false);
        SetAspectCorrected(false);
        ResetRaceSettings();
    }
    // May be called repeatedly within one test, and each call replaces the garage. A failed ASSERT
    // in this or another helper leaves just the helper, not the test that called it.
    void Start(bool mute = false, int game = 1, bool dos = false) {
        harness.reset();
        // Players that open, so the radio has songs to step through.
        World().musicPaused = false;
        // Installed before the harness is built, so the players that its audio creates come from
        // the fake world. The factory is called later and asks World() again each time.
        AudioManager::SetPlayerFactoryForTesting([] { return testsupport::MakeFakePlayerFactory(World()); });
        // Without the disk's own music: the sound dialog and radio see only the songs a test gives.
        testsupport::SceneHarnessOptions options{game, dos, mute};
        options.noMusic = true;
        harness = std::make_unique<SceneHarness>(options);
        harness->Enter(SCENE_GARAGE);
        // The cast gives null if the current scene is something other than a Garage, and the next
        // line stops on that before the pointer is used.
        garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        // The garage doesn't take clicks on its zones straight away. The limit of 600 steps makes
        // a garage that stays closed fail the assertion below instead of hanging the run.
        for (int i = 0; i < 600 && !garage->AcceptsZoneClicks(); ++i)
            harness->Step();
        ASSERT_TRUE(garage->AcceptsZoneClicks());
    }
    // The game menu's "Options".
    void OpenOptions() {
        // Starts from the bare garage: with a dialog still open, the click on the zone wouldn't
        // bring up the game menu.
        const SDL_Rect menu = garage->GetZone("menu").GetRect();
        harness->Click(menu.x + menu.w / 2, menu.y + menu.h / 2);
        ASSERT_TRUE(garage->GetGameMenu()->IsOpen());
        // A fixed point on the menu's "Options" entry, unlike the zone above, whose place is asked
        // for. It has to follow if the menu's layout moves.
        harness->Click(197, 102);
        ASSERT_NE(garage->GetOptionsDialog(), nullptr);
        ASSERT_TRUE(garage->GetOptionsDialog()->IsOpen());
        // GetDialog is the one dialog that currently receives input, while the named getters can
        // still return a dialog that has been closed. The tests therefore check both.
        ASSERT_EQ(garage->GetDialog(), garage->GetOptionsDialog());
    }
    // Sends a real click to the button's middle instead of calling its handler, so the hit test
    // and the pointer mapping are exercised too. If the id has no button, the assertion ends the
    // helper before anything is clicked.
    void Press(const Dialog& dialog, int id) {
        const ButtonConfig* button = FindButton(dialog, id);
        ASSERT_NE(button, nullptr) << "button " << id;
        const SDL_Point p = Middle(button->rect);
        harness->Click(p.x, p.y);
    }
    // The pointer has to move first, because the help text in the HUD follows what lies under it.
    std::string HoverText(int x, int y) {
        harness->Move(x, y);
        return garage->GetHud() ? garage->GetHud()->GetText() : "";
    }

    // The game state's players outlive a test, so what they report to does too.
    static testsupport::FakeSoundWorld& World() {
        // Created on first use and kept until the program ends, so its fields carry over from test
        // to test. Start clears the pause flag for that reason.
        static testsupport::FakeSoundWorld world;
        return world;
    }
    // Owns the running scene. The garage pointer below is borrowed from it and dangles as soon as
    // the harness is reset.
    std::unique_ptr<SceneHarness> harness;
    Garage* garage = nullptr;
};

// Compares the dialog's zones and buttons with one table by index, so both lists must keep the
// same order and rectangles. Nothing is pressed here, so the dialog isn't rebuilt and the
// references into it stay valid to the end.
TEST_F(GarageSettings, OptionsDialogRowsAndHelp) {
    Start();
    OpenOptions();
    const Dialog& options = *garage->GetOptionsDialog();
    EXPECT_TRUE(SameRect(options.GetConfig().rect, {60, 24, 200, 129})) << RectText(options.GetConfig().rect);
    struct Row {
        const char* zone;
        const char* text;
        int id;
        SDL_Rect rect;
        const char* hover;
    };
    const Row rows[] = {
        {"race_speed_up", "[", 9, {235, 43, 20, 14}, "Faster races"},
        {"race_speed_down", "]", 10, {211, 43, 20, 14}, "Slower races, 6 is the original"},
        {"video", "Video", 12, {65, 60, 190, 16}, "Window size and fullscreen"},
        {"sound", "Sound", 11, {65, 78, 190, 16}, "Volume, soundtrack and engine sound"},
        {"key_bindings", "Key bindings", 7, {65, 96, 190, 16}, "See every control"},
        {"settings", "Settings", 8, {65, 114, 190, 16}, "Other settings"},
        {"back", "Forget it", 5, {189, 132, 66, 16}, "Forget it"},
    };
    const auto& zones = options.GetConfig().zones;
    const auto& buttons = options.GetConfig().buttons;
    // Both counts must hold before the loop, which uses one index for the table, the zones and the
    // buttons.
    ASSERT_EQ(zones.size(), std::size(rows));
    ASSERT_EQ(buttons.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.zone);
        EXPECT_EQ(zones[i].GetId(), row.zone);
        EXPECT_TRUE(SameRect(zones[i].GetRect(), row.rect)) << RectText(zones[i].GetRect());
        EXPECT_EQ(buttons[i].text, row.text);
        EXPECT_EQ(buttons[i].id, row.id);
        EXPECT_TRUE(SameRect(buttons[i].rect, row.rect)) << RectText(buttons[i].rect);
        // Button 5 is both the default and the cancel button, so Enter and Escape lead to the same
        // place. The other rows must have neither role.
        EXPECT_EQ(buttons[i].isDefault, row.id == 5);
        EXPECT_EQ(buttons[i].isCancel, row.id == 5);
        const SDL_Point p = Middle(row.rect);
        EXPECT_EQ(HoverText(p.x, p.y), row.hover);
    }
    EXPECT_EQ(Texts(options).front(), "Options");
    EXPECT_TRUE(SameRect(options.GetConfig().fills.at(0), {63, 36, 194, 1}));
}

// A press at the end of the range still counts as a change: at 15 the faster button writes 15
// again and the dialog is rebuilt with the same label. The range runs from 6 to 15.
TEST_F(GarageSettings, RaceSpeedPressesSaveAtOnceAndRelabelNextFrame) {
    struct Case {
        const char* name;
        int start;
        int button;
        const char* before;
        int saved;
        const char* after;
    };
    const Case cases[] = {
        {"faster from the original", 6, 9, "Race speed: 6 (orig)", 7, "Race speed: 7"},
        {"slower to the original", 7, 10, "Race speed: 7", 6, "Race speed: 6 (orig)"},
        {"faster at the top", 15, 9, "Race speed: 15", 15, "Race speed: 15"},
        {"slower at the bottom", 6, 10, "Race speed: 6 (orig)", 6, "Race speed: 6 (orig)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // Set before the dialog opens, because the label is made when the dialog is built.
        SetRaceSpeed(c.start);
        OpenOptions();
        // Kept to tell the old dialog from its replacement. After the Step below, it serves for
        // comparing addresses and must not be followed.
        Dialog* before = garage->GetOptionsDialog();
        EXPECT_TRUE(HasText(*before, c.before));
        Press(*before, c.button);
        EXPECT_EQ(harness->Setting("race_speed"), std::to_string(c.saved));
        EXPECT_EQ(GetRaceSpeed(), c.saved);
        // The handler never rebuilds the dialog it runs in.
        EXPECT_EQ(garage->GetOptionsDialog(), before);
        // The rebuild waits for this frame. Replacing the dialog inside its own button handler
        // would destroy the object whose code is still running.
        harness->Step();
        Dialog* after = garage->GetOptionsDialog();
        ASSERT_NE(after, before);
        EXPECT_TRUE(after->IsOpen());
        EXPECT_EQ(garage->GetDialog(), after);
        EXPECT_TRUE(HasText(*after, c.after));
    }
}

TEST_F(GarageSettings, OptionsLeadBackToTheMenuAndToEachDialog) {
    Start();
    // Escape and Enter both take "Forget it" back to the game menu.
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_RETURN}) {
        SCOPED_TRACE(key);
        OpenOptions();
        harness->Key(key);
        EXPECT_FALSE(garage->GetOptionsDialog()->IsOpen());
        EXPECT_EQ(garage->GetDialog(), garage->GetGameMenu());
        EXPECT_TRUE(garage->GetGameMenu()->IsOpen());
        // Closes the game menu as well, so that the next round's OpenOptions finds the bare garage
        // again.
        harness->Key(SDLK_ESCAPE);
        EXPECT_FALSE(garage->GetGameMenu()->IsOpen());
    }

    // Each dialog's own way back brings a fresh options dialog that shows the race speed now.
    OpenOptions();
    // Opening a settings dialog closes the options but keeps them reachable through their getter,
    // so the checks can look at both.
    Press(*garage->GetOptionsDialog(), 12);
    ASSERT_NE(garage->GetVideoDialog(), nullptr);
    EXPECT_EQ(garage->GetDialog(), garage->GetVideoDialog());
    EXPECT_TRUE(garage->GetVideoDialog()->IsOpen());
    EXPECT_FALSE(garage->GetOptionsDialog()->IsOpen());
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(garage->GetVideoDialog()->IsOpen());
    EXPECT_EQ(garage->GetDialog(), garage->GetOptionsDialog());
    EXPECT_TRUE(garage->GetOptionsDialog()->IsOpen());

    Press(*garage->GetOptionsDialog(), 11);
    ASSERT_NE(garage->GetSoundDialog(), nullptr);
    EXPECT_EQ(garage->GetDialog(), garage->GetSoundDialog());
    // Leaves through the button this time, while the other dialogs are left with Escape; both ways
    // have to end in the options.
    Press(*garage->GetSoundDialog(), 6);
    EXPECT_FALSE(garage->GetSoundDialog()->IsOpen());
    EXPECT_EQ(garage->GetDialog(), garage->GetOptionsDialog());

    Press(*garage->GetOptionsDialog(), 7);
    ASSERT_NE(garage->GetKeyBindingsDialog(), nullptr);
    EXPECT_EQ(garage->GetDialog(), garage->GetKeyBindingsDialog());
    // Changed behind the dialogs' back while the options are closed. The label can read 9
    // afterwards only if the options are built anew on the way back rather than reopened as they
    // were.
    SetRaceSpeed(9);
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(garage->GetKeyBindingsDialog()->IsOpen());
    EXPECT_EQ(garage->GetDialog(), garage->GetOptionsDialog());
    EXPECT_TRUE(HasText(*garage->GetOptionsDialog(), "Race speed: 9"));

    Press(*garage->GetOptionsDialog(), 8);
    ASSERT_NE(garage->GetSettingsDialog(), nullptr);
    EXPECT_EQ(garage->GetDialog(), garage->GetSettingsDialog());
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(garage->GetSettingsDialog()->IsOpen());
    EXPECT_EQ(garage->GetDialog(), garage->GetOptionsDialog());
    EXPECT_TRUE(garage->GetOptionsDialog()->IsOpen());
}

TEST_F(GarageSettings, MutedGameHasNoSoundDialog) {
    Start(true);
    // Everything below rests on this: muted, the asset manager has no audio object at all, so the
    // sound dialog and the radio have nothing to act on.
    ASSERT_EQ(harness->Assets().GetAudio(), nullptr);
    OpenOptions();
    // The point is the middle of the Sound button, {65, 78, 190, 16}. The button keeps its place
    // in a muted game, but its help gives the reason why it does nothing.
    EXPECT_EQ(HoverText(160, 86), "Game is in muted mode (--mute)");
    Press(*garage->GetOptionsDialog(), 11);
    harness->Step();
    EXPECT_TRUE(garage->GetOptionsDialog()->IsOpen());
    EXPECT_EQ(garage->GetDialog(), garage->GetOptionsDialog());
    EXPECT_EQ(garage->GetSoundDialog(), nullptr);
    // Called directly, to show that the method itself refuses without audio and doesn't rely on
    // the button being inert.
    garage->InitSoundDialog();
    EXPECT_EQ(garage->GetSoundDialog(), nullptr);
    // Nor is there a radio.
    harness->Key(SDLK_ESCAPE);
    // The first Escape went from the options to the menu and this one closes the menu, so the
    // radio key reaches the garage and not a dialog.
    harness->Key(SDLK_ESCAPE);
    harness->Key(SDLK_r);
    EXPECT_EQ(garage->GetRadioDialog(), nullptr);
}

TEST_F(GarageSettings, VideoListFollowsTheDesktopAndAspect) {
    struct Case {
        const char* name;
        SDL_Rect desktop;
        bool aspect;
        int scale;
        std::vector<std::string> rows;
        int height;
    };
    // The list ends at the largest size that fits the desktop: on 1000x700 a 4x picture would be
    // 1280 wide, so it stops at 3x. With the corrected aspect, a 1x picture is 240 high instead of
    // 200. At 5x the 200 lines become 1200, six whole pixels for each, and that row gets the star;
    // 4x would give 4.8.
    const Case cases[] = {
        {"largest scale 3",
         {0, 0, 1000, 700},
         false,
         3,
         {"1x   320x200", "2x   640x400", "3x   960x600"},
         162},
        {"4:3 marks only multiples of 5",
         {0, 0, 1700, 1300},
         true,
         2,
         {"1x   320x240", "2x   640x480", "3x   960x720", "4x   1280x960", "5x   1600x1200 *"},
         172},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        OpenOptions();
        // The desktop, aspect and scale must be in place before the video dialog is built, since
        // its rows, selection and height come from them.
        SetDisplayBoundsForTesting(c.desktop, 32);
        SetAspectCorrected(c.aspect);
        SetWindowScale(c.scale);
        // The options' "Video" as the button would (under 4:3 the pointer maps differently).
        garage->GetOptionsDialog()->NotifyButtonPressed(12);
        ::ListDialog* video = garage->GetVideoDialog();
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->GetListConfig().items, c.rows);
        // Rows count from 0 and scales from 1, so scale 3 selects row 2.
        EXPECT_EQ(video->GetSelectedIndex(), c.scale - 1);
        EXPECT_TRUE(SameRect(video->GetConfig().rect, {60, 14, 200, c.height}))
            << RectText(video->GetConfig().rect);
        // The height per step is 240 with the corrected aspect and 200 without: scale 2 gives
        // 640x480 in the second case, and scale 3 gives 960x600 in the first.
        const std::string now =
            "Now: " + std::to_string(320 * c.scale) + "x" + std::to_string((c.aspect ? 240 : 200) * c.scale);
        EXPECT_TRUE(HasText(*video, now)) << now;
        EXPECT_EQ(HasText(*video, "* integer scale, sharpest"), c.aspect);
        // The back button sits under the two checkbox rows.
        const ButtonConfig* back = FindButton(*video, 4);
        ASSERT_NE(back, nullptr);
        // Counted from the dialog's bottom edge at 14 + height, less a gap of 4 and the button's
        // height of 16. A height of 162 gives 156, and 172 gives 166.
        EXPECT_EQ(back->rect.y, c.height + 14 - 4 - 16);
        EXPECT_EQ(garage->GetDialog(), video);
        EXPECT_TRUE(video->IsOpen());
        const std::vector<Zone>& zones = video->GetConfig().zones;
        ASSERT_EQ(zones.size(), 4u);
        EXPECT_EQ(zones[0].GetText(), "Window size, whole multiples that fit the screen");
        // The aspect box sits 15 above the back button, so with a dialog height of 162 its top is
        // at 141. The test below clicks at that place by number.
        EXPECT_TRUE(SameRect(zones[2].GetRect(), {241, back->rect.y - 15, 14, 14}));
        EXPECT_EQ(zones[2].GetText(), "Corrected aspect ratio");
    }
}

TEST_F(GarageSettings, VideoChangesApplySaveAndRebuild) {
    Start();
    // Fixes the desktop so that the rows and rectangles don't depend on the machine that runs the
    // test. With 1000x700 the list has three rows, which the click positions below count on.
    SetDisplayBoundsForTesting(SDL_Rect{0, 0, 1000, 700}, 32);
    SetWindowScale(3);
    OpenOptions();
    Press(*garage->GetOptionsDialog(), 12);
    ::ListDialog* video = garage->GetVideoDialog();
    ASSERT_NE(video, nullptr);

    // A row click sets the scale, saves it and shows it from the next frame.
    const SDL_Rect row = video->GetRowRect(1);
    harness->Click(row.x + 5, row.y + row.h / 2);
    EXPECT_EQ(GetWindowScale(), 2);
    EXPECT_EQ(harness->Setting("window_scale"), "2");
    // A click on a row writes the fullscreen setting along with the scale.
    EXPECT_EQ(harness->Setting("fullscreen"), "0");
    harness->Step();
    ASSERT_NE(garage->GetVideoDialog(), video);
    video = garage->GetVideoDialog();
    EXPECT_EQ(garage->GetDialog(), video);
    EXPECT_EQ(video->GetSelectedIndex(), 1);

    // The fullscreen box: applied, all three display settings written, rebuilt.
    const std::string aspectKey = GetAspectKey();
    // Without the old file, the values read below must come from this one press. The scale would
    // otherwise still be there from the row click before.
    std::filesystem::remove(harness->SettingsFolder() / "config.txt");
    // A click in the middle of the fullscreen box, whose row starts at 125 in this three-row
    // dialog. Another number of rows moves the boxes.
    harness->Click(248, 125 + 8);
    EXPECT_TRUE(IsFullscreen());
    EXPECT_EQ(harness->Setting("fullscreen"), "1");
    EXPECT_EQ(harness->Setting("window_scale"), "2");
    EXPECT_EQ(harness->Setting(aspectKey), "0");
    harness->Step();
    ASSERT_NE(garage->GetVideoDialog(), video);
    video = garage->GetVideoDialog();
    // In fullscreen the line shows the display and the picture at the largest whole scale.
    EXPECT_TRUE(HasText(*video, "Now: 1000x700, picture 960x600"));
    EXPECT_EQ(HoverText(100, 60), "Window size, used when fullscreen is off");

    // In fullscreen a row click changes nothing and saves nothing.
    std::filesystem::remove(harness->SettingsFolder() / "config.txt");
    const SDL_Rect first = video->GetRowRect(0);
    harness->Click(first.x + 5, first.y + first.h / 2);
    EXPECT_EQ(GetWindowScale(), 2);
    EXPECT_EQ(video->GetSelectedIndex(), 1);
    // Reading a setting back couldn't tell an unchanged value from one written again, but the
    // missing file can: nothing was saved.
    EXPECT_FALSE(std::filesystem::exists(harness->SettingsFolder() / "config.txt"));
    harness->Step();
    // The same object after a frame means that no rebuild was asked for, unlike a race speed press
    // at its limit, which rebuilds without a change.
    EXPECT_EQ(garage->GetVideoDialog(), video);

    // The 4:3 box.
    harness->Click(248, 141 + 8);
    EXPECT_TRUE(IsAspectCorrected());
    EXPECT_EQ(harness->Setting(aspectKey), "1");
    EXPECT_EQ(harness->Setting("fullscreen"), "1");
    harness->Step();
    video = garage->GetVideoDialog();
    EXPECT_TRUE(HasText(*video, "* integer scale, sharpest"));

    // "Forget it" (Escape) goes back to the options.
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(video->IsOpen());
    EXPECT_EQ(garage->GetDialog(), garage->GetOptionsDialog());
}

// Fullscreen can change without the dialog's own box. The open dialog must notice that and
// rebuild, or its box and its "Now" line would show the old state.
TEST_F(GarageSettings, FullscreenKeyWhileTheVideoDialogIsOpen) {
    Start();
    SetDisplayBoundsForTesting(SDL_Rect{0, 0, 1000, 700}, 32);
    SetWindowScale(2);
    OpenOptions();
    Press(*garage->GetOptionsDialog(), 12);
    ASSERT_NE(garage->GetVideoDialog(), nullptr);

    // The fullscreen box's own help names the key; pressed here, the dialog follows it.
    harness->Key(SDLK_F11);
    ASSERT_TRUE(IsFullscreen());
    // The key takes effect at once, but the dialog catches up in this frame, so it is fetched
    // after the step.
    harness->Step();
    ::ListDialog* video = garage->GetVideoDialog();
    EXPECT_EQ(garage->GetDialog(), video);
    EXPECT_TRUE(HasText(*video, "Now: 1000x700, picture 960x600"));
    EXPECT_EQ(video->GetConfig().zones.at(0).GetText(), "Window size, used when fullscreen is off");

    // One click on the box leaves fullscreen again.
    harness->Click(248, 125 + 8);
    // A single click is enough because the box toggles the state as it is now. If it still held
    // the state from before the key, the first click would ask for fullscreen again.
    EXPECT_FALSE(IsFullscreen());
    EXPECT_EQ(harness->Setting("fullscreen"), "0");
}

// N short PC-speaker songs named "Song 1" and on, playing.
void GiveSongs(AudioManager& audio, int count, const std::string& firstName = "Song 1") {
    std::vector<std::vector<VlNote>> songs;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        songs.push_back({{5, 2000}, {5, 3000}});
        // Just the first name can be chosen by the caller; the rest follow their position, so
        // three songs are the given name, "Song 2" and "Song 3".
        names.push_back(i == 0 ? firstName : "Song " + std::to_string(i + 1));
    }
    // The songs are handed over before the source is switched to them, so that the PC speaker
    // already has something to play.
    audio.SetPcSpeakerSongs(std::move(songs), std::move(names));
    audio.SetMusicSource(AudioManager::MusicSource::PcSpeaker, true);
}

TEST_F(GarageSettings, SoundDialogRowsAndVolumes) {
    Start();
    AudioManager* audio = harness->Assets().GetAudio();
    ASSERT_NE(audio, nullptr);
    // The generated folder has no music: no soundtrack row.
    ASSERT_FALSE(audio->HasAmigaMusic() || audio->HasPcSpeakerMusic() || audio->HasAdlibMusic() ||
                 audio->HasC64Music());
    // Set before the dialog is built, since the labels are made then. Volumes run in steps of ten
    // percent: 8 shows as 80% and 10 as 100%.
    audio->SetSfxVolume(8);
    audio->SetMusicVolume(10);
    OpenOptions();
    Press(*garage->GetOptionsDialog(), 11);
    Dialog* sound = garage->GetSoundDialog();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(garage->GetDialog(), sound);
    EXPECT_TRUE(SameRect(sound->GetConfig().rect, {60, 24, 200, 111})) << RectText(sound->GetConfig().rect);
    // Button 4 belongs to the soundtrack row, which needs music to exist. Without that row the
    // dialog is 111 high instead of 129, and the rows below it move up by 18.
    EXPECT_EQ(FindButton(*sound, 4), nullptr);
    EXPECT_TRUE(HasText(*sound, "Sound: 80%"));
    EXPECT_TRUE(HasText(*sound, "Music: 100%"));
    struct Control {
        int id;
        SDL_Rect rect;
        const char* hover;
    };
    const Control controls[] = {
        {0, {235, 43, 20, 14}, "Sound louder"},
        {1, {211, 43, 20, 14}, "Sound quieter"},
        {2, {235, 61, 20, 14}, "Music louder"},
        {3, {211, 61, 20, 14}, "Music quieter"},
        {5, {189, 78, 66, 16}, "Amiga sample, Vorlance 2's AdLib, Vorlance's PC speaker or the C64"},
        {7, {189, 96, 66, 16}, "Amiga samples, Vorlance's PC speaker, Vorlance 2's AdLib or the C64"},
        {6, {189, 114, 66, 16}, "Forget it"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        const ButtonConfig* button = FindButton(*sound, c.id);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(SameRect(button->rect, c.rect)) << RectText(button->rect);
        const SDL_Point p = Middle(c.rect);
        EXPECT_EQ(HoverText(p.x, p.y), c.hover);
    }

    // Music at 10: "[" saves 10 again and the label stays.
    Press(*sound, 2);
    EXPECT_EQ(harness->Setting("music_volume"), "10");
    harness->Step();
    // The press at the top volume changed nothing but still saved and rebuilt, so the dialog must
    // be a new object. The pointer is fetched again before the next press uses it.
    ASSERT_NE(garage->GetSoundDialog(), sound);
    sound = garage->GetSoundDialog();
    EXPECT_EQ(garage->GetDialog(), sound);
    EXPECT_TRUE(HasText(*sound, "Music: 100%"));
    Press(*sound, 1);
    EXPECT_EQ(audio->GetSfxVolume(), 7);
    EXPECT_EQ(harness->Setting("sfx_volume"), "7");
    harness->Step();
    EXPECT_TRUE(HasText(*garage->GetSoundDialog(), "Sound: 70%"));
}

TEST_F(GarageSettings, SoundSourcesCycleAndSave) {
    Start();
    AudioManager* audio = harness->Assets().GetAudio();
    ASSERT_NE(audio, nullptr);
    // Songs have to be there before the sound dialog opens, because the soundtrack row is decided
    // when it is built.
    GiveSongs(*audio, 2);
    // Gives the cycle below a known start; the expected labels begin with the source after Amiga.
    audio->SetEngineSource(AudioManager::EngineSource::Amiga);
    OpenOptions();
    Press(*garage->GetOptionsDialog(), 11);
    Dialog* sound = garage->GetSoundDialog();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(SameRect(sound->GetConfig().rect, {60, 24, 200, 129}));
    const ButtonConfig* soundtrack = FindButton(*sound, 4);
    ASSERT_NE(soundtrack, nullptr);
    EXPECT_EQ(soundtrack->text, "PC spkr");
    EXPECT_TRUE(SameRect(soundtrack->rect, {189, 78, 66, 16}));

    // One music source: the press changes nothing, saves nothing and rebuilds nothing.
    std::filesystem::remove(harness->SettingsFolder() / "config.txt");
    // With one source to choose from, the press ends before saving. The removed file proves it,
    // and so does the unchanged dialog after the next frame.
    Press(*sound, 4);
    EXPECT_FALSE(std::filesystem::exists(harness->SettingsFolder() / "config.txt"));
    harness->Step();
    EXPECT_EQ(garage->GetSoundDialog(), sound);
    EXPECT_EQ(audio->GetMusicSource(), AudioManager::MusicSource::PcSpeaker);

    // The engine: Amiga, AdLib, PC speaker, and back to Amiga without the C64.
    const char* engine[] = {"AdLib", "PC spkr", "Amiga"};
    for (const char* name : engine) {
        SCOPED_TRACE(name);
        // Removed in every round, so each press has to write the file itself and can't pass on the
        // one before.
        std::filesystem::remove(harness->SettingsFolder() / "config.txt");
        Press(*garage->GetSoundDialog(), 5);
        EXPECT_TRUE(std::filesystem::exists(harness->SettingsFolder() / "config.txt"));
        harness->Step();
        const ButtonConfig* button = FindButton(*garage->GetSoundDialog(), 5);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text, name);
    }
}

TEST_F(GarageSettings, RadioStepsPausesAndCloses) {
    Start();
    AudioManager* audio = harness->Assets().GetAudio();
    ASSERT_NE(audio, nullptr);
    // No music: the key opens nothing.
    harness->Key(SDLK_r);
    EXPECT_EQ(garage->GetRadioDialog(), nullptr);

    GiveSongs(*audio, 3);
    harness->Key(SDLK_r);
    Dialog* radio = garage->GetRadioDialog();
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(garage->GetDialog(), radio);
    EXPECT_TRUE(radio->IsOpen());
    EXPECT_TRUE(SameRect(radio->GetConfig().rect, {88, 60, 144, 46}));
    // The title is the song's name with its position, counted from 1, and the number of songs.
    EXPECT_EQ(Texts(*radio), std::vector<std::string>{"Song 1 (1/3)"});
    struct Control {
        int id;
        const char* text;
        SDL_Rect rect;
        const char* hover;
    };
    const Control controls[] = {
        {0, "<<", {92, 88, 24, 14}, "Previous song"},
        {1, "Pause", {120, 88, 50, 14}, "Play / Pause"},
        {2, ">>", {174, 88, 24, 14}, "Next song"},
        {3, "X", {204, 88, 24, 14}, "Close"},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        const ButtonConfig* button = FindButton(*radio, c.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text, c.text);
        EXPECT_TRUE(SameRect(button->rect, c.rect));
        // None of the buttons is the cancel button, yet Escape closes the radio at the end of this
        // test, so that has to be handled apart from the buttons.
        EXPECT_FALSE(button->isDefault || button->isCancel);
        const SDL_Point p = Middle(c.rect);
        EXPECT_EQ(HoverText(p.x, p.y), c.hover);
    }

    // ">>" and "<<" wrap; the title follows on the next frame.
    const struct {
        int id;
        const char* title;
    } steps[] = {{2, "Song 2 (2/3)"}, {2, "Song 3 (3/3)"}, {2, "Song 1 (1/3)"}, {0, "Song 3 (3/3)"}};
    // From song 1, three steps forward pass 2 and 3 and wrap to 1, and one step back wraps to 3.
    // The dialog is fetched anew for each press because the step before it caused a rebuild.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.title);
        Press(*garage->GetRadioDialog(), step.id);
        harness->Step();
        EXPECT_EQ(Texts(*garage->GetRadioDialog()), std::vector<std::string>{step.title});
        EXPECT_EQ(garage->GetDialog(), garage->GetRadioDialog());
    }
    // "Pause" rebuilds as "Play", and back; the radio writes no settings.
    std::filesystem::remove(harness->SettingsFolder() / "config.txt");
    Press(*garage->GetRadioDialog(), 1);
    EXPECT_TRUE(audio->IsMusicPaused());
    harness->Step();
    EXPECT_EQ(FindButton(*garage->GetRadioDialog(), 1)->text, "Play");
    Press(*garage->GetRadioDialog(), 1);
    EXPECT_FALSE(audio->IsMusicPaused());
    harness->Step();
    EXPECT_EQ(FindButton(*garage->GetRadioDialog(), 1)->text, "Pause");
    EXPECT_FALSE(std::filesystem::exists(harness->SettingsFolder() / "config.txt"));

    // "X" and Escape close it; a click outside does too.
    Press(*garage->GetRadioDialog(), 3);
    EXPECT_FALSE(garage->GetRadioDialog()->IsOpen());
    // The radio object is still there after closing, as the line above uses it, but no dialog is
    // active any more, so the garage takes input again.
    EXPECT_EQ(garage->GetDialog(), nullptr);
    harness->Key(SDLK_r);
    ASSERT_TRUE(garage->GetRadioDialog()->IsOpen());
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(garage->GetRadioDialog()->IsOpen());
    EXPECT_EQ(garage->GetDialog(), nullptr);
    harness->Key(SDLK_r);
    // The point (20, 20) lies outside the radio, which starts at (88, 60).
    harness->Click(20, 20);
    EXPECT_FALSE(garage->GetRadioDialog()->IsOpen());
    EXPECT_EQ(garage->GetDialog(), nullptr);
}

TEST_F(GarageSettings, RadioWithOneSongAndALongName) {
    Start();
    AudioManager* audio = harness->Assets().GetAudio();
    ASSERT_NE(audio, nullptr);
    // 100 characters exceed the title's limit, and the single song takes this name because it is
    // the first.
    GiveSongs(*audio, 1, std::string(100, 'z'));
    harness->Key(SDLK_r);
    Dialog* radio = garage->GetRadioDialog();
    ASSERT_NE(radio, nullptr);
    // One song: the bare name, cut to the title's 63 characters, and blank step buttons.
    EXPECT_EQ(Texts(*radio), std::vector<std::string>{std::string(63, 'z')});
    EXPECT_EQ(FindButton(*radio, 0)->text, "");
    EXPECT_EQ(FindButton(*radio, 2)->text, "");
    // They still step, to the same song.
    Press(*radio, 2);
    harness->Step();
    ASSERT_NE(garage->GetRadioDialog(), radio);
    EXPECT_EQ(Texts(*garage->GetRadioDialog()), std::vector<std::string>{std::string(63, 'z')});
    EXPECT_TRUE(garage->GetRadioDialog()->IsOpen());
}

TEST_F(GarageSettings, RadioFollowsASongThatEndsOnItsOwn) {
    Start();
    AudioManager* audio = harness->Assets().GetAudio();
    ASSERT_NE(audio, nullptr);
    GiveSongs(*audio, 3);
    harness->Key(SDLK_r);
    ASSERT_NE(garage->GetRadioDialog(), nullptr);
    EXPECT_EQ(Texts(*garage->GetRadioDialog()), std::vector<std::string>{"Song 1 (1/3)"});

    // The song ends and the music moves on to another while the radio is open.
    World().pcSpeakerSongEnded = true;
    // Gives the music time to move on and the open radio time to be rebuilt with the new title.
    harness->Step(2);
    ASSERT_NE(audio->GetSongIndex(), 0);
    // The test doesn't fix which song follows, just that it isn't the first, so the expected title
    // is made from the actual index: index 1 gives "Song 2 (2/3)".
    const std::string playing =
        "Song " + std::to_string(audio->GetSongIndex() + 1) + " (" + std::to_string(audio->GetSongIndex() + 1) + "/3)";
    EXPECT_TRUE(garage->GetRadioDialog()->IsOpen());
    EXPECT_EQ(garage->GetDialog(), garage->GetRadioDialog());
    EXPECT_EQ(Texts(*garage->GetRadioDialog()), std::vector<std::string>{playing});
}

TEST_F(GarageSettings, RadioKeyWaitsForTheGarage) {
    Start();
    AudioManager* audio = harness->Assets().GetAudio();
    ASSERT_NE(audio, nullptr);
    // With music present, the radio would open from the bare garage, so the open menu is what
    // keeps it from opening here.
    GiveSongs(*audio, 2);
    // With a dialog open the key belongs to it.
    const SDL_Rect menu = garage->GetZone("menu").GetRect();
    harness->Click(menu.x + menu.w / 2, menu.y + menu.h / 2);
    harness->Key(SDLK_r);
    EXPECT_EQ(garage->GetRadioDialog(), nullptr);
    EXPECT_EQ(garage->GetDialog(), garage->GetGameMenu());
}

} // namespace
