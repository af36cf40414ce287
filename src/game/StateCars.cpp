// The player's cars and spare parts, the classified cars and the merged car tables.
#include "data/AssetManager.h"
#include "data/DosArtMode.h"
#include "data/GameDataFile.h"
#include "game/Car.h"
#include "game/CarCatalog.h"
#include "game/CarSets.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "ui/SettingsDialog.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <random>

// Builds the car tables the rest of the game draws on, and keeps the lists of cars and spares the
// player owns or can buy. MergeCarSets fills mergedSpecs_ and mergedModelIds_ side by side, so one
// index names a car's spec in the first and its model id in the second; GenerateClassifiedCars and
// MakeCarForSpec rely on that pairing. A start and a new game both merge first, then reset the
// roster, bind the pool's opponents and make the classified cars, since each step reads what the
// merge left. The spare-part methods work on one list per category and report by their result
// whether something was taken out.
void State::ReadOwnCarSpecs(bool game2) {
    const std::vector<unsigned char>& data = assets_->GetCurrentDataFile();
    ownSpecs_ = game2 ? ReadVl2CarSpecs(data) : ReadCarSpecs(data);
}

void State::SetUpCarsAndOpponents() {
    // A start that fails keeps no car of the one before it.
    ownedCars_.clear();
    currentCar_.reset();
    MergeCarSets();
    // Runs straight after the merge because it reads the model ids and the unusable sets the merge
    // has just recorded; it may throw, and then neither roster nor cars are made.
    TellUnusableCarData();
    // The lookup goes through FindModel rather than the catalogue itself, so a lookup set by a
    // test reaches the roster too.
    roster_->Reset([this](int id) { return FindModel(id); });
    BindPoolOpponents();

    // Until a game is started or loaded the player owns one car of every model.
    for (std::int32_t id : mergedModelIds_)
        if (id >= 0)
            ownedCars_.push_back(roster_->MakeOpponentCar(FindModel(id)));
    GenerateClassifiedCars();
    // No car at all means the game's data names no model: the start fails here.
    currentCar_ = ownedCars_.at(0);
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Current car tires: %d", currentCar_->GetTires().picture_id);
}

// Throws only when two things hold together: no merged spec has a model, and the running game's
// own set is among the unusable ones. If another enabled set gave a car, the start goes on and the
// own set's loss is merely noted.
void State::TellUnusableCarData() {
    const GameId game = assets_->GetGame();
    // Also true for an empty table, which is what the merge leaves when no set added a car.
    const bool noCar =
        std::none_of(mergedModelIds_.begin(), mergedModelIds_.end(), [](std::int32_t id) { return id >= 0; });
    for (const auto& [set, why] : unusableCarData_)
        if (noCar && set == BuiltInCarSetIndex(game))
            throw AssetLoadError(assets_->DescribeUnusableDataFile(game, why));
    NoteUnusableCarData();
}

void State::NoteUnusableCarData() {
    for (const auto& [set, why] : unusableCarData_) {
        const CarSetDef& def = GetCarSetDefs()[static_cast<std::size_t>(set)];
        assets_->NoteDataFileLoss(def.game, why, def.name + " car set");
    }
}

// The callback holds only a weak pointer to the handle, and this state is the handle's one owner.
// A second start replaces the handle, so a callback registered earlier finds it expired and does
// nothing.
void State::RegisterOwnedCarsRefresh() {
    refreshHandle_ = std::make_shared<State*>(this);
    SetSettingsOwnedCarsRefresh([handle = std::weak_ptr<State*>(refreshHandle_)] {
        const std::shared_ptr<State*> state = handle.lock();
        if (!state)
            return;
        // Setting the weight class again computes the rating under the rules now in force.
        for (const std::shared_ptr<Car>& car : (*state)->ownedCars_)
            if (car)
                car->SetWeightClass(car->GetWeightClass());
    });
}

