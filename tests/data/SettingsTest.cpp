/*
 * Checks how settings travel between a text file of key=value lines, the game settings in memory,
 * the sound system and the race simulation. Functions on plain text, numbers, keys and source
 * names are tested mostly with tables, while the fixture's tests work on a real config file in a
 * folder of their own. The folder override and the file-write hooks outlast a single call, so the
 * fixture clears them after each test. Failed writes are injected, and a crash while saving is
 * acted out by a forked child that is killed before the temporary file replaces the old one.
 */
#include "data/Settings.h"

#include "audio/AudioManager.h"
#include "data/AudioSettings.h"
#include "data/FileWrite.h"
#include "data/GameSettings.h"

#include "support/FakeSoundPlayers.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::FakeSoundWorld;
using testsupport::LogCapture;
using testsupport::MakeAudioWithEverySource;
using testsupport::MakeFakePlayerFactory;
using testsupport::TempDir;
using MusicSource = AudioManager::MusicSource;
using EngineSource = AudioManager::EngineSource;
using SfxSource = AudioManager::SfxSource;

namespace {

// Binary mode keeps CR and LF as given, which the line-end tests rely on. An existing file is cut
// to nothing first, and the stream closes on return, so the next reader sees the whole text.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as empty text, so an expected non-empty text also proves that
// the file exists.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every test gets a settings folder of its own.
class SettingsFolder : public ::testing::Test {
  protected:
    // From here on the settings functions work in `dir` and not in the real user's folder.
    void SetUp() override { SetConfigDirectoryOverride(dir.path()); }
    void TearDown() override {
        // std::nullopt removes the override. That differs from an empty path, which is an override
        // meaning "no folder". All three resets are needed, or a hook set by one test would reach
        // into the next.
        SetConfigDirectoryOverride(std::nullopt);
        SetFileWriteFailureForTesting(std::nullopt);
        SetFileWriteBeforeReplaceForTesting(nullptr);
    }

    fs::path ConfigFile() const { return dir / "config.txt"; }
    void WriteConfig(const std::string& text) const { WriteFile(ConfigFile(), text); }
    std::string ReadConfig() const { return ReadFile(ConfigFile()); }

    // As a member it is built before SetUp and destroyed after TearDown, so the override is gone
    // before the folder object is.
    TempDir dir{"quill-settings"};
};

TEST(ConfigText, LinesSplitAtTheFirstEqualsSignAndNothingIsTrimmed) {
    struct Case {
        const char* name;
        const char* text;
        ConfigMap expected;
    };
    // Only the first "=" splits a line, and blanks stay on their side of it, so " skip_intro" is a
    // different key from "skip_intro". CR, LF and CR LF each end a line; "\r\r\n" is thus one line
    // end followed by an empty line, which is skipped for want of a sign.
    const std::vector<Case> cases = {
        {"further equals signs belong to the value", "a=b=c\n", {{"a", "b=c"}}},
        {"a leading blank belongs to the key", " skip_intro=1\n", {{" skip_intro", "1"}}},
        {"blanks around the sign are kept", "k = v \n", {{"k ", " v "}}},
        {"lines without a sign are skipped", "comment\n\nk=v\n", {{"k", "v"}}},
        {"empty value and empty key", "k=\n=v\n", {{"k", ""}, {"", "v"}}},
        {"the later line wins", "k=1\nj=2\nk=3\n", {{"j", "2"}, {"k", "3"}}},
        {"the last line needs no newline", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"lines may end in CR LF",
         "game_path=/home/player/games\r\nskip_intro=1\r\n\r\n# note\r\nrecord_scale=2\r\n",
         {{"game_path", "/home/player/games"}, {"record_scale", "2"}, {"skip_intro", "1"}}},
        {"after CR LF lines the last needs no line end", "a=1\r\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"a lone CR ends a line as LF and CR LF do",
         "game_path=/home/player/games\rmusic_volume=3\r\r# note\rskip_intro=1\r",
         {{"game_path", "/home/player/games"}, {"music_volume", "3"}, {"skip_intro", "1"}}},
        {"line ends of every kind mixed", "a=1\r2=x\r\nb= \r\r\nc=3\n\rd=4\r",
         {{"a", "1"}, {"2", "x"}, {"b", " "}, {"c", "3"}, {"d", "4"}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseConfigText(c.text), c.expected);
    }
}

TEST(ConfigText, WritesEveryKeyOnceInByteOrder) {
    // Byte order puts "B" (0x42) before "a" (0x61), and "a_b" before "ab" because "_" (0x5F) is
    // below "b" (0x62). The value "1=1" survives the way back because parsing splits at the first
    // sign only.
    const ConfigMap config = {{"b", "2"}, {"B", "x"}, {"a", "1=1"}, {"a_b", ""}, {"ab", "3"}};
    EXPECT_EQ(FormatConfigText(config), "B=x\na=1=1\na_b=\nab=3\nb=2\n");
    EXPECT_EQ(ParseConfigText(FormatConfigText(config)), config);
}

TEST(ConfigText, NumbersReadLikeTheStandardConversion) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // Leading white space and one sign are accepted, and reading stops at the first character that
    // is no digit, so "12abc" is 12. No digits at all, or a value outside the range of int, gives
    // nullopt and not a clamped number. The smallest int is written as a subtraction because
    // 2147483648 alone does not fit an int.
    const std::vector<Case> cases = {
        {"1", 1},
        {"0", 0},
        {"-2", -2},
        {"+3", 3},
        {"  \t7", 7},
        {"12abc", 12},
        {"4 ", 4},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"yes", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"x1", std::nullopt},
    };
    for (const Case& c : cases) {
        // The quotes make empty and blank inputs visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(ParseConfigInt(c.text), c.expected);
    }
}

