/*
 * Tests the start-up screen on which the player picks the folder that holds the game. The first
 * tests call the folder scan and the text shortening directly on temporary folders and a block
 * font. The fixture tests build a screen from a list of candidate folders, feed it events through
 * HandleEvent and Update, and read the outcome from State(). Others sample pixels of the drawn
 * pages, and the last one runs the real loop on queued events. The fixture moves the process into
 * an empty working folder, because the screen falls back to the current folder when no candidate
 * holds a game.
 */
#include "ui/SetupScreen.h"

#include "gfx/SFont/SFont.h"
#include "support/DrawFixtures.h"
#include "support/Events.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TextParts.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

using testsupport::Mouse;
using testsupport::PadAxis;
using testsupport::PadButton;
using testsupport::ScanKey;
using testsupport::TempDir;
using testsupport::ZipWriter;

// Makes missing parent folders too. The single byte makes a file that exists but is no valid zip,
// which the broken-zip case relies on.
void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Game 2's pack as a zip with both images: the smallest folder that counts.
void WriteGame2Zip(const fs::path& folder) {
    fs::create_directories(folder);
    ZipWriter()
        .Add("VL2AMIGA_DISK1.adf", "one")
        .Add("VL2AMIGA_DISK2.adf", "two")
        .WriteTo(folder / "vl2amiga.zip");
}

// exists tells that the pack's zip file is there, found that its content can be used. The two are
// independent: a broken zip gives {true, false}, and both images loose without a zip give {false,
// true}.
struct PackResult {
    bool exists;
    bool found;
};

TEST(SetupScreenScan, WhichFoldersHoldAGame) {
    // The three results stand in the order in which the scan returns its packs. ready needs a
    // complete game, so the car-set zip alone leaves it false. holdsFiles is looser: a single
    // image or a broken game zip is enough, but the car-set zip still does not count.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        PackResult vl1, vl2, se;
        bool ready;
        bool holdsFiles;
    } cases[] = {
        {"empty", [](const fs::path&) {}, {false, false}, {false, false}, {false, false}, false, false},
        {"game 2 zip with both images",
         WriteGame2Zip,
         {false, false},
         {true, true},
         {false, false},
         true,
         true},
        {"only the first image of game 1",
         [](const fs::path& f) { Touch(f / "VL1AMIGA_DISK1.adf"); },
         {false, false},
         {false, false},
         {false, false},
         false,
         true},
        {"zip lacking an image, both images loose beside it",
         [](const fs::path& f) {
             // The zip has only the first image, so it cannot make the pack complete; found is
             // true here because of the two loose files.
             ZipWriter().Add("VL1AMIGA_DISK1.adf", "one").WriteTo(f / "vl1amiga.zip");
             Touch(f / "VL1AMIGA_DISK1.adf");
             Touch(f / "VL1AMIGA_DISK2.adf");
         },
         {true, true},
         {false, false},
         {false, false},
         true,
         true},
        {"zip lacking an image, nothing loose",
         [](const fs::path& f) { ZipWriter().Add("VL1AMIGA_DISK2.adf", "two").WriteTo(f / "vl1amiga.zip"); },
         {true, false},
         {false, false},
         {false, false},
         false,
         true},
        {"other letter case",
         [](const fs::path& f) {
             // Zip name, entry names and loose file names all differ in case from the usual
             // spelling, so the scan has to match each of them without regard to case, even on a
             // case-sensitive file system.
             ZipWriter()
                 .Add("vl2amiga_disk1.ADF", "one")
                 .Add("Vl2Amiga_Disk2.adf", "two")
                 .WriteTo(f / "VL2AMIGA.ZIP");
             Touch(f / "vl1amiga_disk1.ADF");
             Touch(f / "VL1AMIGA_DISK2.ADF");
         },
         {false, true},
         {true, true},
         {false, false},
         true,
         true},
        {"the car-set zip alone",
         [](const fs::path& f) { Touch(f / "vlsepc.zip"); },
         {false, false},
         {false, false},
         {true, true},
         false,
         false},
        {"a broken zip",
         [](const fs::path& f) { Touch(f / "vl2amiga.zip"); },
         {false, false},
         {true, false},
         {false, false},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no case sees the files of the one before.
        TempDir dir;
        c.make(dir.path());
        const auto packs = ScanFolderForPacks(dir.path());
        // The scan reports all three packs even for an empty folder; the indexing below depends on
        // it.
        ASSERT_EQ(packs.size(), 3u);
        EXPECT_EQ(packs[0].pack.name, "vl1amiga.zip");
        EXPECT_EQ(packs[2].pack.name, "vlsepc.zip");
        const PackResult expected[] = {c.vl1, c.vl2, c.se};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(packs[i].exists, expected[i].exists) << packs[i].pack.name;
            EXPECT_EQ(packs[i].found, expected[i].found) << packs[i].pack.name;
        }
        EXPECT_EQ(AnyGameReady(packs), c.ready);
        EXPECT_EQ(FolderHoldsGameFiles(dir.path()), c.holdsFiles);
    }
}

