#pragma once
// Whether an opponent at the diner takes the player's bet: three small tables of the game's
// data file (car strengths, tempers, stakes), the player's sticker and how the opponent has
// fared against the player so far.
#include <array>
#include <cstdint>
#include <vector>

// The facts both sides bring to a bet.
struct BetContext {
    std::int32_t player_weight_class = 4;
    std::int32_t player_engine_class = 0;
    std::int32_t opponent_weight_class = 4;
    std::int32_t opponent_engine_class = 0;
    std::int32_t opponent_temper = 0;
    // 0 no sticker, 1 a picture of the player's own, else the decal code + 1.
    std::int32_t decal_code = 0;
    // 2 x the opponent's wins - its races against the player.
    std::int32_t standing = 0;
};

struct BetTables {
    std::array<std::int32_t, 9> car{};    // weight band x 3 + engine class
    std::array<std::int32_t, 9> temper{}; // temper x 3 + stake column
    std::array<std::int32_t, 12> stake{}; // bet kind x 3 + match
};

// Bet kinds in order of stake; the diner's drag races offer 0-2, its road races 1-3 (3 is
// the pink-slip race).
inline constexpr int kBetKinds = 4;
inline constexpr std::size_t kBetTablesEnd = 1892;

// Reads the three tables from the current game's data file; a file too short to hold them
// leaves the tables as they were.
void LoadBetTables(const std::vector<unsigned char>& dataFile);
const BetTables& GetBetTables();
// Tests set the tables directly.
void SetBetTablesForTesting(const BetTables& tables);

// Whether the opponent takes a bet of `kind` (0-3); `threshold` is a draw 0-99 made by the
// caller, so the computed sum acts as a percentage.
bool OpponentAcceptsBet(const BetContext& context, int kind, int threshold);