TEST(ConfigFolder, PortableMarkerBesideTheProgramWins) {
    TempDir program("quill-program");
    TempDir perUser("quill-user");
    int asked = 0;
    // Counts its calls, so the test can tell whether the per-user folder was asked for and not
    // just which folder came back.
    const auto userFolder = [&] {
        ++asked;
        return perUser.path();
    };

    EXPECT_EQ(ChooseConfigDirectory(program.path(), userFolder), perUser.path());
    // With no known program folder there is no place to look for the marker, so the per-user
    // folder is used.
    EXPECT_EQ(ChooseConfigDirectory(fs::path(), userFolder), perUser.path());
    EXPECT_EQ(asked, 2);

    // The marker is written empty: that it exists is enough, whatever its content.
    WriteFile(program / "portable.txt", "");
    EXPECT_EQ(ChooseConfigDirectory(program.path(), userFolder), program.path());
    EXPECT_EQ(asked, 2) << "the per-user folder is created when asked for, so it must not be asked";

    // When the per-user folder is unknown as well, the empty path is passed on to the caller.
    EXPECT_EQ(ChooseConfigDirectory(fs::path(), [] { return fs::path(); }), fs::path());
}

TEST_F(SettingsFolder, FilesLieInTheSettingsFolder) {
    EXPECT_EQ(GetConfigDirectory(), dir.path());
    EXPECT_EQ(GetConfigFilePath(), dir / "config.txt");
    EXPECT_EQ(GetSavesDirectory(), dir / "saves");
}

TEST_F(SettingsFolder, WithoutAFolderNothingIsReadOrWritten) {
    // An override that holds an empty path stands for a system where no settings folder could be
    // found.
    SetConfigDirectoryOverride(fs::path());
    EXPECT_TRUE(GetConfigFilePath().empty());
    EXPECT_TRUE(GetSavesDirectory().empty());
    EXPECT_TRUE(LoadConfig().empty());
    EXPECT_FALSE(SaveConfig({{"a", "1"}}));
    // Returns nothing, so the read after it is the way to see that the value was not kept, not
    // even in memory.
    SetConfigValue("a", "1");
    EXPECT_EQ(GetConfigValue("a"), "");
    // Nothing may have slipped into the folder that SetUp had chosen either.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(SettingsFolder, EveryAccessReadsTheFileAnew) {
    EXPECT_TRUE(LoadConfig().empty()) << "a missing file reads as empty";
    SetConfigValue("window_scale", "3");
    EXPECT_EQ(GetConfigValue("window_scale"), "3");

    // Another writer (the settings dialog, a player's editor) changes the file in between.
    WriteConfig("window_scale=5\nzeta=z\n");
    EXPECT_EQ(GetConfigValue("window_scale"), "5");
    // Setting one key rewrites the whole file from what is on disk now: the other writer's 5 and
    // its unknown "zeta" stay, and the earlier 3 does not come back.
    SetConfigValue("fullscreen", "1");
    EXPECT_EQ(ReadConfig(), "fullscreen=1\nwindow_scale=5\nzeta=z\n");
    EXPECT_EQ(GetConfigValue("missing"), "");
}

