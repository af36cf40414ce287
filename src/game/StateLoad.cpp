// Loading a TOML saved game into the state. The whole document is checked first; the state
// changes only once nothing can fail any more, so a bad file leaves the game as it was.
#include "data/AssetManager.h"
#include "data/TomlGuard.h"
#include "game/Car.h"
#include "game/CarSets.h"
#include "game/State.h"
#include "game/TomlSave.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <limits>

namespace fs = std::filesystem;

namespace {

// Turns a saved game file into live state in stages: the text is parsed and matched against the
// running game, the cars and the other fields are read into plain local values, and those values
// are then moved into State. CheckCars and CheckRest report bad input by throwing, and
// LoadGameToml turns each throw into a log line and a false result. Between checking and applying,
// the car sets in assets_ are switched and merged, because saved cars are built against the merged
// tables; the handler there switches them back. Optional keys go through Member, which gives null
// for a missing key.
const toml::value* Member(const toml::value& table, const std::string& key) {
    if (!table.is_table())
        return nullptr;
    const auto& members = table.as_table();
    const auto it = members.find(key);
    // The pointer refers into the document itself, so it holds only while the document lives and
    // is not changed.
    return it == members.end() ? nullptr : &it->second;
}

// Everything of a save but its cars, checked.
struct CheckedSave {
    // Empty when the save has no car_sets key, which leaves the enabled sets alone. A list with no
    // entries is different: it switches off each set that is not built in.
    std::optional<std::vector<std::string>> carSets;
    std::string name;
    std::string saveName;
    int bankroll = 0;
    // Kept at 64 bits here and cut to 32 only when applied.
    std::int64_t elapsedTicks = 0;
    int trackVariant = 0;
    // Empty when the save has no reputation table; the player then starts from a reset reputation
    // instead of keeping the one from the running game.
    std::optional<Reputation> reputation;
    bool kingQualified = false;
    int currentCar = -1;
    bool hasSpares = false;
    // These stay empty when the save has no spares, and they replace the player's lists all the
    // same, so spares of the running game do not carry over.
    std::vector<Part> tires, transmissions, manifolds, carburetors, exhausts, mufflers, differentials;
    std::vector<EnginePart> engines;
    // Tells a save without a racer pool from one with an empty pool. Without it, both the last
    // challenger and the pool entries stay as they are.
    bool hasPool = false;
    int lastChallenger = -1;
    // One row for each pool entry, in pool order. The values of a row are driver, car_spec, state,
    // paint, flags, recarred, races and wins.
    std::vector<std::vector<std::int64_t>> racers;
    std::vector<std::string> known;
};

// Reads the fields of the saved cars without building any Car, since building has to wait for the
// merged car sets. A save with no car key gives an empty list and is not an error.
std::vector<SavedCarFields> CheckCars(const toml::value& doc) {
    std::vector<SavedCarFields> cars;
    const toml::value* list = Member(doc, "car");
    if (!list)
        return cars;
    if (!list->is_array())
        throw SaveLoadError("car is not an array");
    const auto& items = list->as_array();
    // The count is tested before any car is read, so an oversized list is refused without work on
    // its entries.
    if (std::string error = CountAboveLimit("car", items.size(), kMaxOwnedCars, "cars"); !error.empty())
        throw SaveLoadError(error);
    for (std::size_t i = 0; i < items.size(); ++i)
        cars.push_back(ReadCarFields(items[i], "car[" + std::to_string(i) + "]"));
    return cars;
}

// Collects the remaining fields, giving absent keys their defaults. A racer pool or opponent list
// of the wrong shape throws, and the half-filled result is dropped with it.
CheckedSave CheckRest(const toml::value& doc) {
    CheckedSave save;
    // The key is looked up first because find_or alone would turn a missing key into an empty
    // list, and that means something else when the sets are applied.
    if (Member(doc, "car_sets"))
        save.carSets = toml::find_or<std::vector<std::string>>(doc, "car_sets", std::vector<std::string>{});
    save.name = toml::find_or<std::string>(doc, "name", std::string());
    save.saveName = toml::find_or<std::string>(doc, "save_name", std::string());
    save.bankroll = SaveIntOr(doc, "bankroll", 0);
    save.elapsedTicks = toml::find_or<std::int64_t>(doc, "elapsed_ticks", 0);
    save.trackVariant = SaveIntOr(doc, "track_variant", 0);
    if (const toml::value* rep = Member(doc, "reputation")) {
        Reputation r;
        // Resetting first gives a defined start value to whatever the reads below do not set.
        r.Reset();
        r.drag_rep = SaveIntOr(*rep, "drag_rep", 0, "reputation");
        r.road_rep = SaveIntOr(*rep, "road_rep", 0, "reputation");
        r.races_completed = SaveIntOr(*rep, "races_completed", 0, "reputation");
        r.drag_wins = SaveIntOr(*rep, "drag_wins", 0, "reputation");
        r.road_wins = SaveIntOr(*rep, "road_wins", 0, "reputation");
        r.aqueduct_rep = SaveIntOr(*rep, "aqueduct_rep", 0, "reputation");
        r.grudge_won = SaveIntOr(*rep, "grudge_won", 0, "reputation");
        r.king_stage = SaveIntOr(*rep, "king_stage", 0, "reputation");
        save.reputation = r;
        // Stored inside the reputation table of the file, but State keeps it as a field of its
        // own.
        save.kingQualified = toml::find_or<bool>(*rep, "king_qualified", false);
    }
    save.currentCar = SaveIntOr(doc, "current_car", -1);

    if (const toml::value* spares = Member(doc, "spares")) {
        save.hasSpares = true;
        LoadSpareList(*spares, "tires", save.tires, ReadTirePartTable);
        LoadSpareList(*spares, "transmissions", save.transmissions, ReadTransmissionPartTable);
        LoadSpareList(*spares, "manifolds", save.manifolds, ReadManifoldPartTable);
        LoadSpareList(*spares, "carburetors", save.carburetors, ReadCarburetorPartTable);
        LoadSpareEngineList(*spares, "engines", save.engines);
        LoadSpareList(*spares, "exhausts", save.exhausts, ReadUnderCarPartTable);
        LoadSpareList(*spares, "mufflers", save.mufflers, ReadUnderCarPartTable);
        LoadSpareList(*spares, "differentials", save.differentials, ReadUnderCarPartTable);
    }

    if (const toml::value* pool = Member(doc, "racer_pool")) {
        if (!pool->is_table())
            throw SaveLoadError("racer_pool is not a table");
        save.hasPool = true;
        // The default of -1 stands for neither a pool entry nor the King.
        save.lastChallenger = SaveIntOr(*pool, "last_challenger", -1, "racer_pool");
        if (const toml::value* racers = Member(*pool, "racers")) {
            if (!racers->is_array())
                throw SaveLoadError("racer_pool.racers is not an array");
            const auto& items = racers->as_array();
            for (std::size_t j = 0; j < items.size(); ++j) {
                const std::string error =
                    "racer_pool.racers[" + std::to_string(j) + "] is not an array of integers";
                if (!items[j].is_array())
                    throw SaveLoadError(error);
                // Values stay at 64 bits until the range test below, so a driver of 3000000000 is
                // refused rather than wrapped into a negative number.
                std::vector<std::int64_t> values;
                for (const toml::value& v : items[j].as_array()) {
                    if (!v.is_integer())
                        throw SaveLoadError(error);
                    values.push_back(v.as_integer());
                }
                // The driver and the car spec are whole numbers of the entry; the other values
                // keep their low 8 bits as the entry's bytes do.
                for (std::size_t k = 0; k < 2 && k < values.size(); ++k)
                    if (values[k] < std::numeric_limits<std::int32_t>::min() ||
                        values[k] > std::numeric_limits<std::int32_t>::max())
                        throw SaveLoadError("racer_pool.racers[" + std::to_string(j) + "][" +
                                            std::to_string(k) +
                                            "] is out of range: " + std::to_string(values[k]));
                // The length of the row is not tested here; rows of fewer than eight values are
                // passed over when the pool is filled.
                save.racers.push_back(std::move(values));
            }
        }
    }

    if (const toml::value* known = Member(doc, "known_opponents")) {
        if (!known->is_array())
            throw SaveLoadError("known_opponents is not an array of strings");
        // One entry that is not a string refuses the whole save. Whether a name belongs to an
        // opponent is settled later, in RestoreKnownOpponents.
        for (const toml::value& name : known->as_array()) {
            if (!name.is_string())
                throw SaveLoadError("known_opponents is not an array of strings");
            save.known.push_back(name.as_string().str);
        }
    }
    return save;
}

} // namespace

