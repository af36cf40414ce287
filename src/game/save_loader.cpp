/*
 * Reads the games' binary save, whose numbers are big-endian, and turns it into a running game.
 * LoadSaveGame takes the bytes from disk, and ParseSaveFile cuts them into plain records by moving
 * one offset through cars and part lists, throwing SaveLoadError when the data runs out. The cars
 * are then rebuilt from those records, and only after that are the contents of State replaced.
 * Part codes are translated late, by RebuildSavedCar for fitted parts and FileSavedSparePart for
 * spares. Callers of LoadSaveGame see a failure as false and a log line, while ReadSaveFile and
 * the parsing functions throw.
 */
#include "game/save_loader.h"

#include "data/AssetManager.h"
#include "data/GameDataFile.h"
#include "game/Car.h"
#include "game/CarSets.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "game/TomlSave.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// The order is that of the part links in a car record, so these values index both the links and
// LoadedCarRecord::parts. Reordering them would fit parts into the wrong places.
enum Slot { kSlotGearbox, kSlotEngine, kSlotManifold, kSlotCarb1, kSlotCarb2, kSlotCarb3, kSlotTires };

// High byte first: 0x12 0x34 gives 0x1234. Neither this nor Be32 checks bounds, so the caller must
// have made sure that the bytes exist.
std::uint32_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 8) | b[at + 1];
}

std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}

// Narrowing to 16 bits before widening brings the sign back: the bytes FF FE read as 65534 and
// come out as -2.
std::int32_t SignedBe16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(Be16(b, at)));
}

// Game 2: the model id of each of the game's own car specs, the way the car sets are merged.
std::vector<std::int32_t> OwnModelIds(AssetManager& assets) {
    const GameId game = assets.GetGame();
    const auto& data = assets.GetCurrentDataFile();
    const std::vector<VlCarSpecEntry> specs = game == kGame2 ? ReadVl2CarSpecs(data) : ReadCarSpecs(data);
    const std::vector<CarSpriteRefs> refs = ReadCarSpriteRefs(data, game);
    const int set = BuiltInCarSetIndex(game);
    std::vector<std::int32_t> ids;
    // One id is pushed per spec, -1 where there is no model or picture, so that a saved spec index
    // can be used on this list directly. Set 3 with body 120 would give 3120.
    for (std::size_t k = 0; k < specs.size(); ++k) {
        const bool named = specs[k].HasModel() && k < refs.size() && refs[k].body >= 0;
        ids.push_back(named ? set * 1000 + refs[k].body : -1);
    }
    return ids;
}

// The spare list a part code is filed into (as `FileSavedSparePart` files it), or nothing.
std::optional<const char*> SpareListOf(const SavedPartRecord& record) {
    // Kind and picture are only scratch here; the answer is which lookup accepts the code. The
    // lookups must run in the same order as in FileSavedSparePart, or a part could be counted
    // against one list and filed into another.
    int kind = 0;
    int picture = 0;
    if (SaveCodeToEngine(record.code, kind, picture))
        return "engines";
    if (SaveCodeToTransmission(record.code, kind))
        return "transmissions";
    if (SaveCodeToCarburetor(record.code, kind))
        return "carburetors";
    if (SaveCodeToManifold(record.code, kind))
        return "manifolds";
    if (SaveCodeToTires(record.code, kind))
        return "tires";
    return std::nullopt;
}

// Throws `SaveLoadError` when the spare parts fill a list past what a game holds.
void CheckSpareCounts(const std::vector<SavedPartRecord>& parts) {
    // Codes that no lookup accepts are not counted, since they are dropped later instead of filed.
    // The limit holds for each list by itself: 64 spare engines and 64 spare tires pass, while 65
    // engines are refused.
    std::map<std::string, std::size_t> counts;
    for (const SavedPartRecord& record : parts)
        if (const auto list = SpareListOf(record))
            ++counts[*list];
    for (const auto& [list, count] : counts)
        if (std::string error =
                CountAboveLimit("the save", count, kMaxSparePartsPerList, ("spare " + list).c_str());
            !error.empty())
            throw SaveLoadError(error);
}

} // namespace