TEST(SetupScreenScan, SubfoldersAreSortedWithoutHiddenOnesOrFiles) {
    TempDir dir;
    for (const char* name : {"beta", "Alpha", "gamma", ".hidden", "_under"})
        fs::create_directory(dir / name);
    Touch(dir / "afile");
    // A link to a folder is listed like a folder, under the link's own name and not its target's.
    fs::create_directory_symlink(dir / "gamma", dir / "Delta");
    std::vector<std::string> names;
    for (const fs::path& folder : ListSubfolders(dir.path()))
        names.push_back(folder.filename().string());
    // The order ignores case by comparing lower-case letters: "_" (95) comes before "a" (97), so
    // "_under" leads. Plain byte order would put "Alpha" and "Delta" ahead of it.
    EXPECT_EQ(names, (std::vector<std::string>{"_under", "Alpha", "beta", "Delta", "gamma"}));
    // A folder that does not exist gives an empty list instead of an exception.
    EXPECT_TRUE(ListSubfolders(dir / "missing").empty());
}

TEST(SetupScreenScan, LongTextsAreShortenedToTheirWidth) {
    // Every glyph has the same width, so the number of characters that fit is a plain division.
    // The width is measured below, not assumed to be the 4 given here.
    SFont_Font* font = testsupport::MakeBlockFont(std::vector<int>(94, 4), 6);
    const int cw = SFont_TextWidth(font, "a");
    ASSERT_GT(cw, 0);
    const std::string fits(static_cast<std::size_t>(310 / cw), 'a');
    EXPECT_EQ(ShortenFromStart(font, fits, 310), fits);
    const std::string path = testsupport::Cat("/", std::string(100, 'b'), "/end");
    const std::string shortened = ShortenFromStart(font, path, 310);
    // The dots take the room of three characters. Were a character 5 pixels wide, 62 would fit in
    // 310 pixels and the last 59 of the path's 105 would be kept, so the end of a path stays
    // readable.
    const std::size_t kept = static_cast<std::size_t>(310 / cw - 3);
    EXPECT_EQ(shortened, testsupport::Cat("...", path.substr(path.size() - kept)))
        << "three dots and the last characters";
    // CutToWidth keeps the start instead and adds no dots, so "tail" is lost.
    EXPECT_EQ(CutToWidth(font, std::string(100, 'c') + "tail", 306),
              std::string(static_cast<std::size_t>(306 / cw), 'c'));
    EXPECT_EQ(CutToWidth(font, "short", 306), "short");
    SFont_FreeFont(font);
}

// The screen with the program's own fonts, drawn on a software canvas.
class SetupScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resources.Load(true));
        // Remembered so that TearDown can leave the temporary folder before it is deleted and
        // later tests start where this one did.
        previous_ = fs::current_path();
        fs::current_path(cwd.path());
    }
    void TearDown() override { fs::current_path(previous_); }

    std::unique_ptr<SetupScreen> Open(const std::vector<fs::path>& candidates) {
        return std::make_unique<SetupScreen>(resources.bee, resources.small, candidates);
    }
    // One turn of the screen's loop. An event's effect is read from State() only after both calls.
    static void Send(SetupScreen& screen, SDL_Event event) {
        screen.HandleEvent(event);
        screen.Update();
    }
    static SDL_Event Drop(const fs::path& path) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        // The handler frees the string of a drop event, so it must come from SDL's allocator and
        // each event made here may be sent only once.
        e.drop.file = SDL_strdup(path.c_str());
        return e;
    }

    testsupport::SoftwareCanvas canvas{320, 200};
    SetupResources resources;
    TempDir cwd{"quill-cwd"};
    TempDir games{"quill-games"};
    fs::path previous_;
};

