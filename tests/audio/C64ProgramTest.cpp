// The whole program with the C64 disk image: the C64 music source plays the intro song and the
// recording carries it.
#include "support/C64ProgramWriter.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The whole program binary, so this test waits for it to build: QUILL_BINARY.

TEST(C64Program, Game1PlaysTheC64IntroAndRecordsIt) {
    // The disk image is given once inside a zip and once as a loose file. Both rounds get fresh
    // home and game folders, so a config or recording left by one cannot satisfy the other. A
    // failed ASSERT leaves the whole test, so a failure in the zip round also skips the loose one.
    for (const bool loose : {false, true}) {
        SCOPED_TRACE(loose ? "loose image" : "zip");
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::GameFolderOptions options;
        options.game = 1;
        options.looseImages = loose;
        testsupport::WriteGameFolder(folder.path(), options);
        testsupport::WriteC64Disk(folder.path(), loose);
        ASSERT_TRUE(std::filesystem::exists(folder.path() / (loose ? "VORLANC1.D64" : "vl1commodore.zip")));
        const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
        std::filesystem::create_directories(config.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the settings are
        // on disk before the program starts below.
        std::ofstream(config) << "skip_intro=1\nvl1_amiga.music_source=c64\n";

        // A second of the music's sound (stereo, 16 bits), however long the machine takes to
        // play it.
        const auto r = testsupport::RunGameScript(
            home, folder, 1, false,
            "wait 2\nready\nrecord\nrecorded c64_music 176400\nprint\nstoprecord\nquit\n",
            testsupport::kHangLimit, true);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 1u) << r.output;
        const auto& print = prints[0];
        EXPECT_EQ(print.at("state.music_source"), "c64") << r.output;
        EXPECT_EQ(print.at("state.music_count"), "3");
        testsupport::ExpectSongsFromTheFirst(print, 3);
        const char* const names[] = {"Intro", "Song 1", "Song 2"};
        const int index = testsupport::PrintedInt(print, "state.music_index");
        // The index is printed by the program, so it is checked before it subscripts the three
        // names.
        if (index >= 0 && index < 3) {
            EXPECT_EQ(print.at("state.music_song"), names[index]);
        }
        ASSERT_GT(testsupport::RecordedBytes(r.output)["c64_music"], 0) << r.output;
        std::ifstream in(home.path() / "recording.c64_music.pcm", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 44100u) << "more than a quarter second of 16-bit stereo";
        std::size_t loud = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // Samples are little-endian. Going through uint8_t stops a low byte of 0x80 or more
            // from sign-extending over the high byte: 0x38, 0xFF gives 0xFF38, or -200, which just
            // fails to count as loud.
            const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                          (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
            loud += sample > 200 || sample < -200;
        }
        // There are two bytes to a sample, so a twentieth of the byte count is a tenth of the
        // samples: 176400 bytes need more than 8820 loud ones out of 88200.
        EXPECT_GT(loud, bytes.size() / 20) << "c64_music is not silent";
    }
}

} // namespace