// Reads records until one has a zero link, and leaves the offset just past the last one. At least
// one record is read, so call it only where a list is known to be present.
std::vector<SavedPartRecord> ReadSavedParts(const std::vector<std::uint8_t>& bytes, std::size_t& offset) {
    std::vector<SavedPartRecord> parts;
    for (;;) {
        // The offset is compared with the size first because the subtraction is unsigned and would
        // wrap to a huge number if the offset were already past the end.
        if (offset > bytes.size() || bytes.size() - offset < kOwnSavePartBytes)
            throw SaveLoadError("part list ran past end of file");
        SavedPartRecord part;
        part.cost = Be16(bytes, offset);
        part.wear = Be16(bytes, offset + 2);
        part.code = bytes[offset + 5];
        // The link only tells whether another record follows. Its value is not used as a position,
        // because the records lie one after another in the file.
        const std::uint32_t link = Be32(bytes, offset + 6);
        parts.push_back(part);
        offset += kOwnSavePartBytes;
        if (link == 0)
            return parts;
    }
}

// Reads the fixed part of a car and then its part lists, which follow it in slot order. On return
// the offset stands at whatever comes after the car, so cars must be read in file order.
LoadedCarRecord ReadSavedCar(const std::vector<std::uint8_t>& bytes, std::size_t& offset) {
    if (offset > bytes.size() || bytes.size() - offset < kOwnSaveCarBytes)
        throw SaveLoadError("car record ran past end of file");
    LoadedCarRecord car;
    const std::size_t at = offset;
    car.value = Be16(bytes, at);
    car.spec_index = bytes[at + 3];
    car.paint = bytes[at + 4];
    for (std::size_t i = 0; i < car.unused34.size(); ++i)
        car.unused34[i] = bytes[at + 34 + i];
    car.unused42 = bytes[at + 42];
    car.tune = bytes[at + 43];
    car.fuel = bytes[at + 45];
    car.flags = bytes[at + 46];
    offset += kOwnSaveCarBytes;
    // The links are read relative to `at`, since `offset` moves on with each list. Slot 2, for
    // example, has its link at 6 + 4 * 2 = 14 bytes into the record. A zero link means that the
    // slot has no list in the file, and its vector stays empty.
    for (int slot = 0; slot < kOwnSaveSlots; ++slot)
        if (Be32(bytes, at + 6 + 4 * static_cast<std::size_t>(slot)) != 0)
            car.parts[static_cast<std::size_t>(slot)] = ReadSavedParts(bytes, offset);
    return car;
}

