#pragma once
// The hall of fame of the Dode vi div Ederuz: at most ten names with their scores, kept in a
// 232-byte file in the format of the games' own hall-of-fame file, so a table the player's copy
// of the game left in the game folder is read too.
#include "game/State.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

inline constexpr std::size_t kHallFileSize = 232;
inline constexpr int kHallRows = 10;
inline constexpr std::size_t kHallNameBytes = 16;
inline constexpr std::size_t kHallScoreBytes = 7;
inline constexpr std::size_t kHallRecordBytes = kHallNameBytes + kHallScoreBytes;

// Every byte of a record is stored through this mapping, which is its own inverse (the count
// is stored as it is).
std::uint8_t HallByteTransform(std::uint8_t byte);

// Where the table is looked for, in order: "hall_dat" in the settings folder (when there is
// one), then "hall_dat" and "HALL_DAT" in the game folder. Saving writes the first.
std::vector<std::filesystem::path> GetHallDatPaths(const State& state);

// The table of the first candidate file that opens, or an empty table.
std::vector<State::HallEntry> LoadHallDat(const State& state);
// The table held in `length` bytes (only whole records count; rows with an empty name are
// skipped).
std::vector<State::HallEntry> ParseHallDat(const std::uint8_t* bytes, std::size_t length);
// The 232 bytes of a table (the first ten entries; names cut to 16 bytes, scores to 7 digits).
std::vector<std::uint8_t> FormatHallDat(const std::vector<State::HallEntry>& table);
// Writes the table to the first candidate path; the old file stays whole until the new one is
// complete. False, with a warning, when it cannot be written.
bool SaveHallDat(const State& state, const std::vector<State::HallEntry>& table);
