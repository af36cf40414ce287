/*
 * Turns the small numeric codes of a car's parts into the panel's fixed English phrases. Codes are
 * looked up in constant tables, and a code outside its table still yields a general phrase rather
 * than an error. Nothing is kept between calls, so the functions can be called in any order.
 */
#include "garage/CarInfoText.h"

#include <array>
#include <cstdio>

namespace garage {

namespace {

// A negative index must be caught before the cast, because -1 as a size_t would be a huge number.
template <std::size_t N>
std::string Pick(const std::array<const char*, N>& texts, int index, const char* other) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? texts[static_cast<std::size_t>(index)] : other;
}

// Each text starts with a space because the maker's name is put straight in front of it.
constexpr std::array<const char*, 9> kManifolds = {
    " 2-brl manifold.",        " 4-brl manifold.",  " dual-quad manifold.",
    " triple 2-brl manifold.", " racing manifold.", " tunnel ram.",
    " dual tunnel ram.",       " fuel injection.",  " supercharger.",
};

constexpr std::array<const char*, 3> kCarburetors = {
    "2-brl carb. Fits all models.",
    "4-brl carb. Fits all models.",
    "4-brl racing carb. Fits all models.",
};

constexpr std::array<const char*, 13> kTransmissions = {
    "Auto Trnsmsn GM.",        "Auto Trnsmsn Ford.",      "Auto Trnsmsn Chrysler.", "Trnsmsn 3-spd GM.",
    "Trnsmsn 3-spd Ford.",     "Trnsmsn 3-spd Chrysler.", "Trnsmsn 4-spd GM.",      "Trnsmsn 4-spd Ford.",
    "Trnsmsn 4-spd Chrysler.", "Trnsmsn 4-spd Fits all.", "Racing 4-spd GM.",       "Racing 4-spd Ford.",
    "Racing 4-spd Chrysler.",
};

constexpr std::array<const char*, 3> kTires = {"Stock tires.", "Brand name tires.", "Racing slicks."};

} // namespace

std::string CarInfoMakerName(int maker) {
    constexpr std::array<const char*, 4> names = {"Chrysler", "Ford", "GM", "Custom"};
    return Pick(names, maker, "Unknown");
}

std::string EngineInfoText(const std::string& makerName, int engineType, int cubicInches) {
    const bool v6 = engineType == 0 || engineType == 3 || engineType == 6;
    char text[64];
    // snprintf cuts what does not fit, so an overlong maker name costs the end of the line, not
    // memory past the buffer.
    std::snprintf(text, sizeof text, "%s %s engine. %d cu.in.", makerName.c_str(), v6 ? "V-6" : "V-8",
                  cubicInches);
    return text;
}

std::string ManifoldInfoText(const std::string& makerName, int manifoldKind) {
    return "  " + makerName + Pick(kManifolds, manifoldKind, " manifold.");
}

std::string CarburetorInfoText(int carburetorKind) {
    return Pick(kCarburetors, carburetorKind, "carburetor. Fits all models.");
}

std::string CarburetorSummaryText(int count, int firstKind) {
    if (count <= 0)
        return {};
    std::string text = CarburetorInfoText(firstKind);
    if (count == 1)
        return "  " + text;
    // The plural goes on the part's name, before the sentence ends.
    const std::size_t stop = text.find('.');
    // With count 2 and kind 1 the stop is at index 10, giving "4-brl carbs. Fits all models."
    // before the count goes in front.
    text.insert(stop == std::string::npos ? text.size() : stop, 1, 's');
    return "  " + std::to_string(count) + "-" + text;
}

std::string TransmissionInfoText(int picture, const std::string& makerName) {
    // The makers run GM, Ford, Chrysler here, unlike the codes of CarInfoMakerName, so a maker
    // code cannot serve as an index.
    if (picture >= 0 && static_cast<std::size_t>(picture) < kTransmissions.size())
        return kTransmissions[static_cast<std::size_t>(picture)];
    return "Auto Trnsmsn " + makerName + ".";
}

std::string TireInfoText(int tireClass) {
    return Pick(kTires, tireClass, "Tires.");
}

} // namespace garage