LoadedSave ParseSaveFile(const std::vector<std::uint8_t>& bytes) {
    const std::size_t n = bytes.size();
    // The header reads below use fixed positions with no further bounds check, so they depend on
    // this minimum size.
    if (n <= kMinOwnSaveBytes)
        throw SaveLoadError("file too small to be a valid save");
    LoadedSave save;
    // The name takes up to 14 bytes and may fill them all without a closing zero, hence both
    // conditions.
    for (std::size_t i = 0; i < 14 && bytes[i] != 0; ++i)
        save.name += static_cast<char>(bytes[i]);
    save.bankroll = Be32(bytes, 16);
    save.car_count = Be16(bytes, 34);
    // The bankroll is a signed number in the game; a larger one would turn negative here.
    if (save.bankroll > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        throw SaveLoadError("bankroll is out of range: " + std::to_string(save.bankroll));
    if (std::string error = CountAboveLimit("the save", save.car_count, kMaxOwnedCars, "cars"); !error.empty())
        throw SaveLoadError(error);

    // Cars start at byte 46, and the first one is the current car. Their lengths vary with their
    // part lists, so the place of a later car is known only once those before it have been read.
    std::size_t offset = 46;
    if (save.car_count > 0) {
        save.has_current_car = true;
        save.current_car = ReadSavedCar(bytes, offset);
    }
    for (std::uint32_t i = 1; i < save.car_count; ++i)
        save.further_cars.push_back(ReadSavedCar(bytes, offset));
    // The closing block is found from the end of the file, because what comes before it varies in
    // length. Spare parts have no count or flag of their own: they are present when bytes remain
    // between the last car and this block.
    const std::size_t stats = n - kOwnSaveStatsBytes;
    if (offset < stats)
        save.spare_parts = ReadSavedParts(bytes, offset);

    save.races_completed = SignedBe16(bytes, stats);
    save.road_rep = SignedBe16(bytes, stats + 2);
    save.drag_rep = SignedBe16(bytes, stats + 4);
    save.king_flag = Be16(bytes, stats + 6) != 0;
    // Entries are 8 bytes apart: entry 0 has its spec at stats + 9 and its known mark at stats +
    // 11, entry 1 at stats + 17 and stats + 19. Only a mark of exactly 1 counts as known.
    for (std::size_t k = 0; k < kOwnSaveOpponents; ++k) {
        save.pool_specs[k] = bytes[stats + 9 + 8 * k];
        save.known[k] = bytes[stats + 9 + 8 * k + 2] == 1;
    }
    save.elapsed_ticks = Be32(bytes, stats + 184);
    save.track_variant = SignedBe16(bytes, stats + 188);
    return save;
}

LoadedSave ReadSaveFile(const fs::path& path) {
    const std::optional<std::string> text = ReadFileUpTo(path, kMaxOwnSaveBytes);
    if (!text)
        throw SaveLoadError("could not open save file: " + path.string());
    // ReadFileUpTo returns at most one byte more than the limit, so a larger size here means that
    // the file was too long and the text is cut off.
    if (text->size() > kMaxOwnSaveBytes)
        throw SaveLoadError("file too large to be a valid save");
    return ParseSaveFile(std::vector<std::uint8_t>(text->begin(), text->end()));
}

std::shared_ptr<Car> RebuildSavedCar(const LoadedCarRecord& record, const OwnSaveModelLookup& findModel,
                                     const std::vector<VlCarSpecEntry>& ownSpecs,
                                     const std::vector<std::int32_t>& ownModelIds) {
    const int i = record.spec_index;
    int modelId = kGame1BodyPictures[0];
    bool known = false;
    if (ownModelIds.empty()) {
        known = i >= 0 && i < static_cast<int>(kGame1BodyPictures.size());
        if (known)
            modelId = kGame1BodyPictures[static_cast<std::size_t>(i)];
    } else {
        known = i >= 0 && i < static_cast<int>(ownModelIds.size()) &&
                ownModelIds[static_cast<std::size_t>(i)] >= 0;
        if (known) {
            modelId = ownModelIds[static_cast<std::size_t>(i)];
        } else {
            const auto first =
                std::find_if(ownModelIds.begin(), ownModelIds.end(), [](int id) { return id >= 0; });
            if (first != ownModelIds.end())
                modelId = *first;
        }
    }
    if (!known)
        SDL_LogInfo(
            SDL_LOG_CATEGORY_APPLICATION,
            "LoadSaveGame: car spec index %d has no known lib.p asset (King's car or out of range), using a "
            "placeholder model",
            i);

    const CarModel model = findModel(modelId);
    std::shared_ptr<Car> car = MakeCarFromModel(model);
    if (i >= 0 && i < static_cast<int>(ownSpecs.size()))
        car->SetWeightClass(ownSpecs[static_cast<std::size_t>(i)].raw[2]);
    car->SetColor(record.paint);
    car->SetRoofChopped(RoofChoppedFromFlags(record.flags));
    car->SetBumpersStripped(AreBumpersStripped(record.flags));
    car->SetDecal(DecalFromFlags(record.flags));
    // The file stores the tune as an offset from 8, so a stored 0 becomes level 8.
    car->SetTuneLevel(record.tune + 8);
    car->SetFuelTenths(record.fuel);

    const int maker = model.maker;
    for (int slot = 0; slot < kOwnSaveSlots; ++slot) {
        // An empty list leaves the slot as MakeCarFromModel made it. Where a list holds several
        // records, only the first is fitted.
        const std::vector<SavedPartRecord>& list = record.parts[static_cast<std::size_t>(slot)];
        if (list.empty())
            continue;
        const SavedPartRecord& first = list.front();
        const int wear = static_cast<int>(first.wear);
        const int cost = static_cast<int>(first.cost);
        switch (slot) {
        case kSlotGearbox: {
            int kind = 12;
            SaveCodeToTransmission(first.code, kind);
            Part part = MakeTransmissionPart(kind);
            part.wear = wear;
            part.cost = cost;
            car->SetGearbox(part);
            break;
        }
        case kSlotEngine: {
            int type = 0;
            int picture = 290;
            // An engine code that is not recognised still gives the car an engine, built from a
            // plain part that keeps the saved wear and cost.
            if (SaveCodeToEngine(first.code, type, picture))
                car->SetEngine(EnginePart(type, wear, cost, maker, picture));
            else
                car->SetEngineFromPart(Part(wear, cost, maker, 290, 12));
            break;
        }
        case kSlotManifold: {
            int kind = 0;
            SaveCodeToManifold(first.code, kind);
            Part part = MakeManifoldPart(kind, maker);
            part.cost = cost;
            car->SetManifold(part);
            break;
        }
        case kSlotTires: {
            int kind = 0;
            SaveCodeToTires(first.code, kind);
            car->FitTires(kind, wear, cost);
            break;
        }
        default: {
            int kind = 1;
            SaveCodeToCarburetor(first.code, kind);
            Part part = MakeCarburetorPart(kind);
            part.cost = cost;
            // Carburettor slots become mount numbers counted from 0: kSlotCarb2 is 4 and
            // kSlotCarb1 is 3, which gives mount 1.
            car->InstallCarburetor(slot - kSlotCarb1, part);
            break;
        }
        }
    }
    // The saved value is set last, so it stands whatever the fitting of parts above did to it.
    car->SetValue(static_cast<int>(record.value));
    return car;
}

// Translates the code, builds the part and adds it to the matching spare list of the state. It
// returns false and adds nothing for an unknown code, which lets the caller count the part as
// dropped. It checks no limit itself; CheckSpareCounts has to run beforehand.
bool FileSavedSparePart(State& state, const SavedPartRecord& record) {
    const int wear = static_cast<int>(record.wear);
    const int cost = static_cast<int>(record.cost);
    int kind = 0;
    int picture = 0;
    if (SaveCodeToEngine(record.code, kind, picture)) {
        EnginePart engine(kind, wear, cost, kMakerAny, picture);
        engine.vendor = engine.GetVendor();
        state.AddSpareEngine(engine);
    } else if (SaveCodeToTransmission(record.code, kind)) {
        Part part = MakeTransmissionPart(kind);
        part.wear = wear;
        part.cost = cost;
        state.AddSpareTransmission(part);
    } else if (SaveCodeToCarburetor(record.code, kind)) {
        Part part = MakeCarburetorPart(kind);
        part.wear = wear;
        part.cost = cost;
        state.AddSpareCarburetor(part);
    } else if (SaveCodeToManifold(record.code, kind)) {
        // The file names no maker for a spare manifold.
        Part part = MakeManifoldPart(kind, kMakerAny);
        part.wear = wear;
        part.cost = cost;
        state.AddSpareManifold(part);
    } else if (SaveCodeToTires(record.code, kind)) {
        state.AddSpareTires(Part(wear, cost, kMakerAny, TirePictureId(kind), kind));
    } else {
        return false;
    }
    return true;
}

// Does the same reading as ReadSaveFile, but turns each failure into a log line and false, as
// callers of this function expect no exception. Parsing and all changes to the state are left to
// the overload that takes bytes.
bool LoadSaveGame(State& state, const fs::path& path) {
    std::optional<std::string> text;
    try {
        text = ReadFileUpTo(path, kMaxOwnSaveBytes);
    } catch (const std::exception& e) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadSaveGame failed: %s", e.what());
        return false;
    }
    if (!text) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadSaveGame failed: could not open save file: %s",
                    path.string().c_str());
        return false;
    }
    if (text->size() > kMaxOwnSaveBytes) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadSaveGame failed: file too large to be a valid save");
        return false;
    }
    return LoadSaveGame(state, std::vector<std::uint8_t>(text->begin(), text->end()));
}

