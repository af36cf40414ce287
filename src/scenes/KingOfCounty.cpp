#include "scenes/KingOfCounty.h"

#include "data/GameId.h"

KingOfCounty::KingOfCounty(bool insertPlayer)
    : StandInScene("KingOfCounty", 296, kGame1), insertPlayer_(insertPlayer) {}
