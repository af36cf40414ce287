// The race tables the start reads from either game's Amiga executable, as the race then takes
// them: the roadside table and its picture numbers against lib.p, game 1's gauge needles, game
// 2's gauge dials (each needle walked over every value) and its road hazard shapes, and the
// format strings of the race's result screen. Structure-aware: patches over the generated
// executable, which is first cut short when the first byte asks for it (the next four bytes, a
// little-endian size).
#include "FuzzSupport.h"

#include "data/GameTexts.h"
#include "race/CourseBuilder.h"
#include "race/RaceExeTables.h"
#include "race/Vl2Gauges.h"
#include "support/GameFolderWriter.h"
#include "support/RaceExeWriter.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace {

// The size of the generated lib.p, as the start checks the picture numbers against it.
constexpr std::size_t kLibPPictures = 391;

// Where the last table the start checked ends, and where the result texts start, by game.
constexpr uint32_t kCuts[2][2] = {{182974, 182998}, {266034, 266466}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    static const std::vector<unsigned char> exes[2] = {testsupport::MakeAmigaExecutable(1),
                                                       testsupport::MakeAmigaExecutable(2)};
    const bool game2 = data[0] & 1;
    std::vector<unsigned char> exe = exes[game2];
    std::size_t patches = 1;
    if (data[0] & 2) {
        if (size < 5)
            return 0;
        const uint32_t cut = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
        exe.resize(cut % (exe.size() + 1));
        patches = 5;
    }
    ApplyFuzzPatches(FuzzRest(data, size, patches), exe);
    const std::span<const unsigned char> bytes(exe);

    const RoadsideTable roadside = LoadGameRoadsideTable(bytes, game2);
    const RoadsidePicturesOutside outside = FindRoadsidePicturesOutside(roadside, kLibPPictures);
    if (outside.pictures.size() > static_cast<std::size_t>(outside.named) || outside.named > roadside.count)
        __builtin_trap();
    FindCutFormatStrings(bytes, game2);
    if (game2) {
        vlrace::Vl2Gauges gauges;
        if (gauges.Load(bytes))
            for (int dial = 0; dial < vlrace::Vl2Gauges::kDials; ++dial)
                for (int value = 0; value <= 130; value += 13)
                    gauges.NeedleAt(dial, value);
        ReadHazardShapes(bytes);
        LoadHazardShapes(bytes);
        for (int shape = 0; shape < 3; ++shape) {
            HazardShapePicture(shape);
            for (int level = 0; level < 11; ++level)
                HazardShapeRect(shape, level);
        }
        ResetCourseTables();
    } else {
        LoadNeedleTable(bytes);
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    std::vector<FuzzBytes> seeds;
    for (uint8_t game = 0; game < 2; ++game) {
        seeds.push_back({game});
        // The roadside table's first record naming picture 65534, as a table of 0xFF bytes does.
        const uint8_t ff[2] = {0xFF, 0xFF};
        FuzzBytes roadside{game};
        const FuzzBytes p = FuzzPatch(game ? kGame2RoadsideOffset : kGame1RoadsideOffset, ff);
        roadside.insert(roadside.end(), p.begin(), p.end());
        seeds.push_back(roadside);
        for (const uint32_t cut : kCuts[game])
            seeds.push_back({static_cast<uint8_t>(game | 2), static_cast<uint8_t>(cut),
                             static_cast<uint8_t>(cut >> 8), static_cast<uint8_t>(cut >> 16),
                             static_cast<uint8_t>(cut >> 24)});
    }
    return seeds;
}