// Leaves the player with no car and no spares, unlike the start, which hands out one of every
// model. The car sets are merged again because the enabled ones may differ from those at the last
// merge. Bankroll and player name are not touched.
void State::NewGame() {
    // With no save name, GetSaveName falls back to the player's name.
    saveName_.clear();
    MergeCarSets();
    // Only notes the losses: the throwing check belongs to the start, so a new game is not ended
    // by it.
    NoteUnusableCarData();
    roster_->Reset([this](int id) { return FindModel(id); });
    BindPoolOpponents();
    GenerateClassifiedCars();

    ownedCars_.clear();
    currentCar_.reset();
    spareTires_.clear();
    spareTransmissions_.clear();
    spareManifolds_.clear();
    spareCarburetors_.clear();
    spareEngines_.clear();
    spareExhausts_.clear();
    spareMufflers_.clear();
    spareDifferentials_.clear();

    jailed_ = false;
    kingQualified_ = false;
    callListFlag_ = false;
    // A second game in one run starts from a fresh calendar and record too.
    reputation_.Reset();
    elapsedTicks_ = 0;
    clockRemainder_ = 0;
    lastChallenger_ = -1;

    SetTrackVariant(std::uniform_int_distribution<int>(0, 9)(GetRandomEngine()));
    // Drawn from 1 upwards, so a started game never has the seed 0 that the field holds before.
    gameSeed_ = std::uniform_int_distribution<std::uint32_t>(1, std::numeric_limits<std::uint32_t>::max())(
        GetRandomEngine());
}

// With 30 tenths in the tank, burning 45 gives -15, which is raised to 0.
void State::BurnFuel(int tenths) {
    if (currentCar_)
        currentCar_->SetFuelTenths(std::max(currentCar_->GetFuelTenths() - tenths, 0));
}

// Finds the car by pointer, so an identical car that is another object is not taken. The current
// car is left as it is: a caller removing that one must choose its successor, as ScrapCurrentCar
// does.
bool State::RemoveOwnedCar(const std::shared_ptr<Car>& car) {
    auto it = std::find(ownedCars_.begin(), ownedCars_.end(), car);
    if (it == ownedCars_.end())
        return false;
    ownedCars_.erase(it);
    return true;
}

void State::ScrapCurrentCar() {
    if (!currentCar_)
        return;
    // This copy keeps the car alive after the list and currentCar_ have let go of it, as its name
    // is still needed for the log.
    const std::shared_ptr<Car> lost = currentCar_;
    RemoveOwnedCar(lost);
    // The front of the list is read after the removal, so it cannot be the lost car unless the
    // list held it twice.
    currentCar_ = ownedCars_.empty() ? nullptr : ownedCars_.front();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "State::ScrapCurrentCar - lost %s, %zu car(s) left",
                lost->GetModelRef().name.c_str(), ownedCars_.size());
}

// Exhausts, mufflers and differentials do not count as a way out, so a player holding only those
// can still lose. The money limit is strict: $399 loses, $400 does not.
bool State::IsOutOfDough() const {
    return !currentCar_ && ownedCars_.empty() && spareTires_.empty() && spareTransmissions_.empty() &&
           spareManifolds_.empty() && spareCarburetors_.empty() && spareEngines_.empty() && bankroll_ < 400;
}

// Returns the state's own list, so changes to it take effect at once. An unrelated category also
// yields the exhausts; RemoveSpareAt and TakeSpare therefore pass on only the three under-car
// categories.
std::vector<Part>& State::GetUnderCarSpares(int category) {
    if (category == kPartMuffler)
        return spareMufflers_;
    if (category == kPartDifferential)
        return spareDifferentials_;
    return spareExhausts_;
}

bool State::RemoveSpareAt(int category, int index) {
    if (index < 0)
        return false;
    // Negative indexes are turned away before this cast, which would make -1 the largest size_t.
    const auto at = static_cast<std::size_t>(index);
    switch (category) {
    case kPartEngine:
        return EraseSpareAt(spareEngines_, at);
    case kPartTransmission:
        return EraseSpareAt(spareTransmissions_, at);
    case kPartCarburetor:
        return EraseSpareAt(spareCarburetors_, at);
    case kPartManifold:
        return EraseSpareAt(spareManifolds_, at);
    case kPartTires:
        return EraseSpareAt(spareTires_, at);
    case kPartExhaust:
    case kPartMuffler:
    case kPartDifferential:
        return EraseSpareAt(GetUnderCarSpares(category), at);
    default:
        return false;
    }
}