TEST_F(SetupScreenTest, StartsOnTheFirstCandidateWithAGameElseTheCurrentFolder) {
    WriteGame2Zip(games / "second");
    fs::create_directory(games / "first");
    // The folder without a game comes first, which shows that candidates are tried in order until
    // one can be played.
    auto screen = Open({games / "first", games / "second"});
    EXPECT_EQ(screen->State().chosenFolder, games / "second");
    EXPECT_TRUE(screen->State().valid);
    EXPECT_EQ(screen->State().focus, SetupScreen::kStartGame);
    EXPECT_EQ(screen->RowHeight(), 10);
    EXPECT_EQ(screen->VisibleRows(), 11);

    screen = Open({games / "first"});
    // Both sides are made canonical, as the same folder may be spelled in different ways, for
    // instance through a link.
    EXPECT_EQ(fs::canonical(screen->State().chosenFolder), fs::canonical(cwd.path()));
    EXPECT_FALSE(screen->State().valid);
    EXPECT_EQ(screen->State().focus, SetupScreen::kBrowse);
    EXPECT_FALSE(screen->GetButton(SetupScreen::kStartGame).GetConfig().onClick) << "greyed out, no action";
    EXPECT_EQ(screen->GetButton(SetupScreen::kStartGame).GetConfig().textColor.r, 110);
}

TEST_F(SetupScreenTest, MainPageKeysAndController) {
    WriteGame2Zip(games / "game");
    // Focus counts the buttons from the left: 0 is Browse, 1 Start game, 2 Quit. A valid folder
    // starts the screen on 1, any other on 0. When the screen stops running, result holds the
    // folder if the game was started and is empty if the player quit.
    struct Case {
        const char* name;
        bool valid;
        std::vector<SDL_Event> events;
        bool running;
        bool resultIsGame;
        int focus;
        bool browsing;
    } cases[] = {
        {"focus skips Start game while invalid", false, {ScanKey(SDL_SCANCODE_TAB)}, true, false, 2, false},
        {"and back the other way", false, {ScanKey(SDL_SCANCODE_LEFT)}, true, false, 2, false},
        {"right from Quit wraps to Browse",
         false,
         {ScanKey(SDL_SCANCODE_RIGHT), ScanKey(SDL_SCANCODE_RIGHT)},
         true,
         false,
         0,
         false},
        {"Return on a valid folder starts", true, {ScanKey(SDL_SCANCODE_RETURN)}, false, true, 1, false},
        {"A starts too", true, {PadButton(SDL_CONTROLLER_BUTTON_A)}, false, true, 1, false},
        {"Return on Browse opens the browser", false, {ScanKey(SDL_SCANCODE_RETURN)}, true, false, 0, true},
        {"Q quits", true, {ScanKey(SDL_SCANCODE_Q)}, false, false, 1, false},
        {"Escape quits", true, {ScanKey(SDL_SCANCODE_ESCAPE)}, false, false, 1, false},
        {"B quits", true, {PadButton(SDL_CONTROLLER_BUTTON_B)}, false, false, 1, false},
        {"Quit focused and activated",
         true,
         {ScanKey(SDL_SCANCODE_TAB), ScanKey(SDL_SCANCODE_KP_ENTER)},
         false,
         false,
         2,
         false},
        {"D-pad moves the focus", true, {PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP)}, true, false, 0, false},
        {"F browses", true, {ScanKey(SDL_SCANCODE_F)}, true, false, 1, true},
        {"Y browses", true, {PadButton(SDL_CONTROLLER_BUTTON_Y)}, true, false, 1, true},
        {"a click on Quit quits",
         true,
         {Mouse(SDL_MOUSEBUTTONDOWN, 220, 180), Mouse(SDL_MOUSEBUTTONUP, 220, 180)},
         false,
         false,
         1,
         false},
        {"the window's close button", true, {SDL_Event{SDL_QUIT}}, false, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder "none" is never made, so the screen falls back to the empty working folder
        // and Start game stays disabled.
        auto screen = Open({c.valid ? games / "game" : games / "none"});
        for (const SDL_Event& e : c.events)
            Send(*screen, e);
        EXPECT_EQ(screen->State().running, c.running);
        EXPECT_EQ(screen->State().result, c.resultIsGame ? games / "game" : fs::path());
        EXPECT_EQ(screen->State().focus, c.focus);
        EXPECT_EQ(screen->State().browsing, c.browsing);
    }
}

