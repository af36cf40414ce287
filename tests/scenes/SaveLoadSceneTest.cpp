// The save and load screen on the generated game folder: the name rules, choosing a free file,
// the list in both modes, typing, the overwrite question, failed saves and loads, and the
// sample saves of the second disk.
#include "scenes/SaveLoadScene.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "data/FileWrite.h"
#include "data/Settings.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "game/TomlSave.h"
#include "support/AdfWriter.h"
#include "support/Events.h"
#include "support/LogCapture.h"
#include "support/OwnSaveWriter.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::LogCapture;
using testsupport::SceneHarness;
using testsupport::TempDir;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
// string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the missing folders first, so tests can name saves / "vl1" before anything has been saved.
// The stream is a temporary and closes at the end of its statement, so the bytes are in the file
// when this returns.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// The few fields a listed save needs. The bankroll of 99 is a marker: a test that still reads 99
// knows the file was not rewritten. The name goes in unescaped, so it must hold no quote or
// backslash.
std::string SaveText(const std::string& saveName, const std::string& game = "vl1") {
    return "version = 1\ngame = \"" + game + "\"\nname = \"Someone\"\nsave_name = \"" + saveName +
           "\"\nbankroll = 99\n";
}

// A save in the game's own binary format rather than TOML, as found in the game folder and on the
// second disk.
std::vector<std::uint8_t> OwnSaveNamed(const std::string& name, std::uint32_t bankroll) {
    testsupport::OwnSave save;
    save.name = name;
    save.bankroll = bankroll;
    save.ticks = 4500;
    return testsupport::MakeOwnSave(save);
}

// Cuts a binary save to 100 bytes, which the reader refuses as too small. It works on its own
// copy, so the caller can go on using the whole save.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes) {
    bytes.resize(100);
    return bytes;
}

// A file put into the shared generated game folder for one test, and taken out again.
class GameFolderFile {
  public:
    GameFolderFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) : path_(path) {
        WriteBytes(path_, bytes);
    }
    ~GameFolderFile() {
        // With an error code the removal can't throw out of the destructor, and a file that is
        // already gone is no problem.
        std::error_code ec;
        fs::remove(path_, ec);
    }
    // A copy would delete the file when it went away, while the first object still counted on it.
    GameFolderFile(const GameFolderFile&) = delete;
    GameFolderFile& operator=(const GameFolderFile&) = delete;

  private:
    fs::path path_;
};

// What a failed load must leave exactly as it was.
struct GameSnapshot {
    std::int32_t bankroll = 0;
    std::int32_t ticks = 0;
    std::string player;
    std::string saveName;
    // Compared by pointer, so a load that swapped the cars for equal new ones still counts as a
    // change. Holding the pointers also keeps the old cars alive, so a new car can't turn up at an
    // old address.
    std::vector<std::shared_ptr<Car>> cars;
    Car* current = nullptr;
    std::vector<std::size_t> spares;

    static GameSnapshot Of(State& state) {
        GameSnapshot s;
        s.bankroll = state.GetBankroll();
        s.ticks = state.GetElapsedTicks();
        s.player = state.GetPlayerName();
        s.saveName = state.GetSaveName();
        s.cars = state.GetOwnedCars();
        s.current = state.GetCurrentCar();
        // Spares are compared by their number in each group, not by their contents.
        s.spares = {state.GetSpareTires().size(),     state.GetSpareTransmissions().size(),
                    state.GetSpareManifolds().size(), state.GetSpareCarburetors().size(),
                    state.GetSpareEngines().size(),   state.GetUnderCarSpares(kPartExhaust).size()};
        return s;
    }
    // Compares member by member in the order of declaration, so a field added to the struct is
    // compared without further work, provided Of fills it.
    friend bool operator==(const GameSnapshot&, const GameSnapshot&) = default;
};

} // namespace

