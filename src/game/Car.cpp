/*
 * Keeps a car's parts beside separate fitted and mounted flags, so taking a part out leaves its
 * data behind but drops it from the value and from IsComplete. Setters such as SetEngine finish
 * with UpdateRating, which builds a CarProfile through the getters and scores it. The stored base
 * value leaves the parts out and their costs are added on reading, so SetValue has to follow the
 * fitting of parts; the factory functions near the end keep to that order. Engine and manifold
 * classes from a car spec override the fitted parts until a new part is set.
 */
#include "game/Car.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "data/DosArtMode.h"
#include "game/PartTables.h"
#include "race/CarScore.h"

namespace {

Part EmptyCarburetor() {
    Part part;
    part.type = 0;
    return part;
}

// Checked before a slot is cast to size_t, where a negative number would become a huge index.
bool IsSlot(int slot) {
    return slot >= 0 && slot < kCarburetorSlots;
}

// Kinds 6-8 give class 2, and so does any kind outside 0-11, so every input has a class.
int GearboxClassOf(int kind) {
    if (kind >= 0 && kind <= 2) {
        return 0;
    }
    if (kind >= 3 && kind <= 5) {
        return 1;
    }
    if (kind >= 9 && kind <= 11) {
        return 3;
    }
    return 2;
}

int ClampWear(int wear) {
    return std::clamp(wear, 0, kMaxWear);
}

} // namespace

Car::Car() : Car(CarModel{}) {}

// The slots are filled before the first rating because the profile reads slot 0 even while nothing
// is mounted.
Car::Car(CarModel model) : model_(std::move(model)) {
    carburetor_.fill(EmptyCarburetor());
    UpdateRating();
}

// An unmounted slot can still hold the data of the part taken out, so the mount flag decides and
// not the slot's content.
Part Car::GetCarburetorAt(int slot) const {
    return HasCarburetorAt(slot) ? carburetor_[static_cast<std::size_t>(slot)] : EmptyCarburetor();
}

bool Car::HasCarburetorAt(int slot) const {
    return IsSlot(slot) && carburetor_mounts_[static_cast<std::size_t>(slot)];
}

// A model open to any maker takes its maker from the body instead, so engine lookups and new tires
// get a definite code.
int Car::MakerCode() const {
    return model_.maker == kMakerAny ? MakerOfBody(model_.model_index) : model_.maker;
}

int Car::GetEngineType() const {
    // A negative spec class means that no spec applies and the fitted engine speaks for itself.
    if (spec_engine_class_ < 0) {
        return engine_.type;
    }
    return EngineTypeForClass(MakerCode(), spec_engine_class_);
}

int Car::GetEngineClass() const {
    if (spec_engine_class_ >= 0) {
        return spec_engine_class_;
    }
    // Engine types from saves can be anything; keep the class within 0-2.
    int r = engine_.type % 3;
    // The remainder of a negative number is negative in C++: type -1 gives -1, which becomes 2.
    return r < 0 ? r + 3 : r;
}

int Car::GetManifoldType() const {
    return spec_manifold_class_ < 0 ? manifold_.type : ManifoldTypeFromSpecClass(spec_manifold_class_);
}

int Car::GetCarburetorSlots() const {
    return CarburetorSlotsForManifold(GetManifoldType());
}

Part Car::GetCarburetor() const {
    for (std::size_t slot = 0; slot < carburetor_.size(); ++slot) {
        if (carburetor_mounts_[slot]) {
            return carburetor_[slot];
        }
    }
    // With nothing mounted this is whatever slot 0 last held. RefitCarburetors depends on it to
    // mount carburettors again after SetAllCarburetors has only filled the slots.
    return carburetor_[0];
}

int Car::CountCarburetors() const {
    return static_cast<int>(std::count(carburetor_mounts_.begin(), carburetor_mounts_.end(), true));
}

bool Car::HasTopEngine() const {
    return IsTopEngine(GetEngineType());
}

// The class comes from the picture id, not from the part's type, so tires with any other picture
// count as class 0.
int Car::GetTireClass() const {
    if (tires_.picture_id == 322) {
        return 2;
    }
    return tires_.picture_id == 321 ? 1 : 0;
}

bool Car::IsComplete() const {
    if (!engine_fitted_ || !manifold_fitted_ || !gearbox_fitted_) {
        return false;
    }
    // Keeps the loop inside the mount array should a manifold ask for more slots than a car has.
    int slots = std::min(GetCarburetorSlots(), kCarburetorSlots);
    for (int slot = 0; slot < slots; ++slot) {
        if (!carburetor_mounts_[static_cast<std::size_t>(slot)]) {
            return false;
        }
    }
    return true;
}

