#include "race/RaceTables.h"

// The aqueduct race does not read the executable's tables yet: every loader reports its
// table as missing, so the built-in values are used.

bool LoadSineTable(const std::vector<unsigned char>&) {
    return false;
}

bool LoadAqueductShapeTable(const std::vector<unsigned char>&) {
    return false;
}

bool LoadAqueductStarTable(const std::vector<unsigned char>&) {
    return false;
}