// Four separate rules on the same inputs: trimming at the right, trimming at both ends, the form
// used to compare names, and the file name made from a name.
TEST(SaveLoadNames, TrimmingNormalisingAndFileStems) {
    struct Case {
        std::string in, trimRight, trim, normalised, stem;
    };
    // The stem turns blanks into underscores and drops other characters outside letters, digits,
    // '-' and '_': "My Car #2!" becomes "My_Car_2". It doesn't trim, so " abc " gives "_abc_", and
    // when nothing is left it is "save". The last case has two accented letters in UTF-8:
    // comparing leaves their bytes alone, while the stem keeps only the "t".
    for (const Case& c : {
             Case{"My Car #2!", "My Car #2!", "My Car #2!", "my car #2!", "My_Car_2"},
             Case{"!!!", "!!!", "!!!", "!!!", "save"},
             Case{" abc ", " abc", "abc", "abc", "_abc_"},
             Case{"ABC", "ABC", "ABC", "abc", "ABC"},
             Case{"a-b_c", "a-b_c", "a-b_c", "a-b_c", "a-b_c"},
             Case{"   ", "", "", "", "___"},
             Case{"", "", "", "", "save"},
             Case{"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "t"},
         }) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TrimRight(c.in), c.trimRight);
        EXPECT_EQ(Trim(c.in), c.trim);
        EXPECT_EQ(NormaliseSaveName(c.in), c.normalised);
        EXPECT_EQ(SaveFileStem(c.in), c.stem);
    }
    // Two names are the same save when they differ only in case and outer blanks.
    EXPECT_EQ(NormaliseSaveName("ABC"), NormaliseSaveName(" abc "));
    // The first argument is the fallback, taken only when the second is blank throughout.
    EXPECT_EQ(TrimRightOr("file.sav", "NAME  "), "NAME");
    EXPECT_EQ(TrimRightOr("file.sav", "    "), "file.sav");
}

TEST(SaveLoadNames, FreeFileNameNeverTakesAnExistingFile) {
    TempDir folder("quill-saves");
    // The plain stem is tried first and the numbering starts at 2, so there is no "-1" file.
    EXPECT_EQ(FreeSaveFile(folder.path(), "My_Car_2"), folder / "My_Car_2.toml");
    WriteBytes(folder / "My_Car_2.toml", std::string("one"));
    EXPECT_EQ(FreeSaveFile(folder.path(), "My_Car_2"), folder / "My_Car_2-2.toml");
    WriteBytes(folder / "My_Car_2-2.toml", std::string("two"));
    EXPECT_EQ(FreeSaveFile(folder.path(), "My_Car_2"), folder / "My_Car_2-3.toml");
    // A link to nowhere takes its name as well.
    fs::create_symlink(folder / "nowhere", folder / "My_Car_2-3.toml");
    // fs::exists follows links and would call this name free, so the search has to look at the
    // link itself.
    EXPECT_EQ(FreeSaveFile(folder.path(), "My_Car_2"), folder / "My_Car_2-4.toml");
    // Fills every number up to 98, which leaves 99 as the last one that can be given out.
    for (int k = 4; k <= 98; ++k)
        WriteBytes(folder / ("My_Car_2-" + std::to_string(k) + ".toml"), std::string("x"));
    EXPECT_EQ(FreeSaveFile(folder.path(), "My_Car_2"), folder / "My_Car_2-99.toml");
    WriteBytes(folder / "My_Car_2-99.toml", std::string("last"));
    // The plain name and 2 to 99 make 99 files in all. After that the answer is empty instead of a
    // name already in use.
    EXPECT_EQ(FreeSaveFile(folder.path(), "My_Car_2"), std::nullopt);
}

