/*
 * Turns a running game's State into a TOML save and reads such text back into summaries, parts and
 * cars. Writing checks the list sizes, builds the document, formats it, checks the text and only
 * then replaces the file. Reading works in two stages: tables first become plain field structs,
 * where a wrong shape or an integer too big for an int throws SaveLoadError, and cars and parts
 * are then built from those structs. A missing key is mostly no error but takes a default, so the
 * key names and defaults of the writing and reading halves have to be changed together.
 */
#include "game/TomlSave.h"

#include "data/AssetManager.h"
#include "data/FileWrite.h"
#include "data/TomlGuard.h"
#include "game/Car.h"
#include "game/CarSets.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "game/Stickers.h"
#include "garage/EngineBayPictures.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The 8-bit names of the games' files are not always UTF-8; a stray byte is taken as the
// Latin-1 character of that number so the written file stays valid TOML.
std::string ToValidUtf8(const std::string& text) {
    // IsValidUtf8 reports the offset of the first bad byte here; everything before it can be
    // copied as it is.
    std::size_t bad = 0;
    if (IsValidUtf8(text, &bad))
        return text;
    std::string out = text.substr(0, bad);
    // A view into `text`, not into `out`, so appending to `out` cannot invalidate it.
    std::string_view rest = std::string_view(text).substr(bad);
    while (!rest.empty()) {
        std::size_t at = 0;
        // Once the remaining tail is valid it is copied whole and the loop ends; otherwise each
        // round repairs one byte and moves past it.
        if (IsValidUtf8(rest, &at)) {
            out += rest;
            break;
        }
        out += rest.substr(0, at);
        const auto c = static_cast<unsigned char>(rest[at]);
        // The two-byte UTF-8 form of a character from 0x80 to 0xFF. For 0xE9, 0xE9 >> 6 is 3,
        // giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
        rest = rest.substr(at + 1);
    }
    return out;
}

// Text values of the document are made through here, so no name can put invalid UTF-8 into the
// file.
SaveValue Str(const std::string& text) {
    return SaveValue(ToValidUtf8(text));
}

SaveValue Int(std::int64_t value) {
    return SaveValue(value);
}

// A key that is missing or holds another type gives the fallback and no error; StringOr does the
// same.
bool BoolOr(const toml::value& table, const char* key, bool fallback) {
    return toml::find_or(table, std::string(key), fallback);
}

std::string StringOr(const toml::value& table, const char* key, const std::string& fallback) {
    return toml::find_or(table, std::string(key), fallback);
}

// Null means either that `table` is no table or that the key is missing. The pointer leads into
// `table` and lives only as long as it does.
const toml::value* Member(const toml::value& table, const std::string& key) {
    if (!table.is_table())
        return nullptr;
    const auto& members = table.as_table();
    const auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

// The part table under `key`, when there is one; anything but a table is an error.
std::optional<SavedPartFields> OptionalPart(const toml::value& table, const char* key,
                                            const std::string& where) {
    // No table is not the same as a table of defaults: with nullopt, BuildSavedCar leaves the part
    // the model came with.
    const toml::value* part = Member(table, key);
    if (!part)
        return std::nullopt;
    if (!part->is_table())
        throw SaveLoadError(where + "." + key + " is not a table");
    return ReadPartTable(*part, where + "." + key);
}

// Lets the caller tell "not saved" from a saved 0. A member that is no integer counts as not
// saved, but an integer that does not fit an int still throws in SaveIntOr. The fallback 0 passed
// there is never used, as the member is known to be an integer by then.
std::optional<int> OptionalInt(const toml::value& table, const char* key, const std::string& where) {
    const toml::value* member = Member(table, key);
    if (!member || !member->is_integer())
        return std::nullopt;
    return SaveIntOr(table, key, 0, where);
}

// The tables of the array `spares[key]`, checked.
std::vector<SavedPartFields> SpareFields(const toml::value& spares, const std::string& key) {
    if (!spares.is_table())
        throw SaveLoadError("spares is not a table");
    // A missing list is an empty one, not an error.
    std::vector<SavedPartFields> fields;
    const toml::value* list = Member(spares, key);
    if (!list)
        return fields;
    if (!list->is_array())
        throw SaveLoadError("spares." + key + " is not an array");
    const auto& items = list->as_array();
    // Checked before any element is read, so an oversized list is refused without collecting its
    // parts.
    if (std::string error = CountAboveLimit("spares." + key, items.size(), kMaxSparePartsPerList, "parts");
        !error.empty())
        throw SaveLoadError(error);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_table())
            throw SaveLoadError("spares." + key + "[" + std::to_string(i) + "] is not a table");
        // The index goes into the error path, so a message can name a field as exactly as
        // "spares.tires[2].wear".
        fields.push_back(ReadPartTable(items[i], "spares." + key + "[" + std::to_string(i) + "]"));
    }
    return fields;
}