TEST_F(SetupScreenTest, TheStickMovesOnceUntilItCentresOrChangesSide) {
    WriteGame2Zip(games / "game");
    auto screen = Open({games / "game"});
    // The stick counts as pushed beyond 8000 either way, and one push moves the focus once. From
    // 1, 9000 moves to 2 and 20000 is still the same push; 8000 is centred, so the next 9000 moves
    // on and wraps to 0. Going straight to -9000 changes side and moves back to 2. The value
    // -32768 has no positive counterpart in Sint16 and must still read as the same push. After 0,
    // -8001 is just far enough to reach 1.
    const struct {
        Sint16 value;
        int focus;
    } steps[] = {{9000, 2}, {20000, 2}, {8000, 2}, {9000, 0}, {-9000, 2}, {-32768, 2}, {0, 2}, {-8001, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.value);
        Send(*screen, PadAxis(SDL_CONTROLLER_AXIS_LEFTX, step.value));
        EXPECT_EQ(screen->State().focus, step.focus);
    }
    Send(*screen, PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 30000));
    EXPECT_EQ(screen->State().focus, 1) << "the main page follows the horizontal axis only";
}

TEST_F(SetupScreenTest, DroppedZipOrFolderBecomesTheChoice) {
    WriteGame2Zip(games / "zipped");
    auto screen = Open({games / "none"});
    EXPECT_FALSE(screen->State().valid);
    // For a dropped file the choice is the folder it lies in, in canonical form.
    Send(*screen, Drop(games / "zipped" / "vl2amiga.zip"));
    EXPECT_EQ(screen->State().chosenFolder, fs::canonical(games / "zipped"));
    EXPECT_TRUE(screen->State().valid);
    EXPECT_EQ(screen->State().focus, SetupScreen::kStartGame) << "a choice that became valid takes the focus";
    EXPECT_TRUE(screen->GetButton(SetupScreen::kStartGame).GetConfig().onClick);

    fs::create_directory(games / "plain");
    // Opens the browser first, so that the drop arrives while the other page is showing.
    screen->Browse();
    Send(*screen, Drop(games / "plain"));
    EXPECT_EQ(screen->State().chosenFolder, fs::canonical(games / "plain")) << "a folder is taken itself";
    EXPECT_FALSE(screen->State().browsing) << "a drop works on the browser page and leaves it";
    EXPECT_FALSE(screen->State().valid);
    EXPECT_EQ(screen->State().focus, SetupScreen::kBrowse);

    // A bare file name has no parent folder to take, so the earlier choice stands.
    Send(*screen, Drop("relative.zip"));
    EXPECT_EQ(screen->State().chosenFolder, fs::canonical(games / "plain")) << "no folder: nothing changes";

    // A zip marked missing though it is there is told with its reason, once however often the
    // folder is chosen.
    fs::create_directory(games / "damaged");
    ZipWriter()
        .Add("VL1AMIGA_DISK1.adf", "one")
        .Add("VL1AMIGA_DISK2.adf", "two")
        .WriteTo(games / "damaged" / "VL1AMIGA.ZIP");
    // Both images are in the zip, but without a sound end record it cannot be opened, which
    // separates this case from a zip that lacks an image.
    testsupport::DamageZipEndRecord(games / "damaged" / "VL1AMIGA.ZIP");
    testsupport::LogCapture log;
    Send(*screen, Drop(games / "damaged"));
    Send(*screen, Drop(games / "damaged" / "VL1AMIGA.ZIP"));
    EXPECT_FALSE(screen->State().valid);
    // Comparing the whole list also rules out any other warning from the two drops.
    EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN),
              std::vector<std::string>{"VL1AMIGA.ZIP: the zip cannot be opened; no Vorlance to play"});
}

