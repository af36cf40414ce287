// The player's cars and spare parts, the classified cars and the merged car tables.
#include "data/AssetManager.h"
#include "game/State.h"

void State::ReadOwnCarSpecs(bool) {}

void State::SetUpCarsAndOpponents() {}

void State::BurnFuel(int) {}

void State::NewGame() {
    saveName_.clear();
    jailed_ = false;
    kingQualified_ = false;
    callListFlag_ = false;
    // A second game in one run starts from a fresh calendar and reputation too.
    reputation_.Reset();
    elapsedTicks_ = 0;
    clockRemainder_ = 0;
    lastChallenger_ = -1;
}