// The TOML writer breaks long strings across lines at a byte count, which can cut a UTF-8
// character or an escape in two or drop a space at the break. A text that does not read back
// as the document is written again without breaking lines.
std::string FormatSaveDocument(const SaveValue& doc) {
    // 4096 columns, against the 80 of the first attempt.
    constexpr std::size_t kNoBreakWidth = std::size_t{1} << 12;
    const std::string text = toml::format(doc, 80, 17, false, false);
    // Valid TOML is not enough: a space lost at a line break still parses, but to a different
    // string. So the text is also parsed and compared with the document it came from.
    if (CheckTomlText(text).empty()) {
        // A parse that throws counts as a mismatch and falls through to the wide format below.
        try {
            std::istringstream in(text);
            if (toml::parse<toml::discard_comments, std::map, std::vector>(in, "save") == doc)
                return text;
        } catch (const std::exception&) {
        }
    }
    return toml::format(doc, kNoBreakWidth, 17, false, false);
}

// `format` must hold exactly one %s, which `text` fills.
void Warn(const char* format, const std::string& text) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, format, text.c_str());
}

} // namespace

// --- Writing -------------------------------------------------------------------------------

SaveValue WritePartTable(const Part& part, int type) {
    SaveValue table(SaveValue::table_type{});
    table["type"] = Int(type);
    table["wear"] = Int(part.wear);
    table["cost"] = Int(part.cost);
    table["vendor"] = Int(part.vendor);
    // An empty name is left out. On loading, the missing key reads as an empty string, which
    // WithSavedFields takes as "keep the name from the part tables".
    if (!part.name.empty())
        table["name"] = Str(part.name);
    return table;
}

// Uses the same keys as WritePartTable, because ReadPartTable reads engines too.
SaveValue WriteEnginePartTable(const EnginePart& part) {
    SaveValue table(SaveValue::table_type{});
    table["type"] = Int(part.type);
    table["wear"] = Int(part.wear);
    table["cost"] = Int(part.cost);
    table["vendor"] = Int(part.vendor);
    if (!part.name.empty())
        table["name"] = Str(part.name);
    return table;
}

SaveValue WritePartList(const std::vector<Part>& parts) {
    SaveValue::array_type list;
    for (const Part& part : parts)
        list.push_back(WritePartTable(part, part.type));
    return SaveValue(std::move(list));
}