TEST_F(SetupScreenTest, DroppedStringsAreFreedWhateverTheyHold) {
    auto screen = Open({games / "none"});
    const fs::path before = screen->State().chosenFolder;
    for (const Uint32 type : {Uint32{SDL_DROPTEXT}, Uint32{SDL_DROPFILE}}) {
        SCOPED_TRACE(type);
        // Counted before the string is made, so an equal count afterwards means that HandleEvent
        // freed it. Update is left out here, which keeps its work out of the count.
        const int allocations = SDL_GetNumAllocations();
        SDL_Event e{};
        e.type = type;
        e.drop.file = SDL_strdup("relative.zip");
        screen->HandleEvent(e);
        // The pointer in the event is cleared as well, so nobody can free the string a second
        // time.
        EXPECT_EQ(e.drop.file, nullptr);
        EXPECT_EQ(SDL_GetNumAllocations(), allocations);
    }
    EXPECT_EQ(screen->State().chosenFolder, before);
}

TEST_F(SetupScreenTest, BrowserListsMarksAndOpens) {
    fs::create_directories(games / "parent");
    Touch(games / "parent" / "only_disk1" / "VL1AMIGA_DISK1.adf");
    WriteGame2Zip(games / "parent" / "Valid");
    fs::create_directory(games / "parent" / ".hidden");
    fs::create_directory(games / "parent" / "empty");
    auto screen = Open({});
    screen->UseFolder(games / "parent");
    screen->Browse();
    // The reference is taken once and read after every event, so it has to stay the screen's live
    // state.
    const SetupState& s = screen->State();
    EXPECT_TRUE(s.browsing);
    EXPECT_EQ(s.browsedFolder, fs::canonical(games / "parent"));
    // The star marks a subfolder with any game file in it, even an incomplete game such as
    // "only_disk1". The hidden folder is left out.
    EXPECT_EQ(s.entryTexts,
              (std::vector<std::string>{"[ Use this folder ]", "..", "empty", "only_disk1  *", "Valid  *"}));
    EXPECT_EQ(s.summary, "[-] vl1amiga.zip  [-] vl2amiga.zip  [-] vlsepc.zip");
    // This speaks of the subfolders listed, not of the browsed folder: it is true here because two
    // entries carry a star, and false inside "Valid", which holds a zip but has no subfolders.
    EXPECT_TRUE(s.holdsGameFiles);

    // Into "Valid", then use it.
    Send(*screen, ScanKey(SDL_SCANCODE_END));
    EXPECT_EQ(s.selected, 4);
    Send(*screen, ScanKey(SDL_SCANCODE_RETURN));
    EXPECT_EQ(s.browsedFolder, fs::canonical(games / "parent" / "Valid"));
    EXPECT_EQ(s.summary, "[-] vl1amiga.zip  [+] vl2amiga.zip  [-] vlsepc.zip");
    EXPECT_FALSE(s.holdsGameFiles);
    // Opening a folder puts the selection back on "[ Use this folder ]", so the A press that
    // follows chooses the folder just entered.
    EXPECT_EQ(s.selected, 0);
    Send(*screen, PadButton(SDL_CONTROLLER_BUTTON_A));
    EXPECT_FALSE(s.browsing);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.chosenFolder, fs::canonical(games / "parent" / "Valid"));

    // Escape and B leave without choosing.
    for (const SDL_Event& leave : {ScanKey(SDL_SCANCODE_ESCAPE), PadButton(SDL_CONTROLLER_BUTTON_B)}) {
        // The browser opens at the chosen folder again, where one Down selects "..". The screen
        // has therefore really moved elsewhere before it is left.
        screen->Browse();
        Send(*screen, ScanKey(SDL_SCANCODE_DOWN));
        Send(*screen, ScanKey(SDL_SCANCODE_RETURN)); // up to "parent"
        Send(*screen, leave);
        EXPECT_FALSE(s.browsing);
        EXPECT_EQ(s.chosenFolder, fs::canonical(games / "parent" / "Valid"));
        EXPECT_TRUE(s.running);
    }
}