// Gives each test a new harness and drives the scene through real input events. The helpers that
// use ASSERT return only from themselves when it fails, not from the test that called them.
class SaveLoadSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness = std::make_unique<SceneHarness>();
        scene = GetState().GetSaveLoadScene();
        ASSERT_NE(scene, nullptr);
        // No second disk unless a test supplies one, so lists hold no samples by surprise.
        scene->SetDisk2ImageForTesting(std::nullopt);
        // With no save name set, the typed name starts as the player's, which is why "Ann" appears
        // as the last row in save mode.
        GetState().SetPlayerName("Ann");
        GetState().SetSaveName("");
        saves = GetSavesDirectory();
    }
    void TearDown() override {
        // Cleared here because a test that stops early would otherwise leave the writes of the
        // next one failing.
        SetFileWriteFailureForTesting(std::nullopt);
        // TearDown also runs after SetUp has failed, and then scene can still be null. The harness
        // goes last, since the scene is used before it.
        if (scene)
            scene->SetDisk2ImageForTesting(std::nullopt);
        harness.reset();
    }

    State& GetStateRef() { return GetState(); }

    // Going through the garage makes the entry a real scene change even when a failed load or save
    // left the save screen current. Configure comes before Enter because the list is built for the
    // mode set there.
    void Open(int mode, int returnScene = SCENE_GARAGE) {
        harness->Enter(SCENE_GARAGE);
        scene->Configure(mode, returnScene);
        harness->Enter(SCENE_SAVE_LOAD);
        ASSERT_EQ(GetState().GetCurrentScene(), scene);
    }

    // In the order of the list, so a position here is also a row number for ClickRow.
    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (const SaveLoadScene::Entry& entry : scene->GetEntries())
            labels.push_back(entry.label);
        return labels;
    }

    // Gives the first row with that label, or -1 when there is none; callers must not click on -1.
    int Row(const std::string& label) const {
        const std::vector<std::string> labels = Labels();
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == label)
                return static_cast<int>(i);
        return -1;
    }

    // The row has to be on screen: one that isn't drawn has an empty rectangle and stops the
    // helper before it clicks. The last check makes sure the click landed on the wanted row.
    void ClickRow(int row) {
        ASSERT_NE(scene->GetListDialog(), nullptr);
        const SDL_Rect r = scene->GetListDialog()->GetRowRect(row);
        ASSERT_GT(r.w, 0) << "row " << row << " is not drawn";
        harness->Click(r.x + 4, r.y + r.h / 2);
        ASSERT_EQ(scene->GetListDialog()->GetSelectedIndex(), row);
    }
    // Typing starts from the current save or player name; this clears it.
    void ClearTyped() {
        // One key press for each character; the loop ends only because every Backspace shortens
        // the name.
        while (!scene->GetTypedName().empty())
            harness->Key(SDLK_BACKSPACE);
    }
    // The same button saves in save mode and loads in load mode.
    void ClickAction() { harness->Click(240 + 28, 100 + 20); }
    void ClickForget() { harness->Click(240 + 28, 140 + 20); }

    // The list is the scene's dialog again and open.
    void ExpectListShown() {
        ASSERT_NE(scene->GetListDialog(), nullptr);
        EXPECT_EQ(scene->GetDialog(), scene->GetListDialog());
        EXPECT_TRUE(scene->GetListDialog()->IsOpen());
    }

    std::unique_ptr<SceneHarness> harness;
    // Not owned here; it comes from the game state and is fetched anew in SetUp.
    SaveLoadScene* scene = nullptr;
    // The root of the saves: each game has its own folder below it, "vl1" or "vl2", and saves may
    // also lie in the root itself.
    fs::path saves;
};

TEST_F(SaveLoadSceneTest, SaveModeWithoutSavesShowsTheNameAloneAndSelected) {
    // With an empty save name the player's name is offered; otherwise the name last saved under
    // wins.
    for (const std::string saveName : {"", "Road Warrior"}) {
        SCOPED_TRACE(saveName);
        GetState().SetSaveName(saveName);
        Open(SaveLoadScene::kModeSave);
        ASSERT_EQ(scene->GetEntries().size(), 1u);
        EXPECT_EQ(scene->GetEntries()[0].kind, SaveLoadScene::ENTRY_NEW_SAVE);
        EXPECT_EQ(scene->GetEntries()[0].label, saveName.empty() ? "Ann" : saveName);
        EXPECT_EQ(scene->GetListDialog()->GetSelectedIndex(), 0);
        ExpectListShown();
        EXPECT_TRUE(SDL_IsTextInputActive());
    }
}