namespace {

// Part costs come from files and may be anything an int holds; a sum of them is worked out in
// 64 bits and held to the int range, so a dear part never turns a car's value negative.
int CapToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

// Tires have no fitted flag, so their cost is always in. Carburettors count once per mounted slot:
// three at 50 add 150.
std::int64_t Car::PartsValue64() const {
    std::int64_t value = tires_.cost;
    if (gearbox_fitted_) {
        value += gearbox_.cost;
    }
    if (engine_fitted_) {
        value += engine_.cost;
    }
    if (manifold_fitted_) {
        value += manifold_.cost;
    }
    for (std::size_t slot = 0; slot < carburetor_.size(); ++slot) {
        if (carburetor_mounts_[slot]) {
            value += carburetor_[slot].cost;
        }
    }
    return value;
}

int Car::GetPartsValue() const {
    return CapToInt(PartsValue64());
}

int Car::GetValue() const {
    return CapToInt(std::int64_t{base_value_} + PartsValue64());
}

// The tires stay with the body. With a base of 1000, tires of 100 and an engine of 300, the car is
// worth 1400, its parts 400 and its body 1400 + 100 - 400 = 1100. The result is held at 0 or more,
// as the base can be negative.
int Car::GetBodyValue() const {
    return CapToInt(std::max<std::int64_t>(0, std::int64_t{GetValue()} + tires_.cost - PartsValue64()));
}

void Car::SetGearbox(const Part& part) {
    gearbox_ = part;
    gearbox_fitted_ = true;
    UpdateRating();
}

void Car::RemoveGearbox() {
    gearbox_fitted_ = false;
    UpdateRating();
}

void Car::SetEngine(const EnginePart& part) {
    engine_ = part;
    engine_fitted_ = true;
    // Drops the spec's class; otherwise the getters would go on reporting it in place of this
    // engine.
    spec_engine_class_ = -1;
    UpdateRating();
}

void Car::SetEngineFromPart(const Part& part) {
    SetEngine(EnginePartFromPart(part));
}

void Car::RemoveEngine() {
    engine_fitted_ = false;
    UpdateRating();
}

void Car::SetManifold(const Part& part) {
    manifold_ = part;
    manifold_fitted_ = true;
    // This has to be cleared before the refit, which asks for the slot count of the manifold now
    // in use. The refit also updates the rating.
    spec_manifold_class_ = -1;
    RefitCarburetors();
}

// The carburettors stay mounted and keep counting towards the value; StripEngineBay is the one
// that takes them out too.
void Car::RemoveManifold() {
    manifold_fitted_ = false;
    UpdateRating();
}

void Car::SetAllCarburetors(const Part& part) {
    // Every slot gets the part, even those the manifold lacks; the refit then mounts as many as
    // the manifold takes.
    carburetor_.fill(part);
    RefitCarburetors();
}

void Car::InstallCarburetor(int slot, const Part& part) {
    if (!IsSlot(slot)) {
        return;
    }
    carburetor_[static_cast<std::size_t>(slot)] = part;
    carburetor_mounts_[static_cast<std::size_t>(slot)] = true;
    UpdateRating();
}

void Car::RemoveCarburetor(int slot) {
    if (!IsSlot(slot)) {
        return;
    }
    carburetor_mounts_[static_cast<std::size_t>(slot)] = false;
    UpdateRating();
}

void Car::RefitCarburetors() {
    const int slots = GetCarburetorSlots();
    // Copied before the loop, which changes the mounts GetCarburetor searches. Going from one slot
    // to three copies slot 0's carburettor into slots 1 and 2; slots already mounted keep their
    // own. Going back to one only unmounts the other two.
    const Part inUse = GetCarburetor();
    for (int slot = 0; slot < kCarburetorSlots; ++slot) {
        auto s = static_cast<std::size_t>(slot);
        if (slot < slots && !carburetor_mounts_[s]) {
            carburetor_[s] = inUse;
        }
        carburetor_mounts_[s] = slot < slots;
    }
    UpdateRating();
}

void Car::StripEngineBay() {
    engine_fitted_ = false;
    manifold_fitted_ = false;
    carburetor_mounts_.fill(false);
    UpdateRating();
}

void Car::SetTires(const Part& part) {
    tires_ = part;
    UpdateRating();
}

void Car::FitTires(int kind, int wear, int cost) {
    // The picture chosen from the kind is what GetTireClass later reads back.
    tires_ = Part(wear, cost, MakerCode(), TirePictureId(kind), kind);
    UpdateRating();
}

void Car::FitNewTires(int kind) {
    FitTires(kind, 0, TirePrice(kind));
}

void Car::AddEngineWear(int amount) {
    AddWear(engine_, amount);
}

void Car::AddGearboxWear(int amount) {
    AddWear(gearbox_, amount);
}

void Car::AddTireWear(int amount) {
    AddWear(tires_, amount);
    UpdateRating();
}

// Wear already below the limit is left alone, and the manifold and carburettors are not touched.
void Car::CapWearAt(int maxWear) {
    engine_.wear = std::min(engine_.wear, maxWear);
    gearbox_.wear = std::min(gearbox_.wear, maxWear);
    tires_.wear = std::min(tires_.wear, maxWear);
    UpdateRating();
}

// Both classes are stored before the refit because the slot count follows from the manifold class.
// Passing -1 hands a class back to the fitted part.
void Car::SetSpecClasses(int engineClass, int manifoldRow) {
    spec_engine_class_ = engineClass;
    spec_manifold_class_ = manifoldRow;
    RefitCarburetors();
}

void Car::SetUnderCarParts(int exhaust, int muffler, int differential) {
    exhaust_ = exhaust;
    muffler_ = muffler;
    differential_ = differential;
    UpdateRating();
}

void Car::SetMufflerRemoved(bool removed) {
    muffler_removed_ = removed;
    UpdateRating();
}

void Car::SetTuneLevel(int level) {
    tune_level_ = level;
    UpdateRating();
}

void Car::SetGame2Tune(int tune) {
    // Held to the range of a signed byte.
    vl2_tune_ = std::clamp(tune, -128, 127);
    UpdateRating();
}

void Car::SetWeightClass(int weightClass) {
    weight_class_ = weightClass;
    UpdateRating();
}

void Car::SetRoofChopped(bool chopped) {
    roof_chopped_ = chopped;
    UpdateRating();
}

void Car::SetBumpersStripped(bool stripped) {
    bumpers_stripped_ = {stripped, stripped};
    UpdateRating();
}

void Car::SetFuelTenths(int tenths) {
    fuel_tenths_ = tenths;
}

void Car::SetColor(int paint) {
    // The DOS pictures show six paints; the others map to the nearest of them.
    static constexpr std::array<int, 13> kDosPaint = {0, 1, 2, 3, 4, 5, 3, 1, 0, 0, 0, 2, 1};
    // The mapped paint is what gets stored, so GetColor returns it: 6 becomes 3 and 12 becomes 1.
    // Numbers outside 0-12 are stored as they are.
    if (DosArtChosen && paint >= 0 && paint < static_cast<int>(kDosPaint.size())) {
        paint = kDosPaint[static_cast<std::size_t>(paint)];
    }
    color_ = paint;
}

void Car::SetDecal(int code) {
    decal_ = code;
}

void Car::SetCustomDecalPath(const std::string& path) {
    custom_decal_path_ = path;
}

// Works backwards from the total: a value of 1000 with parts of 400 stores 600. Swapping a 300
// engine for one of 500 then makes the car worth 1200. Parts dearer than the value leave a
// negative base.
void Car::SetValue(int value) {
    base_value_ = CapToInt(std::int64_t{value} - PartsValue64());
}

void Car::UpdateRating() {
    rating_ = ComputeCarScore(BuildCarProfile(*this, false));
}

// Reduces the car to the bounded classes and wears the score works with; part types and wears
// outside the known ranges are folded in here. UpdateRating passes false, so the rating reflects
// the real gearbox.
CarProfile BuildCarProfile(const Car& car, bool forceAutomatic) {
    CarProfile profile = kDefaultCarProfile;
    const Part carburetor = car.GetCarburetor();
    profile.carburettorClass = carburetor.type == 1 || carburetor.type == 2 ? carburetor.type : 0;
    profile.gearboxClass = forceAutomatic ? 0 : GearboxClassOf(car.GetGearbox().type);
    profile.engineClass = car.GetEngineClass();
    // A spec's class is already a table row, while a fitted manifold's type has to be turned into
    // one.
    profile.manifoldClass = car.GetSpecManifoldClass() >= 0 ? car.GetSpecManifoldClass()
                                                            : ManifoldTableIndex(car.GetManifold().type);
    profile.tireClass = car.GetTireClass();
    profile.weightClass = std::clamp(car.GetWeightClass(), 0, 8);
    // The distance from level 8, where a new car starts, in either direction: level 5 gives 3,
    // level 20 gives 12 and is cut to 8. The 64-bit subtraction keeps extreme levels from
    // overflowing.
    profile.tuneOffset = static_cast<int>(std::clamp<long long>(std::llabs(8LL - car.GetTuneLevel()), 0, 8));
    profile.game2Tune = car.GetGame2Tune();
    profile.carburettorWear = ClampWear(carburetor.wear);
    profile.engineWear = ClampWear(car.GetEngine().wear);
    profile.gearboxWear = ClampWear(car.GetGearbox().wear);
    profile.tireWear = ClampWear(car.GetTires().wear);
    const CarModel& model = car.GetModelRef();
    // A model that has no chopped body or bumper overlays counts as already modified, so these
    // flags are false only for a car that could be changed and has not been.
    profile.roofChopped = car.IsRoofChopped() || !model.HasChoppedBody();
    profile.bumpersStrippedA = car.IsBumperStripped(0) || !model.HasBumperOverlays();
    profile.bumpersStrippedB = car.IsBumperStripped(1) || !model.HasBumperOverlays();
    profile.exhaustKind = car.GetExhaust();
    profile.mufflerKind = car.GetMuffler();
    profile.mufflerRemoved = car.IsMufflerRemoved() ? 1 : 0;
    profile.differentialKind = car.GetDifferential();
    return profile;
}

std::shared_ptr<Car> MakeCarFromModel(const CarModel& model) {
    auto car = std::make_shared<Car>(model);
    const int type = DefaultEngineForMaker(model.maker);
    car->SetEngine(EnginePart(type, 0, StockEnginePrice(type), model.maker, type));
    // Comes after the engine so that engine and body together make up the price.
    car->SetValue(model.price);
    return car;
}

std::shared_ptr<Car> MakeStockCar(const CarModel& model) {
    auto car = std::make_shared<Car>(model);
    const int type = StockEngineFor(model);
    car->SetEngine(EnginePart(type, 0, StockEnginePrice(type), model.maker, type));
    car->SetGearbox(MakeTransmissionPart(StockTransmissionFor(type)));
    const int manifold = StockManifoldFor(type);
    // The engine type decides the manifold and the manifold the carburettor. The manifold goes in
    // first, since its slot count settles how many carburettors SetAllCarburetors mounts.
    car->SetManifold(MakeManifoldPart(manifold, model.maker));
    car->SetAllCarburetors(MakeCarburetorPart(StockCarburetorFor(manifold)));
    car->FitNewTires(std::uniform_int_distribution<int>(0, 2)(GetRandomEngine()));
    car->SetValue(model.price);
    return car;
}

std::shared_ptr<Car> ApplyCarSpec(std::shared_ptr<Car> car, const VlCarSpecEntry& spec, int maker) {
    if (!car) {
        return car;
    }
    static constexpr std::array<int, 12> kGearboxes = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11};
    // The row is the maker and the column the gearbox class: Ford with column 2 reads entry 1 x 4
    // + 2 = 6, gearbox 7, which GearboxClassOf turns back into class 2.
    const int row = maker == kMakerChrysler ? 2 : maker == kMakerFord ? 1 : 0;
    const int carburetor = std::clamp(static_cast<int>(spec.PartBits6()), 0, 2);
    const int column = std::clamp(static_cast<int>(spec.PartBits8()), 0, 3);
    const int tires = std::clamp(static_cast<int>(spec.PartBits10()), 0, 2);
    car->SetUnderCarParts(spec.exhaust, spec.muffler, spec.differential);
    car->SetAllCarburetors(MakeCarburetorPart(carburetor));
    car->SetGearbox(MakeTransmissionPart(kGearboxes[static_cast<std::size_t>(row * 4 + column)]));
    car->FitNewTires(tires);
    car->SetWeightClass(spec.raw[2]);
    // Follows the carburettors because its refit spreads the one in use over the slots of the
    // spec's manifold. The value comes last, once all part costs are settled.
    car->SetSpecClasses(std::clamp(static_cast<int>(spec.PartBits0()), 0, 3),
                        std::clamp(static_cast<int>(spec.PartBits3()), 0, 4));
    car->SetValue(static_cast<int>(spec.ModelWord()));
    return car;
}

int GetCarValueOrZero(const Car* car) {
    return car ? car->GetValue() : 0;
}

int GetCarBodyValueOrZero(const Car* car) {
    return car ? car->GetBodyValue() : 0;
}

// An index past the end changes nothing and returns false. After a removal the later spares move
// down by one, so indexes held by the caller shift.
bool EraseSpareAt(std::vector<EnginePart>& list, std::size_t index) {
    if (index >= list.size()) {
        return false;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool EraseSpareAt(std::vector<Part>& list, std::size_t index) {
    if (index >= list.size()) {
        return false;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool IsEngineOfType(const EnginePart& part, int type) {
    return part.type == type;
}

bool IsPartOfType(const Part& part, int type) {
    return part.type == type;
}