// Each key here has its counterpart in ReadCarFields. A key renamed on one side only would load as
// its default without any error.
SaveValue WriteCarTable(const Car& car) {
    SaveValue table(SaveValue::table_type{});
    table["model_index"] = Int(car.GetModelRef().model_index);
    table["color"] = Int(car.GetColor());
    table["decal"] = Int(car.GetDecal());
    table["tune_level"] = Int(car.GetTuneLevel());
    table["vl2_tune"] = Int(car.GetGame2Tune());
    table["fuel_tenths"] = Int(car.GetFuelTenths());
    table["weight_class"] = Int(car.GetWeightClass());
    table["spec_engine_class"] = Int(car.GetSpecEngineClass());
    table["spec_manifold_class"] = Int(car.GetSpecManifoldClass());
    table["roof_chopped"] = SaveValue(car.IsRoofChopped());
    table["bumpers_stripped"] = SaveValue(car.AreBumpersStripped());
    // Only the file name: the picture is looked for in the game folder's stickers when the
    // game is loaded, wherever that folder is then.
    if (!car.GetCustomDecalPath().empty())
        table["custom_decal_path"] = Str(fs::path(car.GetCustomDecalPath()).filename().string());
    const Part gearbox = car.GetGearbox();
    const Part manifold = car.GetManifold();
    const Part carburetor = car.GetCarburetor();
    const Part tires = car.GetTires();
    // The part tables are written even when a part is off the car; the fitted flags further down
    // say whether it is mounted.
    table["gearbox"] = WritePartTable(gearbox, gearbox.type);
    table["manifold"] = WritePartTable(manifold, manifold.type);
    table["carburetor"] = WritePartTable(carburetor, carburetor.type);
    table["tires"] = WritePartTable(tires, tires.type);
    table["engine"] = WriteEnginePartTable(car.GetEngine());
    // One carburetor table stands for all slots, and this array says which slots carry one: with
    // carburetors at 0 and 2 it is [0, 2]. It is written even when empty, since an empty array
    // means no carburetors while a missing key leaves the slots untouched on loading.
    SaveValue::array_type mounts;
    for (int slot = 0; slot < kCarburetorSlots; ++slot)
        if (car.HasCarburetorAt(slot))
            mounts.push_back(Int(slot));
    table["carburetor_mounts"] = SaveValue(std::move(mounts));
    table["value"] = Int(car.GetValue());
    table["engine_fitted"] = SaveValue(car.IsEngineFitted());
    table["gearbox_fitted"] = SaveValue(car.IsGearboxFitted());
    table["manifold_fitted"] = SaveValue(car.IsManifoldFitted());
    table["exhaust"] = Int(car.GetExhaust());
    table["muffler"] = Int(car.GetMuffler());
    table["muffler_removed"] = SaveValue(car.IsMufflerRemoved());
    table["differential"] = Int(car.GetDifferential());
    return table;
}

SaveValue BuildSaveDocument(State& state) {
    SaveValue doc(SaveValue::table_type{});
    AssetManager* assets = state.GetAssetManager();
    // Without an asset manager the save counts as one of kGame1 and lists only the built-in car
    // sets.
    const GameId game = assets ? assets->GetGame() : kGame1;
    doc["version"] = Int(kTomlSaveVersion);
    doc["game"] = Str(GameIdString(game));
    doc["name"] = Str(state.GetPlayerName());
    doc["save_name"] = Str(state.GetSaveName());
    doc["bankroll"] = Int(state.GetBankroll());
    // The cast keeps the number from being negative in the file: -1 is written as 4294967295, and
    // ReadSaveSummaryText turns it back.
    doc["elapsed_ticks"] = Int(static_cast<std::uint32_t>(state.GetElapsedTicks()));
    doc["track_variant"] = Int(state.GetTrackVariant());

    SaveValue::array_type carSets;
    const auto& defs = GetCarSetDefs();
    for (int s = 0; s < static_cast<int>(defs.size()); ++s) {
        // Built-in sets of this game are listed whether enabled or not, the others only when
        // enabled. They are stored by id rather than by index, so the order of the definitions may
        // change between saves.
        const bool builtIn = IsBuiltInCarSetOf(defs[s], game);
        if (builtIn || (assets && assets->IsCarSetEnabled(s)))
            carSets.push_back(Str(defs[s].id));
    }
    doc["car_sets"] = SaveValue(std::move(carSets));

    const Reputation& rep = state.GetReputation();
    SaveValue reputation(SaveValue::table_type{});
    reputation["drag_rep"] = Int(rep.drag_rep);
    reputation["road_rep"] = Int(rep.road_rep);
    reputation["races_completed"] = Int(rep.races_completed);
    reputation["drag_wins"] = Int(rep.drag_wins);
    reputation["road_wins"] = Int(rep.road_wins);
    reputation["aqueduct_rep"] = Int(rep.aqueduct_rep);
    reputation["grudge_won"] = Int(rep.grudge_won);
    reputation["king_stage"] = Int(rep.king_stage);
    reputation["king_qualified"] = SaveValue(state.IsKingQualified());
    doc["reputation"] = reputation;

    SaveValue::array_type cars;
    // The position among the cars written, not among those owned, as null entries are skipped.
    // With owned cars {null, A, B} and B current, this becomes 1. It stays -1 when no written car
    // is the current one.
    std::int64_t current = -1;
    for (const std::shared_ptr<Car>& car : state.GetOwnedCars()) {
        if (!car)
            continue;
        // Taken before the push, when the array's size is the index this car is about to get.
        if (car == state.GetCurrentCarShared())
            current = static_cast<std::int64_t>(cars.size());
        cars.push_back(WriteCarTable(*car));
    }
    doc["current_car"] = Int(current);
    doc["car"] = SaveValue(std::move(cars));

    // These list names are also used in SaveHoldsTooMuch, so a list added here needs its count
    // checked there as well.
    SaveValue spares(SaveValue::table_type{});
    spares["tires"] = WritePartList(state.GetSpareTires());
    spares["transmissions"] = WritePartList(state.GetSpareTransmissions());
    spares["manifolds"] = WritePartList(state.GetSpareManifolds());
    spares["carburetors"] = WritePartList(state.GetSpareCarburetors());
    SaveValue::array_type engines;
    for (const EnginePart& engine : state.GetSpareEngines())
        engines.push_back(WriteEnginePartTable(engine));
    spares["engines"] = SaveValue(std::move(engines));
    spares["exhausts"] = WritePartList(state.GetUnderCarSpares(kPartExhaust));
    spares["mufflers"] = WritePartList(state.GetUnderCarSpares(kPartMuffler));
    spares["differentials"] = WritePartList(state.GetUnderCarSpares(kPartDifferential));
    doc["spares"] = spares;

    SaveValue pool(SaveValue::table_type{});
    SaveValue::array_type racers;
    // Each racer is a bare array of eight integers with no keys, so the order is the format: a
    // value inserted or moved would change the meaning of those after it.
    for (const RacerEntry& e : state.GetRacerPool().GetEntries()) {
        // The state is narrowed to a signed byte first, so a value of 255 is written as -1.
        SaveValue::array_type values{Int(e.driver), Int(e.car_spec), Int(static_cast<std::int8_t>(e.state)),
                                     Int(e.paint),  Int(e.flags),    Int(e.recarred ? 1 : 0),
                                     Int(e.races),  Int(e.wins)};
        racers.push_back(SaveValue(std::move(values)));
    }
    pool["racers"] = SaveValue(std::move(racers));
    pool["last_challenger"] = Int(state.GetLastChallenger());
    doc["racer_pool"] = pool;

    SaveValue::array_type known;
    for (const std::string& name : state.GetKnownOpponents())
        known.push_back(Str(name));
    doc["known_opponents"] = SaveValue(std::move(known));
    return doc;
}

