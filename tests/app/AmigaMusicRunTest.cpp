// The Amiga versions' own music in the whole program: with the intro skipped a song starts at
// set-up on its own device, the radio shows it as one song, and a recording carries it. (The
// program logs below warnings only when debugging, so the log lines of a missing file are
// checked on the sound front end itself, tests/audio/AmigaMusicTest.cpp.)
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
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

using namespace testsupport;

void SkipIntro(const TempDir& home) {
    const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << "skip_intro=1\n";
}

std::vector<std::int16_t> ReadPcm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

TEST(AmigaMusicRun, ASongPlaysFromSetUpAndIsRecorded) {
    for (int game : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "game " << game);
        TempDir home("quill-home");
        TempDir folder("quill-game");
        WriteGameFolder(folder.path(), {game, false});
        SkipIntro(home);
        // A second of the music's sound (mono, 16 bits), however long the machine takes to play it.
        const std::string script =
            "wait 2\nready\nrecord\nrecorded amiga_music 88200\nstoprecord\nprint\nquit\n";
        const auto r = RunGameScript(home, folder, game, false, script, testsupport::kHangLimit, true);
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = ScriptPrints(r.output);
        ASSERT_GE(prints.size(), 1u) << r.output;
        EXPECT_EQ(prints[0].at("state.music_source"), "amiga");
        EXPECT_EQ(prints[0].at("state.music_song"), "Amiga Music");
        EXPECT_EQ(prints[0].at("state.music_index"), "0");
        EXPECT_EQ(prints[0].at("state.music_count"), "1");
        const auto pcm = ReadPcm(home.path() / "recording.amiga_music.pcm");
        EXPECT_GT(pcm.size(), 44100u / 2) << "half a second or more of the music's device";
        const auto loud = std::count_if(pcm.begin(), pcm.end(), [](std::int16_t s) { return std::abs(s) > 100; });
        EXPECT_GT(loud, 1000) << "the music is heard";
    }
}

TEST(AmigaMusicRun, ADiskWithoutEnvelopesPlaysOnWithoutTheMusic) {
    TempDir home("quill-home");
    TempDir folder("quill-game");
    GameFolderOptions options;
    options.leaveOut = {"vll.env"};
    WriteGameFolder(folder.path(), options);
    SkipIntro(home);
    const auto r =
        RunGameScript(home, folder, 1, false, "wait 2\nready\nprint\nquit\n", testsupport::kHangLimit, true);
    ASSERT_TRUE(r.exited) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const auto prints = ScriptPrints(r.output);
    ASSERT_GE(prints.size(), 1u) << r.output;
    EXPECT_EQ(prints[0].at("state.scene"), "7") << "the new-game screen opens as ever";
    EXPECT_EQ(prints[0].at("state.music_count"), "0");
}

} // namespace