TEST_F(SaveLoadSceneTest, LoadListsOwnSavesThenGameSavesThenSamplesAndHidesTheOtherGame) {
    // Written out of order, so the expected list also checks the sorting.
    WriteBytes(saves / "vl1" / "b.toml", SaveText("Bee"));
    WriteBytes(saves / "vl1" / "a.toml", SaveText("Ay"));
    WriteBytes(saves / "vl1" / "c.toml", std::string("not = [a save"));
    // The game named inside the file decides, not the folder: this one lies in game 1's folder and
    // is still hidden.
    WriteBytes(saves / "vl1" / "d.toml", SaveText("Other game", "vl2"));
    WriteBytes(saves / "vl2" / "e.toml", SaveText("Game two"));
    WriteBytes(saves / "root.toml", SaveText("Root"));
    const fs::path gameFolder = harness->Assets().GetGameFolder();
    // An extension in capitals counts too, and the blanks that pad the name are dropped, giving
    // "ZED".
    GameFolderFile zed(gameFolder / "Z.SAV", OwnSaveNamed("ZED   ", 500));
    // Its name can't be read, so the row falls back to the file name "a.sav" instead of
    // disappearing.
    GameFolderFile broken(gameFolder / "a.sav", Truncated(OwnSaveNamed("Lost", 1)));
    // A whole valid save under another extension: the extension alone keeps it out of the list.
    GameFolderFile notSave(gameFolder / "notes.txt", OwnSaveNamed("No", 1));
    scene->SetDisk2ImageForTesting(testsupport::AdfWriter(testsupport::AdfFormat::kFfs, false, "VL1_2")
                                       .AddFile("SAMPLE1.SAV", OwnSaveNamed("Sammy", 2000))
                                       .AddFile("readme", std::string("text"))
                                       .Build());

    // Has to exist before Open, because the unreadable files are logged while the list is built.
    LogCapture log;
    Open(SaveLoadScene::kModeLoad);
    const std::vector<std::string> expected{
        "Ay", "Bee", "c  (unreadable)", "Root", "ZED", "a.sav", "[adf] Sammy",
    };
    EXPECT_EQ(Labels(), expected);
    // 0 is a TOML save, 1 a save in the game folder and 2 a sample from the second disk.
    const std::vector<int> kinds{0, 0, 0, 0, 1, 1, 2};
    for (std::size_t i = 0; i < kinds.size() && i < scene->GetEntries().size(); ++i)
        EXPECT_EQ(scene->GetEntries()[i].kind, kinds[i]) << i;
    // Nothing is chosen beforehand in load mode, and with no name to type, text input stays off.
    EXPECT_EQ(scene->GetListDialog()->GetSelectedIndex(), -1);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_TRUE(log.Contains("SaveLoadScene: couldn't read " + (saves / "vl1" / "c.toml").string()));
    EXPECT_TRUE(log.Contains("SaveLoadScene: couldn't read name from " + (gameFolder / "a.sav").string() +
                             ": file too small to be a valid save"));

    // Save mode lists the own saves alone, and the typed name last.
    Open(SaveLoadScene::kModeSave);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Ay", "Bee", "c  (unreadable)", "Root", "Ann"}));
}

TEST_F(SaveLoadSceneTest, TypingKeepsTwentyPrintableCharactersAndFollowsMatchingSaves) {
    WriteBytes(saves / "vl1" / "abc.toml", SaveText("abc"));
    Open(SaveLoadScene::kModeSave);
    ClearTyped();
    ASSERT_EQ(Labels(), (std::vector<std::string>{"abc", ""}));
    // The typed name has the last row, here row 1 after "abc".
    EXPECT_EQ(scene->GetListDialog()->GetSelectedIndex(), 1);

    // Backspace on nothing does nothing.
    harness->Key(SDLK_BACKSPACE);
    EXPECT_EQ(scene->GetTypedName(), "");

    harness->Type("AB");
    // "AB" matches no save, so its own row stays selected. With "C" added it equals "abc" apart
    // from case and the selection jumps to row 0; Backspace brings it back to row 1.
    EXPECT_EQ(scene->GetListDialog()->GetSelectedIndex(), 1);
    harness->Type("C");
    EXPECT_EQ(scene->GetTypedName(), "ABC");
    EXPECT_EQ(Labels().back(), "ABC");
    EXPECT_EQ(scene->GetListDialog()->GetSelectedIndex(), 0);
    harness->Key(SDLK_BACKSPACE);
    EXPECT_EQ(scene->GetListDialog()->GetSelectedIndex(), 1);

    // A multi-byte character and control bytes are dropped; a paste stops at 20.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The accented letter and the tab go, the blank and the "x" stay, so "AB" becomes "AB x".
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9\t x");
    harness->Route(text);
    EXPECT_EQ(scene->GetTypedName(), "AB x");
    // Four characters are there already, so 16 of these 20 fit and the paste ends at "F". The
    // event isn't what cuts it: SDL's text field holds 32 bytes.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "0123456789ABCDEFGHIJ");
    harness->Route(text);
    EXPECT_EQ(scene->GetTypedName(), "AB x0123456789ABCDEF");
    harness->Type("Z");
    EXPECT_EQ(scene->GetTypedName().size(), 20u);
    EXPECT_EQ(scene->GetTypedName(), "AB x0123456789ABCDEF");
}