// An empty result means the count is allowed, and a count equal to the limit still is. With a
// limit of 8, nine cars give "car holds 9 cars, more than the 8 a game holds".
std::string CountAboveLimit(const std::string& key, std::size_t count, std::size_t limit, const char* what) {
    if (count <= limit)
        return {};
    return key + " holds " + std::to_string(count) + " " + what + ", more than the " + std::to_string(limit) +
           " a game holds";
}

std::string SaveHoldsTooMuch(State& state) {
    const auto& owned = state.GetOwnedCars();
    // Null entries are not counted, because BuildSaveDocument does not write them.
    const auto cars = static_cast<std::size_t>(
        std::count_if(owned.begin(), owned.end(), [](const std::shared_ptr<Car>& car) { return car != nullptr; }));
    std::string reason = CountAboveLimit("car", cars, kMaxOwnedCars, "cars");
    const std::pair<const char*, std::size_t> spares[] = {
        {"tires", state.GetSpareTires().size()},
        {"transmissions", state.GetSpareTransmissions().size()},
        {"manifolds", state.GetSpareManifolds().size()},
        {"carburetors", state.GetSpareCarburetors().size()},
        {"engines", state.GetSpareEngines().size()},
        {"exhausts", state.GetUnderCarSpares(kPartExhaust).size()},
        {"mufflers", state.GetUnderCarSpares(kPartMuffler).size()},
        {"differentials", state.GetUnderCarSpares(kPartDifferential).size()},
    };
    // Only the first list over its limit is reported; once `reason` is set the remaining ones are
    // passed over.
    for (const auto& [key, count] : spares)
        if (reason.empty())
            reason = CountAboveLimit(std::string("spares.") + key, count, kMaxSparePartsPerList, "parts");
    return reason;
}