TEST_F(SettingsFolder, SavedGamePathOnlyWhileTheFolderExists) {
    TempDir game("quill-game");
    SaveGamePath(game.path());
    EXPECT_EQ(GetConfigValue("game_path"), game.path().string());
    EXPECT_EQ(GetSavedGamePath(), game.path());

    // A file whose lines end in CR LF or in CR alone names the folder, and is written back with
    // "\n" alone, every setting kept.
    for (const std::string end : {"\r\n", "\r"}) {
        SCOPED_TRACE(end == "\r" ? "CR" : "CR LF");
        // Replaces the whole file, so the window_scale added in the round before is gone and is
        // added afresh below.
        WriteConfig("skip_intro=1" + end + "game_path=" + game.path().string() + end + "music_volume=3" + end);
        EXPECT_EQ(GetSavedGamePath(), game.path());
        SetConfigValue("window_scale", "2");
        EXPECT_EQ(ReadConfig(),
                  "game_path=" + game.path().string() + "\nmusic_volume=3\nskip_intro=1\nwindow_scale=2\n");
    }

    // The stored text stays in the file; only the lookup answers with an empty path when the
    // folder does not exist.
    SetConfigValue("game_path", (game / "gone").string());
    EXPECT_EQ(GetSavedGamePath(), fs::path());
    SetConfigValue("game_path", "");
    EXPECT_EQ(GetSavedGamePath(), fs::path());
}

TEST_F(SettingsFolder, AFailedWriteKeepsTheOldFileAndSaysSo) {
    WriteConfig("a=old\n");
    // The disk fills up after two bytes of the new text.
    SetFileWriteFailureForTesting(2);

    LogCapture log;
    // The caller learns of the failure from the return value and the player from the log, so both
    // are checked, along with the missing success message.
    EXPECT_FALSE(SaveConfig({{"a", "new"}}));
    EXPECT_EQ(ReadConfig(), "a=old\n");
    EXPECT_FALSE(log.Contains("Config saved to"));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "config.txt (No space left on device)"), 1);

    // SetConfigValue has no return value, so the unchanged file and the log must show that its
    // write failed. The injected failure still applies to this second write and is lifted only
    // afterwards.
    log.clear();
    SetConfigValue("a", "newer");
    SetFileWriteFailureForTesting(std::nullopt);
    EXPECT_EQ(ReadConfig(), "a=old\n");
    EXPECT_FALSE(log.Contains("Config saved to"));
    // The one entry left is config.txt itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(SettingsFolder, AFolderThatIsAFileCannotBeWritten) {
    WriteFile(dir / "not-a-folder", "x");
    // The path exists but is a plain file, so opening config.txt below it fails with the system's
    // "Not a directory".
    SetConfigDirectoryOverride(dir / "not-a-folder");
    LogCapture log;
    EXPECT_FALSE(SaveConfig({{"a", "1"}}));
    EXPECT_TRUE(LoadConfig().empty());
    EXPECT_FALSE(log.Contains("Config saved to"));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "config.txt (Not a directory)"), 1);
    EXPECT_EQ(ReadFile(dir / "not-a-folder"), "x");
}

TEST_F(SettingsFolder, ASuccessfulWriteLeavesNoTemporaryFile) {
    WriteConfig("a=old\n");
    // Someone else's file under a name a temporary file might take is left alone.
    WriteFile(dir / "config.txt.tmp", "left over from a crash");
    LogCapture log;
    EXPECT_TRUE(SaveConfig({{"a", "new"}}));
    EXPECT_EQ(ReadConfig(), "a=new\n");
    EXPECT_EQ(ReadFile(dir / "config.txt.tmp"), "left over from a crash");
    // The two entries are config.txt and the foreign file; a leftover temporary file would be a
    // third.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Config saved to " + ConfigFile().string()), 1);
}

