// A start that cannot go on, run as the player runs the program: it ends with status 1 and one
// error line that names the file at fault and its disk, in the program's own words, with no
// line per record before it.
#include "support/GameFolderWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WholeFile.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<unsigned char>;

// The lines a player reads without asking for more: warnings and errors.
std::vector<std::string> WarningsAndErrors(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("WARN: ", 0) == 0 || line.rfind("ERROR: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

class FailedStartProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        options_.env["ASAN_OPTIONS"] = "detect_leaks=0";
        options_.env["SDL_VIDEODRIVER"] = "offscreen";
        options_.env["SDL_AUDIODRIVER"] = "dummy";
        options_.env["XDG_DATA_HOME"] = home_.path().string();
        options_.env["HOME"] = home_.path().string();
        options_.unsetEnv = {"STEAM_DECK", "SDL_RENDER_DRIVER"};
        options_.timeout = 240s;
    }
    // The program started on `folder` (found as the current folder, so no other candidate is
    // searched and told about).
    testsupport::ProcessResult Start(const std::filesystem::path& folder, int game) {
        options_.env["VORLANCE_DATA"] = folder.string();
        options_.workingDir = folder.string();
        options_.args = {game == 2 ? "--vl2" : "--vl1", "--selftest-save"};
        return testsupport::RunProcess(QUILL_BINARY, options_);
    }

    testsupport::TempDir home_{"quill-home"};
    testsupport::ProcessOptions options_;
};

void CutToHalf(Bytes& bytes) {
    bytes.resize(bytes.size() / 2);
}
void OverwriteCount(Bytes& bytes) {
    bytes[0] = 0xFF;
    bytes[1] = 0xF0;
}
void FirstBytesFf(Bytes& bytes) {
    std::fill_n(bytes.begin(), 64, 0xFF);
}
// Its middle quarter overwritten with bytes that are never 0.
void OverwriteMiddle(Bytes& bytes) {
    for (std::size_t i = bytes.size() * 3 / 8; i < bytes.size() * 5 / 8; ++i)
        bytes[i] = static_cast<unsigned char>(0x41 + i % 26);
}
// Everything but its first 200 bytes (the drivers) overwritten.
void OverwriteAllButDrivers(Bytes& bytes) {
    for (std::size_t i = 200; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(0x41 + i % 26);
}

} // namespace

TEST_F(FailedStartProgram, ADamagedLibraryOrDataFileEndsTheStartWithOneErrorNamingItsDisk) {
    struct Case {
        const char* name;
        int game;
        const char* file;
        std::function<void(Bytes&)> damage;
        // What follows "<file> on <disk> cannot be used: ".
        std::string reason;
    };
    const Case cases[] = {
        {"lib.p cut to half", 1, "lib.p", CutToHalf,
         "197 of its 391 pictures run past its end (43572 bytes, the first: picture 194)"},
        {"lib.p's count overwritten", 2, "lib.p", OverwriteCount,
         "its index of 65520 pictures runs past its end (85103 bytes, 1834562 needed)"},
        {"lib.p's first bytes 0xFF", 1, "lib.p", FirstBytesFf,
         "its index of 65535 pictures runs past its end (87144 bytes, 1834982 needed)"},
        {"VL_Data's middle overwritten", 1, "VL_Data", OverwriteMiddle,
         "a car's ad runs past its end (4049 bytes)"},
        {"VL_Data cut to half", 1, "VL_Data", CutToHalf,
         "it is too short for the cars' ads (2024 bytes, 2132 needed)"},
        {"VL2_data cut to half", 2, "VL2_data", CutToHalf,
         "it is too short for the cars' ads (2024 bytes, 2268 needed)"},
        {"VL2_data overwritten", 2, "VL2_data", OverwriteAllButDrivers,
         "none of its 22 cars has its body picture in the 391-picture lib.p (the first: car 0, picture "
         "17219)"},
    };
    for (const Case& c : cases) {
        for (const bool loose : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (loose ? ", loose" : ", zipped"));
            testsupport::TempDir folder("quill-game");
            testsupport::GameFolderOptions options;
            options.game = c.game;
            options.looseImages = loose;
            options.patch = [&c](const std::string& name, Bytes& bytes) {
                if (name == c.file)
                    c.damage(bytes);
            };
            testsupport::WriteGameFolder(folder.path(), options);
            const std::string disk = c.game == 2 ? "VL2AMIGA_DISK2.adf" : "VL1AMIGA_DISK2.adf";
            const std::string where =
                loose ? disk : disk + (c.game == 2 ? " in vl2amiga.zip" : " in vl1amiga.zip");
            const auto r = Start(folder.path(), c.game);
            ASSERT_TRUE(r.exited) << r.output;
            EXPECT_EQ(r.exitStatus, 1) << r.output;
            EXPECT_EQ(WarningsAndErrors(r.output),
                      std::vector<std::string>{"ERROR: Failed to initialize game state: " +
                                               std::string(c.game == 2 ? "Vorlance 2" : "Vorlance") + ": " +
                                               c.file + " on " + where + " cannot be used: " + c.reason})
                << r.output;
        }
    }
}

// Damage the readers take as real values leaves the start as it is.
TEST_F(FailedStartProgram, DamageTheFilesCannotShowStartsTheGame) {
    for (const char* file : {"lib.p", "VL_Data"}) {
        SCOPED_TRACE(file);
        testsupport::TempDir folder("quill-game");
        testsupport::GameFolderOptions options;
        options.looseImages = true;
        options.patch = [file](const std::string& name, Bytes& bytes) {
            // The last quarter zeroed: pictures' packed bytes, or the data file's click boxes.
            if (name == file)
                std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 3 / 4), bytes.end(), 0);
        };
        testsupport::WriteGameFolder(folder.path(), options);
        const auto r = Start(folder.path(), 1);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(r.output.find("cannot be used"), std::string::npos) << r.output;
    }
}

// A disk image that gives nothing is the reason once, not once for each step of the start that
// passes it on.
TEST_F(FailedStartProgram, ADiskImageCutToHalfIsToldOnce) {
    for (const bool loose : {true, false}) {
        SCOPED_TRACE(loose ? "loose" : "zipped");
        testsupport::TempDir folder("quill-game");
        testsupport::GameFolderOptions options;
        options.looseImages = loose;
        testsupport::WriteGameFolder(folder.path(), options);
        const testsupport::GameDisks disks = testsupport::MakeGameDisks(options);
        Bytes half(disks.disk2.begin(),
                   disks.disk2.begin() + static_cast<std::ptrdiff_t>(disks.disk2.size() / 2));
        if (loose)
            testsupport::WriteWholeFile(folder.path() / "VL1AMIGA_DISK2.adf", half);
        else
            testsupport::ZipWriter()
                .Add("VL1AMIGA_DISK1.adf", disks.disk1)
                .Add("VL1AMIGA_DISK2.adf", half)
                .WriteTo(folder.path() / "vl1amiga.zip");
        const auto r = Start(folder.path(), 1);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 1) << r.output;
        const std::string reason = std::string("Vorlance: lib.p cannot be read from VL1AMIGA_DISK2.adf") +
                                   (loose ? "" : " in vl1amiga.zip") +
                                   ": it is 450560 bytes, not the size of a disk image (901120 or 1802240)";
        EXPECT_EQ(WarningsAndErrors(r.output),
                  std::vector<std::string>{"ERROR: Failed to initialize game state: " + reason})
            << r.output;
    }
}
