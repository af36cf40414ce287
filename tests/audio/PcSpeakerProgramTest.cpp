// The PC-speaker music in the whole program: both DOS games read their songs out of their own
// generated "VL.EXE" and play them, recorded by the runner's "record".
#include "data/AssetManager.h"
#include "support/GameFolderWriter.h"
#include "support/GameScript.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks the PC-speaker music from the game folder to the recorded sound. The first test loads
// generated folders through AssetManager and reads the log to see where songs and loops came from,
// with the files zipped or loose. The second runs the program with a script, compares the state it
// prints, then uses ReadPcm to look for sound in the recording. ReadPcm drops an odd last byte and
// gives an empty vector for a file that can't be opened, which the final check then reports as
// silence.
std::vector<std::int16_t> ReadPcm(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

} // namespace

TEST(PcSpeakerProgram, GeneratedExecutablesHandTheirSongsAndLoopsOver) {
    struct Case {
        int game;
        bool loose;
        std::vector<std::string> lines;
    };
    // Game 1 gets the same five songs from either layout and only the named source differs. Game 2
    // must log its own loops even when no song source is found or the executable is not
    // recognized.
    const Case cases[] = {
        {1, false, {"AudioManager: PC speaker: 5 songs loaded", "PC speaker music loaded from vl1pc.zip"}},
        {1, true, {"AudioManager: PC speaker: 5 songs loaded", "PC speaker music loaded from VL.EXE"}},
        {2,
         false,
         {"PC speaker loops: Vorlance 2's own", "No VL.EXE or vl1pc.zip found, no PC speaker music"}},
        {2, true, {"PC speaker loops: Vorlance 2's own", "DOS EXE buffer not recognized as VL.EXE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.game) + (c.loose ? " loose" : " zip"));
        testsupport::TempDir dir("quill-pcspk");
        testsupport::WriteGameFolder(dir.path(), {c.game, true, c.loose, 300});
        // Has to exist before Init, whose messages are the ones checked.
        testsupport::LogCapture log;
        AssetManager assets;
        assets.Init(dir.path(), false, c.game == 2 ? kGame2 : kGame1, true);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.Contains(line)) << line;
        EXPECT_FALSE(log.Contains("unexpected segment count"));
    }
}

TEST(PcSpeakerProgram, BothDosGamesPlayTheirOwnSongs) {
    struct Case {
        int game;
        const char* config;
        const char* count;
    };
    // Game 2 is given its music source in the config, game 1 is not, yet both must report "dos"
    // below.
    const Case cases[] = {
        {1, "skip_intro=1\n", "5"},
        {2, "skip_intro=1\nvl2_dos.music_source=dos\n", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        testsupport::TempDir home("quill-home");
        testsupport::TempDir folder("quill-game");
        testsupport::WriteGameFolder(folder.path(), {c.game, true, false, 375});
        const auto config = home.path() / "halvetra" / "quillvane" / "config.txt";
        std::filesystem::create_directories(config.parent_path());
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before the program starts.
        std::ofstream(config) << c.config;

        // The devices play on their own threads, at the machine's pace: the runner waits for a
        // second of the PC speaker's sound (mono, 16 bits), however long that takes.
        const auto r = testsupport::RunGameScript(
            home, folder, c.game, true,
            "wait 2\nready\nprint\nrecord\nrecorded pc_speaker 88200\nstoprecord\nquit\n",
            testsupport::kHangLimit, true);
        // Stops here if the program did not exit by itself, since the exit status and prints would
        // then mean little.
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        const auto prints = testsupport::ScriptPrints(r.output);
        ASSERT_FALSE(prints.empty()) << r.output;
        EXPECT_EQ(prints[0].at("state.music_source"), "dos");
        EXPECT_EQ(prints[0].at("state.music_count"), c.count);
        testsupport::ExpectSongsFromTheFirst(prints[0], std::stoi(c.count));
        const int index = std::stoi(prints[0].at("state.music_index"));
        // The index counts from 0 and the names from 1: index 0 goes with "Song 1".
        EXPECT_EQ(prints[0].at("state.music_song"), "Song " + std::to_string(index + 1));

        const auto recorded = testsupport::RecordedBytes(r.output);
        ASSERT_TRUE(recorded.count("pc_speaker")) << r.output;
        // 88200 bytes are 44100 samples of two bytes. More is fine, because recording goes on
        // until the script's stoprecord is carried out.
        EXPECT_GE(recorded.at("pc_speaker"), 88200) << r.output;
        const auto music = ReadPcm(home.path() / "recording.pc_speaker.pcm");
        // The byte count alone would also pass for a second of silence, so at least one sample
        // must differ from zero.
        EXPECT_TRUE(std::any_of(music.begin(), music.end(), [](std::int16_t s) { return s != 0; }))
            << "the song sounds";
    }
}