// A child process saves `config` and this process kills it once the new settings are in the
// temporary file, before they take the old file's place: the moment a crash or a kill of the
// program costs the most.
void KillWriterAtTheWrite(const ConfigMap& config) {
    // The pipe lets the child report that it has reached the hook, so the parent need not guess
    // with a delay when to kill it.
    int ready[2];
    // A fatal assertion returns from this function alone, which must be void for that; the calling
    // loop therefore asks HasFailure() itself.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test, or two processes would go on running the suite.
    // It either waits in the hook to be killed or leaves through _exit, which runs no destructors
    // or exit handlers.
    if (child == 0) {
        ::close(ready[0]);
        // Set after the fork, so the hook exists in the child's memory only and the parent's own
        // saves run normally.
        SetFileWriteBeforeReplaceForTesting([&] {
            const char byte = 1;
            if (::write(ready[1], &byte, 1) == 1)
                for (;;)
                    ::pause();
        });
        // Calls the hook above once the temporary file is written and then does not come back,
        // unless sending the byte failed.
        SaveConfig(config);
        ::_exit(1); // reached only when the write never got that far
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child reports or ends. The parent has closed its own writing end, so a
    // child that ends early gives end of file, a read of 0, and not an endless wait.
    const bool atTheWrite = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    // Waiting also clears the dead child from the process table; with many children in a row they
    // would otherwise pile up.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(atTheWrite);
    // A child that had already left through _exit would show exit status 1 here, even though the
    // signal was sent to it.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(SettingsFolder, WritersKilledAtTheWriteLeaveNothingThatAccumulates) {
    // Temporary names start with "config.txt.tmp-" and go on differently, so they are counted by
    // that prefix.
    const auto temporaries = [this] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            count += entry.path().filename().string().starts_with("config.txt.tmp-") ? 1 : 0;
        return count;
    };
    const ConfigMap old = {{"a", "old"}, {"skip_intro", "0"}};
    const ConfigMap updated = {{"a", "new"}, {"skip_intro", "1"}};
    ASSERT_TRUE(SaveConfig(old));

    constexpr int kKills = 60;
    // Stops at the first failure, so a broken set-up does not repeat the same messages sixty
    // times.
    for (int i = 0; i < kKills && !HasFailure(); ++i)
        KillWriterAtTheWrite(updated);
    // Each write removed what the writers killed before it left; the last one's file waits for
    // the next write.
    EXPECT_EQ(temporaries(), 1);
    // The old settings are still complete: no killed writer got as far as replacing the file.
    EXPECT_EQ(LoadConfig(), old);

    ASSERT_TRUE(SaveConfig(updated));
    // A save that succeeds clears the file left by the last killed writer and leaves none of its
    // own.
    EXPECT_EQ(temporaries(), 0);
    EXPECT_EQ(LoadConfig(), updated);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ModeKeys, OneKeyPerGameAndArt) {
    // The key is built from game, art and name: the flag false gives "amiga" and true gives "dos",
    // so each pairing keeps its own sound sources.
    EXPECT_EQ(MakeModeConfigKey(kGame1, false, "music_source"), "vl1_amiga.music_source");
    EXPECT_EQ(MakeModeConfigKey(kGame2, true, "sfx_source"), "vl2_dos.sfx_source");
    const ConfigMap config = {{"vl2_dos.engine_source", "adlib"}};
    EXPECT_EQ(GetModeConfigValue(config, kGame2, true, "engine_source"), "adlib");
    // A missing key gives empty text and does not fall back to the other art's value.
    EXPECT_EQ(GetModeConfigValue(config, kGame2, false, "engine_source"), "");
}

// ---- game settings ----

// Records what the race simulation is handed.
struct RaceHooks {
    // Each call adds an entry, so the tests can check how often a hook was called as well as with
    // what.
    std::vector<bool> uncap;
    std::vector<bool> fixBugs;
    std::vector<int> speeds;
    // What the simulation reports until a load hands it another speed.
    int speed = 12;

    // The links hold a pointer to this object, so it must outlive them. `audio` may be null, which
    // stands for a program without sound.
    SettingsLinks Links(AudioManager* audio, GameId game, bool dos) {
        SettingsLinks links;
        links.audio = audio;
        links.game = game;
        links.dos = dos;
        links.setUncapTopSpeed = [this](bool on) { uncap.push_back(on); };
        links.setVl2FixBugs = [this](bool on) { fixBugs.push_back(on); };
        // Records the call and also takes the value over, so a later getRaceSpeed returns what was
        // set last.
        links.setRaceSpeed = [this](int n) {
            speeds.push_back(n);
            speed = n;
        };
        links.getRaceSpeed = [this] { return speed; };
        return links;
    }
};

GameSettings WithCarSets() {
    GameSettings settings;
    // The two flags are builtIn and enabled: "vl1" plays the part of the game's own car set, the
    // other two can be switched.
    settings.carSets = {{"vl1", true, false}, {"vl2", false, false}, {"vlse", false, false}};
    return settings;
}

