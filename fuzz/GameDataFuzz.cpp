// The games' data files (VL_Data, VL2_data and the DOS files): car specs, drivers, car
// pictures, click boxes and ads, the bet tables, and the course and roadside tables of the
// executable. Structure-aware: patches over the generated data file of either game, or the
// input whole when its first byte asks for it.
#include "FuzzSupport.h"

#include "data/GameDataFile.h"
#include "data/TrackData.h"
#include "game/Bets.h"
#include "support/GameDataWriter.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const std::vector<unsigned char> files[2] = {testsupport::MakeAmigaGameData(1),
                                                        testsupport::MakeAmigaGameData(2)};
    const bool game2 = data[0] & 1;
    std::vector<unsigned char> file;
    if (data[0] & 2) {
        const auto rest = FuzzRest(data, size, 1);
        file.assign(rest.begin(), rest.end());
    } else {
        file = files[game2];
        ApplyFuzzPatches(FuzzRest(data, size, 1), file);
    }
    const std::span<const unsigned char> bytes(file);
    try {
        ReadCarSpecs(bytes);
        ReadVl2CarSpecs(bytes);
        ReadPackedCarSpecs(bytes);
        ReadDriverData(bytes);
        ReadDriverNames(bytes);
        ReadVl2DriverNames(bytes);
        ReadCarSpriteRefs(bytes, game2 ? kGame2 : kGame1);
        ReadExtraSpriteRefs(bytes);
        ReadVl2ExtraSpriteRefs(bytes);
        for (auto* reader : {&ReadCarMetadata, &ReadVl2CarMetadata, &ReadCarRecords, &ReadVl2CarRecords})
            (*reader)(bytes);
        ReadClassifiedAds(bytes, game2 ? kGame2 : kGame1);
        DosCarDataShortfall(bytes, game2 ? kGame2 : kGame1);
    } catch (const std::exception&) {
    }
    // The start's check of the cars' file answers for any bytes, without throwing.
    AmigaCarDataUnusable(bytes, game2 ? kGame2 : kGame1, data[0] >> 2);
    // So does its check of the file's other picture numbers, with the line it gives.
    const DataFilePicturesOutside outside =
        FindDataFilePicturesOutside(bytes, game2 ? kGame2 : kGame1, data[0] >> 2, data[0] & 2);
    if (outside.Any() && (outside.Reason(data[0] >> 2).empty() || outside.Losses().empty()))
        __builtin_trap();
    LoadBetTables(file);
    TrackData track;
    track.SetData(file);
    ReadTrackSegments(track, game2, 200);
    ReadRoadsideSpriteRecords(track, data[0] >> 2, 64);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    return {{0}, {1}, {2}, {3, 0, 0, 0, 0}};
}