bool SaveGameToml(State& state, const fs::path& path) {
    // The loader's limits, applied to what is about to be written: a save that would not
    // load back is not written, and the old file stays.
    std::string reason = SaveHoldsTooMuch(state);
    std::string text;
    // The document is built only when the counts pass. From here on a non-empty `reason` is the
    // one sign of refusal, whichever check set it.
    if (reason.empty()) {
        text = FormatSaveDocument(BuildSaveDocument(state));
        reason = CheckTomlText(text);
    }
    if (!reason.empty()) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveGameToml: %s not written, the save would not load: %s",
                    path.string().c_str(), reason.c_str());
        return false;
    }
    // The error code is not looked at: without the folder the write below cannot succeed, and its
    // result is what gets reported.
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    // Only kWritten gets past the switch, so true is returned for a finished write alone.
    switch (WriteFileReplacing(path, text, ".toml")) {
    case FileWriteResult::kCannotOpen:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveGameToml: cannot write %s", path.string().c_str());
        return false;
    case FileWriteResult::kWriteFailed:
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveGameToml: write failed for %s", path.string().c_str());
        return false;
    case FileWriteResult::kWritten:
        break;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "SaveGameToml: wrote %s", path.string().c_str());
    return true;
}

// --- Reading -------------------------------------------------------------------------------

std::optional<std::string> ReadFileUpTo(const fs::path& path, std::size_t limit) {
    // Opened as binary so that line endings are not translated and the byte count is that of the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    // Reads up to limit + 1 bytes, so the caller can tell a file that is too long from one that
    // just fits. With a limit of 100, a 500-byte file gives 101 bytes and a 100-byte file gives
    // 100.
    while (bytes.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
        in.read(buffer, static_cast<std::streamsize>(want));
        const std::streamsize got = in.gcount();
        bytes.append(buffer, static_cast<std::size_t>(got));
        // A short read is the normal end of the file unless the stream went bad; then nothing is
        // returned, so half a file is not taken for a whole one.
        if (got < static_cast<std::streamsize>(want)) {
            if (in.bad())
                return std::nullopt;
            break;
        }
    }
    return bytes;
}

// Turns whatever standard exception the parser throws into SaveLoadError, so callers have one type
// to catch for an unreadable save.
toml::value OpenTomlSave(std::string_view text) {
    try {
        return ParseTomlText(text, "save.toml");
    } catch (const std::exception& e) {
        throw SaveLoadError(std::string("not valid TOML: ") + e.what());
    }
}

void CheckSaveVersion(const toml::value& doc) {
    // A missing version reads as 0 and is refused like any number below 1. Versions above
    // kTomlSaveVersion are refused too, while older ones from 1 up are let through.
    const std::int64_t version = toml::find_or<std::int64_t>(doc, "version", 0);
    if (version <= 0 || version > kTomlSaveVersion)
        throw SaveLoadError("unsupported save version " + std::to_string(version));
}

// A save without a "game" key is handed on as an empty string, and the message calls it a vl1
// save.
void CheckSaveGame(const toml::value& doc, GameId game) {
    const std::string saved = StringOr(doc, "game", "");
    if (!SaveGameMatchesGame(saved, game))
        throw SaveLoadError("this is a " + (saved.empty() ? std::string("vl1") : saved) + " save and " +
                            GameIdString(game) + " is running; start that game to load it");
}

// Checks the version but not the game, so a save of another game can still be summed up; its id is
// passed on in `game`. Cars and spares are not looked at, so a good summary does not prove that
// the whole save loads.
SaveSummary ReadSaveSummaryText(std::string_view text) {
    const toml::value doc = OpenTomlSave(text);
    CheckSaveVersion(doc);
    SaveSummary summary;
    summary.name = StringOr(doc, "name", "");
    // A save without a title of its own is listed under the player's name.
    summary.save_name = StringOr(doc, "save_name", summary.name);
    summary.game = StringOr(doc, "game", "");
    summary.bankroll = SaveIntOr(doc, "bankroll", 0, "");
    // Going through 32 unsigned bits undoes the writer's cast: 4294967295 comes back as -1.
    // SaveIntOr would throw on that number, since it is above the largest int.
    summary.elapsed_ticks = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(toml::find_or<std::int64_t>(doc, "elapsed_ticks", 0)));
    return summary;
}

SaveSummary ReadSaveSummary(const fs::path& path) {
    // The limit bounds how much of a huge file is ever held in memory.
    const std::optional<std::string> text = ReadFileUpTo(path, kMaxTomlTextBytes);
    if (!text)
        throw SaveLoadError("cannot open " + path.string());
    return ReadSaveSummaryText(*text);
}

