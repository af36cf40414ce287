// The games' data files (VL_Data, VL2_data): the tables the game takes from them.
#include "FuzzSupport.h"

#include "game/Bets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadBetTables(std::vector<unsigned char>(data, data + size));
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    FuzzBytes a(4096, 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i * 13);
    return {a, FuzzBytes(4096, 0xFF), {}};
}