TEST_F(SaveLoadSceneTest, ReturnOnAMatchingNameAsksThenOverwritesThatFile) {
    const fs::path abc = saves / "vl1" / "abc.toml";
    WriteBytes(abc, SaveText("abc"));
    // Differs from the 99 in the file, so the bankroll shows whether the file was written.
    GetState().SetBankroll(4242);
    Open(SaveLoadScene::kModeSave);
    ClearTyped();
    harness->Type("ABC");
    harness->Key(SDLK_RETURN);

    Dialog* question = scene->GetOverwriteDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->IsOpen());
    EXPECT_EQ(scene->GetDialog(), question);
    EXPECT_FALSE(scene->GetListDialog()->IsOpen());
    ASSERT_EQ(question->GetConfig().texts.size(), 1u);
    // The question shows the name as typed, not the "abc" stored in the file.
    EXPECT_EQ(question->GetConfig().texts[0].text, "Overwrite ABC ?");
    EXPECT_FALSE(SDL_IsTextInputActive());

    // While the question is open typing goes nowhere; Escape goes back to the list.
    harness->Type("x");
    EXPECT_EQ(scene->GetTypedName(), "ABC");
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(question->IsOpen());
    ExpectListShown();
    EXPECT_EQ(GetState().GetSceneId(), SCENE_SAVE_LOAD);
    EXPECT_TRUE(SDL_IsTextInputActive());
    // Still 99: asking alone has not touched the file.
    EXPECT_EQ(ReadSaveSummary(abc).bankroll, 99);

    // "Forget it" goes back as well; "Overwrite" writes that very file and leaves.
    harness->Key(SDLK_RETURN);
    harness->Click(166 + 33, 123 + 8);
    ExpectListShown();
    harness->Key(SDLK_RETURN);
    harness->Click(88 + 33, 123 + 8);
    EXPECT_EQ(GetState().GetSceneId(), SCENE_GARAGE);
    const SaveSummary summary = ReadSaveSummary(abc);
    EXPECT_EQ(summary.save_name, "ABC");
    EXPECT_EQ(summary.bankroll, 4242);
    EXPECT_EQ(GetState().GetSaveName(), "ABC");
    // Still one file: the save went into abc.toml although its new name would give the stem "ABC".
    EXPECT_EQ(ListTomlSaves(saves / "vl1").size(), 1u);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SaveLoadSceneTest, NewNamesGetTheirOwnFilesAndBlankNamesNone) {
    // The stored name has no '#' or '!', so "My Car #2!" doesn't match it and no question is
    // asked. Both names give the stem "My_Car_2", however, so the new save has to move on to "-2".
    WriteBytes(saves / "vl1" / "My_Car_2.toml", SaveText("My Car 2"));
    struct Case {
        std::string typed;
        std::string file;
    };
    for (const Case& c : {Case{"My Car #2!", "My_Car_2-2.toml"}, Case{"!!!", "save.toml"}}) {
        SCOPED_TRACE(c.typed);
        Open(SaveLoadScene::kModeSave);
        ClearTyped();
        harness->Type(c.typed);
        harness->Key(SDLK_RETURN);
        EXPECT_EQ(GetState().GetSceneId(), SCENE_GARAGE);
        ASSERT_TRUE(fs::exists(saves / "vl1" / c.file));
        // Characters dropped from the file name are kept in the name inside the file.
        EXPECT_EQ(ReadSaveSummary(saves / "vl1" / c.file).save_name, c.typed);
    }
    EXPECT_EQ(ReadSaveSummary(saves / "vl1" / "My_Car_2.toml").save_name, "My Car 2");

    // Blanks alone save nothing and the list stays.
    Open(SaveLoadScene::kModeSave);
    ClearTyped();
    // SaveFileStem would turn this into "___", a usable file name, so blank names have to be
    // refused before a file is chosen.
    harness->Type("   ");
    harness->Key(SDLK_RETURN);
    EXPECT_EQ(GetState().GetSceneId(), SCENE_SAVE_LOAD);
    ExpectListShown();
    // The file from the start and the two saved in the loop.
    EXPECT_EQ(ListTomlSaves(saves / "vl1").size(), 3u);

    // Two Escapes: the first leaves already when no question is open.
    harness->Key(SDLK_ESCAPE);
    EXPECT_EQ(GetState().GetSceneId(), SCENE_GARAGE);
}

