// The program's start on every path: a game named or picked, the setup screen, a start that
// fails, a machine without sound, a folder with a zip that cannot be opened. Under the tsan
// preset the same runs are checked for data races between the main thread and the loading
// thread (and SDL's sound threads).
#include "support/DosFolderWriter.h"
#include "support/GameFolderWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// A home of its own (settings in it) and a generated folder of game 1, found through the
// environment as a player's copy would be.
class StartUpProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::WriteGameFolder(game_.path(), {1, false, false, 300});
        options_.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options_.env["SDL_VIDEODRIVER"] = "offscreen";
        options_.env["SDL_AUDIODRIVER"] = "dummy";
        options_.env["XDG_DATA_HOME"] = home_.path().string();
        options_.env["HOME"] = home_.path().string();
        options_.env["VORLANCE_DATA"] = game_.path().string();
        options_.workingDir = home_.path().string();
        options_.unsetEnv = {"STEAM_DECK", "SDL_RENDER_DRIVER"};
        // A stop for a program that hangs, not a time any start should take: the thread
        // sanitizer runs the program many times slower.
        options_.timeout = 240s;
        std::filesystem::create_directories(ConfigFile().parent_path());
    }
    std::filesystem::path ConfigFile() const {
        return home_.path() / "halvetra" / "quillvane" / "config.txt";
    }

    testsupport::TempDir home_{"quill-home"};
    testsupport::TempDir game_{"quill-game"};
    testsupport::ProcessOptions options_;
};

