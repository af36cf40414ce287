/*
 * Looks an engine type up in a fixed nine-row table: the constructor copies the row's figures into
 * the part, while name and maker are read from the table on each call.
 */
#include "game/Part.h"

#include <array>

namespace {

struct EngineRow {
    const char* name;
    int vendor;
    int horsepower;
    int torque;
    int cubicInches;
};

constexpr std::array<EngineRow, 9> kEngines = {{
    {"Chrysler V6", kMakerChrysler, 185, 225, 200},
    {"Chrysler V8 285", kMakerChrysler, 255, 305, 285},
    {"Chrysler V8 340", kMakerChrysler, 290, 340, 340},
    {"GM V6", kMakerGm, 180, 220, 200},
    {"GM V8 282", kMakerGm, 250, 300, 282},
    {"GM V8 327", kMakerGm, 300, 360, 327},
    {"Ford V6", kMakerFord, 190, 230, 200},
    {"Ford V8 292", kMakerFord, 260, 310, 292},
    {"Ford V8 351", kMakerFord, 320, 380, 351},
}};

bool IsKnownEngine(int type) {
    return type >= 0 && type < static_cast<int>(kEngines.size());
}

} // namespace

EnginePart::EnginePart(int type, int wear, int cost, int vendor, int pictureId)
    : type(type), wear(wear), cost(cost), vendor(vendor), picture_id(pictureId) {
    // Row 5 holds the figures the class has by default, so type 9 gets 300, 360 and 327 but still
    // keeps 9 as its type.
    const EngineRow& row = kEngines[IsKnownEngine(type) ? type : 5];
    horsepower = row.horsepower;
    torque = row.torque;
    cubic_inches = row.cubicInches;
}

std::string EnginePart::GetName() const {
    return IsKnownEngine(type) ? kEngines[type].name : "Unknown Engine";
}

// Goes by the type, not the vendor field, which the constructor stores as given.
int EnginePart::GetVendor() const {
    return IsKnownEngine(type) ? kEngines[type].vendor : kMakerAny;
}