TEST_F(SaveLoadSceneTest, AClickedRowIsSavedUnderItsNameAfterAsking) {
    const fs::path bee = saves / "vl1" / "b.toml";
    WriteBytes(bee, SaveText("Bee"));
    Open(SaveLoadScene::kModeSave);
    // The typed row still says "Ann"; the clicked row has to win over it.
    ClickRow(0);
    ClickAction();
    ASSERT_NE(scene->GetOverwriteDialog(), nullptr);
    EXPECT_EQ(scene->GetOverwriteDialog()->GetConfig().texts[0].text, "Overwrite Bee ?");
    harness->Click(88 + 33, 123 + 8);
    EXPECT_EQ(GetState().GetSceneId(), SCENE_GARAGE);
    EXPECT_EQ(ReadSaveSummary(bee).save_name, "Bee");
    // The player's name replaces "Someone", while the save keeps the name of the row.
    EXPECT_EQ(ReadSaveSummary(bee).name, "Ann");
}

TEST_F(SaveLoadSceneTest, AllNamesTakenWritesNothingAndSaysSo) {
    const fs::path folder = saves / "vl1";
    // These files aren't valid saves, so none matches the typed name and the scene goes straight
    // to looking for a free file, of which there is none.
    WriteBytes(folder / "My_Car_2.toml", std::string("first"));
    for (int k = 2; k <= 99; ++k)
        WriteBytes(folder / ("My_Car_2-" + std::to_string(k) + ".toml"), "taken " + std::to_string(k));
    Open(SaveLoadScene::kModeSave);
    ClearTyped();
    LogCapture log;
    harness->Type("My Car #2!");
    harness->Key(SDLK_RETURN);
    harness->Step();
    EXPECT_TRUE(log.Contains("SaveLoadScene: no free file name for 'My Car #2!'"));
    EXPECT_EQ(GetState().GetSceneId(), SCENE_SAVE_LOAD);
    EXPECT_EQ(scene->GetStatusText(), "Save failed");
    ExpectListShown();
    EXPECT_EQ(ReadText(folder / "My_Car_2.toml"), "first");
    for (int k = 2; k <= 99; ++k)
        EXPECT_EQ(ReadText(folder / ("My_Car_2-" + std::to_string(k) + ".toml")),
                  "taken " + std::to_string(k));
    EXPECT_EQ(ListTomlSaves(folder).size(), 99u);
    // Counts every file of any kind, so a leftover under another extension would show here.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 99);
}

