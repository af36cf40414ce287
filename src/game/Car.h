#pragma once
// One car: its model, fitted parts, tuning, paint, fuel and weight, with its rating and value
// kept current. Cars are shared (garage, diner and race point at the same one), so a car is
// never copied.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/GameRecords.h"
#include "game/CarModel.h"
#include "game/CarProfile.h"
#include "game/Part.h"

inline constexpr int kNoDecal = 17;
inline constexpr int kCustomDecal = 18;
inline constexpr int kCarburetorSlots = 3;

class Car {
  public:
    Car();
    explicit Car(CarModel model);
    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;

    CarModel GetModel() const { return model_; }
    const CarModel& GetModelRef() const { return model_; }
    int GetDecal() const { return decal_; }
    const std::string& GetCustomDecalPath() const { return custom_decal_path_; }
    int GetColor() const { return color_; }
    int GetTuneLevel() const { return tune_level_; }
    int GetGame2Tune() const { return vl2_tune_; }
    Part GetGearbox() const { return gearbox_; }
    Part GetTires() const { return tires_; }
    EnginePart GetEngine() const { return engine_; }
    Part GetManifold() const { return manifold_; }
    // A copy of the slot's carburettor, or an empty one (kind 0) when nothing is mounted there.
    Part GetCarburetorAt(int slot) const;
    bool HasCarburetorAt(int slot) const;
    bool IsEngineFitted() const { return engine_fitted_; }
    bool IsManifoldFitted() const { return manifold_fitted_; }
    bool IsGearboxFitted() const { return gearbox_fitted_; }
    int GetFuelTenths() const { return fuel_tenths_; }
    int GetWeightClass() const { return weight_class_; }
    int GetSpecEngineClass() const { return spec_engine_class_; }
    int GetSpecManifoldClass() const { return spec_manifold_class_; }
    int GetExhaust() const { return exhaust_; }
    int GetMuffler() const { return muffler_; }
    bool IsMufflerRemoved() const { return muffler_removed_; }
    int GetDifferential() const { return differential_; }
    bool IsRoofChopped() const { return roof_chopped_; }
    bool AreBumpersStripped() const { return bumpers_stripped_[0] && bumpers_stripped_[1]; }
    // Each bumper flag on its own (the race looks at both).
    bool IsBumperStripped(int which) const { return bumpers_stripped_[which == 0 ? 0 : 1]; }
    bool AcceptsStickers() const { return model_.accepts_stickers; }
    int GetRating() const { return rating_; }

    // The engine type in the car: a spec's engine class picks its maker's engine of that class.
    int GetEngineType() const;
    int GetEngineClass() const;
    int GetManifoldType() const;
    int GetCarburetorSlots() const;
    // The first mounted carburettor, else slot 0.
    Part GetCarburetor() const;
    int CountCarburetors() const;
    bool HasTopEngine() const;
    int GetTireClass() const;
    // Engine, manifold and gearbox in, and every carburettor slot of the manifold filled.
    bool IsComplete() const;
    int GetPartsValue() const;
    int GetValue() const;
    int GetBodyValue() const;

    void SetGearbox(const Part& part);
    void RemoveGearbox();
    void SetEngine(const EnginePart& part);
    void SetEngineFromPart(const Part& part);
    void RemoveEngine();
    void SetManifold(const Part& part);
    void RemoveManifold();
    void SetAllCarburetors(const Part& part);
    void InstallCarburetor(int slot, const Part& part);
    void RemoveCarburetor(int slot);
    // Fills the manifold's slots from the carburettor in use and unmounts the others.
    void RefitCarburetors();
    void StripEngineBay();
    void SetTires(const Part& part);
    void FitTires(int kind, int wear, int cost);
    void FitNewTires(int kind);
    void AddEngineWear(int amount);
    void AddGearboxWear(int amount);
    void AddTireWear(int amount);
    void CapWearAt(int maxWear);
    void SetSpecClasses(int engineClass, int manifoldRow);
    void SetUnderCarParts(int exhaust, int muffler, int differential);
    void SetMufflerRemoved(bool removed);
    void SetTuneLevel(int level);
    void SetGame2Tune(int tune);
    void SetWeightClass(int weightClass);
    void SetRoofChopped(bool chopped);
    void SetBumpersStripped(bool stripped);
    void SetFuelTenths(int tenths);
    void SetColor(int paint);
    void SetDecal(int code);
    void SetCustomDecalPath(const std::string& path);
    // The car is worth v until its parts change.
    void SetValue(int value);

    void UpdateRating();

  private:
    int MakerCode() const;

    std::array<bool, 2> bumpers_stripped_{false, false};
    bool roof_chopped_ = false;
    CarModel model_;
    int decal_ = kNoDecal;
    std::string custom_decal_path_;
    int color_ = 0;
    int tune_level_ = 8;
    int vl2_tune_ = 0;
    Part gearbox_;
    Part tires_;
    EnginePart engine_;
    Part manifold_;
    std::array<Part, kCarburetorSlots> carburetor_;
    std::array<bool, kCarburetorSlots> carburetor_mounts_{false, false, false};
    bool engine_fitted_ = true;
    bool manifold_fitted_ = true;
    bool gearbox_fitted_ = true;
    int fuel_tenths_ = 160;
    int weight_class_ = 4;
    int spec_engine_class_ = -1;
    int spec_manifold_class_ = -1;
    int exhaust_ = 0;
    int muffler_ = 0;
    bool muffler_removed_ = false;
    int differential_ = 1;
    int rating_ = 0;
    int base_value_ = 0;
    std::int64_t PartsValue64() const;
};

// What the race and the car score know of the car; an automatic can be forced for the race.
CarProfile BuildCarProfile(const Car& car, bool forceAutomatic);

// A car of the model with its maker's V6 and nothing else, worth the model's price.
std::shared_ptr<Car> MakeCarFromModel(const CarModel& model);
// A complete new car of the model with random stock parts.
std::shared_ptr<Car> MakeStockCar(const CarModel& model);
// Fills a car from a car spec of the data file; returns the car (null for null).
std::shared_ptr<Car> ApplyCarSpec(std::shared_ptr<Car> car, const VlCarSpecEntry& spec, int maker);

int GetCarValueOrZero(const Car* car);
int GetCarBodyValueOrZero(const Car* car);

// Spare-part lists.
bool EraseSpareAt(std::vector<EnginePart>& list, std::size_t index);
bool EraseSpareAt(std::vector<Part>& list, std::size_t index);
bool IsEngineOfType(const EnginePart& part, int type);
bool IsPartOfType(const Part& part, int type);
