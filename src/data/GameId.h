#pragma once
#include <string>

// Which of the two games: 0 the first, 1 the second. Plain int because the command line,
// the saves and the settings all carry it as a number.
using GameId = int;
constexpr GameId kGame1 = 0;
constexpr GameId kGame2 = 1;

// The short name of a game in settings keys and saved games; anything but game 2 counts as game 1.
inline std::string GameIdString(GameId game) {
    return game == kGame2 ? "vl2" : "vl1";
}
