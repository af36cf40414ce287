/*
 * Checks how a folder is recognised as holding a game and how the search then picks one folder.
 * The helpers write one shared small disk image, four-byte data files and zips into temporary
 * folders, and a table of such layouts is put through HasAmigaGame, HasDosGame and
 * ValidateGamePath. The search tests run in a fixture that isolates what the whole process shares:
 * the settings folder, the current folder and VORLANCE_DATA. FindGameDirectory tries the saved
 * path first, then the candidates in order, and saves a newly found folder, so a test that
 * searches twice must mind what the first search saved. Log lines are compared too, with the
 * capture started after the set-up whose lines must not count.
 */
#include "data/GameFolder.h"

#include "data/AssetLoadError.h"
#include "data/Settings.h"

#include "support/AdfWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::AdfWriter;
using testsupport::LogCapture;
using testsupport::TempDir;
using testsupport::ZipWriter;

namespace {

// One image stands in for either disk of either game. The layouts expected to hold a game pass
// with it although it has no lib.p, so these tests cover which names are present, not what the
// disks contain. It is built on the first call and then shared.
const std::vector<unsigned char>& DiskImage() {
    static const std::vector<unsigned char> image = AdfWriter().AddFile("Vorlance", "program").Build();
    return image;
}

// Binary mode keeps the bytes as given on every platform. The stream closes when the function
// returns, so the file is complete before a check opens it.
void WriteBytes(const fs::path& p, const std::vector<unsigned char>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Disk(const fs::path& p) {
    WriteBytes(p, DiskImage());
}
// Four bytes are enough, because the cases that expect DOS data depend on the file's name being
// there, not on its contents.
void File(const fs::path& p) {
    WriteBytes(p, {'d', 'a', 't', 'a'});
}
// The members are taken by value so that their names can be moved into the zip. A name may hold a
// folder part, such as a/VL2AMIGA_DISK1.adf, and is stored as given.
void DiskZip(const fs::path& p, std::vector<std::string> members) {
    ZipWriter zip;
    for (std::string& name : members)
        zip.Add(std::move(name), DiskImage());
    zip.WriteTo(p);
}
void DataZip(const fs::path& p, std::string member) {
    ZipWriter().Add(std::move(member), "dos data").WriteTo(p);
}

void Game1Disks(const fs::path& f) {
    Disk(f / "VL1AMIGA_DISK1.adf");
    Disk(f / "VL1AMIGA_DISK2.adf");
}
void Game2Disks(const fs::path& f) {
    Disk(f / "VL2AMIGA_DISK1.adf");
    Disk(f / "VL2AMIGA_DISK2.adf");
}

TEST(GameFolder, DetectsGamesAndVersions) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool amiga1, amiga2, dos1, dos2;
    };
    // The four flags of a row are the expected answers in the order Amiga game 1, Amiga game 2,
    // DOS game 1, DOS game 2. A row can name a helper such as Game2Disks directly, since make
    // takes any callable with a folder argument.
    const std::vector<Case> cases = {
        {"empty folder", [](const fs::path&) {}, false, false, false, false},
        {"game 2 disks only", Game2Disks, false, true, false, false},
        {"game 1 disks only", Game1Disks, true, false, false, false},
        {"one disk is not enough", [](const fs::path& f) { Disk(f / "VL1AMIGA_DISK1.adf"); }, false, false,
         false, false},
        {"loose disk 1 plus the zip holding both",
         [](const fs::path& f) {
             // Loose disk 1 alone would not do, as the row above shows; here the zip is complete
             // by itself and so makes the game count.
             Disk(f / "VL1AMIGA_DISK1.adf");
             DiskZip(f / "vl1amiga.zip", {"VL1AMIGA_DISK1.adf", "VL1AMIGA_DISK2.adf"});
         },
         true, false, false, false},
        {"a zip without disk 2",
         [](const fs::path& f) {
             // Between them the loose file and the zip hold both disks, yet the answer is no: a
             // half set of loose images is not completed from a half zip.
             Disk(f / "VL2AMIGA_DISK2.adf");
             DiskZip(f / "vl2amiga.zip", {"VL2AMIGA_DISK1.adf"});
         },
         false, false, false, false},
        {"disks in a folder of the zip do not count",
         [](const fs::path& f) {
             DiskZip(f / "vl2amiga.zip", {"a/VL2AMIGA_DISK1.adf", "a/VL2AMIGA_DISK2.adf"});
         },
         false, false, false, false},
        {"DOS data without Amiga data",
         [](const fs::path& f) {
             // The names for both DOS games are here, but without Amiga disks neither DOS answer
             // is yes, and the folder is not valid either.
             File(f / "LIB1");
             File(f / "HOT_DATA");
             File(f / "VL2_DATA");
         },
         false, false, false, false},
        {"game 1 DOS from loose files",
         [](const fs::path& f) {
             Game1Disks(f);
             File(f / "LIB1");
             File(f / "HOT_DATA");
         },
         true, false, true, false},
        {"the data file without LIB1",
         [](const fs::path& f) {
             Game1Disks(f);
             File(f / "HOT_DATA");
         },
         true, false, false, false},
        {"game 2 DOS zip without a loose LIB1",
         [](const fs::path& f) {
             // The zip stands for the DOS data on its own, so unlike the loose files it needs no
             // LIB1 beside it.
             Game2Disks(f);
             DataZip(f / "vl2pc.zip", "VL2_DATA");
         },
         false, true, false, true},
        {"game 1 DOS zip keeps its data in VL1/",
         [](const fs::path& f) {
             // For game 1 the folder part belongs to the member's name: VL1/HOT_DATA counts, while
             // HOT_DATA at the top of the zip, in the next row, does not.
             Game1Disks(f);
             DataZip(f / "vl1pc.zip", "VL1/HOT_DATA");
         },
         true, false, true, false},
        {"game 1 DOS zip with the data at its top",
         [](const fs::path& f) {
             Game1Disks(f);
             DataZip(f / "vl1pc.zip", "HOT_DATA");
         },
         true, false, false, false},
        {"game 1 DOS data does not make game 2 DOS",
         [](const fs::path& f) {
             // LIB1 serves both games, so the data file has to tell them apart: HOT_DATA makes
             // game 1 DOS, and without VL2_DATA game 2 stays Amiga only.
             Game1Disks(f);
             Game2Disks(f);
             File(f / "LIB1");
             File(f / "HOT_DATA");
         },
         true, true, true, false},
        {"names in any case",
         [](const fs::path& f) {
             // Case is varied at each level: loose files, the zips themselves and the members
             // inside them, including the VL1/ folder part.
             Disk(f / "vl2amiga_disk1.ADF");
             DiskZip(f / "VL2Amiga.ZIP", {"VL2AMIGA_disk1.adf", "vl2amiga_disk2.adf"});
             File(f / "lib1");
             File(f / "Vl2_Data");
             DiskZip(f / "VL1AMIGA.zip", {"Vl1Amiga_Disk1.adf", "VL1AMIGA_DISK2.ADF"});
             DataZip(f / "VL1PC.ZIP", "vl1/hot_data");
         },
         true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("quill-folder");
        c.make(dir.path());
        // The capture starts once the files are laid out. The error count has to be taken before
        // ValidateGamePath is called, because that function does log an error for a folder without
        // a game.
        LogCapture log;
        EXPECT_EQ(HasAmigaGame(dir.path(), kGame1), c.amiga1);
        EXPECT_EQ(HasAmigaGame(dir.path(), kGame2), c.amiga2);
        EXPECT_EQ(HasDosGame(dir.path(), kGame1), c.dos1);
        EXPECT_EQ(HasDosGame(dir.path(), kGame2), c.dos2);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR), 0) << "the tests themselves are silent";

