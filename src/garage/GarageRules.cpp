#include "garage/GarageRules.h"

#include "race/RaceHelpers.h"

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

} // namespace garage