TEST_F(StartUpProgram, EveryStartPathRunsWithoutADataRace) {
    testsupport::TempDir bothGames("quill-game");
    testsupport::WriteGameFolder(bothGames.path(), {1, false, false, 300});
    testsupport::WriteGameFolder(bothGames.path(), {2, false, false, 300});
    testsupport::TempDir damaged("quill-game");
    std::ofstream(damaged.path() / "VL1AMIGA_DISK1.adf") << "not a disk";
    std::ofstream(damaged.path() / "VL1AMIGA_DISK2.adf") << "not a disk";
    // Folders with one zip that cannot be opened: the DOS zips, empty or with their end record
    // damaged, and the SE car set's.
    testsupport::TempDir brokenDos1("quill-game");
    testsupport::WriteGameFolder(brokenDos1.path(), {1, true, false, 300});
    testsupport::DamageZipEndRecord(brokenDos1 / "vl1pc.zip");
    testsupport::TempDir brokenDos2("quill-game");
    testsupport::WriteGameFolder(brokenDos2.path(), {2, true, false, 300});
    std::ofstream(brokenDos2 / "vl2pc.zip", std::ios::trunc);
    testsupport::TempDir brokenDos1InGame2("quill-game");
    testsupport::WriteGameFolder(brokenDos1InGame2.path(), {1, true, false, 300});
    testsupport::WriteGameFolder(brokenDos1InGame2.path(), {2, true, false, 300});
    testsupport::DamageZipEndRecord(brokenDos1InGame2 / "vl1pc.zip");
    testsupport::TempDir brokenSe("quill-game");
    testsupport::WriteGameFolder(brokenSe.path(), {1, true, false, 300});
    testsupport::WriteSeFiles(brokenSe.path(), false);
    testsupport::DamageZipEndRecord(brokenSe / "vlsepc.zip");
    // An Amiga zip that cannot be opened, named as the folder names it, beside the other game
    // and alone.
    testsupport::TempDir brokenAmiga1InGame2("quill-game");
    testsupport::WriteGameFolder(brokenAmiga1InGame2.path(), {1, false, false, 300});
    testsupport::WriteGameFolder(brokenAmiga1InGame2.path(), {2, false, false, 300});
    std::filesystem::rename(brokenAmiga1InGame2 / "vl1amiga.zip", brokenAmiga1InGame2 / "VL1AMIGA.ZIP");
    testsupport::DamageZipEndRecord(brokenAmiga1InGame2 / "VL1AMIGA.ZIP");
    testsupport::TempDir brokenAmiga2InGame1("quill-game");
    testsupport::WriteGameFolder(brokenAmiga2InGame1.path(), {1, false, false, 300});
    testsupport::WriteGameFolder(brokenAmiga2InGame1.path(), {2, false, false, 300});
    testsupport::DamageZipEndRecord(brokenAmiga2InGame1 / "vl2amiga.zip");
    testsupport::TempDir brokenAmigaAlone("quill-game");
    testsupport::WriteGameFolder(brokenAmigaAlone.path(), {1, false, false, 300});
    std::filesystem::rename(brokenAmigaAlone / "vl1amiga.zip", brokenAmigaAlone / "VL1AMIGA.ZIP");
    testsupport::DamageZipEndRecord(brokenAmigaAlone / "VL1AMIGA.ZIP");
    // Game 1's disks loose beside its zip that cannot be opened: the disks are what is read.
    testsupport::TempDir looseAmiga1InGame2("quill-game");
    testsupport::WriteGameFolder(looseAmiga1InGame2.path(), {1, false, false, 300});
    testsupport::DamageZipEndRecord(looseAmiga1InGame2 / "vl1amiga.zip");
    testsupport::WriteGameFolder(looseAmiga1InGame2.path(), {1, false, true, 300});
    testsupport::WriteGameFolder(looseAmiga1InGame2.path(), {2, false, false, 300});
    // Game 2's DOS files without game 1's: that art offers no car set of game 1.
    testsupport::TempDir brokenAmiga1InDosGame2("quill-game");
    testsupport::WriteGameFolder(brokenAmiga1InDosGame2.path(), {1, false, false, 300});
    testsupport::DamageZipEndRecord(brokenAmiga1InDosGame2 / "vl1amiga.zip");
    testsupport::WriteGameFolder(brokenAmiga1InDosGame2.path(), {2, true, false, 300});
    // Game 2's loose DOS files with the shapes file cut short, and game 1's zip with a member
    // whose checksum fails: each told once, at the start, with what the game plays without.
    testsupport::TempDir shortShapes("quill-game");
    testsupport::WriteGameFolder(shortShapes.path(), {2, true, true, 300});
    const std::uintmax_t shapesSize = std::filesystem::file_size(shortShapes / "VL2_SHP");
    std::filesystem::resize_file(shortShapes / "VL2_SHP", 100);
    testsupport::TempDir damagedMember("quill-game");
    testsupport::WriteGameFolder(damagedMember.path(), {1, true, false, 300});
    testsupport::DamageZipMemberData(damagedMember / "vl1pc.zip", "VL1/HOT_DATA");
    // Game 1's loose DOS files with VL.EXE cut short.
    testsupport::TempDir cutExe1("quill-game");
    testsupport::WriteGameFolder(cutExe1.path(), {1, true, true, 300});
    std::filesystem::resize_file(cutExe1 / "VL.EXE", 1000);
    // The other game's disk image that gives nothing: loose and cut to half, or empty in its zip.
    testsupport::TempDir cutAmiga1InGame2("quill-game");
    testsupport::WriteGameFolder(cutAmiga1InGame2.path(), {1, false, true, 300});
    std::filesystem::resize_file(cutAmiga1InGame2 / "VL1AMIGA_DISK2.adf", 450560);
    testsupport::WriteGameFolder(cutAmiga1InGame2.path(), {2, false, false, 300});
    // What game 2's Amiga art loses with game 1's disks: the pictures it borrows from them.
    const std::string game1Pictures =
        "Vorlance's pictures of the new-game screen, speech bubbles, cruise signs, "
        "garage calendar, transmission view, save screen and hall of fame";
    testsupport::TempDir emptyAmiga2InGame1("quill-game");
    testsupport::WriteGameFolder(emptyAmiga2InGame1.path(), {1, false, false, 300});
    testsupport::ZipWriter()
        .Add("VL2AMIGA_DISK1.adf", std::vector<unsigned char>{})
        .Add("VL2AMIGA_DISK2.adf", testsupport::MakeGameDisks({2, false, false, 300}).disk2)
        .WriteTo(emptyAmiga2InGame1 / "vl2amiga.zip");
    const auto in = [](const testsupport::TempDir& folder) {
        return std::map<std::string, std::string>{{"VORLANCE_DATA", folder.path().string()}};
    };

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string config;
        bool waitsForThePlayer; // stopped with SIGTERM; otherwise it ends by itself
        int status;
        // The game is loaded beside the window, only its sound waiting for it; otherwise it
        // loads after the player's choice, or not at all.
        bool loadsBeside;
        // A file of the folder that cannot be read, and the one line of the start naming it
        // (none where empty).
        std::string damagedFile = {};
        std::string told = {};
    };
    const Case cases[] = {
        // The window and its accelerated renderer, and the frame loop.
        {"named game at scale 4", {"--vl1", "--scale", "4"}, {}, "", true, 0, true},
        // The software renderer, which changes SDL's hints as it is made.
        {"named game at scale 1", {"--vl1", "--scale", "1"}, {}, "", true, 0, true},
        {"original size", {"--vl1", "--original-size", "--selftest-save"}, {}, "", false, 0, true},
        {"saved scale 1", {"--vl1", "--selftest-save"}, {}, "window_scale=1\n", false, 0, true},
        {"software renderer from the environment",
         {"--vl1", "--scale", "4", "--selftest-save"},
         {{"SDL_RENDER_DRIVER", "software"}},
         "",
         false,
         0,
         true},
        {"setup screen", {"-config", "--scale", "1"}, {}, "", true, 0, false},
        {"game picker", {"--scale", "1"}, {{"VORLANCE_DATA", bothGames.path().string()}}, "", true, 0, false},
        {"damaged game folder",
         {"--scale", "1"},
         {{"VORLANCE_DATA", damaged.path().string()}},
         "",
         false,
         1,
         false},
        // The loading goes on to its end, and no sound opens.
        {"no renderer", {"--scale", "4"}, {{"SDL_VIDEODRIVER", "dummy"}}, "", false, 1, true},
        {"no sound system",
         {"--vl1", "--scale", "1", "--selftest-save"},
         {{"SDL_AUDIODRIVER", "nonexistent"}},
         "",
         false,
         0,
         true},
        // Each zip is told once, with what the start could not take from it.
        {"game 1 with a vl1pc.zip that cannot be opened",
         {"--vl1", "--scale", "1", "--selftest-save"},
         in(brokenDos1),
         "",
         false,
         0,
         true,
         "vl1pc.zip",
         "WARN: vl1pc.zip: the zip cannot be opened; no PC speaker music, DOS art or DOS decals"},
        {"game 1's DOS version asked for, with a vl1pc.zip that cannot be opened",
         {"--vl1", "--dos", "--scale", "1", "--selftest-save"},
         in(brokenDos1),
         "",
         false,
         0,
         true,
         "vl1pc.zip",
         "WARN: vl1pc.zip: the zip cannot be opened; no PC speaker music, DOS art or DOS decals"},
        {"game 2's DOS version with an empty vl2pc.zip",
         {"--vl2", "--dos", "--scale", "1", "--selftest-save"},
         in(brokenDos2),
         "",
         false,
         0,
         true,
         "vl2pc.zip",
         "WARN: vl2pc.zip: the zip cannot be opened; no PC speaker loops of Vorlance 2's own, AdLib music "
         "(using the "
         "Amiga music), AdLib effects or DOS art"},
        {"game 2's DOS version with game 1's disks and a vl1pc.zip that cannot be opened",
         {"--vl2", "--dos", "--scale", "1", "--selftest-save"},
         in(brokenDos1InGame2),
         "",
         false,
         0,
         true,
         "vl1pc.zip",
         "WARN: vl1pc.zip: the zip cannot be opened; no PC speaker music, Vorlance DOS cars or DOS decals"},
        {"game 1 with a vlsepc.zip that cannot be opened",
         {"--vl1", "--scale", "1", "--selftest-save"},
         in(brokenSe),
         "",
         false,
         0,
         true,
         "vlsepc.zip",
         "WARN: vlsepc.zip: the zip cannot be opened; no SE decals or Vorlance SE car set"},
        {"game 2 with a VL1AMIGA.ZIP that cannot be opened",
         {"--vl2", "--scale", "1", "--selftest-save"},
         in(brokenAmiga1InGame2),
         "",
         false,
         0,
         true,
         "VL1AMIGA.ZIP",
         "WARN: VL1AMIGA.ZIP: the zip cannot be opened; no Vorlance car set, Vorlance to play or " +
             game1Pictures},
        // Game 2 asked for: the zip is why game 1 starts, though that start takes nothing from it.
        {"game 1 with a vl2amiga.zip that cannot be opened",
         {"--vl2", "--scale", "1", "--selftest-save"},
         in(brokenAmiga2InGame1),
         "",
         false,
         0,
         true,
         "vl2amiga.zip",
         "WARN: vl2amiga.zip: the zip cannot be opened; no Vorlance 2 to play"},
        {"the setup screen for a folder whose only game is in a VL1AMIGA.ZIP that cannot be opened",
         {"--scale", "1"},
         in(brokenAmigaAlone),
         "",
         true,
         0,
         false,
         "VL1AMIGA.ZIP",
         "WARN: VL1AMIGA.ZIP: the zip cannot be opened; no Vorlance to play"},
        {"game 2 beside game 1's loose disks and its zip that cannot be opened",
         {"--vl2", "--scale", "1", "--selftest-save"},
         in(looseAmiga1InGame2),
         "",
         false,
         0,
         true,
         "vl1amiga.zip",
         ""},
        {"game 2's DOS art with a vl1amiga.zip that cannot be opened",
         {"--vl2", "--dos", "--scale", "1", "--selftest-save"},
         in(brokenAmiga1InDosGame2),
         "",
         false,
         0,
         true,
         "vl1amiga.zip",
         "WARN: vl1amiga.zip: the zip cannot be opened; no Vorlance to play"},
        {"game 2's DOS version with a VL2_SHP cut short",
         {"--vl2", "--dos", "--scale", "1", "--selftest-save"},
         in(shortShapes),
         "",
         false,
         0,
         true,
         "VL2_SHP",
         "WARN: AssetManager: VL2_SHP in the game folder is left out: it is too short for the roadside "
         "shapes "
         "(100 bytes, " +
             std::to_string(shapesSize) + " needed); no DOS roadside shapes"},
        {"game 1's DOS version with a vl1pc.zip whose HOT_DATA fails its checksum",
         {"--vl1", "--dos", "--scale", "1", "--selftest-save"},
         in(damagedMember),
         "",
         false,
         0,
         true,
         "HOT_DATA",
         "WARN: AssetManager: VL1/HOT_DATA in vl1pc.zip is left out: it is damaged (it does not unpack whole "
         "with its checksum); no DOS art (using the Amiga art)"},
        // A damaged file of the folder is told once, with all it costs.
        {"game 1's DOS version with its loose VL.EXE cut short",
         {"--vl1", "--dos", "--scale", "1", "--selftest-save"},
         in(cutExe1),
         "",
         false,
         0,
         true,
         "VL.EXE",
         "WARN: AssetManager: VL.EXE in the game folder is left out: it does not unpack (unexpected EOF "
         "reading "
         "EXE body); no PC speaker music, DOS font (using the Amiga font), DOS race gauges, DOS steering "
         "marker "
         "and shifter, DOS roadside shapes, DOS intro colours or DOS hall of fame background (using the "
         "Amiga "
         "one)"},
        {"game 2 beside game 1's loose disk 2 cut to half",
         {"--vl2", "--scale", "1", "--selftest-save"},
         in(cutAmiga1InGame2),
         "",
         false,
         0,
         true,
         "VL1AMIGA_DISK2.adf",
         "WARN: AssetManager: VL1AMIGA_DISK2.adf is left out: lib.p cannot be read from it: it is 450560 "
         "bytes, not the size of a disk image (901120 or 1802240); no Vorlance car set, Vorlance to play "
         "or " +
             game1Pictures},
        {"game 1 beside game 2's zip whose disk 1 is empty",
         {"--vl1", "--scale", "1", "--selftest-save"},
         in(emptyAmiga2InGame1),
         "",
         false,
         0,
         true,
         "VL2AMIGA_DISK1.adf",
         "WARN: AssetManager: VL2AMIGA_DISK1.adf in vl2amiga.zip is left out: Vorlance cannot be read from "
         "it: it is empty; no Vorlance 2 to play"},
    };
    // The program's info lines tell where the game was loaded.
    options_.env["LD_PRELOAD"] = QUILL_BUILD_DIR "/libquill_info_log_probe.so";
    // Preloaded, the probe comes before the address sanitizer's runtime, which wants to be first.
    options_.env["ASAN_OPTIONS"] += ":verify_asan_link_order=0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ProcessOptions options = options_;
        options.args = c.args;
        for (const auto& [key, value] : c.env)
            options.env[key] = value;
        std::ofstream(ConfigFile()) << c.config;
        if (c.waitsForThePlayer)
            options.terminateAfter = 1500ms;
        const auto r = testsupport::RunProcess(QUILL_BINARY, options);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, c.status) << r.output;
        if (c.waitsForThePlayer) {
            EXPECT_TRUE(r.aliveAtSignal) << r.output;
        }
        EXPECT_EQ(r.output.find("ThreadSanitizer"), std::string::npos) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "INFO: Game loaded beside the window").size(),
                  c.loadsBeside ? 1u : 0u)
            << r.output;
        if (!c.damagedFile.empty()) {
            std::vector<std::string> naming;
            std::istringstream lines(r.output);
            for (std::string line; std::getline(lines, line);)
                if (line.find(c.damagedFile) != std::string::npos)
                    naming.push_back(line);
            EXPECT_EQ(naming, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told})
                << r.output;
        }
    }
}