        // Validity follows from the Amiga answers alone; the DOS answers need not be looked at,
        // since no row has DOS data counting without its Amiga game.
        const bool valid = c.amiga1 || c.amiga2;
        EXPECT_EQ(ValidateGamePath(dir.path()), valid);
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR,
                            "ValidateGamePath: no valid game files in " + dir.path().string()),
                  valid ? 0 : 1);
    }
    EXPECT_FALSE(HasAmigaGame(fs::path(), kGame1));
    EXPECT_FALSE(HasAmigaGame("/no/such/folder", kGame2));
}

TEST(GameFolder, CandidatesInSearchOrder) {
    // Paths are compared as text, which pins down that parents are formed by appending ".."
    // without resolving it: /prog/bin/ gives /prog/bin/.. and not /prog.
    const auto paths = BuildGameSearchPaths(fs::path("/cwd"), fs::path("/prog/bin/"), std::string("/data"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"current directory", "/cwd"},
        {"parent directory", "/cwd/.."},
        {"grandparent directory", "/cwd/../.."},
        {"executable directory", "/prog/bin/"},
        {"executable parent", "/prog/bin/.."},
        {"executable grandparent", "/prog/bin/../.."},
        {"beside the app bundle", "/prog/bin/../../.."},
        {"VORLANCE_DATA env var", "/data"},
    };
    // A wrong count must end the test here, or the loop below could index past the end of the
    // expected list.
    ASSERT_EQ(paths.size(), expected.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paths[i].label, expected[i].first);
        EXPECT_EQ(paths[i].path.string(), expected[i].second);
    }

    // Without a program folder its four entries drop out, and without the variable one more: 8 - 4
    // - 1 leaves the three built on the current folder.
    const auto withoutProgram = BuildGameSearchPaths(fs::path("/cwd"), std::nullopt, std::nullopt);
    ASSERT_EQ(withoutProgram.size(), 3u);
    // A variable that is set but empty still gives an entry; only an absent one is left out.
    const auto withoutCurrent = BuildGameSearchPaths(std::nullopt, std::nullopt, std::string(""));
    ASSERT_EQ(withoutCurrent.size(), 1u);
    EXPECT_STREQ(withoutCurrent[0].label, "VORLANCE_DATA env var");
}