// Looks only at regular files directly in the folder, with the extension exactly ".toml", so
// "A.TOML" is left out.
std::vector<fs::path> ListTomlSaves(const fs::path& folder) {
    std::vector<fs::path> saves;
    std::error_code ec;
    // The error code ends the loop instead of throwing: a folder that cannot be opened gives an
    // empty list, and an error midway gives the files found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, so one file whose type cannot be read is skipped without ending
        // the listing.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && it->path().extension() == ".toml")
            saves.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the list the same each time.
    std::sort(saves.begin(), saves.end());
    return saves;
}

// A missing or non-integer member gives the fallback, but an integer that does not fit an int
// throws, since cutting it down would load a wrong number unnoticed. A wear of 3000000000 under
// "car.tires" gives "car.tires.wear is out of range: 3000000000"; with an empty `where` the key
// stands alone.
int SaveIntOr(const toml::value& table, const std::string& key, int fallback, const std::string& where) {
    const toml::value* member = Member(table, key);
    if (!member || !member->is_integer())
        return fallback;
    const std::int64_t value = member->as_integer();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw SaveLoadError((where.empty() ? key : where + "." + key) + " is out of range: " +
                            std::to_string(value));
    return static_cast<int>(value);
}

// One layout serves all kinds of part. What `type` means depends on which of the FromFields
// functions gets the result, so the kind has to be known from where the table was found.
SavedPartFields ReadPartTable(const toml::value& table, const std::string& where) {
    SavedPartFields fields;
    fields.type = SaveIntOr(table, "type", 0, where);
    fields.wear = SaveIntOr(table, "wear", 0, where);
    fields.cost = SaveIntOr(table, "cost", 0, where);
    fields.vendor = SaveIntOr(table, "vendor", 0, where);
    fields.name = StringOr(table, "name", "");
    return fields;
}

namespace {

// A part made from its kind's table, with the wear, cost and (when given) name of the save.
Part WithSavedFields(Part part, const SavedPartFields& f) {
    // Type and vendor are not copied here; they stay as the Make function set them.
    part.wear = f.wear;
    part.cost = f.cost;
    if (!f.name.empty())
        part.name = f.name;
    return part;
}

} // namespace

Part TransmissionFromFields(const SavedPartFields& f) {
    return WithSavedFields(MakeTransmissionPart(f.type), f);
}

// The only kind whose table lookup takes the saved vendor as well as the type.
Part ManifoldFromFields(const SavedPartFields& f) {
    return WithSavedFields(MakeManifoldPart(f.type, f.vendor), f);
}

Part CarburetorFromFields(const SavedPartFields& f) {
    return WithSavedFields(MakeCarburetorPart(f.type), f);
}

Part TiresFromFields(const SavedPartFields& f) {
    // Tires do not go through WithSavedFields: all fields come from the save, with the picture
    // worked out from the type. An empty saved name therefore stays empty.
    Part part(f.wear, f.cost, f.vendor, TirePictureId(f.type), f.type);
    part.name = f.name;
    return part;
}

Part UnderCarPartFromFields(const SavedPartFields& f) {
    // Starts from a default Part instead of a table entry, so what is not set here, the picture
    // included, keeps its default.
    Part part;
    part.vendor = f.vendor;
    part.type = f.type;
    part.wear = f.wear;
    part.cost = f.cost;
    if (!f.name.empty())
        part.name = f.name;
    return part;
}

EnginePart EngineFromFields(const SavedPartFields& f) {
    EnginePart engine(f.type, f.wear, f.cost, f.vendor, EnginePictureId(f.type));
    // The saved vendor goes into the constructor, but the engine ends up with whatever GetVendor()
    // answers once it is built, so this has to follow the construction.
    engine.vendor = engine.GetVendor();
    engine.name = f.name;
    return engine;
}

// This and the other readers returning a Part have the signature LoadSpareList takes as `reader`.
// They pass no place to ReadPartTable, so their errors do not say which element was at fault.
Part ReadTransmissionPartTable(const toml::value& table) {
    return TransmissionFromFields(ReadPartTable(table));
}
Part ReadManifoldPartTable(const toml::value& table) {
    return ManifoldFromFields(ReadPartTable(table));
}
Part ReadCarburetorPartTable(const toml::value& table) {
    return CarburetorFromFields(ReadPartTable(table));
}
Part ReadTirePartTable(const toml::value& table) {
    return TiresFromFields(ReadPartTable(table));
}
Part ReadUnderCarPartTable(const toml::value& table) {
    return UnderCarPartFromFields(ReadPartTable(table));
}
EnginePart ReadEnginePartTable(const toml::value& table) {
    return EngineFromFields(ReadPartTable(table));
}

