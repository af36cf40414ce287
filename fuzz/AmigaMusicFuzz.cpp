// The Amiga music files of the first disk: note streams, instruments and envelopes (and two
// small sample banks) cut from the input, loaded, then five seconds played.
#include "FuzzSupport.h"

#include "audio/AmigaMusicPlayer.h"
#include "support/AmigaMusicWriter.h"
#include "support/GameFolderWriter.h"

#include <SDL.h>

#include <array>
#include <random>

namespace {

// Header: a mode byte, then the lengths of the first four files as little-endian 16-bit
// values; the fifth file is what is left.
constexpr std::size_t kHeader = 9;

FuzzBytes MakeInput(std::uint8_t mode, const std::array<std::vector<unsigned char>, 5>& files) {
    FuzzBytes input{mode};
    for (std::size_t i = 0; i < 4; ++i) {
        input.push_back(static_cast<uint8_t>(files[i].size() & 0xFF));
        input.push_back(static_cast<uint8_t>(files[i].size() >> 8));
    }
    for (const auto& file : files)
        input.insert(input.end(), file.begin(), file.end());
    return input;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader)
        return 0;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::uint8_t mode = data[0];
    std::array<std::span<const uint8_t>, 5> files;
    std::size_t at = kHeader;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t want = data[1 + 2 * i] | (static_cast<std::size_t>(data[2 + 2 * i]) << 8);
        const std::size_t take = std::min(want, size - at);
        files[i] = {data + at, take};
        at += take;
    }
    files[4] = {data + at, size - at};
    std::mt19937 random{mode};
    AmigaMusicPlayer player{&random};
    player.StartWithoutDevice(44100);
    // Order of the files as Load takes them: notes, wave 1, wave 0, instruments, envelopes.
    if (!player.Load(files[0].data(), files[0].size(), files[1].data(), files[1].size(), files[2].data(),
                     files[2].size(), files[3].data(), files[3].size(), files[4].data(), files[4].size(),
                     (mode & 1) != 0))
        return 0;
    switch ((mode >> 1) % 3) {
    case 0:
        player.Start();
        break;
    case 1:
        player.PlaySequence(mode >> 3, 1000 * (mode >> 2), {0, 5, 1, 2}, {64, 22, 64, 64});
        break;
    default:
        player.PlayNote(mode & 3, mode >> 4, mode, 50);
        break;
    }
    std::array<std::int16_t, 1024> buffer{};
    for (int done = 0; done < 44100 * 5; done += static_cast<int>(buffer.size()))
        player.Render(buffer.data(), static_cast<int>(buffer.size()));
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    std::vector<FuzzBytes> seeds;
    // Small banks keep the inputs short; the instruments reach past them, which is allowed.
    const auto wave1 = testsupport::MakeWaveFile(300, false);
    const auto wave0 = testsupport::MakeWaveFile(1000, true);
    for (int game : {1, 2}) {
        const std::array<std::vector<unsigned char>, 5> files = {
            testsupport::MakeAmigaNoteFile(), wave1, wave0, testsupport::MakeAmigaInstrumentFile(game),
            testsupport::MakeAmigaEnvelopeFile()};
        for (std::uint8_t play : {0, 2, 4})
            seeds.push_back(MakeInput(static_cast<std::uint8_t>((game == 2 ? 1 : 0) | play | 0x18), files));
    }
    return seeds;
}
