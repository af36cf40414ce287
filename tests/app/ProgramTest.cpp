#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Program, HelpAndVersionNeedNoDisplay) {
    testsupport::ProcessOptions options;
    options.env["SDL_VIDEODRIVER"] = "no-such-driver";
    options.args = {"--version"};
    auto r = testsupport::RunProcess(QUILL_BINARY, options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output, "Quillvane 0.7.0\n");

    options.args = {"--help", "--bogus"};
    r = testsupport::RunProcess(QUILL_BINARY, options);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output.rfind("Usage: " QUILL_BINARY " [options]\n", 0), 0u) << r.output;
}

// The generated folder holds only what marks game 1's Amiga version; the settings go to
// a folder of the test's own.
class ProgramRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(game_.path());
        std::ofstream(game_.path() / "VL1AMIGA_DISK1.adf") << "";
        std::ofstream(game_.path() / "VL1AMIGA_DISK2.adf") << "";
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
    EXPECT_EQ(ReadText(ConfigFile()), "game_path=" + game_.path().string() + "\nzz_unknown=kept\n");
}

TEST_F(ProgramRun, FindsTheGameFolderFromTheEnvironment) {
    options_.env["VORLANCE_DATA"] = game_.path().string();
    options_.terminateAfter = 800ms;
    const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_TRUE(r.aliveAtSignal) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(ReadText(ConfigFile()).find("game_path=" + game_.path().string() + "\n"), std::string::npos);
}

TEST_F(ProgramRun, WithoutGameDataEndsCleanly) {
    const auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("VORLANCE_DATA"), std::string::npos) << "the player is told where to point";
}

} // namespace