// Only collects and checks values, without touching any Car, so a faulty table throws before
// anything has been built. The fallbacks are what a save lacking the key gets: weight class 4, 160
// tenths of fuel (16.0) and tune level 8, for example.
SavedCarFields ReadCarFields(const toml::value& table, const std::string& where) {
    if (!table.is_table())
        throw SaveLoadError(where + " is not a table");
    SavedCarFields f;
    f.model_index = SaveIntOr(table, "model_index", 0, where);
    f.weight_class = SaveIntOr(table, "weight_class", 4, where);
    f.color = SaveIntOr(table, "color", 0, where);
    f.decal = SaveIntOr(table, "decal", 0, where);
    f.custom_decal_path = StringOr(table, "custom_decal_path", "");
    f.roof_chopped = BoolOr(table, "roof_chopped", false);
    f.bumpers_stripped = BoolOr(table, "bumpers_stripped", false);
    f.fuel_tenths = SaveIntOr(table, "fuel_tenths", 160, where);
    f.tune_level = SaveIntOr(table, "tune_level", 8, where);
    f.vl2_tune = SaveIntOr(table, "vl2_tune", 0, where);
    f.gearbox = OptionalPart(table, "gearbox", where);
    f.manifold = OptionalPart(table, "manifold", where);
    f.carburetor = OptionalPart(table, "carburetor", where);
    f.tires = OptionalPart(table, "tires", where);
    f.engine = OptionalPart(table, "engine", where);
    // -1 stands for "not given"; BuildSavedCar sets the classes when at least one of the two is 0
    // or more.
    f.spec_engine_class = SaveIntOr(table, "spec_engine_class", -1, where);
    f.spec_manifold_class = SaveIntOr(table, "spec_manifold_class", -1, where);
    // Unlike the plain numbers and flags, a value of the wrong type is an error here. The slots
    // stay 64-bit and are not range-checked, as BuildSavedCar only searches the list for the slots
    // it knows.
    if (const toml::value* mounts = Member(table, "carburetor_mounts")) {
        const std::string error = where + ".carburetor_mounts is not an array of integers";
        if (!mounts->is_array())
            throw SaveLoadError(error);
        std::vector<std::int64_t> slots;
        for (const toml::value& slot : mounts->as_array()) {
            if (!slot.is_integer())
                throw SaveLoadError(error);
            slots.push_back(slot.as_integer());
        }
        f.carburetor_mounts = std::move(slots);
    }
    // Without the flags a car counts as complete, so the three default to true.
    f.engine_fitted = BoolOr(table, "engine_fitted", true);
    f.manifold_fitted = BoolOr(table, "manifold_fitted", true);
    f.gearbox_fitted = BoolOr(table, "gearbox_fitted", true);
    f.exhaust = OptionalInt(table, "exhaust", where);
    f.muffler = OptionalInt(table, "muffler", where);
    f.differential = OptionalInt(table, "differential", where);
    f.muffler_removed = BoolOr(table, "muffler_removed", false);
    f.value = OptionalInt(table, "value", where);
    return f;
}

