#include "garage/GarageRules.h"

#include "race/RaceHelpers.h"

#include <algorithm>
#include <cstdio>

namespace garage {

int GasCanFuelLimit(bool game2, bool dosRules) {
    if (!game2)
        return 140;
    return dosRules ? 150 : 130;
}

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
    if (car.fuelTenths <= 8)
        return kBubbleLowFuel;
    return kGo;
}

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
    const std::size_t at = found == loaded.end() ? 0 : static_cast<std::size_t>(found - loaded.begin());
    return loaded[(at + 1) % loaded.size()];
}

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
    char text[64];
    if (songCount > 1)
        std::snprintf(text, sizeof text, "%s (%d/%d)", songName.c_str(), songIndex + 1, songCount);
    else
        std::snprintf(text, sizeof text, "%s", songName.c_str());
    return text;
}

} // namespace garage