bool LoadSaveGame(State& state, const std::vector<std::uint8_t>& bytes) {
    try {
        const LoadedSave save = ParseSaveFile(bytes);
        // This must come before the first change to the state, because a list that is too long
        // throws.
        CheckSpareCounts(save.spare_parts);
        AssetManager* assets = state.GetAssetManager();
        const bool game2 = assets && assets->GetGame() == kGame2;
        const std::vector<std::int32_t> ownModelIds =
            game2 ? OwnModelIds(*assets) : std::vector<std::int32_t>{};
        const auto findModel = [&state](int id) { return state.FindModel(id); };

        // The cars are rebuilt before anything of the game changes, so a failure there leaves
        // the game as it was. Everything after them works on records already read.
        std::vector<std::shared_ptr<Car>> cars;
        // The current car goes in first, which is what lets the front of the owned cars be made
        // the current one further down.
        if (save.has_current_car)
            cars.push_back(RebuildSavedCar(save.current_car, findModel, state.GetOwnCarSpecs(), ownModelIds));
        for (const LoadedCarRecord& record : save.further_cars)
            cars.push_back(RebuildSavedCar(record, findModel, state.GetOwnCarSpecs(), ownModelIds));

        state.SetBankroll(static_cast<std::int32_t>(save.bankroll));
        state.SetElapsedTicks(static_cast<std::int32_t>(save.elapsed_ticks));
        state.SetTrackVariant(save.track_variant);

        // Whatever the previous game owned is emptied first, since the cars and spares below are
        // added to the lists and would otherwise join the old ones. Under-car spares are only
        // cleared: no code in this format is filed into them.
        state.GetOwnedCars().clear();
        state.SetCurrentCar(nullptr);
        state.GetSpareTires().clear();
        state.GetSpareTransmissions().clear();
        state.GetSpareManifolds().clear();
        state.GetSpareCarburetors().clear();
        state.GetSpareEngines().clear();
        for (int category : {kPartExhaust, kPartMuffler, kPartDifferential})
            state.GetUnderCarSpares(category).clear();
        state.RestoreKnownOpponents({});

        for (std::shared_ptr<Car>& car : cars)
            state.AddOwnedCar(std::move(car));
        if (!state.GetOwnedCars().empty())
            state.SetCurrentCar(state.GetOwnedCars().front());

        std::size_t dropped = 0;
        for (const SavedPartRecord& record : save.spare_parts)
            if (!FileSavedSparePart(state, record))
                ++dropped;

        RacerPool& pool = state.GetRacerPool();
        // All specs are set before the next loop looks up opponents, because that lookup works
        // from the pool entry. The size test keeps the direct access to the entries within the
        // vector.
        for (int k = 0; k < RacerPool::kEntries; ++k) {
            pool.SetEntrySpec(k, static_cast<int>(save.pool_specs[static_cast<std::size_t>(k)]));
            if (k < static_cast<int>(pool.GetEntries().size()))
                pool.GetEntries()[static_cast<std::size_t>(k)].state = 0;
        }
        // The known opponents were emptied above, so after this loop only those marked in the file
        // are known. An entry for which no opponent is found is skipped.
        for (int k = 0; k < RacerPool::kEntries && k < static_cast<int>(pool.GetEntries().size()); ++k) {
            if (!save.known[static_cast<std::size_t>(k)])
                continue;
            if (Opponent* opponent =
                    state.GetOpponentForPoolEntry(pool.GetEntries()[static_cast<std::size_t>(k)]))
                state.MarkOpponentKnown(*opponent);
        }

        Reputation& rep = state.GetReputation();
        rep.Reset();
        rep.races_completed = save.races_completed;
        rep.road_rep = save.road_rep;
        rep.drag_rep = save.drag_rep;
        rep.last_race_won = save.king_flag;
        state.SetKingQualified(save.king_flag);

        // Trailing spaces are cut off, so "JO  " becomes "JO". A name with nothing left does not
        // replace the player name that the state already has.
        std::string name = save.name;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (!name.empty())
            state.SetPlayerName(name);
        state.SetSaveName("");

        SDL_LogInfo(
            SDL_LOG_CATEGORY_APPLICATION,
            "LoadSaveGame: loaded '%s', bankroll=%d, %d owned car(s), %zu spare part(s), %zu with an unknown "
            "part code dropped",
            name.c_str(), state.GetBankroll(), static_cast<int>(state.GetOwnedCars().size()),
            save.spare_parts.size(), dropped);
        return true;
    } catch (const std::exception& e) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "LoadSaveGame failed: %s", e.what());
        return false;
    }
}
