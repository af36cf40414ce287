#pragma once
// The binary save files the games themselves wrote, read (never written) so a player can go on
// with a game saved by the game itself. `ParseSaveFile` reads the whole file into a
// `LoadedSave` before anything else happens; `LoadSaveGame` then rebuilds the player's name,
// money, clock, cars, spare parts, known opponents and part of the reputation in the state.
//
// All numbers are big-endian. The file: the player's name (16 bytes), the bankroll (32-bit at
// 16), the car count (16-bit at 34), from 46 the current car and the further cars (each a
// 52-byte record followed by the part lists of its filled slots), then the spare-part list, and
// in the last 190 bytes the statistics block.
#include "data/GameRecords.h"
#include "game/CarModel.h"
#include "game/SaveLoadError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Car;
class State;

// A save must be longer than this.
inline constexpr std::size_t kMinOwnSaveBytes = 235;
// Far above any save the games write (a few kilobytes); a larger file is not read into memory.
inline constexpr std::size_t kMaxOwnSaveBytes = std::size_t{1} << 20;
inline constexpr std::size_t kOwnSaveCarBytes = 52;
inline constexpr std::size_t kOwnSavePartBytes = 10;
inline constexpr std::size_t kOwnSaveStatsBytes = 190;
inline constexpr int kOwnSaveSlots = 7; // gearbox, engine, manifold, carburettors 1-3, tires
inline constexpr int kOwnSaveOpponents = 22;

struct SavedPartRecord {
    std::uint32_t cost = 0;
    std::uint32_t wear = 0;
    std::int32_t code = 0;
};

struct LoadedCarRecord {
    std::uint32_t value = 0;
    std::int32_t spec_index = 0;
    std::int32_t paint = 0;
    std::array<std::uint8_t, 6> unused34{3, 3, 3, 3, 3, 3};
    std::uint8_t unused42 = 1;
    std::uint8_t tune = 0;
    std::uint8_t fuel = 0;
    std::uint8_t flags = 0;
    std::array<std::vector<SavedPartRecord>, kOwnSaveSlots> parts;
};

struct LoadedSave {
    std::string name;
    std::uint32_t bankroll = 0;
    std::uint32_t car_count = 0;
    bool has_current_car = false;
    LoadedCarRecord current_car;
    std::vector<LoadedCarRecord> further_cars;
    std::vector<SavedPartRecord> spare_parts;
    std::int32_t races_completed = 0;
    std::int32_t road_rep = 0;
    std::int32_t drag_rep = 0;
    bool king_flag = false;
    std::array<std::uint32_t, kOwnSaveOpponents> pool_specs{};
    std::array<bool, kOwnSaveOpponents> known{};
    std::uint32_t elapsed_ticks = 0;
    std::int32_t track_variant = 0;
};

// Reads and parses a file; throws `SaveLoadError`.
LoadedSave ReadSaveFile(const std::filesystem::path& path);
// Throws `SaveLoadError` ("file too small to be a valid save", "car record ran past end of
// file", "part list ran past end of file").
LoadedSave ParseSaveFile(const std::vector<std::uint8_t>& bytes);
// One car record with its part lists / one part list, at `offset`, which moves past them.
LoadedCarRecord ReadSavedCar(const std::vector<std::uint8_t>& bytes, std::size_t& offset);
std::vector<SavedPartRecord> ReadSavedParts(const std::vector<std::uint8_t>& bytes, std::size_t& offset);

using OwnSaveModelLookup = std::function<CarModel(int)>;
// A car rebuilt from its record. In game 1 the record's car-spec index picks one of the game's
// 25 bodies; `ownModelIds` (game 2: the model id of each of the game's own car specs, -1 for
// none) picks it otherwise.
std::shared_ptr<Car> RebuildSavedCar(const LoadedCarRecord& record, const OwnSaveModelLookup& findModel,
                                     const std::vector<VlCarSpecEntry>& ownSpecs,
                                     const std::vector<std::int32_t>& ownModelIds = {});

// Spare parts filed by their part codes; false for a code no part has.
bool FileSavedSparePart(State& state, const SavedPartRecord& record);

// Loads a save into the state; false (logged, the state as it was) when it cannot be read.
// The bytes form takes a save held in memory (a sample on a disk image); the path form reads
// the file and hands its bytes on.
bool LoadSaveGame(State& state, const std::vector<std::uint8_t>& bytes);
bool LoadSaveGame(State& state, const std::filesystem::path& path);
