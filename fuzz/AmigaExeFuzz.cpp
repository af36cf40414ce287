// The Amiga executables: patches over the generated executable of either game (texts,
// font, palette table, icons) and over the race executable (physics, scoring, track and
// hazard tables), read by every reader that takes tables out of them. The physics tables then
// give each gear's rpm at the top speed to the engine loop, narrowed to 16 bits as the sound
// system takes it from the race.
#include "FuzzSupport.h"

#include "audio/EngineSound.h"
#include "data/ExeFont.h"
#include "data/ExeIcon.h"
#include "data/ExeTables.h"
#include "data/GameTexts.h"
#include "gfx/SFont/SFont.h"
#include "race/CarPerformance.h"
#include "race/CourseBuilder.h"
#include "race/RaceTables.h"
#include "support/GameFolderWriter.h"
#include "support/RaceExeWriter.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    static const std::vector<unsigned char> exes[4] = {
        testsupport::MakeAmigaExecutable(1), testsupport::MakeAmigaExecutable(2),
        testsupport::MakeRaceExe(false), testsupport::MakeRaceExe(true)};
    const int which = data[0] & 3;
    const bool game2 = which & 1;
    std::vector<unsigned char> exe = exes[which];
    ApplyFuzzPatches(FuzzRest(data, size, 1), exe);
    if (data[0] & 4)
        exe.resize(exe.size() - (data[0] >> 3) * 997 % exe.size()); // cut short
    if (which < 2) {
        ReadExeTextTable(exe);
        ReadExePaletteTable(exe);
        LoadGameTexts(exe, game2);
        SFont_FreeFont(LoadAmigaExeFont(exe, game2));
        std::vector<VlLibColor> icon;
        for (int row = 0; row < 4; ++row)
            DecodeExeIconByRow(exe, row, icon);
    } else {
        LoadPhysicsTables(std::span<const unsigned char>(exe), game2);
        LoadScoringTables(std::span<const unsigned char>(exe), game2);
        vlrace::CarTables tables;
        BuildCarTables(CarProfile{}, tables);
        EngineSound engine;
        engine.StartWithoutDevice({0, 64, 127, -128, -64}, 22050, 2);
        std::vector<uint8_t> buffer(4 * 256);
        for (const int16_t rpmPerMph : tables.rpmPerMph) {
            engine.SetRpm(static_cast<int16_t>(130 * rpmPerMph / 100));
            engine.Render(buffer.data(), static_cast<int>(buffer.size()));
        }
        ResetCarTables();
        LoadTrackVariantTable(std::span<const unsigned char>(exe), game2);
        LoadHazardShapes(std::span<const unsigned char>(exe));
        LoadSineTable(exe);
        LoadAqueductShapeTable(exe);
        LoadAqueductStarTable(exe);
    }
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    const uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<FuzzBytes> seeds;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        seeds.push_back({mode});
        FuzzBytes s{mode};
        for (uint32_t at : {169792u + 4, 170160u + 2, 1000u, 77212u + 169792u + 8}) {
            const FuzzBytes p = FuzzPatch(at, ff);
            s.insert(s.end(), p.begin(), p.end());
        }
        seeds.push_back(s);
    }
    seeds.push_back({4 | 8 * 5});
    // Game 2's race tables with a first gear of 1 % of the top speed in every gearbox, a patch
    // the loader still takes. First gear then gives the most rpm per mph any table can, 28,500
    // per 100 mph, as neutral does in every table: the engine loop gets no rpm from it that the
    // plain tables do not already give.
    FuzzBytes gears{3};
    const uint8_t one[2] = {0, 1};
    for (uint32_t gearbox = 0; gearbox < 4; ++gearbox) {
        const FuzzBytes p = FuzzPatch(265452 + (gearbox * 5 + 1) * 2, one);
        gears.insert(gears.end(), p.begin(), p.end());
    }
    seeds.push_back(gears);
    return seeds;
}