// Own settings folder, and the current folder and "VORLANCE_DATA" put back afterwards.
class GameSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        SetConfigDirectoryOverride(config.path());
        oldCwd = fs::current_path();
        // The value is copied into a string before unsetenv, since the pointer from getenv need
        // not stay valid once the environment changes.
        if (const char* v = std::getenv("VORLANCE_DATA"))
            oldEnv = v;
        unsetenv("VORLANCE_DATA");
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the process has left the
        // temporary folders by the time those go.
        fs::current_path(oldCwd);
        // An optional keeps "was not set" apart from "was set to nothing", so either state is put
        // back exactly.
        if (oldEnv)
            setenv("VORLANCE_DATA", oldEnv->c_str(), 1);
        else
            unsetenv("VORLANCE_DATA");
        SetConfigDirectoryOverride(std::nullopt);
    }

    TempDir config{"quill-config"};
    TempDir valid{"quill-game"};
    TempDir other{"quill-other"};
    TempDir empty{"quill-empty"};
    fs::path oldCwd;
    std::optional<std::string> oldEnv;
};

TEST_F(GameSearch, StaleSavedPathIsReplacedByTheFirstValidCandidate) {
    Game2Disks(valid.path());
    Game1Disks(other.path());
    SaveGamePath(empty / "moved-away");
    LogCapture log;
    // The saved path does not exist, so the candidates are tried. The second and third both hold a
    // game; the second wins by position, although the third holds game 1.
    const fs::path found =
        FindGameDirectory({{empty.path(), "first"}, {valid.path(), "second"}, {other.path(), "third"}});
    EXPECT_EQ(found, valid.path());
    EXPECT_EQ(GetConfigValue("game_path"), valid.path().string());
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Game data: " + valid.path().string() + " (found via second)"),
              1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR,
                        "ValidateGamePath: no valid game files in " + empty.path().string()),
              1);
}

TEST_F(GameSearch, ValidSavedPathWinsAndIsNotWrittenAgain) {
    Game1Disks(valid.path());
    Game2Disks(other.path());
    SaveGamePath(other.path());
    LogCapture log;
    EXPECT_EQ(FindGameDirectory({{valid.path(), "first"}}), other.path());
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Game data: " + other.path().string() + " (saved config)"), 1);
    // SaveGamePath ran before the capture began, so a "Config saved to" line here could come only
    // from the search writing the path again.
    EXPECT_FALSE(log.Contains("Config saved to"));

    // A saved folder that no longer holds a game is passed over too.
    fs::remove(other / "VL2AMIGA_DISK2.adf");
    // Taking away one of the two disks is enough to make the saved folder invalid. The search then
    // falls back to the candidate and saves that one instead.
    EXPECT_EQ(FindGameDirectory({{valid.path(), "first"}}), valid.path());
    EXPECT_EQ(GetConfigValue("game_path"), valid.path().string());
}

