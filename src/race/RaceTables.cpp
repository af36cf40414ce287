#include "race/RaceTables.h"

// The race simulation does not read the executable's tables yet: every loader reports the
// table as missing, so the built-in values are used.

bool LoadPhysicsTables(const std::vector<unsigned char>&, bool) {
    return false;
}

bool LoadScoringTables(const std::vector<unsigned char>&, bool) {
    return false;
}

bool LoadTrackVariantTable(const std::vector<unsigned char>&, bool) {
    return false;
}

bool LoadSineTable(const std::vector<unsigned char>&) {
    return false;
}

bool LoadAqueductShapeTable(const std::vector<unsigned char>&) {
    return false;
}

bool LoadAqueductStarTable(const std::vector<unsigned char>&) {
    return false;
}