TEST_F(SetupScreenTest, BrowserScrollsAndTakesClicksOnVisibleRowsOnly) {
    for (int i = 0; i < 30; ++i)
        fs::create_directories(games / "many" / ("sub" + std::to_string(100 + i)));
    auto screen = Open({});
    screen->UseFolder(games / "many");
    screen->Browse();
    const SetupState& s = screen->State();
    // Thirty subfolders plus "[ Use this folder ]" and "..".
    ASSERT_EQ(s.entryTexts.size(), 32u);
    const int rows = screen->VisibleRows();
    // The list scrolls only as far as it must to keep the selection visible. With 11 rows, Page
    // Down goes from 0 to 11 and the first visible row becomes 1; D-pad right gives 22 and 12, End
    // 31 and 21. The wheel then moves up to 29, still in view, so 21 stays. D-pad left reaches 18,
    // above the view, and the list follows to 18. A vertical stick push moves one row and must be
    // centred, or change side, before it moves again.
    struct Step {
        SDL_Event event;
        int selected;
        int firstVisible;
    } steps[] = {
        {ScanKey(SDL_SCANCODE_UP), 0, 0},
        {ScanKey(SDL_SCANCODE_PAGEDOWN), rows, 1},
        {PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), 2 * rows, rows + 1},
        {ScanKey(SDL_SCANCODE_END), 31, 31 - rows + 1},
        {ScanKey(SDL_SCANCODE_DOWN), 31, 31 - rows + 1},
        {testsupport::Wheel(2), 29, 31 - rows + 1},
        {PadButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT), 29 - rows, 29 - rows},
        {PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 9000), 30 - rows, 29 - rows},
        {PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 12000), 30 - rows, 29 - rows},
        {PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 100), 30 - rows, 29 - rows},
        {PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -9000), 29 - rows, 29 - rows},
        {ScanKey(SDL_SCANCODE_HOME), 0, 0},
        {Mouse(SDL_MOUSEBUTTONDOWN, 50, 43), 0, 0},             // above the list
        {Mouse(SDL_MOUSEBUTTONDOWN, 50, 44 + rows * 10), 0, 0}, // below the last visible row
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(&step - steps);
        Send(*screen, step.event);
        EXPECT_EQ(s.selected, step.selected);
        EXPECT_EQ(s.firstVisible, step.firstVisible);
    }
    // Selection 0 alone could not show that the two clicks outside the list were ignored; the
    // unchanged folder does.
    EXPECT_EQ(s.browsedFolder, fs::canonical(games / "many"));
    // One click on the third row opens it at once.
    Send(*screen, Mouse(SDL_MOUSEBUTTONDOWN, 50, 44 + 2 * 10 + 9));
    EXPECT_EQ(s.browsedFolder, fs::canonical(games / "many" / "sub100"));
}

TEST_F(SetupScreenTest, TheRootOffersNoWayUp) {
    auto screen = Open({});
    screen->UseFolder("/");
    screen->Browse();
    // The entries of the real root folder differ between machines, so only the first one and the
    // absence of ".." are checked.
    ASSERT_FALSE(screen->State().entryTexts.empty());
    EXPECT_EQ(screen->State().entryTexts[0], "[ Use this folder ]");
    for (const std::string& text : screen->State().entryTexts)
        EXPECT_NE(text, "..");
}