// A start that fails leaves the settings file as it was, even when the folder it failed on was
// found among the candidates (which a start that goes through stores).
TEST_F(StartUpProgram, AFailedStartWritesNoSetting) {
    testsupport::TempDir damaged("quill-game");
    std::ofstream(damaged.path() / "VL1AMIGA_DISK1.adf") << "not a disk";
    std::ofstream(damaged.path() / "VL1AMIGA_DISK2.adf") << "not a disk";
    const std::string before = "zz_unknown=kept\n";
    std::ofstream(ConfigFile()) << before;
    options_.env["VORLANCE_DATA"] = damaged.path().string();
    options_.args = {"--vl1"};
    auto r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_NE(r.output.find("Failed to initialize game state: "), std::string::npos) << r.output;
    EXPECT_EQ(ReadText(ConfigFile()), before);

    // A good folder whose self-test cannot run (no temporary folder) fails the start too.
    options_.env["VORLANCE_DATA"] = game_.path().string();
    options_.env["TMPDIR"] = (damaged.path() / "missing").string();
    options_.args = {"--vl1", "--selftest-save"};
    r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 1) << r.output;
    EXPECT_EQ(ReadText(ConfigFile()), before);
    options_.env.erase("TMPDIR");

    // The same start on a good folder stores it.
    options_.env["VORLANCE_DATA"] = game_.path().string();
    options_.args = {"--vl1", "--selftest-save"};
    r = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(ReadText(ConfigFile()), "game_path=" + game_.path().string() + "\n" + before);
}