// Returns false, with the reason logged, when the save was not applied. True means it was applied,
// even if the opponents or classified cars could not be rebuilt afterwards.
bool State::LoadGameToml(const fs::path& path) {
    const GameId game = assets_ ? assets_->GetGame() : kGame1;
    toml::value doc;
    try {
        const std::optional<std::string> text = ReadFileUpTo(path, kMaxTomlTextBytes);
        if (!text)
            throw SaveLoadError("cannot open " + path.string());
        doc = OpenTomlSave(*text);
        // Version and game are checked before any field is read, so the readers below see only
        // documents that passed both.
        CheckSaveVersion(doc);
        CheckSaveGame(doc, game);
    } catch (const std::exception& e) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadGameToml failed: %s", e.what());
        return false;
    }

    std::vector<SavedCarFields> carFields;
    try {
        carFields = CheckCars(doc);
    } catch (const std::exception& e) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadGameToml failed reading cars: %s", e.what());
        return false;
    }
    CheckedSave save;
    try {
        save = CheckRest(doc);
    } catch (const std::exception& e) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadGameToml failed: %s", e.what());
        return false;
    }

    // The car sets and the cars come first: building a car can still fail (a model the
    // merged tables cannot make), and then the sets go back to what they were and nothing
    // else of the game has changed.
    std::vector<std::shared_ptr<Car>> cars;
    // One flag for each definition, under the same index as defs. They must be taken before the
    // loop below switches anything, as the handler restores from them.
    std::vector<bool> setsBefore;
    const auto& defs = GetCarSetDefs();
    for (int s = 0; s < static_cast<int>(defs.size()); ++s)
        setsBefore.push_back(assets_ && assets_->IsCarSetEnabled(s));
    try {
        if (save.carSets) {
            for (int s = 0; s < static_cast<int>(defs.size()); ++s) {
                // Sets built into the running game are neither switched here nor restored in the
                // handler, whatever the save lists.
                if (IsBuiltInCarSetOf(defs[s], game))
                    continue;
                // The search runs from the definitions to the save, so an id in the save that
                // matches no definition is passed over.
                const bool wanted =
                    std::find(save.carSets->begin(), save.carSets->end(), defs[s].id) != save.carSets->end();
                if (!assets_)
                    continue;
                // Only a warning: the load goes on, and it fails later only if a step such as
                // building a car throws.
                if (wanted && !assets_->IsCarSetAvailable(s))
                    SDL_LogWarn(
                        SDL_LOG_CATEGORY_APPLICATION,
                        "Save wants car set '%s' but its data is not installed; its cars will not load",
                        defs[s].id.c_str());
                assets_->SetCarSetEnabled(s, wanted);
            }
            // The merge has to follow the switching and precede the building of cars, which look
            // up their models through FindModel.
            MergeCarSets();
            NoteUnusableCarData();
        }
        const fs::path gameFolder = assets_ ? assets_->GetGameFolder() : fs::path();
        for (const SavedCarFields& fields : carFields)
            cars.push_back(BuildSavedCar(
                fields, [this](int id) { return FindModel(id); }, gameFolder));
    } catch (const std::exception& e) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadGameToml failed: %s", e.what());
        // The sets need restoring only if the save named some; otherwise nothing was switched.
        // Cars already built sit in the local list and go away with it.
        if (save.carSets && assets_) {
            for (int s = 0; s < static_cast<int>(defs.size()); ++s)
                if (!IsBuiltInCarSetOf(defs[s], game))
                    assets_->SetCarSetEnabled(s, setsBefore[static_cast<std::size_t>(s)]);
            // Merging can throw here as well. Caught on the spot, it cannot escape from the
            // handler, and the caller still gets false.
            try {
                MergeCarSets();
                NoteUnusableCarData();
            } catch (const std::exception& again) {
                SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "LoadGameToml: car sets not restored: %s",
                            again.what());
            }
        }
        return false;
    }

    // From here on nothing in the file can fail the load.
    SetPlayerName(save.name);
    SetSaveName(save.saveName);
    bankroll_ = save.bankroll;
    // Keeps the low 32 bits: 4294967301, which is 2 to the power of 32 plus 5, becomes 5.
    SetElapsedTicks(static_cast<std::int32_t>(static_cast<std::uint32_t>(save.elapsedTicks)));
    SetTrackVariant(save.trackVariant);

    reputation_.Reset();
    kingQualified_ = false;
    if (save.reputation) {
        reputation_ = *save.reputation;
        kingQualified_ = save.kingQualified;
    }

    ownedCars_ = std::move(cars);
    // Cleared first because neither branch below assigns when no cars are owned, and the old car
    // would otherwise stay current.
    currentCar_.reset();
    // The current car shares the object in ownedCars_ and is no copy. An index out of range falls
    // back to the first car: with two cars, 0 and 1 are taken as they are, while 2 or -1 gives the
    // first.
    if (save.currentCar >= 0 && save.currentCar < static_cast<int>(ownedCars_.size()))
        currentCar_ = ownedCars_[static_cast<std::size_t>(save.currentCar)];
    else if (!ownedCars_.empty())
        currentCar_ = ownedCars_.front();

    spareTires_ = std::move(save.tires);
    spareTransmissions_ = std::move(save.transmissions);
    spareManifolds_ = std::move(save.manifolds);
    spareCarburetors_ = std::move(save.carburetors);
    spareEngines_ = std::move(save.engines);
    spareExhausts_ = std::move(save.exhausts);
    spareMufflers_ = std::move(save.mufflers);
    spareDifferentials_ = std::move(save.differentials);

    if (save.hasPool) {
        lastChallenger_ = save.lastChallenger;
        std::vector<RacerEntry>& entries = racerPool_->GetEntries();
        // Stops at the shorter of the two lists: surplus rows are dropped, and entries without a
        // row keep their values.
        for (std::size_t j = 0; j < save.racers.size() && j < entries.size(); ++j) {
            const std::vector<std::int64_t>& v = save.racers[j];
            if (v.size() < 8)
                continue;
            RacerEntry& e = entries[j];
            e.driver = static_cast<std::int32_t>(v[0]);
            e.car_spec = static_cast<std::int32_t>(v[1]);
            // The cast wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
            e.state = static_cast<std::uint8_t>(v[2]);
            e.paint = static_cast<std::uint8_t>(v[3]);
            e.flags = static_cast<std::uint8_t>(v[4]);
            // Tested against zero at full width, so 256 counts as 1 although its low byte is zero.
            e.recarred = v[5] != 0 ? 1 : 0;
            e.races = static_cast<std::uint8_t>(v[6]);
            e.wins = static_cast<std::uint8_t>(v[7]);
        }
    }

    // The opponents and the classified cars follow from what was loaded; should making them
    // fail, the loaded game stands as loaded rather than half undone.
    try {
        // Needs the pool entries and merged tables already in place, since it gives the roster's
        // opponents the cars their loaded entries name.
        BindPoolOpponents();
        RestoreKnownOpponents(save.known);
        GenerateClassifiedCars();
    } catch (const std::exception& e) {
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "LoadGameToml: opponents or classifieds not rebuilt: %s",
                    e.what());
    }

    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadGameToml: loaded '%s', bankroll=%d, %d owned car(s)",
                playerName_.c_str(), bankroll_, static_cast<int>(ownedCars_.size()));
    return true;
}