TEST_F(SettingsFolder, LoadingTable) {
    // The default values are what a load gives when the key is missing, so each case below spells
    // out its fields only as far as the last one that differs.
    struct Case {
        const char* name;
        const char* text;
        bool skipIntro = false;
        bool hillOcclusion = false;
        bool smoothRacing = false;
        int recordScale = 2;
        int sfxVolume = 8; // the silent sound front's own defaults
        bool musicMuted = false;
        bool vl2Set = false;
        int warnings = 0;
    };
    const std::vector<Case> cases = {
        {"a leading blank sets no option", " skip_intro=1\n"},
        {"any non-zero number turns an option on", "skip_intro=2\n", true},
        {"the later of two lines wins", "skip_intro=1\nskip_intro=0\n"},
        {"a=b=c is carried, not read", "a=b=c\nsmooth_racing=1\n", false, false, true},
        {"record scale clamps high", "record_scale=9\n", false, false, false, 4},
        {"record scale clamps low", "record_scale=0\n", false, false, false, 1},
        {"trailing text after a number", "record_scale=3x\nsfx_volume=5 \n", false, false, false, 3, 5},
        {"a bad number warns once and the rest still loads",
         "hill_occlusion=yes\nsfx_volume=3\nsmooth_racing=1\nmusic_muted=1\ncar_set_vl2=1\n", false, false,
         true, 2, 3, true, true, 1},
        {"a bad record scale is the default", "record_scale=big\nskip_intro=1\n", true, false, false, 2, 8,
         false, false, 1},
        {"a number out of range is bad too", "sfx_volume=99999999999\nmusic_muted=1\n", false, false, false,
         2, 8, true, false, 1},
        {"volumes are clamped by the sound system", "sfx_volume=40\n", false, false, false, 2, 10},
        {"the game's own car set has no key", "car_set_vl1=0\ncar_set_vlse=0\n"},
        {"other car sets switch", "car_set_vl2=7\n", false, false, false, 2, 8, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteConfig(c.text);
        // Sound, hooks and settings are new for each case, so no value can leak in from the case
        // before.
        AudioManager audio;
        RaceHooks race;
        GameSettings settings = WithCarSets();
        LogCapture log;
        LoadGameSettings(settings, race.Links(&audio, kGame1, false));

        EXPECT_EQ(settings.skipIntro, c.skipIntro);
        EXPECT_EQ(settings.hillOcclusion, c.hillOcclusion);
        EXPECT_EQ(settings.smoothRacing, c.smoothRacing);
        EXPECT_EQ(settings.recordScale, c.recordScale);
        EXPECT_EQ(audio.GetSfxVolume(), c.sfxVolume);
        EXPECT_EQ(audio.IsMusicMuted(), c.musicMuted);
        // The built-in set is left alone by loading, whatever the file says about it.
        EXPECT_TRUE(settings.carSets[0].builtIn && !settings.carSets[0].enabled);
        EXPECT_EQ(settings.carSets[1].enabled, c.vl2Set);
        EXPECT_FALSE(settings.carSets[2].enabled);
        // Counts all warnings and not only expected ones, so a line that should load quietly fails
        // the case if it warns.
        EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN), c.warnings);
        // Handed to the race simulation whether the key is there or not.
        EXPECT_EQ(race.uncap, std::vector<bool>{false});
        EXPECT_EQ(race.fixBugs, std::vector<bool>{false});
        // No case has a race_speed line, and without one the simulation keeps its own speed: the
        // hook is not called at all.
        EXPECT_TRUE(race.speeds.empty());
    }
}

TEST_F(SettingsFolder, BadValueWarningNamesTheKey) {
    WriteConfig("hill_occlusion=yes\nrace_speed=fast\nuncap_top_speed=1\n");
    AudioManager audio;
    RaceHooks race;
    GameSettings settings;
    settings.hillOcclusion = true; // a bad value means the default, not the value before
    LogCapture log;
    LoadGameSettings(settings, race.Links(&audio, kGame2, false));
    EXPECT_FALSE(settings.hillOcclusion);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "hill_occlusion"), 1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_WARN, "race_speed"), 1);
    EXPECT_EQ(race.uncap, std::vector<bool>{true});
    // A bad race speed is dropped with its warning; no default takes its place.
    EXPECT_TRUE(race.speeds.empty());
}