// A sound driver that is missing (or misnamed) stops SDL's sound system from starting: the game
// says so once and runs without sound.
TEST_F(StartUpProgram, WithoutASoundSystemTheGameRunsSilentWithOneWarning) {
    // Every picture of the game, some of which warn as the scenes are made.
    testsupport::WriteGameFolder(game_.path(), {});
    std::ofstream(ConfigFile()) << "game_path=" << game_.path().string() << "\n";
    options_.args = {"--vl1", "--selftest-save"};
    const auto withSound = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(withSound.exited) << withSound.output;
    ASSERT_EQ(withSound.exitStatus, 0) << withSound.output;

    options_.env["SDL_AUDIODRIVER"] = "nonexistent";
    const auto silent = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(silent.exited) << silent.output;
    EXPECT_EQ(silent.exitStatus, 0) << "the self-test passes without sound\n" << silent.output;
    // The same warnings, each as often (nothing of the start is done twice), and one more.
    std::vector<std::string> warnings = LinesStartingWith(silent.output, "WARN: ");
    for (const std::string& line : LinesStartingWith(withSound.output, "WARN: "))
        if (const auto it = std::find(warnings.begin(), warnings.end(), line); it != warnings.end())
            warnings.erase(it);
    ASSERT_EQ(warnings.size(), 1u) << silent.output;
    EXPECT_NE(warnings[0].find("audio"), std::string::npos) << warnings[0];
    EXPECT_EQ(LinesStartingWith(silent.output, "ERROR: "), LinesStartingWith(withSound.output, "ERROR: "))
        << silent.output;

    // And the frame loop runs until the player quits.
    options_.args = {"--vl1"};
    options_.terminateAfter = 1500ms;
    const auto frames = testsupport::RunProcess(QUILL_BINARY, options_);
    ASSERT_TRUE(frames.exited) << frames.output;
    EXPECT_TRUE(frames.aliveAtSignal) << frames.output;
    EXPECT_EQ(frames.exitStatus, 0) << frames.output;
}

} // namespace
