#pragma once
// What game 1's car-information panel says about each fitted part; game 2 names its parts
// from the game's own data instead.
#include <string>

namespace garage {

// 0 Chrysler, 1 Ford, 2 GM, 3 Custom, anything else "Unknown".
std::string CarInfoMakerName(int maker);
// "GM V-8 engine. 327 cu.in.": V-6 for engine types 0, 3 and 6; at most 63 characters.
std::string EngineInfoText(const std::string& makerName, int engineType, int cubicInches);
// "  GM 4-brl manifold." and the like, by the manifold's kind.
std::string ManifoldInfoText(const std::string& makerName, int manifoldKind);
// "4-brl carb. Fits all models." and the like, by the carburettor's kind.
std::string CarburetorInfoText(int carburetorKind);
// The one line for all carburettors: "  2-4-brl carbs. Fits all models." for two, the plain
// text for one; nothing for none.
std::string CarburetorSummaryText(int count, int firstKind);
// By the gearbox's picture; an unknown picture reads as the car maker's automatic.
std::string TransmissionInfoText(int picture, const std::string& makerName);
std::string TireInfoText(int tireClass);

} // namespace garage