TEST_F(SettingsFolder, RaceSpeedAndSourcesAreHandedOn) {
    // The vl1_amiga line is there as a decoy: the load is for game 2 with DOS art, so only the
    // keys starting with vl2_dos may count.
    WriteConfig("race_speed=20\nvl2_dos.engine_source=c64\nvl2_dos.sfx_source=adlib\n"
                "vl2_dos.music_source=c64\nvl1_amiga.engine_source=pcspeaker\n");
    FakeSoundWorld world;
    auto audio = MakeAudioWithEverySource(world);
    RaceHooks race;
    GameSettings settings;
    LoadGameSettings(settings, race.Links(audio.get(), kGame2, true));
    EXPECT_EQ(race.speeds, std::vector<int>{20}) << "the simulation clamps it, not the settings";
    EXPECT_EQ(audio->GetEngineSource(), EngineSource::C64);
    EXPECT_EQ(audio->GetSfxSource(), SfxSource::Adlib);
    EXPECT_EQ(audio->GetMusicSource(), MusicSource::C64);

    // Built without players, so the same file asks this one for sources it cannot provide.
    AudioManager silent;
    LoadGameSettings(settings, race.Links(&silent, kGame2, true));
    EXPECT_EQ(silent.GetEngineSource(), EngineSource::Amiga) << "sources without a player are refused";
    EXPECT_EQ(silent.GetSfxSource(), SfxSource::Amiga);
    EXPECT_EQ(silent.GetMusicSource(), MusicSource::None) << "no C64 songs are loaded";
}

TEST_F(SettingsFolder, MutedProgramAndEmptyFileOnlyApplySources) {
    RaceHooks race;
    GameSettings settings;
    WriteConfig("skip_intro=1\nsfx_volume=2\n");
    // Without a sound system the sfx_volume line has nowhere to go, but the other settings must
    // still load.
    LoadGameSettings(settings, race.Links(nullptr, kGame1, false));
    EXPECT_TRUE(settings.skipIntro);

    WriteConfig("");
    FakeSoundWorld world;
    AudioManager audio(MakeFakePlayerFactory(world));
    // Start from a source that differs from the expected one, so the check below shows that even
    // an empty file makes the load choose a source.
    audio.SetEngineSource(EngineSource::Adlib);
    GameSettings fresh;
    LoadGameSettings(fresh, race.Links(&audio, kGame2, true));
    EXPECT_EQ(audio.GetEngineSource(), EngineSource::PcSpeaker) << "no AdLib bank: the PC speaker";
    EXPECT_EQ(audio.GetSfxSource(), SfxSource::PcSpeaker);
    // Both loads share `race`, so the single entry is the one from the first load.
    EXPECT_EQ(race.uncap.size(), 1u) << "an empty file hands nothing to the race simulation";
}

TEST_F(SettingsFolder, SaveWritesSortedKeysAndKeepsForeignOnes) {
    // Mixes keys that the save must keep (unknown ones, the path, the window scale, the other
    // mode's source), one it rewrites (skip_intro=2 becomes 1) and the three source keys without a
    // mode prefix, which are gone from the result.
    WriteConfig("zz_unknown=keep me\nrecord_scale=9\ngame_path=/games/vl\nwindow_scale=3\n"
                "music_source=amiga\nengine_source=adlib\nsfx_source=c64\n"
                "vl2_dos.music_source=adlib\nskip_intro=2\n");
    FakeSoundWorld world;
    const auto owner = MakeAudioWithEverySource(world);
    AudioManager& audio = *owner;
    audio.SetSfxVolume(4);
    audio.SetMusicVolume(6);
    audio.SetMusicMuted(true);
    audio.SetMusicSource(MusicSource::C64, false);
    audio.SetEngineSource(EngineSource::PcSpeaker);
    audio.SetSfxSource(SfxSource::Adlib);
    RaceHooks race;
    race.speed = 9;
    GameSettings settings = WithCarSets();
    // Loads without sound on purpose, so the volumes and sources set by hand above are not
    // overwritten from the file.
    LoadGameSettings(settings, race.Links(nullptr, kGame1, false));
    settings.carSets[2].enabled = true;
    settings.analogSteering = true;

    SaveGameSettings(settings, race.Links(&audio, kGame1, false));
    // record_scale stays 9 although loading clamps it, because saving does not write that key. The
    // built-in car set gets no key either, and the speed 9 comes from the simulation through
    // getRaceSpeed.
    EXPECT_EQ(ReadConfig(), "analog_steering=1\n"
                            "better_clickboxes=0\n"
                            "car_set_vl2=0\n"
                            "car_set_vlse=1\n"
                            "debug_show_zone_overlays=0\n"
                            "extra_animations=0\n"
                            "game_path=/games/vl\n"
                            "hill_occlusion=0\n"
                            "music_muted=1\n"
                            "music_volume=6\n"
                            "race_speed=9\n"
                            "record_scale=9\n"
                            "sfx_volume=4\n"
                            "skip_intro=1\n"
                            "smooth_racing=0\n"
                            "uncap_top_speed=0\n"
                            "vl1_amiga.engine_source=pcspeaker\n"
                            "vl1_amiga.music_source=c64\n"
                            "vl1_amiga.sfx_source=adlib\n"
                            "vl2_dos.music_source=adlib\n"
                            "vl2_fix_bugs=0\n"
                            "window_scale=3\n"
                            "zz_unknown=keep me\n");
}

