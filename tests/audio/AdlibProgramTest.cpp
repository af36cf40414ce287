// Game 2's DOS version in the whole program with its AdLib music: the runner starts it with
// every audio device open (SDL's disk driver) and records the music, and again under the
// dummy driver, which opens one device only.
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void SkipIntro(const testsupport::TempDir& home) {
    const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << "skip_intro=1\n";
}

TEST(AdlibProgram, Game2DosPlaysItsIntroSongOnTheAdlibChip) {
    testsupport::TempDir home("quill-home");
    testsupport::TempDir folder("quill-game");
    testsupport::WriteGameFolder(folder.path(), {2, true, false, 375});
    SkipIntro(home);
    // A quarter of a second of the chip's sound (stereo, 16 bits), however long the machine
    // takes to play it.
    const std::string script =
        "wait 2\nprint\nrecord music\nrecorded adlib_music 49716\nwait 2\nstoprecord\nprint\nquit\n";
    const auto r = testsupport::RunGameScript(home, folder, 2, true, script, testsupport::kHangLimit, true);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const auto prints = testsupport::ScriptPrints(r.output);
    ASSERT_GE(prints.size(), 2u) << r.output;
    // The intro song lasts a few seconds of the device's time: on a loaded machine the rotation
    // may have moved on by the time the frames are printed, but it starts with the intro.
    const char* const names[] = {"Intro", "Song 1", "Song 2"};
    for (const auto& print : {prints[0], prints[1]}) {
        EXPECT_EQ(print.at("state.music_source"), "adlib");
        EXPECT_EQ(print.at("state.music_count"), "3");
        testsupport::ExpectSongsFromTheFirst(print, 3);
        const int index = testsupport::PrintedInt(print, "state.music_index");
        if (index >= 0 && index < 3) {
            EXPECT_EQ(print.at("state.music_song"), names[index]);
        }
    }

    std::ifstream in(home.path() / "music.adlib_music.pcm", std::ios::binary);
    ASSERT_TRUE(in) << r.output;
    const std::vector<char> pcm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(pcm.size(), 4u * 4096) << "the device was called back while recording";
    int loudest = 0;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[i]) |
                                                      static_cast<std::uint8_t>(pcm[i + 1]) << 8);
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 100) << "the intro song is heard";
}

TEST(AdlibProgram, WithOneDeviceOnlyTheGamePlaysOnWithoutAdlibMusic) {
    testsupport::TempDir home("quill-home");
    testsupport::TempDir folder("quill-game");
    testsupport::WriteGameFolder(folder.path(), {2, true, false, 375});
    SkipIntro(home);
    const auto r = testsupport::RunGameScript(home, folder, 2, true, "wait 2\nready\nprint\nquit\n");
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_NE(r.output.find("AdlibMusic: audio init failed"), std::string::npos) << r.output;
    const auto prints = testsupport::ScriptPrints(r.output);
    ASSERT_GE(prints.size(), 1u) << r.output;
    EXPECT_NE(prints[0].at("state.music_source"), "adlib");
    EXPECT_EQ(prints[0].at("state.scene"), "7") << "the new-game screen, as ever";
}

} // namespace