// Rows of the picture that hold any white pixel: where text was written.
std::vector<int> InkRows(SDL_Surface* picture, int x0, int x1) {
    std::vector<int> rows;
    // Starts and ends inside the frame, whose white lines would otherwise count as text; the
    // callers choose x0 and x1 for the same reason. Each row is added once, in ascending order.
    for (int y = 2; y < picture->h - 1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const SDL_Color c = testsupport::ColorAt(picture, x, y);
            if (c.r == 255 && c.g == 255 && c.b == 255) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

TEST_F(SetupScreenTest, PagesDrawTheirFrameTextsAndSelection) {
    fs::create_directories(games / "a");
    auto screen = Open({});
    screen->UseFolder(games / "a");
    DrawSetupMain(resources.picture, resources.bee, resources.small, screen->State());
    SDL_Surface* p = resources.picture;
    const SDL_Color green = testsupport::ColorAt(p, 0, 0);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.g, 208);
    EXPECT_EQ(testsupport::ColorAt(p, 1, 1).r, 255) << "white frame lines";
    EXPECT_EQ(testsupport::ColorAt(p, 319, 100).r, 255);
    EXPECT_EQ(testsupport::ColorAt(p, 100, 199).r, 255);
    // Title at 4, three welcome lines, folder, three packs, "required" and "drop" lines.
    const std::vector<int> ink = InkRows(p, 3, 318);
    // Accepts ink one line lower too, since a line of text need not have a white pixel in its
    // topmost row.
    auto hasTextAt = [&](int y) {
        return std::find(ink.begin(), ink.end(), y) != ink.end() ||
               std::find(ink.begin(), ink.end(), y + 1) != ink.end();
    };
    for (int y : {4, 22, 32, 42, 62, 77, 87, 97, 112, 122})
        EXPECT_TRUE(hasTextAt(y)) << "text at y " << y;
    EXPECT_FALSE(hasTextAt(132)) << "nothing below the drop line";

    // The browser: the selected row's yellow box, and the help line.
    screen->Browse();
    screen->DrawPage(p);
    const SDL_Color box = testsupport::ColorAt(p, 3, 43);
    EXPECT_EQ(box.r, 255);
    EXPECT_EQ(box.g, 255);
    EXPECT_EQ(box.b, 0);
    // Green just inside the yellow corner shows that the box is an outline and not a filled bar.
    EXPECT_EQ(testsupport::ColorAt(p, 4, 44).g, 208);
    const std::vector<int> browserInk = InkRows(p, 3, 318);
    // The row height is 10, so the help line starts at y 187.
    EXPECT_TRUE(std::any_of(browserInk.begin(), browserInk.end(), [](int y) { return y >= 187 && y < 195; }))
        << "help line at 197 - row height";
    EXPECT_FALSE(std::any_of(browserInk.begin(), browserInk.end(), [](int y) { return y >= 176 && y < 185; }))
        << "no game files below: no mark line";
}

TEST_F(SetupScreenTest, ButtonsAndFocusOutlineAreDrawn) {
    WriteGame2Zip(games / "game");
    auto screen = Open({games / "game"});
    // A known black background, so that the pixel beside Browse can prove that nothing was drawn
    // there.
    canvas.Clear(0, 0, 0);
    screen->DrawControls(canvas.Renderer());
    // The valid candidate put the focus on Start game, so the outline belongs around that button
    // only.
    EXPECT_EQ(canvas.Pixel(113, 176), 0xFFFFFF00u) << "yellow outline 2 pixels outside Start game";
    EXPECT_EQ(canvas.Pixel(13, 176), 0xFF000000u) << "no outline around Browse";
    EXPECT_EQ(canvas.Pixel(16, 179), 0xFFFFFFFFu) << "Browse's white border";
}

TEST_F(SetupScreenTest, RealLoopReturnsTheFolderOnReturn) {
    // The event queue has to be running before a key can be pushed into it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    WriteGame2Zip(games / "game");
    setenv("VORLANCE_DATA", (games / "game").c_str(), 1);
    SDL_Event key = ScanKey(SDL_SCANCODE_RETURN);
    // Queued before the loop starts, so the loop finds the key waiting and ends by itself. SDL
    // copies the event, which lets the variable be used again below.
    SDL_PushEvent(&key);
    EXPECT_EQ(RunConfigScreen(canvas.Renderer()), games / "game");
    // Values SDL would not report, so the 0 below must come from the renderer; it means that no
    // logical size is set.
    int w = -1;
    int h = -1;
    SDL_RenderGetLogicalSize(canvas.Renderer(), &w, &h);
    EXPECT_EQ(w, 0) << "the logical size is reset";

    key = ScanKey(SDL_SCANCODE_Q);
    SDL_PushEvent(&key);
    // An empty path is how the caller learns that the player quit, even though the folder named in
    // the environment is playable.
    EXPECT_TRUE(RunConfigScreen(canvas.Renderer()).empty());
    unsetenv("VORLANCE_DATA");
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