namespace {

// Takes out one part at most, the earliest in the list; the others keep their order, so indexes
// after it drop by one.
bool RemoveFirstOfKind(std::vector<Part>& list, int kind) {
    auto it = std::find_if(list.begin(), list.end(), [kind](const Part& p) { return IsPartOfType(p, kind); });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

bool State::RemoveSpareEngineOfType(int type) {
    auto it = std::find_if(spareEngines_.begin(), spareEngines_.end(),
                           [type](const EnginePart& e) { return IsEngineOfType(e, type); });
    if (it == spareEngines_.end())
        return false;
    spareEngines_.erase(it);
    return true;
}

bool State::RemoveSpareTransmissionOfKind(int kind) {
    return RemoveFirstOfKind(spareTransmissions_, kind);
}

bool State::RemoveSpareManifoldOfKind(int kind) {
    return RemoveFirstOfKind(spareManifolds_, kind);
}

bool State::RemoveSpareCarburetorOfKind(int kind) {
    return RemoveFirstOfKind(spareCarburetors_, kind);
}

namespace {

// The part is read only before the erase, so it may even refer to an element of this list; after
// the erase such a reference no longer names the same part.
template <typename T> bool TakeFirstEqual(std::vector<T>& list, const T& part) {
    auto it = std::find(list.begin(), list.end(), part);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

bool State::TakeSpare(int category, const Part& part) {
    switch (category) {
    case kPartTransmission:
        return TakeFirstEqual(spareTransmissions_, part);
    case kPartCarburetor:
        return TakeFirstEqual(spareCarburetors_, part);
    case kPartManifold:
        return TakeFirstEqual(spareManifolds_, part);
    case kPartTires:
        return TakeFirstEqual(spareTires_, part);
    case kPartExhaust:
    case kPartMuffler:
    case kPartDifferential:
        return TakeFirstEqual(GetUnderCarSpares(category), part);
    // Engines end up here as well, because their list holds EnginePart and not Part.
    default:
        return false;
    }
}

bool State::TakeSpareEngine(const EnginePart& engine) {
    return TakeFirstEqual(spareEngines_, engine);
}

void State::GenerateClassifiedCars() {
    classifiedCars_.clear();
    // Counts up on each call, even when no car comes out of it, so a changed number means the list
    // was made anew.
    ++classifiedsEdition_;
    for (std::size_t i = 0; i < mergedSpecs_.size() && i < mergedModelIds_.size(); ++i) {
        const std::int32_t id = mergedModelIds_[i];
        // A spec without a model, or a model without ad text, gets no classified car; the list can
        // be shorter than the merged tables, and its indexes are not spec indexes.
        if (id < 0 || GetCarMetadata(*catalog_, id).ad.text.empty())
            continue;
        const CarModel model = FindModel(id);
        std::shared_ptr<Car> car = roster_->MakeOpponentCar(model);
        // Chopped roof, stripped bumpers and decal are cleared, so whatever MakeOpponentCar chose
        // for these does not show on a car for sale.
        car->SetRoofChopped(false);
        car->SetBumpersStripped(false);
        car->SetDecal(kNoDecal);
        ApplyCarSpec(car, mergedSpecs_[i], model.maker);
        classifiedCars_.push_back(std::move(car));
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Generated %zu classified cars", classifiedCars_.size());
}

// The index is a row of the merged tables, not a model id. Both table lengths are checked, as
// SetMergedTablesForTesting can set them apart.
std::shared_ptr<Car> State::MakeCarForSpec(int index) {
    if (index < 0 || index >= static_cast<int>(mergedSpecs_.size()) ||
        index >= static_cast<int>(mergedModelIds_.size()) || mergedModelIds_[index] < 0)
        return nullptr;
    const CarModel model = FindModel(mergedModelIds_[index]);
    std::shared_ptr<Car> car = MakeCarFromModel(model);
    if (car)
        ApplyCarSpec(car, mergedSpecs_[index], model.maker);
    return car;
}

CarModel State::FindModel(int id) const {
    if (modelLookup_)
        return modelLookup_(id);
    return catalog_->FindModel(id);
}

void State::SetMergedTablesForTesting(std::vector<VlCarSpecEntry> specs, std::vector<std::int32_t> modelIds,
                                      std::vector<VlDriverData> drivers) {
    mergedSpecs_ = std::move(specs);
    mergedModelIds_ = std::move(modelIds);
    mergedDrivers_ = std::move(drivers);
    // Drivers given by a test get the names "Driver 0", "Driver 1" and so on, and all count as set
    // 0. The racer pool is not rebuilt here.
    mergedDriverNames_.clear();
    for (std::size_t i = 0; i < mergedDrivers_.size(); ++i)
        mergedDriverNames_.push_back("Driver " + std::to_string(i));
    mergedDriverSets_.assign(mergedDrivers_.size(), 0);
    roster_->SetDrivers(mergedDrivers_, mergedDriverNames_, mergedDriverSets_);
}

void State::MergeCarSets() {
    const auto& defs = GetCarSetDefs();
    const GameId game = assets_ ? assets_->GetGame() : kGame1;
    const int own = BuiltInCarSetIndex(game);
    // The game's own set takes part whether or not it is enabled, and comes first, so its rows
    // have the lowest indexes whatever other sets are on.
    std::vector<int> sets{own};
    for (int s = 0; s < static_cast<int>(defs.size()); ++s)
        if (s != own && assets_ && assets_->IsCarSetEnabled(s))
            sets.push_back(s);

    mergedSpecs_.clear();
    mergedModelIds_.clear();
    mergedDrivers_.clear();
    mergedDriverNames_.clear();
    mergedDriverSets_.clear();
    unusableCarData_.clear();

    for (const int s : sets) {
        const CarSetDef& d = defs[s];
        const bool builtIn = d.zip.empty();
        const bool game2Set = builtIn && d.game == kGame2;
        std::vector<VlCarSpecEntry> specs;
        std::vector<CarSpriteRefs> refs;
        int added = 0;
        std::vector<unsigned char> noData;
        // Cars whose data file names a body picture outside the set's library are left out, and
        // told by that file: the damage is in the file, not in the library it points into.
        CarsOutsideLibrary outside;
        std::size_t pictures = 0;
        std::string library;
        if (builtIn) {
            const std::vector<unsigned char>& data = assets_ ? assets_->GetDataFile(d.game) : noData;
            // Set 0 shown under the second game's DOS art: its DOS cars then come from data and a
            // picture index of their own, not from the running game's DOS files.
            const bool game1DosCars = s == 0 && IsGame2DosArt() && assets_ && assets_->HasGame1DosCars();
            const bool dosPictures =
                (s == 0 && IsGame1DosArt()) || (game2Set && IsGame2DosArt()) || game1DosCars;
            // A data file the set's readers take no car from is told once, by the file
            // (TellUnusableCarData), rather than car by car as the start asks for its models.
            const std::string unusable =
                assets_ ? AmigaCarDataUnusable(data, d.game, assets_->GetLibrary(d.game).entries.size())
                        : std::string();
            if (!unusable.empty()) {
                // The set's count of added cars stays 0, so none of its specs are merged below;
                // its drivers still can be.
                unusableCarData_.emplace_back(s, unusable);
            } else if (assets_) {
                PictureSizes libP = PictureSizesOf(assets_->GetLibrary(d.game));
                pictures = libP.size();
                library = "lib.p";
                // Counted for lib.p's line alone: the Amiga art draws such a car without its
                // body, and the DOS art draws its body from its own library.
                if (!dosPictures)
                    for (const CarSpriteRefs& car : ReadCarSpriteRefs(data, d.game))
                        if (car.body >= 0 && static_cast<std::size_t>(car.body) < pictures &&
                            assets_->LibPPictureLeftOut(d.game, car.body))
                            libP[static_cast<std::size_t>(car.body)].leftOut = true;
                if (dosPictures) {
                    const std::vector<unsigned char>& dosData =
                        game1DosCars ? assets_->GetGame1HotData() : assets_->GetDosDataFile();
                    const PictureSizes dosSizes =
                        PictureSizesOf(game1DosCars ? assets_->GetGame1Lib2Index() : assets_->GetLib2Index());
                    added = catalog_->AddCarSet(s, data, libP, dosData, &dosSizes, &outside);
                } else {
                    added = catalog_->AddCarSet(s, data, libP, {}, nullptr, &outside);
                }
            }
            specs = game2Set ? ReadVl2CarSpecs(data) : ReadCarSpecs(data);
            refs = ReadCarSpriteRefs(data, d.game);
        } else {
            // No check of assets_ is needed in this branch: sets other than the game's own join
            // the list only when it exists.
            const std::vector<unsigned char>& data = assets_->GetCarSetData(s);
            const PictureSizes sprites = PictureSizesOf(assets_->GetCarSetSpriteIndex(s));
            pictures = sprites.size();
            library = std::filesystem::path(d.picture_library).filename().string();
            added = catalog_->AddSeCars(s, data, sprites, &outside);
            specs = ReadPackedCarSpecs(data);
            refs = ReadExtraSpriteRefs(data);
        }
        if (outside.count > 0)
            assets_->NoteCarSetDataLoss(s, outside.Reason(pictures, library), outside.Loss(d.name));
        if (outside.bodiesLeftOut > 0)
            assets_->NoteLibPLoss(d.game, outside.BodiesLeftOutLoss(d.name));

        // A set that added no car gives no rows at all, rather than a run of rows without a model.
        if (d.has_cars && added > 0) {
            for (std::size_t k = 0; k < specs.size(); ++k) {
                // Every spec of the set is kept, even one without a model, whose id is then -1.
                // Each pass pushes one entry to both tables, which keeps their indexes in step.
                mergedSpecs_.push_back(specs[k]);
                // A car left out for its body picture (told above) names no model, as a spec
                // without one does: no opponent or classified is drawn with an empty car.
                const bool named = specs[k].HasModel() && k < refs.size() && refs[k].body >= 0 &&
                                   static_cast<std::size_t>(refs[k].body) < pictures;
                // The set number makes the id unique across sets: body picture 45 gives 45 in set
                // 0 and 2045 in set 2. Specs that share a body picture share an id.
                mergedModelIds_.push_back(named ? s * 1000 + refs[k].body : -1);
            }
        }
        if (d.has_drivers && builtIn && assets_) {
            const std::vector<unsigned char>& data = assets_->GetDataFile(d.game);
            const std::vector<VlDriverData> drivers = ReadDriverData(data);
            const std::vector<std::string> names =
                game2Set ? ReadVl2DriverNames(data) : ReadDriverNames(data);
            // Stops at the shorter of the two lists, so a driver without a name is not merged.
            for (std::size_t l = 0; l < drivers.size() && l < names.size(); ++l) {
                // Only the game's own set brings its King.
                if (l == 21 && s != own)
                    continue;
                // Skipping entry 21 moves the later drivers of another set down by one, so a
                // merged index is not that set's file index. The own set is merged first and
                // whole, so its drivers keep theirs.
                mergedDrivers_.push_back(drivers[l]);
                mergedDriverNames_.push_back(names[l]);
                mergedDriverSets_.push_back(s);
            }
        }
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Merged tables: %zu car specs, %zu drivers across %zu sets",
                mergedSpecs_.size(), mergedDrivers_.size(), sets.size());
    // Called even when the tables are empty, so the roster does not go on with the drivers of an
    // earlier merge.
    roster_->SetDrivers(mergedDrivers_, mergedDriverNames_, mergedDriverSets_);

    if (!mergedDrivers_.empty() && !mergedSpecs_.empty()) {
        std::vector<std::uint8_t> capabilities(mergedSpecs_.size(), 0);
        for (std::size_t j = 0; j < mergedSpecs_.size() && j < mergedModelIds_.size(); ++j) {
            if (mergedModelIds_[j] < 0)
                continue;
            const CarModel model = FindModel(mergedModelIds_[j]);
            // Bit 0 stands for a body that can be chopped, bit 1 for bumper overlays: a model with
            // both gives 3. Specs without a model keep 0.
            capabilities[j] = static_cast<std::uint8_t>((model.HasChoppedBody() ? 1 : 0) |
                                                        (model.HasBumperOverlays() ? 2 : 0));
        }
        racerPool_->Build(mergedSpecs_, capabilities);
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "RacerPool initialised: %d active opponents",
                    racerPool_->CountActive());
    } else {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Car/driver tables empty (drivers=%zu carspecs=%zu) - pool disabled",
                    mergedDrivers_.size(), mergedSpecs_.size());
    }
}