TEST_F(SettingsFolder, SaveAndLoadRoundTrip) {
    GameSettings saved = WithCarSets();
    saved.debugShowZoneOverlays = true;
    saved.extraAnimations = true;
    saved.betterClickboxes = true;
    saved.uncapTopSpeed = true;
    saved.vl2FixBugs = true;
    saved.skipIntro = true;
    saved.carSets[1].enabled = true;
    FakeSoundWorld world;
    AudioManager audio(MakeFakePlayerFactory(world));
    audio.SetSfxVolume(1);
    // Volume 0 is a real value and must come back as 0, not as a missing setting.
    audio.SetMusicVolume(0);
    audio.SetEngineSource(EngineSource::Adlib);
    audio.SetSfxSource(SfxSource::PcSpeaker);
    RaceHooks race;
    // Differs from the 12 that a new RaceHooks starts with, so the 7 seen after loading can only
    // have come from the file.
    race.speed = 7;
    SaveGameSettings(saved, race.Links(&audio, kGame2, true));

    GameSettings loaded = WithCarSets();
    AudioManager audio2(MakeFakePlayerFactory(world));
    RaceHooks race2;
    LoadGameSettings(loaded, race2.Links(&audio2, kGame2, true));
    EXPECT_TRUE(loaded.debugShowZoneOverlays && loaded.extraAnimations && loaded.betterClickboxes &&
                loaded.uncapTopSpeed && loaded.vl2FixBugs && loaded.skipIntro);
    EXPECT_FALSE(loaded.hillOcclusion || loaded.analogSteering || loaded.smoothRacing);
    EXPECT_TRUE(loaded.carSets[1].enabled);
    EXPECT_FALSE(loaded.carSets[2].enabled);
    // Saving leaves record_scale out, so this is the default for a missing key.
    EXPECT_EQ(loaded.recordScale, 2);
    EXPECT_EQ(race2.speeds, std::vector<int>{7});
    EXPECT_EQ(race2.uncap, std::vector<bool>{true});
    EXPECT_EQ(race2.fixBugs, std::vector<bool>{true});
    EXPECT_EQ(audio2.GetSfxVolume(), 1);
    EXPECT_EQ(audio2.GetMusicVolume(), 0);
    EXPECT_EQ(audio2.GetEngineSource(), EngineSource::Adlib);
    EXPECT_EQ(audio2.GetSfxSource(), SfxSource::PcSpeaker);
    // No music source was chosen on `audio`, and that is written out as the text "none".
    EXPECT_EQ(GetConfigValue("vl2_dos.music_source"), "none");
    EXPECT_EQ(GetConfigValue("vl1_amiga.music_source"), "") << "only this game and art's keys";
}

// ---- sound sources ----

