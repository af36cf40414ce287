#include "support/GameFolderWriter.h"
#include "support/MemoryLimit.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The system's video and sound drivers that SDL loads keep a few allocations until exit;
// leaks of our own code are caught by the tests that run in-process.
constexpr const char* kChildAsanOptions = "detect_leaks=0";

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Program, HelpAndVersionNeedNoDisplay) {
    testsupport::ProcessOptions options;
    options.env["ASAN_OPTIONS"] = kChildAsanOptions;
    options.env["SDL_VIDEODRIVER"] = "no-such-driver";
    options.args = {"--version"};
    auto r = testsupport::RunProcess(QUILL_BINARY, options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "Quillvane 0.7.0\n");

    options.args = {"--help", "--bogus"};
    r = testsupport::RunProcess(QUILL_BINARY, options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output.rfind("Usage: " QUILL_BINARY " [options]\n", 0), 0u) << r.output;

    // The same environment stops a real start, and says so at error priority.
    options.args = {"--bogus"};
    r = testsupport::RunProcess(QUILL_BINARY, options);
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_NE(r.output.find("ERROR: error initializing SDL: "), std::string::npos) << r.output;
}

// A generated game folder; the settings go to a folder of the test's own.
class ProgramRun : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::WriteGameFolder(game_.path(), {1, false, false, 300});
        options_.env["ASAN_OPTIONS"] = kChildAsanOptions;
        options_.env["SDL_VIDEODRIVER"] = "offscreen";
        options_.env["SDL_AUDIODRIVER"] = "dummy";
        options_.env["XDG_DATA_HOME"] = home_.path().string();
        options_.env["HOME"] = home_.path().string();
        options_.workingDir = home_.path().string();
        options_.unsetEnv = {"VORLANCE_DATA", "STEAM_DECK"};
    }
    std::filesystem::path ConfigFile() const {
        return home_.path() / "halvetra" / "quillvane" / "config.txt";
    }

    testsupport::TempDir home_{"quill-home"};
    testsupport::TempDir game_{"quill-game"};
    testsupport::ProcessOptions options_;
};

TEST_F(ProgramRun, RunsFramesUntilSigtermAndWritesSettingsBack) {
    std::filesystem::create_directories(ConfigFile().parent_path());
    // Out of order on purpose: writing back puts the keys in ascending order.
    std::ofstream(ConfigFile()) << "zz_unknown=kept\ngame_path=" << game_.path().string() << "\n";
    options_.terminateAfter = 1500ms;
    const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_TRUE(r.aliveAtSignal) << "the frame loop should still be running when the signal comes\n"
                                 << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const std::string config = ReadText(ConfigFile());
    std::vector<std::string> lines;
    std::istringstream in(config);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << config;
    EXPECT_EQ(lines.back(), "zz_unknown=kept") << "keys the program does not know are kept";
    EXPECT_NE(config.find("game_path=" + game_.path().string() + "\n"), std::string::npos);
    EXPECT_NE(config.find("skip_intro=0\n"), std::string::npos) << "the game's own settings are written back";
}

TEST_F(ProgramRun, SelfTestPassesForBothGamesAndLeavesNothingBehind) {
    testsupport::TempDir game2("quill-game");
    testsupport::WriteGameFolder(game2.path(), {2, false, false, 300});
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        const std::string folder = (game == 1 ? game_ : game2).path().string();
        std::filesystem::create_directories(ConfigFile().parent_path());
        const std::string before = "zz_unknown=kept\ngame_path=" + folder + "\n";
        std::ofstream(ConfigFile()) << before;
        // The save of the round trip goes to the temporary folder, and nothing stays there.
        testsupport::TempDir temp("quill-tmp");
        options_.env["TMPDIR"] = temp.path().string();
        options_.args = {"--selftest-save", game == 2 ? "--vl2" : "--vl1"};
        // A self-test that went on into the frame loop would run until killed; a real one ends
        // in a second or two, many times that on a loaded machine.
        options_.timeout = 120000ms;
        const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
        ASSERT_TRUE(r.exited) << "the self-test must not enter the frame loop\n" << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
        EXPECT_EQ(ReadText(ConfigFile()), before) << "the settings are not written back";
    }
}

TEST_F(ProgramRun, LoadsEachGameFromTheEnvironmentFolder) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {game, false, false, 300});
        std::filesystem::remove(ConfigFile());
        options_.env["VORLANCE_DATA"] = folder.path().string();
        options_.args = {game == 2 ? "--vl2" : "--vl1"};
        options_.terminateAfter = 1000ms;
        const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_TRUE(r.aliveAtSignal) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const std::string config = ReadText(ConfigFile());
        EXPECT_NE(config.find("game_path=" + folder.path().string() + "\n"), std::string::npos);
        // The settings written back at exit carry the sound choices of the game that ran.
        EXPECT_NE(config.find(game == 2 ? "vl2_amiga.music_source=" : "vl1_amiga.music_source="),
                  std::string::npos)
            << config;
    }
}

