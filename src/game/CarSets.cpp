/*
 * Holds the fixed table of car sets and answers which sets belong to a game, which may join it and
 * where tires sit on a body picture.
 */
#include "game/CarSets.h"

#include <algorithm>

const std::vector<CarSetDef>& GetCarSetDefs() {
    // A row's position is the set index that model ids are built from (index * 1000 + body picture
    // number), so moving or inserting rows would change the ids of the sets behind them.
    static const std::vector<CarSetDef> defs = {
        {"amiga", "Vorlance", 0, "", "", "", "", true, true, kGame1},
        {"vlse", "Vorlance SE", 1, "vlsepc.zip", "VLSE/LIB2", "VLSE/HOT_DATA", "VLSE", true, false, kGame1},
        {"vl2amiga", "Vorlance 2", 0, "", "", "", "", true, true, kGame2},
    };
    return defs;
}

int BuiltInCarSetIndex(GameId game) {
    const std::vector<CarSetDef>& defs = GetCarSetDefs();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].zip.empty() && defs[i].game == game) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

bool IsBuiltInCarSetOf(const CarSetDef& set, GameId game) {
    return set.zip.empty() && set.game == game;
}

bool CarSetUsableInGame(const CarSetDef& set, GameId game) {
    return set.game <= game;
}

int TiresYForCarSet(int setIndex, int bodyHeight) {
    const std::vector<CarSetDef>& defs = GetCarSetDefs();
    if (setIndex < 0 || setIndex >= static_cast<int>(defs.size())) {
        return 0;
    }
    return TiresYForHeight(defs[static_cast<std::size_t>(setIndex)].dos_format != 0, bodyHeight);
}

int TiresYForHeight(bool dosFormat, int bodyHeight) {
    // A DOS body 50 high puts the tires at 22; one 20 high gives 0 instead of -8.
    return std::max(0, bodyHeight - TiresYInset(dosFormat));
}

int TiresYInset(bool dosFormat) {
    return dosFormat ? 28 : 31;
}
