// The player's cars and spare parts, the classified cars and the merged car tables.
#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <random>

// The game's own car specs, the merged tables, the roster, the owned and classified cars
// come with the data-file readers and the car catalogue.
void State::ReadOwnCarSpecs(bool) {}

void State::SetUpCarsAndOpponents() {}

void State::NewGame() {
    saveName_.clear();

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
    gameSeed_ = std::uniform_int_distribution<std::uint32_t>(1, std::numeric_limits<std::uint32_t>::max())(
        GetRandomEngine());
}

void State::BurnFuel(int tenths) {
    if (currentCar_)
        currentCar_->SetFuelTenths(std::max(currentCar_->GetFuelTenths() - tenths, 0));
}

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
    const std::shared_ptr<Car> lost = currentCar_;
    RemoveOwnedCar(lost);
    currentCar_ = ownedCars_.empty() ? nullptr : ownedCars_.front();
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "State::ScrapCurrentCar - lost %s, %zu car(s) left",
                lost->GetModelRef().name.c_str(), ownedCars_.size());
}

bool State::IsOutOfDough() const {
    return !currentCar_ && ownedCars_.empty() && spareTires_.empty() && spareTransmissions_.empty() &&
           spareManifolds_.empty() && spareCarburetors_.empty() && spareEngines_.empty() && bankroll_ < 400;
}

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
    return CarModel{};
}

void State::SetMergedTablesForTesting(std::vector<VlCarSpecEntry> specs, std::vector<std::int32_t> modelIds,
                                      std::vector<VlDriverData> drivers) {
    mergedSpecs_ = std::move(specs);
    mergedModelIds_ = std::move(modelIds);
    mergedDrivers_ = std::move(drivers);
    mergedDriverNames_.clear();
    for (std::size_t i = 0; i < mergedDrivers_.size(); ++i)
        mergedDriverNames_.push_back("Driver " + std::to_string(i));
    mergedDriverSets_.assign(mergedDrivers_.size(), 0);
    roster_->SetDrivers(mergedDrivers_, mergedDriverNames_, mergedDriverSets_);
}