TEST_F(ProgramRun, HugePictureClaimsStartWithinASecondAndBoundedMemory) {
    // Every lib.p record but the decal sheet claims 4096 x 4096 x 8 pixels: 28 bytes each.
    testsupport::TempDir folder("quill-game");
    testsupport::GameFolderOptions game{1, false, false, 300};
    game.patch = [](const std::string& name, std::vector<unsigned char>& bytes) {
        if (name != "lib.p")
            return;
        const std::size_t count = static_cast<std::size_t>(bytes[0]) << 8 | bytes[1];
        for (std::size_t i = 0; i < count; ++i) {
            if (i == 280)
                continue;
            const std::size_t at = 2 + 28 * i;
            bytes[at] = bytes[at + 2] = 0x10;
            bytes[at + 1] = bytes[at + 3] = 0;
            bytes[at + 4] = 8;
        }
    };
    testsupport::WriteGameFolder(folder.path(), game);
    options_.env["VORLANCE_DATA"] = folder.path().string();
    options_.args = {"--vl1"};
    // The quit request is only seen once the start is over, so the program's processor time
    // bounds the start's work (the signal comes after a second; a start stuck decoding would
    // go on for a minute of it).
    options_.terminateAfter = 1000ms;
    const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_TRUE(r.aliveAtSignal) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output.find("Failed to initialize"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("AssetManager: lib.p on VL1AMIGA_DISK2.adf in vl1amiga.zip: 299 of 300 pictures "
                            "left out: 299 claim more than 1024 x 1024 x 8"),
              std::string::npos)
        << r.output;
    if (!testsupport::UnderAddressSanitizer()) {
        // About 0.6 s of processor time, the frames drawn until the signal included. Unbounded,
        // the start took over a minute and 10 GB.
        EXPECT_LT(r.cpuSeconds, 10.0);
        EXPECT_LT(r.maxRssKb, 200 * 1024);
    }
    std::printf("start and quit: %.2f s of processor time, peak %ld KB\n", r.cpuSeconds, r.maxRssKb);
}

TEST_F(ProgramRun, DamagedGameDataEndsWithAnError) {
    testsupport::TempDir folder("quill-game");
    std::ofstream(folder.path() / "VL1AMIGA_DISK1.adf") << "not a disk";
    std::ofstream(folder.path() / "VL1AMIGA_DISK2.adf") << "not a disk";
    options_.env["VORLANCE_DATA"] = folder.path().string();
    const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_NE(r.output.find("Failed to initialize game state: Vorlance: Vorlance cannot be read from "
                            "VL1AMIGA_DISK1.adf: it is 10 bytes, not the size of a disk image (901120 or "
                            "1802240)"),
              std::string::npos)
        << r.output;
}

// The game's folder is looked for and its data loaded while the window opens; a start that
// cannot make its renderer still ends as before, with nothing written.
TEST_F(ProgramRun, AStartWithoutARendererEndsWithAnErrorAndWritesNoSetting) {
    options_.env["SDL_VIDEODRIVER"] = "dummy"; // no accelerated renderer
    options_.env["VORLANCE_DATA"] = game_.path().string();
    const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_NE(r.output.find("ERROR: error creating renderer: "), std::string::npos) << r.output;
    EXPECT_EQ(ReadText(ConfigFile()).find("game_path="), std::string::npos)
        << "the folder found is not stored";
}

// The setup screen and the picker are used with the system cursor; the game hides it for its own.
TEST_F(ProgramRun, TheSystemCursorShowsUntilTheGameStarts) {
    testsupport::WriteGameFolder(game_.path(), {2, false, false, 300});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int shown;
    };
    const Case cases[] = {
        {"setup screen", {"-config"}, 1},
        {"game picker", {}, 1},
        {"game", {"--vl1"}, 0},
    };
    std::filesystem::create_directories(ConfigFile().parent_path());
    options_.env["LD_PRELOAD"] = QUILL_BUILD_DIR "/libquill_cursor_probe.so";
    // The probe is not built with the sanitizer's runtime, which would want to come first.
    options_.env["ASAN_OPTIONS"] = std::string(kChildAsanOptions) + ":verify_asan_link_order=0";
    options_.terminateAfter = 1500ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(ConfigFile()) << "game_path=" << game_.path().string() << "\n";
        options_.args = c.args;
        const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_NE(r.output.find("system cursor shown: " + std::to_string(c.shown) + "\n"), std::string::npos)
            << r.output;
    }
}

TEST_F(ProgramRun, WithoutGameDataStaysOnTheSetupScreen) {
    options_.terminateAfter = 1500ms;
    const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_TRUE(r.aliveAtSignal) << "the setup screen waits for the player\n" << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(ReadText(ConfigFile()).find("game_path="), std::string::npos)
        << "nothing chosen, nothing stored";
}

TEST_F(ProgramRun, BothGamesInTheFolderAskWhichOne) {
    testsupport::WriteGameFolder(game_.path(), {2, false, false, 300});
    std::filesystem::create_directories(ConfigFile().parent_path());
    const std::string before = "zz_unknown=kept\ngame_path=" + game_.path().string() + "\n";
    std::ofstream(ConfigFile()) << before;
    options_.terminateAfter = 1500ms;
    auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_TRUE(r.aliveAtSignal) << "the picker waits for the player\n" << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(ReadText(ConfigFile()), before) << "closing the picker writes no settings";

    options_.args = {"--vl1"};
    r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_TRUE(r.aliveAtSignal) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const std::string config = ReadText(ConfigFile());
    EXPECT_NE(config.find("vl1_amiga.music_source="), std::string::npos)
        << "game 1 ran and wrote its settings\n"
        << config;
}

} // namespace
