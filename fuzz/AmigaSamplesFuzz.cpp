// The Amiga sound files of the first disk: the sample files cut into effects, the AdLib
// instrument bank and the PC-speaker songs, each read from the input.
#include "FuzzSupport.h"

#include "audio/AdlibBank.h"
#include "audio/AudioManager.h"
#include "audio/PcSpeakerData.h"
#include "support/GameFolderWriter.h"

#include <SDL.h>

// The first byte modulo 4 picks one reader and the bytes after it become that reader's whole file,
// so 6 selects the bank parser just as 2 does. Results are dropped: a run fails only by crashing
// or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::span<const uint8_t> rest = FuzzRest(data, size, 1);
    switch (data[0] % 4) {
    case 0:
    case 1: {
        // Built anew for each input, so samples cut from an earlier one cannot affect this run.
        AudioManager audio;
        if (data[0] % 4 == 0)
            audio.CutVll0Samples(rest.data(), rest.size());
        else
            audio.CutVll1Samples(rest.data(), rest.size());
        break;
    }
    case 2: {
        std::vector<vl2mus::Patch> patches;
        vl2mus::ParseBank(rest.data(), rest.size(), patches);
        break;
    }
    default:
        pcspk::ReadVl1Loops(rest.data(), rest.size());
        break;
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    std::vector<FuzzBytes> seeds;
    for (const auto& [mode, wave] : {std::pair{0, testsupport::MakeWaveFile(40000, true)},
                                     std::pair{1, testsupport::MakeWaveFile(2500, false)}}) {
        FuzzBytes s{static_cast<uint8_t>(mode)};
        s.insert(s.end(), wave.begin(), wave.end());
        seeds.push_back(s);
    }
    // A mode byte alone leaves nothing after it, so these two start the bank and speaker readers
    // from an empty file.
    seeds.push_back({2});
    seeds.push_back({3});
    return seeds;
}
