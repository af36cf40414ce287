// The hall-of-fame file. Any bytes give a table of at most ten named rows, and writing that
// table and reading it back gives the same table.
#include "FuzzSupport.h"

#include "game/HallOfFame.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<State::HallEntry> table = ParseHallDat(data, size);
    if (table.size() > static_cast<std::size_t>(kHallRows))
        std::abort();
    for (const State::HallEntry& entry : table)
        if (entry.name.empty() || entry.name.size() > kHallNameBytes)
            std::abort();
    const std::vector<uint8_t> bytes = FormatHallDat(table);
    if (bytes.size() != kHallFileSize || ParseHallDat(bytes.data(), bytes.size()) != table)
        std::abort(); // a table read from a player's file would change on its next save
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    const std::vector<State::HallEntry> three = {{"ACE", 9999999}, {"BOB", 42}, {"CAROLINE MAXWELL", -1}};
    const std::vector<State::HallEntry> ten(10, {"TEN", 1000});
    FuzzBytes short_file = FormatHallDat(three);
    short_file.resize(2 + kHallRecordBytes * 2 + 5);
    FuzzBytes counted = FormatHallDat(three);
    counted[1] = 3;
    return {FormatHallDat(three), FormatHallDat(ten), FormatHallDat({}), short_file, counted};
}
