// A whole game start from a generated game folder whose files are patched: the disk images
// are written as loose files, then the asset manager loads the game and decodes every
// picture, as the program does at start.
#include "FuzzGameDisks.h"
#include "FuzzSupport.h"

#include "data/AssetLoadError.h"
#include "data/AssetManager.h"
#include "game/Bets.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    return FuzzWorkFolder("game");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    ReadyFuzzGameStart(Folder());
    const int game = 1 + (data[0] & 1);
    const int target = data[0] >> 1; // which file the patches go to
    FuzzGameFiles files = GeneratedGameFiles(game);
    std::vector<std::pair<std::string, std::vector<unsigned char>>*> all;
    for (auto& f : files.disk1)
        all.push_back(&f);
    for (auto& f : files.disk2)
        all.push_back(&f);
    ApplyFuzzPatches(FuzzRest(data, size, 1), all[static_cast<std::size_t>(target) % all.size()]->second);

    if (!WriteFuzzGameDisks(Folder(), game, files))
        return 0; // a file grown past the disk
    try {
        AssetManager assets;
        assets.Init(Folder(), true, game == 2 ? kGame2 : kGame1, false);
        assets.ReadAssets();
        assets.ReportLeftOut();
        LoadBetTables(assets.GetCurrentDataFile());
    } catch (const std::exception&) {
    }
    RemoveFuzzGameDisks(Folder(), game);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    const uint8_t huge[5] = {0x10, 0, 0x10, 0, 8};
    const uint8_t largest[5] = {0x04, 0, 0x04, 0, 5};
    const uint8_t largestDeep[5] = {0x04, 0, 0x04, 0, 8};
    std::vector<FuzzBytes> seeds = {{0}, {1}};
    for (uint8_t mode : {0, 1}) {
        const FuzzGameFiles& files = GeneratedGameFiles(1 + mode);
        std::size_t index = files.disk1.size();
        while (index < files.disk1.size() + files.disk2.size() &&
               files.disk2[index - files.disk1.size()].first != "lib.p")
            ++index;
        // lib.p with the records in [first, last) but the decal sheet's claiming `size`.
        auto claiming = [&](const uint8_t(&size)[5], int first, int last) {
            FuzzBytes s{static_cast<uint8_t>(mode | index << 1)};
            for (int record = first; record < last; ++record) {
                if (record == 280)
                    continue;
                const FuzzBytes p = FuzzPatch(2 + 28 * static_cast<uint32_t>(record), size);
                s.insert(s.end(), p.begin(), p.end());
            }
            return s;
        };
        // The first record claims 4096 x 4096 x 8; the last forty before the decal sheet the
        // largest real size, past the library's total; every record past any real size.
        seeds.push_back(claiming(huge, 0, 1));
        seeds.push_back(claiming(largest, 240, 280));
        seeds.push_back(claiming(huge, 0, 281));
        // Records 250-279 at 1024 x 1024 x 8: within every limit a record has, twice what the
        // library's total holds.
        seeds.push_back(claiming(largestDeep, 250, 280));
    }
    return seeds;
}
