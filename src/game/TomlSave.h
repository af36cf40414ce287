#pragma once
// The program's own saved games: one TOML document per game, holding what a game needs to go
// on (money, names, clock, reputation, car sets, the cars with their parts, the spares, the
// racer pool and the known opponents). `State::LoadGameToml` reads it back.
//
// Reading is done in two stages so that a bad file never half-loads: every value that is
// converted (cars and their part tables, carburettor mounts, spares, racers, known opponents)
// is first checked into plain records, which throws `SaveLoadError` naming the key; only then
// is the game state changed. A missing key, or a plain value of the wrong type, takes its
// default.
#include "data/GameId.h"
#include "game/CarModel.h"
#include "game/Part.h"
#include "game/SaveLoadError.h"

#include <toml.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Car;
class State;

// The written document: tables are ordered maps, so every table lists its keys sorted.
using SaveValue = toml::basic_value<toml::discard_comments, std::map, std::vector>;

inline constexpr int kTomlSaveVersion = 1;

// What a game can hold. The game itself sets no number; these are far above what play brings
// (a new game owns one car of each model, at most fifty with every car set) and low enough
// that the largest such save stays well inside the TOML guard's limits, so every game that
// can be saved loads back. Both kinds of save are refused above them.
inline constexpr std::size_t kMaxOwnedCars = 100;
inline constexpr std::size_t kMaxSparePartsPerList = 64;
// "<key> holds N <what>, more than the <limit> a game holds" when count is above the limit,
// else empty.
std::string CountAboveLimit(const std::string& key, std::size_t count, std::size_t limit, const char* what);

// One part or engine table as read.
struct SavedPartFields {
    int type = 0;
    int wear = 0;
    int cost = 0;
    int vendor = kMakerAny;
    std::string name;
};

// One car table as read, every value checked; parts only when the table had them.
struct SavedCarFields {
    int model_index = 0;
    int weight_class = 4;
    int color = 0;
    int decal = 0;
    std::string custom_decal_path;
    bool roof_chopped = false;
    bool bumpers_stripped = false;
    int fuel_tenths = 160;
    int tune_level = 8;
    int vl2_tune = 0;
    std::optional<SavedPartFields> gearbox, manifold, carburetor, tires, engine;
    int spec_engine_class = -1;
    int spec_manifold_class = -1;
    std::optional<std::vector<std::int64_t>> carburetor_mounts;
    bool engine_fitted = true;
    bool manifold_fitted = true;
    bool gearbox_fitted = true;
    std::optional<int> exhaust, muffler, differential;
    bool muffler_removed = false;
    std::optional<int> value;
};

// One save slot as the save and load scene lists it.
struct SaveSummary {
    std::string name;
    std::string save_name;
    std::int32_t bankroll = 0;
    std::int32_t elapsed_ticks = 0;
    std::string game;
};

// Writes the game to `path` (its folders made as needed). The old file stays whole until the
// new one is complete; false, with the reason logged, when it cannot be written, or when the
// text would not load back (more cars or spares than a game holds, or past the TOML guard's
// limits): then the old file is not touched.
bool SaveGameToml(State& state, const std::filesystem::path& path);
// Why the loader would refuse the state's save for its cars and spare parts alone ("car holds
// N cars, more than ..."); empty when it would not.
std::string SaveHoldsTooMuch(State& state);
// The document `SaveGameToml` writes.
SaveValue BuildSaveDocument(State& state);

// The slot's names, money, clock and game. Throws `SaveLoadError` (the game is not compared).
SaveSummary ReadSaveSummary(const std::filesystem::path& path);
SaveSummary ReadSaveSummaryText(std::string_view text);
// The ".toml" files of a folder, sorted by path; empty when the folder cannot be read.
std::vector<std::filesystem::path> ListTomlSaves(const std::filesystem::path& folder);

// Parses a save's text; throws `SaveLoadError` "not valid TOML: ..." (any bytes give an error,
// never a crash: the text is checked before the TOML library sees it).
toml::value OpenTomlSave(std::string_view text);
// Throws `SaveLoadError` unless the version is 1.
void CheckSaveVersion(const toml::value& doc);
// Throws `SaveLoadError` unless the save is of the running game (no "game" counts as game 1).
void CheckSaveGame(const toml::value& doc, GameId game);

// Writing the tables. Strings that are not valid UTF-8 (8-bit names from the games' files) are
// written with each stray byte read as Latin-1, so the file always reads back.
SaveValue WriteCarTable(const Car& car);
SaveValue WritePartTable(const Part& part, int type);
SaveValue WriteEnginePartTable(const EnginePart& part);
SaveValue WritePartList(const std::vector<Part>& parts);

// Reading the tables. `where` names the table in error texts ("car[0]").
SavedPartFields ReadPartTable(const toml::value& table, const std::string& where = "part");
// The integer under `key` as an int: `fallback` when it is missing or not an integer; throws
// `SaveLoadError` "<where>.<key> is out of range: N" when it does not fit, so a value is never
// cut to another one.
int SaveIntOr(const toml::value& table, const std::string& key, int fallback, const std::string& where = "");
SavedCarFields ReadCarFields(const toml::value& table, const std::string& where);
Part ReadTransmissionPartTable(const toml::value& table);
Part ReadManifoldPartTable(const toml::value& table);
Part ReadCarburetorPartTable(const toml::value& table);
Part ReadTirePartTable(const toml::value& table);
Part ReadUnderCarPartTable(const toml::value& table);
EnginePart ReadEnginePartTable(const toml::value& table);
Part TransmissionFromFields(const SavedPartFields& fields);
Part ManifoldFromFields(const SavedPartFields& fields);
Part CarburetorFromFields(const SavedPartFields& fields);
Part TiresFromFields(const SavedPartFields& fields);
Part UnderCarPartFromFields(const SavedPartFields& fields);
EnginePart EngineFromFields(const SavedPartFields& fields);

using SaveModelLookup = std::function<CarModel(int)>;
// A new car built from checked fields. A sticker is kept only when its name leads to a picture
// in the game folder's "stickers" folder; anything else is warned about and the car gets no
// sticker.
std::shared_ptr<Car> BuildSavedCar(const SavedCarFields& fields, const SaveModelLookup& findModel,
                                   const std::filesystem::path& gameFolder);
// Both stages for one car table; throws `SaveLoadError` for a value of the wrong kind.
std::shared_ptr<Car> ReadCarTable(const toml::value& table, const SaveModelLookup& findModel,
                                  const std::filesystem::path& gameFolder);

// Replaces `list` with one part per table of the array `spares[key]` (emptied when the key is
// missing). Throws `SaveLoadError` naming the key, leaving `list` as it was, when `spares` is
// not a table or the key holds anything but an array of tables.
void LoadSpareList(const toml::value& spares, const std::string& key, std::vector<Part>& list,
                   Part (*reader)(const toml::value&));
void LoadSpareEngineList(const toml::value& spares, const std::string& key, std::vector<EnginePart>& list);

// Reads a file whole, but no more than `limit` + 1 bytes, so a file far too large to be a save
// is never taken into memory (the caller sees that it is larger than `limit`). Nullopt when it
// cannot be opened or read.
std::optional<std::string> ReadFileUpTo(const std::filesystem::path& path, std::size_t limit);