TEST_F(SaveLoadSceneTest, AFailedOverwriteKeepsTheOldSaveAndBringsTheListBack) {
    const fs::path abc = saves / "vl1" / "abc.toml";
    const std::string old = SaveText("abc");
    WriteBytes(abc, old);
    GetState().SetSaveName("Before");
    Open(SaveLoadScene::kModeSave);
    ClearTyped();
    harness->Type("abc");
    harness->Key(SDLK_RETURN);
    // The disk fills up while the new file is written.
    SetFileWriteFailureForTesting(10);
    LogCapture log;
    harness->Click(88 + 33, 123 + 8);
    harness->Step();
    EXPECT_TRUE(log.Contains("SaveLoadScene: save '" + abc.string() + "' FAILED"));
    EXPECT_EQ(ReadText(abc), old);
    // No partly written file is left beside the old save.
    EXPECT_EQ(std::distance(fs::directory_iterator(abc.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(GetState().GetSceneId(), SCENE_SAVE_LOAD);
    // The state takes a new save name only when the save worked.
    EXPECT_EQ(GetState().GetSaveName(), "Before");
    ExpectListShown();
    EXPECT_EQ(scene->GetStatusText(), "Save failed");

    // The failure stays until a button is pointed at, and pointing away clears the line.
    harness->Move(10, 10);
    EXPECT_EQ(scene->GetStatusText(), "Save failed");
    harness->Move(240 + 28, 140 + 20);
    EXPECT_EQ(scene->GetStatusText(), "Forget it");
    harness->Move(10, 10);
    EXPECT_EQ(scene->GetStatusText(), "");
}

TEST_F(SaveLoadSceneTest, FailedLoadsChangeNothingAndSaySo) {
    // The summary can still be read, so the row has its proper name; the number where the spares
    // belong makes the full load fail.
    WriteBytes(saves / "vl1" / "bad.toml", SaveText("Bad spares") + "spares = 5\n");
    const fs::path gameFolder = harness->Assets().GetGameFolder();
    GameFolderFile truncated(gameFolder / "SHORT.sav", Truncated(OwnSaveNamed("Short", 1)));

    State& state = GetState();
    state.SetBankroll(1234);
    state.SetElapsedTicks(777);
    state.SetPlayerName("Keep");
    state.SetSaveName("Kept");
    // Gives the game some spares to lose: a load that emptied the lists before failing would
    // change the counts.
    state.AddSpareTires(Part(3, 40, kMakerAny, 0, 1));
    state.AddSpareEngine(EnginePart(2, 5, 700, kMakerAny, 2));

    // One TOML save and one binary save, since each format has its own reader.
    for (const std::string label : {"Bad spares", "SHORT.sav"}) {
        SCOPED_TRACE(label);
        Open(SaveLoadScene::kModeLoad, SCENE_GAME_OVER);
        const int row = Row(label);
        ASSERT_GE(row, 0) << ::testing::PrintToString(Labels());
        LogCapture log;
        // The clock runs on with every frame: the game is compared before the next one.
        const GameSnapshot before = GameSnapshot::Of(state);
        ClickRow(row);
        ClickAction();
        EXPECT_TRUE(GameSnapshot::Of(state) == before);
        harness->Step();
        EXPECT_TRUE(log.Contains("SaveLoadScene: load '" + label + "' FAILED"));
        EXPECT_EQ(state.GetSceneId(), SCENE_SAVE_LOAD);
        EXPECT_EQ(scene->GetStatusText(), "Load failed");
        ExpectListShown();
        // A failed load must not disturb where "Forget it" leads.
        EXPECT_EQ(scene->GetReturnScene(), SCENE_GAME_OVER);
        EXPECT_EQ(scene->GetMode(), SaveLoadScene::kModeLoad);
    }
    // Return on the selected row fails the same way.
    Open(SaveLoadScene::kModeLoad);
    const GameSnapshot before = GameSnapshot::Of(state);
    ClickRow(Row("Bad spares"));
    harness->Key(SDLK_RETURN);
    EXPECT_TRUE(GameSnapshot::Of(state) == before);
    harness->Step();
    EXPECT_EQ(scene->GetStatusText(), "Load failed");
    ExpectListShown();
}

TEST_F(SaveLoadSceneTest, LoadingEndsInTheGarageWhereverTheSceneWasOpenedFrom) {
    State& state = GetState();
    state.SetBankroll(3210);
    state.SetElapsedTicks(5400);
    state.SetSaveName("Round trip");
    state.GetSpareTires().assign(2, Part(3, 40, kMakerAny, 0, 1));
    ASSERT_TRUE(SaveGameToml(state, saves / "vl1" / "Round_trip.toml"));
    for (int from : {SCENE_NAME_ENTRY, SCENE_GAME_OVER, SCENE_GARAGE}) {
        SCOPED_TRACE(from);
        Open(SaveLoadScene::kModeLoad, from);
        // Changed after the save was written, so the values checked below can only have come from
        // the file.
        state.SetBankroll(1);
        state.SetElapsedTicks(1);
        state.GetSpareTires().clear();
        // A load during the victory tune brings the music back.
        AudioManager* audio = harness->Assets().GetAudio();
        ASSERT_NE(audio, nullptr);
        audio->PlayWinPiece();
        ClickRow(Row("Round trip"));
        harness->Key(SDLK_RETURN);
        EXPECT_FALSE(audio->IsWinPiecePlaying());
        // The garage even when the scene was opened from the name entry or the game over screen;
        // the return scene matters only for "Forget it".
        EXPECT_EQ(state.GetSceneId(), SCENE_GARAGE);
        EXPECT_EQ(state.GetBankroll(), 3210);
        // Checked before another frame runs, because the clock would move past 5400.
        EXPECT_EQ(state.GetElapsedTicks(), 5400);
        EXPECT_EQ(state.GetSpareTires().size(), 2u);
        EXPECT_EQ(scene->GetDialog(), nullptr);
    }
    // "Forget it" goes back where the scene came from, loading nothing.
    state.SetBankroll(1);
    Open(SaveLoadScene::kModeLoad, SCENE_GAME_OVER);
    ClickForget();
    EXPECT_EQ(state.GetSceneId(), SCENE_GAME_OVER);
    EXPECT_EQ(state.GetBankroll(), 1);
}

TEST_F(SaveLoadSceneTest, DiskSamplesAreLabelledAndLoadedFromMemory) {
    std::vector<std::uint8_t> good = OwnSaveNamed("Sample Sam  ", 8888);
    scene->SetDisk2ImageForTesting(testsupport::AdfWriter(testsupport::AdfFormat::kOfs, false, "VL1_2")
                                       .AddFile("good.sav", good)
                                       .AddFile("BROKEN.SAV", Truncated(good))
                                       .AddFile("lib.p", std::string("pictures"))
                                       .Build());
    // The samples are read when the image is set, before the screen is opened. The broken save is
    // listed as well, the lib.p file is not.
    ASSERT_EQ(scene->GetSamples().size(), 2u);
    std::vector<std::string> labels;
    for (const SaveLoadScene::Entry& sample : scene->GetSamples()) {
        EXPECT_EQ(sample.kind, SaveLoadScene::ENTRY_DISK_SAMPLE);
        // A sample has no file on the computer's disk, so code that needs a path can't use these
        // entries.
        EXPECT_TRUE(sample.path.empty());
        labels.push_back(sample.label);
    }
    // The order of the samples is not what is checked here.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"[adf] BROKEN.SAV", "[adf] Sample Sam"}));

    TempDir tmp("quill-tmp");
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards oldTmp only tells
    // whether the variable was set.
    const std::string restore = oldTmp ? oldTmp : "";
    // Points temporary files at an empty folder, so one left behind by loading a sample would be
    // found there.
    setenv("TMPDIR", tmp.path().c_str(), 1);

    Open(SaveLoadScene::kModeLoad);
    const GameSnapshot before = GameSnapshot::Of(GetState());
    ClickRow(Row("[adf] BROKEN.SAV"));
    ClickAction();
    EXPECT_TRUE(GameSnapshot::Of(GetState()) == before);
    harness->Step();
    EXPECT_EQ(scene->GetStatusText(), "Load failed");

    // The list is not opened again: after the failed load it must still take a click and load
    // another row.
    ClickRow(Row("[adf] Sample Sam"));
    ClickAction();
    EXPECT_EQ(GetState().GetSceneId(), SCENE_GARAGE);
    EXPECT_EQ(GetState().GetBankroll(), 8888);
    EXPECT_EQ(GetState().GetPlayerName(), "Sample Sam");
    EXPECT_TRUE(fs::is_empty(tmp.path()));

    if (oldTmp)
        setenv("TMPDIR", restore.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(SaveLoadSceneTest, ABadSecondDiskListsNoSamples) {
    std::vector<unsigned char> image =
        testsupport::AdfWriter().AddFile("x.sav", OwnSaveNamed("X", 1)).Build();
    // Far smaller than a floppy image, so the files on it can't be listed.
    image.resize(1000);
    LogCapture log;
    scene->SetDisk2ImageForTesting(image);
    EXPECT_TRUE(scene->GetSamples().empty());
    EXPECT_TRUE(log.Contains("SaveLoadScene: failed to list .sav files on disk2"));
    log.clear();
    // An empty image counts as no disk: no samples again, but this time no message either.
    scene->SetDisk2ImageForTesting(std::vector<unsigned char>{});
    EXPECT_TRUE(scene->GetSamples().empty());
    EXPECT_FALSE(log.Contains("SaveLoadScene: failed"));
}

TEST_F(SaveLoadSceneTest, TheCaretBlinksAfterTheTypedName) {
    Open(SaveLoadScene::kModeSave);
    ClearTyped();
    harness->Type("AB");
    // There are no saves, so the typed name is row 0.
    const SDL_Rect row = scene->GetListDialog()->GetRowRect(0);
    ASSERT_GT(row.w, 0);
    // The caret colour shows in one of two 400 ms phases only.
    auto caretShown = [&] {
        harness->Step();
        for (int x = row.x; x < row.x + row.w; ++x)
            for (int y = row.y + 1; y < row.y + row.h - 2; ++y)
                if ((harness->Pixel(x, y) & 0xFFFFFF) == 0x00AFEF)
                    return true;
        return false;
    };
    int shown = 0;
    int hidden = 0;
    for (int i = 0; i < 60; ++i)
        (caretShown() ? shown : hidden)++;
    // The test doesn't know in which phase the blinking starts, so it asks only for more than 10
    // of the 60 frames each way.
    EXPECT_GT(shown, 10);
    EXPECT_GT(hidden, 10);
}
