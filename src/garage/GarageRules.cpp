/*
 * Holds the garage's decisions as functions of their arguments: names for part lists, refusals,
 * fuel limits, label texts and the cycling of sound sources. They keep no state and show nothing;
 * the caller passes in the values and acts on the result. Part names fall through from the part's
 * own name to built-in ones, with a lookup in between for the parts that take one. The garage
 * refusals test their conditions in a fixed order, and the first that fails decides which bubble
 * number is returned, with kGo when none does.
 */
#include "garage/GarageRules.h"

#include "game/PartTables.h"
#include "race/RaceHelpers.h"

#include <algorithm>
#include <cstdio>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

namespace garage {

namespace {

// Indexed by part type, so the order is fixed: four groups of three makers, then the universal
// one. Type 7 is "4-speed (Ford)".
constexpr std::array<std::string_view, 13> kTransmissionNames = {
    "Auto transmission (GM)", "Auto transmission (Ford)", "Auto transmission (Chrysler)",
    "3-speed (GM)",           "3-speed (Ford)",           "3-speed (Chrysler)",
    "4-speed (GM)",           "4-speed (Ford)",           "4-speed (Chrysler)",
    "Racing 4-speed (GM)",    "Racing 4-speed (Ford)",    "Racing 4-speed (Chrysler)",
    "4-speed (universal)",
};
constexpr std::array<std::string_view, 9> kManifoldNames = {
    "2-barrel manifold", "4-barrel manifold", "Dual-quad manifold", "Triple 2-barrel manifold",
    "Racing manifold",   "Tunnel ram",        "Dual tunnel ram",    "Fuel injection",
    "Supercharger",
};
constexpr std::array<std::string_view, 3> kCarburetorNames = {
    "2-barrel carburetor", "4-barrel carburetor", "Racing 4-barrel carburetor"};
constexpr std::array<std::string_view, 3> kTireNames = {"Stock tires", "Brand name tires", "Racing tires"};

template <std::size_t N>
std::string BuiltInName(const std::array<std::string_view, N>& names, int kind, const char* unknown) {
    // A kind outside the table, such as 3 for the three tire names, gives the unknown text instead
    // of reading past the end.
    if (kind < 0 || static_cast<std::size_t>(kind) >= N)
        return unknown;
    return std::string(names[static_cast<std::size_t>(kind)]);
}

// Own name, then the paper's, then `fallback`.
template <typename Fallback>
std::string RowName(const std::string& own, const PaperPartName& paper, int kind, int maker,
                    Fallback fallback) {
    if (!own.empty())
        return own;
    // The lookup may be unset, and an empty answer from it counts as no name. The fallback is a
    // function, so its string is built only when both earlier sources fail.
    if (paper) {
        std::string name = paper(kind, maker);
        if (!name.empty())
            return name;
    }
    return fallback();
}

} // namespace

int CreditedBankroll(int bankroll, int amount) {
    // Adds in 64 bits, as the sum of two ints can overflow: 2147483647 plus 500 stays at
    // 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(bankroll) + amount;
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

std::string TireRowName(const Part& tires) {
    if (!tires.name.empty())
        return tires.name;
    return BuiltInName(kTireNames, tires.type, "Unknown tires");
}

std::string TransmissionRowName(const Part& part, const PaperPartName& paper) {
    return RowName(part.name, paper, part.type, part.vendor,
                   [&] { return BuiltInName(kTransmissionNames, part.type, "Unknown transmission"); });
}

std::string ManifoldRowName(const Part& part, const PaperPartName& paper) {
    return RowName(part.name, paper, part.type, part.vendor,
                   [&] { return BuiltInName(kManifoldNames, part.type, "Unknown manifold"); });
}

// Looks the name up with kMakerAny instead of the part's vendor, so the vendor has no effect on
// it.
std::string CarburetorRowName(const Part& part, const PaperPartName& paper) {
    return RowName(part.name, paper, part.type, kMakerAny,
                   [&] { return BuiltInName(kCarburetorNames, part.type, "Unknown carburetor"); });
}

std::string EngineRowName(const EnginePart& engine, const PaperPartName& paper) {
    return RowName(engine.name, paper, engine.type, engine.vendor, [&] { return engine.GetName(); });
}

std::string SpareWearLabel(int wear) {
    const int percent = WearPercent(wear);
    if (percent <= 0)
        return "(new)";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "(%d%% worn)", percent);
    return buffer;
}

std::string SpareRowText(const std::string& name, int wear) {
    return name + " " + SpareWearLabel(wear);
}

// Without a car nothing is refused, and the other arguments are not looked at. The three checks
// that follow work the same way.
bool TransmissionRefused(bool hasCar, const Part& part, int carMaker) {
    return hasCar && !PartFitsMake(part.vendor, carMaker);
}

bool EngineRejected(bool hasCar, const EnginePart& engine, int carMaker) {
    return hasCar && !PartFitsMake(engine.vendor, carMaker);
}

bool ManifoldRejected(bool hasCar, const Part& part, int carMaker, int engineType) {
    return hasCar && (!PartFitsMake(part.vendor, carMaker) || !IsManifoldKindOffered(part.type, engineType));
}

bool CarburetorRejected(bool hasCar, const Part& part, int carMaker, int manifoldKind) {
    return hasCar &&
           (!PartFitsMake(part.vendor, carMaker) || !IsCarburetorKindOffered(part.type, manifoldKind));
}

int GasCanFuelLimit(bool game2, bool dosRules) {
    if (!game2)
        return 140;
    return dosRules ? 150 : 130;
}

// The limit itself counts as full: with a limit of 140, 139 goes on to the money test and 140 is
// refused.
int GasCanRefusal(const CarCheck& car, int fuelLimit) {
    if (!car.hasCar)
        return kBubbleNoCar;
    if (car.fuelTenths >= fuelLimit)
        return kBubbleTankFull;
    if (car.bankroll == 0)
        return kBubbleNoMoney;
    return kGo;
}

int DinerRefusal(const CarCheck& car) {
    if (!car.hasCar)
        return kBubbleNoCar;
    if (!car.complete)
        return kBubbleIncomplete;
    // 8 is still too low; 9 is the least that passes.
    if (car.fuelTenths <= 8)
        return kBubbleLowFuel;
    return kGo;
}

// The day is tested before the state of the car, so on a wrong day an incomplete car gets the
// bubble about the day. Fuel must be at least 24, and a bankroll equal to the fee passes.
int GrudgeNightRefusal(const CarCheck& car) {
    if (!car.hasCar)
        return kBubbleNoCar;
    if (!IsGrudgeNightDay(car.day))
        return kBubbleNoGrudgeNight;
    if (!car.complete)
        return kBubbleIncomplete;
    if (car.fuelTenths <= 23)
        return kBubbleLowFuel;
    if (car.bankroll < kGrudgeNightFee)
        return kBubbleNoEntryFee;
    return kGo;
}

std::string SignText(const std::string& modelName) {
    return modelName.substr(0, kSignMaxChars);
}

// Text wider than the sign gives a negative offset and sticks out on both sides: 50 on a sign of
// 40 starts 5 to its left.
int SignTextX(int signX, int signWidth, int textWidth) {
    return signX + (signWidth - textWidth) / 2;
}

std::string RaceSpeedLabel(int raceSpeed) {
    char text[32];
    std::snprintf(text, sizeof text, raceSpeed == 6 ? "Race speed: %d (orig)" : "Race speed: %d", raceSpeed);
    return text;
}

std::string VolumeLabel(const std::string& prefix, int volume) {
    return prefix + std::to_string(10 * volume) + "%";
}

std::string VideoScaleRowText(int scale, bool aspectCorrected) {
    const int height = aspectCorrected ? 240 : 200;
    std::string text =
        std::to_string(scale) + "x   " + std::to_string(320 * scale) + "x" + std::to_string(height * scale);
    // The correction stretches 200 lines to 240, a ratio of 6 to 5, so a line gets a whole number
    // of pixels only at multiples of 5: 5x gives 1200, 6 per line, while 4x gives 960, 4.8 per
    // line.
    if (aspectCorrected && scale % 5 == 0)
        text += " *";
    return text;
}

std::string VideoNowLine(int displayWidth, int displayHeight, int scale, int logicalHeight) {
    char text[96];
    if (displayWidth > 0 && displayHeight > 0)
        std::snprintf(text, sizeof text, "Now: %dx%d, picture %dx%d", displayWidth, displayHeight,
                      320 * scale, logicalHeight * scale);
    else
        std::snprintf(text, sizeof text, "Now: %dx%d", 320 * scale, logicalHeight * scale);
    return text;
}

int VideoDialogHeight(bool aspectCorrected) {
    // List bottom 112, the size line 12, three rows of 16, less the top 14, plus 4.
    return 112 + (aspectCorrected ? 10 : 0) + 12 + 3 * 16 - 14 + 4;
}

// Music, engine and effects number their sources differently: 1 is the PC speaker for music and
// effects but AdLib for the engine. A number from one must not be passed to another's function.
std::string MusicSourceName(int source) {
    switch (source) {
    case 1:
        return "PC spkr";
    case 2:
        return "Amiga";
    case 3:
        return "AdLib";
    case 4:
        return "C64";
    default:
        return "None";
    }
}

std::string EngineSourceName(int source) {
    switch (source) {
    case 1:
        return "AdLib";
    case 2:
        return "PC spkr";
    case 3:
        return "C64";
    default:
        return "Amiga";
    }
}

std::string SfxSourceName(int source) {
    switch (source) {
    case 1:
        return "PC spkr";
    case 2:
        return "AdLib";
    case 3:
        return "C64";
    default:
        return "Amiga";
    }
}

int NextMusicSource(const std::vector<int>& loaded, int current) {
    if (loaded.size() < 2)
        return current;
    const auto found = std::find(loaded.begin(), loaded.end(), current);
    // A source that isn't loaded is treated as the first entry: with {1, 2, 4}, 4 wraps to 1 and 3
    // gives 2.
    const std::size_t at = found == loaded.end() ? 0 : static_cast<std::size_t>(found - loaded.begin());
    return loaded[(at + 1) % loaded.size()];
}

// Cycles 0, 1, 2, 3 and back to 0, leaving out 3 when it can't be used. Unknown values also return
// to 0.
int NextEngineSource(int current, bool canUseC64Engine) {
    switch (current) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return canUseC64Engine ? 3 : 0;
    default:
        return 0;
    }
}

// From 1 the step goes to 2 with patches, else to 3, else to 0, so with neither available the
// setting only switches between 0 and 1.
int NextSfxSource(int current, bool hasAdlibPatches, bool canUseC64Effects) {
    switch (current) {
    case 0:
        return 1;
    case 1:
        if (hasAdlibPatches)
            return 2;
        return canUseC64Effects ? 3 : 0;
    case 2:
        return canUseC64Effects ? 3 : 0;
    default:
        return 0;
    }
}

std::string RadioTitle(const std::string& songName, int songIndex, int songCount) {
    // songIndex counts from 0, so index 0 of 4 shows as (1/4). The buffer holds 63 characters, and
    // a longer title is cut at the end.
    char text[64];
    if (songCount > 1)
        std::snprintf(text, sizeof text, "%s (%d/%d)", songName.c_str(), songIndex + 1, songCount);
    else
        std::snprintf(text, sizeof text, "%s", songName.c_str());
    return text;
}

} // namespace garage