// Starts from a car made from the model and lays the saved fields over it, so whatever the save
// leaves out stays as the model has it.
std::shared_ptr<Car> BuildSavedCar(const SavedCarFields& f, const SaveModelLookup& findModel,
                                   const fs::path& gameFolder) {
    const CarModel model = findModel(f.model_index);
    std::shared_ptr<Car> car = MakeCarFromModel(model);
    car->SetWeightClass(f.weight_class);
    car->SetColor(f.color);
    car->SetDecal(f.decal);
    if (!f.custom_decal_path.empty()) {
        const fs::path sticker = ResolveStickerPath(gameFolder, f.custom_decal_path);
        // The custom decal needs its picture, so without one the car drops to kNoDecal. Any other
        // decal does not depend on the path and is kept.
        if (sticker.empty() && f.decal == kCustomDecal) {
            Warn(
                "ReadCarTable: sticker '%s' is not a picture in the game folder's stickers; the car keeps no "
                "sticker",
                f.custom_decal_path);
            car->SetDecal(kNoDecal);
        } else if (sticker.empty()) {
            // A path left behind by an earlier custom sticker: the car wears one of the game's.
            Warn("ReadCarTable: sticker '%s' is not a picture in the game folder's stickers; the car keeps "
                 "its "
                 "decal",
                 f.custom_decal_path);
        } else {
            // Holds the full path under the present game folder, not the bare file name
            // WriteCarTable stored.
            car->SetCustomDecalPath(sticker.string());
        }
    }
    car->SetRoofChopped(f.roof_chopped);
    car->SetBumpersStripped(f.bumpers_stripped);
    car->SetFuelTenths(f.fuel_tenths);
    car->SetTuneLevel(f.tune_level);
    car->SetGame2Tune(f.vl2_tune);
    if (f.gearbox)
        car->SetGearbox(TransmissionFromFields(*f.gearbox));
    if (f.manifold)
        car->SetManifold(ManifoldFromFields(*f.manifold));
    if (f.carburetor)
        car->SetAllCarburetors(CarburetorFromFields(*f.carburetor));
    if (f.tires)
        car->SetTires(TiresFromFields(*f.tires));
    if (f.engine)
        car->SetEngine(EngineFromFields(*f.engine));
    // Fitting an engine or a manifold clears the spec classes and refits the carburettors, so
    // the classes, mounts and fitted flags come after the parts.
    if (f.spec_engine_class >= 0 || f.spec_manifold_class >= 0)
        car->SetSpecClasses(f.spec_engine_class, f.spec_manifold_class);
    // This only takes carburetors away. For [0, 2] every slot but 0 and 2 is emptied, and an empty
    // list empties them all. A number that is no slot, such as -1, matches nothing and has no
    // effect.
    if (f.carburetor_mounts) {
        for (int slot = 0; slot < kCarburetorSlots; ++slot)
            if (std::find(f.carburetor_mounts->begin(), f.carburetor_mounts->end(), slot) ==
                f.carburetor_mounts->end())
                car->RemoveCarburetor(slot);
    }
    if (!f.engine_fitted)
        car->RemoveEngine();
    if (!f.manifold_fitted)
        car->RemoveManifold();
    if (!f.gearbox_fitted)
        car->RemoveGearbox();
    // The setter takes all three at once, so a part the save does not name is passed back with the
    // car's present value.
    car->SetUnderCarParts(f.exhaust.value_or(car->GetExhaust()), f.muffler.value_or(car->GetMuffler()),
                          f.differential.value_or(car->GetDifferential()));
    car->SetMufflerRemoved(f.muffler_removed);
    // Only a missing value falls back to the model's price; a saved 0 stays 0.
    car->SetValue(f.value.value_or(model.price));
    return car;
}

// "car" becomes the start of the error paths, as in "car.fuel_tenths is out of range".
std::shared_ptr<Car> ReadCarTable(const toml::value& table, const SaveModelLookup& findModel,
                                  const fs::path& gameFolder) {
    return BuildSavedCar(ReadCarFields(table, "car"), findModel, gameFolder);
}

void LoadSpareList(const toml::value& spares, const std::string& key, std::vector<Part>& list,
                   Part (*reader)(const toml::value&)) {
    if (!spares.is_table())
        throw SaveLoadError("spares is not a table");
    // Filled on the side and moved into `list` at the end, so a throw on the way leaves the
    // caller's list as it was. When the key is missing, `list` ends up empty.
    std::vector<Part> parts;
    if (const toml::value* items = Member(spares, key)) {
        // Called for its exceptions alone; the fields are dropped. It has to come before the loop,
        // which relies on `items` being an array of tables, and its messages give the element's
        // index, which `reader` cannot.
        SpareFields(spares, key); // checks every element first
        for (const toml::value& item : items->as_array())
            parts.push_back(reader(item));
    }
    list = std::move(parts);
}

// Engines are EnginePart, not Part, so they are built straight from the checked fields and each
// table is read once. As in LoadSpareList, `list` changes only after all of them have been read.
void LoadSpareEngineList(const toml::value& spares, const std::string& key, std::vector<EnginePart>& list) {
    std::vector<EnginePart> engines;
    for (const SavedPartFields& fields : SpareFields(spares, key))
        engines.push_back(EngineFromFields(fields));
    list = std::move(engines);
}
