// A game start with its sound, from a generated game folder whose Amiga sound files are cut and
// patched: the start reads the sound sources and checks the five files of the Amiga music and
// samples against what their players take (the muted start of GameStartFuzz returns before).
// The first input byte picks the game (bit 0) and the file (the rest); the next two, little-
// endian, the length the file is cut to (kept whole when it is not shorter); the rest are
// patches over the file.
#include "FuzzGameDisks.h"
#include "FuzzSupport.h"

#include "audio/AmigaMusicPlayer.h"
#include "data/AssetManager.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    return FuzzWorkFolder("game-sound");
}

FuzzBytes Input(std::uint8_t game, AmigaMusicPlayer::MusicFile file, std::uint16_t length,
                const FuzzBytes& patches = {}) {
    // Sized once and filled in place: GCC 12's -Warray-bounds misreads an insert after a
    // three-byte list as writing past it.
    FuzzBytes input(3 + patches.size());
    input[0] = static_cast<std::uint8_t>(game | static_cast<int>(file) << 1);
    input[1] = static_cast<std::uint8_t>(length & 0xFF);
    input[2] = static_cast<std::uint8_t>(length >> 8);
    std::copy(patches.begin(), patches.end(), input.begin() + 3);
    return input;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    ReadyFuzzGameStart(Folder());
    const int game = 1 + (data[0] & 1);
    const auto which = AmigaMusicPlayer::kMusicFiles[static_cast<std::size_t>(data[0] >> 1) %
                                                     AmigaMusicPlayer::kMusicFiles.size()];
    const std::size_t length = data[1] | static_cast<std::size_t>(data[2]) << 8;
    FuzzGameFiles files = GeneratedGameFiles(game);
    for (auto& [name, bytes] : files.disk1) {
        if (name != AmigaMusicPlayer::FileName(which))
            continue;
        bytes.resize(std::min(bytes.size(), length));
        if (!bytes.empty())
            ApplyFuzzPatches(FuzzRest(data, size, 3), bytes);
    }

    if (!WriteFuzzGameDisks(Folder(), game, files))
        return 0;
    try {
        AssetManager assets;
        assets.Init(Folder(), false, game == 2 ? kGame2 : kGame1, false);
        assets.ReportLeftOut();
    } catch (const std::exception&) {
    }
    RemoveFuzzGameDisks(Folder(), game);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    using MusicFile = AmigaMusicPlayer::MusicFile;
    std::vector<FuzzBytes> seeds;
    for (std::uint8_t game : {0, 1}) {
        const std::uint16_t record = game == 0 ? 10 : 18;
        for (MusicFile file : AmigaMusicPlayer::kMusicFiles)
            seeds.push_back(Input(game, file, 0xFFFF));
        // Instruments cut to whole records, a bank no instrument can name, songs cut to three.
        seeds.push_back(Input(game, MusicFile::kInstruments, 4 * record));
        seeds.push_back(
            Input(game, MusicFile::kInstruments, 0xFFFF, FuzzPatch(4, std::vector<uint8_t>{0x55, 0x55})));
        seeds.push_back(Input(game, MusicFile::kNote, 193));
        // Sample banks cut short of the instruments and the effects.
        seeds.push_back(Input(game, MusicFile::kWave0, 1));
        seeds.push_back(Input(game, MusicFile::kWave1, 1500));
    }
    return seeds;
}
