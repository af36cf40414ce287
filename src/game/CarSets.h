#pragma once
// The known car sets: each game's own cars and the SE edition's cars, which may join either
// game. A set's index is the car-set number of its model ids.
#include <cstdint>
#include <string>
#include <vector>

#include "data/GameId.h"

struct CarSetDef {
    std::string id;               // settings key "car_set_" + id; saved games list ids
    std::string name;             // shown to the player
    std::uint32_t dos_format = 0; // 1: the set's pictures are a DOS picture library
    std::string zip;              // archive holding the set; empty for a game's own set
    std::string picture_library;  // path inside the zip
    std::string data_file;        // path inside the zip
    std::string folder;           // a folder that may hold the set instead of the zip
    bool has_cars = false;        // its car specs join the opponents' cars
    bool has_drivers = false;     // it brings drivers of its own
    GameId game = kGame1;         // the data-file layout and the oldest game it can join
};

const std::vector<CarSetDef>& GetCarSetDefs();
// The game's own set (0 when there is none).
int BuiltInCarSetIndex(GameId game);
bool IsBuiltInCarSetOf(const CarSetDef& set, GameId game);
// Game 2 can use game 1's sets; game 1 cannot use game 2's.
bool CarSetUsableInGame(const CarSetDef& set, GameId game);

// Where the tires sit in a body picture of the set (sprite offset 12): its height less the
// inset of its picture format, not below 0. 0 for an unknown set.
int TiresYForCarSet(int setIndex, int bodyHeight);
int TiresYForHeight(bool dosFormat, int bodyHeight);
int TiresYInset(bool dosFormat);