TEST_F(GameSearch, NoValidFolderListsTheCandidatesAndThrows) {
    LogCapture log;
    try {
        // One candidate exists without a game and the other does not exist at all; both must be
        // listed, in one line each, before the exception leaves.
        FindGameDirectory({{empty.path(), "first"}, {empty / "missing", "second"}});
        FAIL() << "no exception";
    } catch (const AssetLoadError& e) {
        EXPECT_STREQ(e.what(),
                     "Could not find game data directory. Please set VORLANCE_DATA environment variable.");
    }
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "No valid game directory found in search paths:"), 1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "  checked first: " + empty.path().string()), 1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_ERROR, "  checked second: " + (empty / "missing").string()), 1);
    // The settings folder is new for each test, so an empty value means that the failed search
    // saved nothing.
    EXPECT_EQ(GetConfigValue("game_path"), "");
}

// A folder whose Amiga zip cannot be opened holds no game: where the search finds none, the zip
// is told by the name the folder gives it, once however often the folder is checked. A search
// that finds a game elsewhere, or beside it, leaves the zip to the start that plays it.
TEST_F(GameSearch, AnAmigaZipThatCannotBeOpenedIsToldOnce) {
    DiskZip(other / "VL1AMIGA.ZIP", {"VL1AMIGA_DISK1.adf", "VL1AMIGA_DISK2.adf"});
    testsupport::DamageZipEndRecord(other / "VL1AMIGA.ZIP");
    Game1Disks(valid.path());
    DiskZip(valid / "vl2amiga.zip", {"VL2AMIGA_DISK1.adf", "VL2AMIGA_DISK2.adf"});
    testsupport::DamageZipEndRecord(valid / "vl2amiga.zip");
    SaveGamePath(other.path());
    LogCapture log;
    EXPECT_EQ(FindGameDirectory({{other.path(), "first"}, {valid.path(), "second"}}), valid.path());
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), 0) << "the game found is played";

    // The search above saved the valid folder. Without putting this one back, the next searches
    // would find that game through the saved path and not throw.
    SaveGamePath(other.path());
    // Both entries lead to the same folder, the second by way of its parent. With the saved path,
    // two searches and ValidateGamePath the zip is met many times under two spellings, and one
    // warning is expected in all.
    const std::vector<GameSearchPath> none = {{other.path(), "first"},
                                              {other / ".." / other.path().filename(), "second"}};
    EXPECT_THROW(FindGameDirectory(none), AssetLoadError);
    EXPECT_THROW(FindGameDirectory(none), AssetLoadError);
    EXPECT_FALSE(ValidateGamePath(other.path()));
    EXPECT_EQ(log.Texts(SDL_LOG_PRIORITY_WARN),
              std::vector<std::string>{"VL1AMIGA.ZIP: the zip cannot be opened; no Vorlance to play"});
}

TEST_F(GameSearch, TheVariableIsTheLastCandidate) {
    Game1Disks(valid.path());
    Game2Disks(other.path());
    setenv("VORLANCE_DATA", other.path().c_str(), 1);

    // The current folder holds game 1 and the variable points at game 2, so the result shows which
    // of the two is tried first.
    fs::current_path(valid.path());
    EXPECT_EQ(FindGameDirectory(), valid.path());
    EXPECT_EQ(GetSavedGamePath(), valid.path());

    // The search above saved its find, which would win again. Clearing it and moving to a folder
    // without a game leaves the variable, provided the parents of that folder and of the program
    // hold no game either.
    SetConfigValue("game_path", "");
    fs::current_path(empty.path());
    LogCapture log;
    EXPECT_EQ(FindGameDirectory(), other.path());
    EXPECT_TRUE(log.Contains("(found via VORLANCE_DATA env var)"));
}

TEST_F(GameSearch, AVanishedCurrentFolderIsSkipped) {
    Game2Disks(other.path());
    setenv("VORLANCE_DATA", other.path().c_str(), 1);
    const fs::path gone = empty / "gone";
    fs::create_directory(gone);
    // Linux lets a process remove the folder it stands in; asking for the current folder then
    // fails. The search has to drop the three candidates built on it and not let that failure
    // escape.
    fs::current_path(gone);
    fs::remove(gone);

    std::vector<GameSearchPath> paths;
    ASSERT_NO_THROW(paths = GetGameSearchPaths());
    for (const GameSearchPath& p : paths) {
        const std::string label = p.label;
        EXPECT_TRUE(label != "current directory" && label != "parent directory" &&
                    label != "grandparent directory")
            << label;
    }
    ASSERT_FALSE(paths.empty());
    EXPECT_STREQ(paths.front().label, "executable directory");
    EXPECT_STREQ(paths.back().label, "VORLANCE_DATA env var");
    EXPECT_EQ(FindGameDirectory(), other.path());
}

} // namespace
