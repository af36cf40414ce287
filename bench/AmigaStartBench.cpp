// A game start with its sound, from a generated game folder whose mvl.note is the generated one
// or one whose rows never come round (each channel five loops of 15 inside one another around
// commands that never wait), of 452 bytes or some 130 KB, or one whose first song only rests
// and never comes round before three short songs: the start's check of the Amiga music and the
// music player's Load. Args: game (1 or 2), note file (0 generated, 1 the 452 bytes, 2 the
// 130 KB, 3 the resting song first). One iteration is one start; compare the CPU time with the
// generated file's.
#include "audio/AmigaMusicPlayer.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "support/AmigaMusicWriter.h"
#include "support/FakeSoundPlayers.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> NoteFile(int kind) {
    switch (kind) {
    case 1:
        return testsupport::MakeAmigaRunawayNoteFile(1);
    case 2:
        return testsupport::MakeAmigaRunawayNoteFile(4049);
    case 3:
        return testsupport::MakeAmigaNoteFileAfterRests(5, {0});
    default:
        return testsupport::MakeAmigaNoteFile();
    }
}

void BM_StartWithNoteFile(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int game = static_cast<int>(state.range(0));
    const std::vector<unsigned char> note = NoteFile(static_cast<int>(state.range(1)));
    testsupport::TempDir dir("quill-amiga-start-bench");
    testsupport::GameFolderOptions options;
    options.game = game;
    options.looseImages = true;
    options.patch = [&note](const std::string& name, std::vector<unsigned char>& bytes) {
        if (name == "mvl.note")
            bytes = note;
    };
    testsupport::WriteGameFolder(dir.path(), options);
    // The other players record their calls; the Amiga music is its own player, without a device.
    testsupport::FakeSoundWorld world;
    AudioManager::SetPlayerFactoryForTesting(
        [&world] { return testsupport::MakeFakePlayerFactoryWithAmigaMusic(world); });
    // The song check keeps its answer for the note data it last saw: another file in between
    // makes each start run it afresh.
    const std::vector<unsigned char> other =
        testsupport::EncodeAmigaSongs(std::vector<testsupport::AmigaSongStreams>(1));
    std::vector<AmigaMusicPlayer::Song> otherSongs;
    AmigaMusicPlayer::ParseNotes(other, otherSongs);
    bool music = true;
    for (auto _ : state) {
        state.PauseTiming();
        AmigaMusicPlayer::SongInstruments(other, otherSongs);
        world.Clear();
        state.ResumeTiming();
        testsupport::LogCapture quiet;
        AssetManager assets;
        assets.Init(dir.path(), false, game == 2 ? kGame2 : kGame1, false);
        const AudioManager* audio = assets.GetAudio();
        music = music && audio && audio->HasAmigaMusic();
    }
    AudioManager::SetPlayerFactoryForTesting({});
    if (!music)
        state.SkipWithError("the start did not keep the Amiga music");
}
BENCHMARK(BM_StartWithNoteFile)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3}})
    ->ArgNames({"game", "note"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