TEST(SoundSources, DefaultMusicFollowsTheGamesOwnVersionFirst) {
    struct Case {
        const char* name;
        SoundAvailability available;
        GameId game;
        bool dos;
        MusicSource expected;
    };
    // The flags stand for Amiga, PC speaker, AdLib and C64 music, in that order, and last for the
    // AdLib sound bank.
    const SoundAvailability all{true, true, true, true, true};
    const SoundAvailability none{};
    // Where the preferred source is missing, the next one there is taken. In the row without Amiga
    // music the PC speaker goes before AdLib and C64, and in the row after it AdLib goes before
    // C64, although its name mentions AdLib alone.
    const std::vector<Case> cases = {
        {"game 2 DOS prefers AdLib", all, kGame2, true, MusicSource::Adlib},
        {"game 1 DOS prefers the PC speaker", all, kGame1, true, MusicSource::PcSpeaker},
        {"Amiga art prefers the Amiga", all, kGame2, false, MusicSource::Amiga},
        {"game 2 DOS without AdLib songs",
         {true, true, false, true, true},
         kGame2,
         true,
         MusicSource::PcSpeaker},
        {"DOS without DOS music takes the Amiga",
         {true, false, false, true, false},
         kGame1,
         true,
         MusicSource::Amiga},
        {"Amiga art without Amiga music",
         {false, true, true, true, false},
         kGame1,
         false,
         MusicSource::PcSpeaker},
        {"only AdLib", {false, false, true, true, false}, kGame1, false, MusicSource::Adlib},
        {"only C64", {false, false, false, true, false}, kGame2, true, MusicSource::C64},
        {"nothing", none, kGame2, true, MusicSource::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DefaultMusicSource(c.available, c.game, c.dos), c.expected);
    }
}

TEST(SoundSources, StoredMusicIsUsedOnlyWhenItIsThere) {
    // Only Amiga and AdLib music are there. A stored name for any other source falls back to the
    // default for game 1 with Amiga art, which is Amiga.
    const SoundAvailability some{true, false, true, false, false};
    struct Case {
        const char* text;
        MusicSource expected;
    };
    // "none" is not taken as a wish for silence but leads to the default as well. Names must match
    // in case, so "AdLib" is unknown.
    const std::vector<Case> cases = {
        {"amiga", MusicSource::Amiga}, {"adlib", MusicSource::Adlib}, {"dos", MusicSource::Amiga},
        {"c64", MusicSource::Amiga},   {"none", MusicSource::Amiga},  {"", MusicSource::Amiga},
        {"AdLib", MusicSource::Amiga},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMusicSource(c.text, some, kGame1, false), c.expected);
    }
    AudioManager silent;
    // With no songs loaded even a valid name gives None, since the default finds nothing to play.
    EXPECT_EQ(ParseMusicSource("amiga", silent, kGame1, false), MusicSource::None);
}

TEST(SoundSources, TextsRoundTrip) {
    // None is the one value that does not come back: its text is read as "no usable choice", and
    // the default for this mode is Amiga.
    for (auto source : {MusicSource::None, MusicSource::PcSpeaker, MusicSource::Amiga, MusicSource::Adlib,
                        MusicSource::C64}) {
        SCOPED_TRACE(static_cast<int>(source));
        EXPECT_EQ(ParseMusicSource(MusicSourceName(source), SoundAvailability{true, true, true, true, true},
                                   kGame1, false),
                  source == MusicSource::None ? MusicSource::Amiga : source);
    }
    for (auto source : {EngineSource::Amiga, EngineSource::Adlib, EngineSource::PcSpeaker, EngineSource::C64})
        EXPECT_EQ(ParseEngineSource(EngineSourceName(source)), source);
    for (auto source : {SfxSource::Amiga, SfxSource::PcSpeaker, SfxSource::Adlib, SfxSource::C64})
        EXPECT_EQ(ParseSfxSource(SfxSourceName(source)), source);
    // Music calls the PC speaker "dos", while engine and effects call it "pcspeaker". The next
    // line shows that the music name means nothing to the engine parser, which then answers Amiga.
    EXPECT_EQ(MusicSourceName(MusicSource::PcSpeaker), "dos");
    EXPECT_EQ(ParseEngineSource("dos"), EngineSource::Amiga);
    EXPECT_EQ(ParseSfxSource("PCSPEAKER"), SfxSource::Amiga);
}

TEST(SoundSources, DefaultEngineAndEffectsSource) {
    // Only the AdLib bank is there and no music at all, because engine and effects depend on the
    // bank and not on songs.
    const SoundAvailability bank{false, false, false, false, true};
    EXPECT_EQ(DefaultSoundSourceName(bank, kGame2, true), "adlib");
    EXPECT_EQ(DefaultSoundSourceName(SoundAvailability{}, kGame2, true), "pcspeaker");
    // The bank matters for game 2 with DOS art only: game 1 with DOS art stays on the PC speaker,
    // and Amiga art stays on the Amiga sounds.
    EXPECT_EQ(DefaultSoundSourceName(bank, kGame1, true), "pcspeaker");
    EXPECT_EQ(DefaultSoundSourceName(bank, kGame2, false), "amiga");
}

} // namespace
