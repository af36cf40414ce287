/*
 * Checks how a car's reported state follows from the parts, spec classes, wear, paint and value
 * given to it, and how ready-made cars are built from a model, by a random draw, or from packed
 * spec bytes. Most tests start from one shared body model, change the car through its setters,
 * then read the result back through the getters, the profile and the rating. The order of setters
 * matters: a manifold decides the carburettor slots, fitting an engine or manifold cancels its
 * spec class, and a total value is split against the parts already fitted. The paint switch and
 * the random seed are global state that outlives a single test.
 */
#include "game/Car.h"

#include <gtest/gtest.h>

#include <limits>

#include "data/DosArtMode.h"
#include "game/PartTables.h"
#include "race/CarScore.h"

namespace {

// The price of 1200 is relied on below: model-built and stock cars must be worth exactly that.
// Callers get their own copy, so a test can change the maker or engine list freely.
CarModel GmModel() {
    CarModel model;
    model.hundred = 100;
    model.price = 1200;
    model.maker = kMakerAny;
    model.model_index = 179; // a GM body
    model.body_sprite = 179;
    model.chopped_body_sprite = 180;
    model.rear_bumper_sprite = 181;
    model.front_bumper_sprite = 182;
    return model;
}

TEST(CarTest, DefaultCar) {
    Car car;
    EXPECT_EQ(car.GetDecal(), kNoDecal);
    EXPECT_EQ(car.GetTuneLevel(), 8);
    EXPECT_EQ(car.GetFuelTenths(), 160);
    EXPECT_EQ(car.GetWeightClass(), 4);
    EXPECT_EQ(car.GetDifferential(), 1);
    EXPECT_TRUE(car.IsEngineFitted());
    EXPECT_TRUE(car.IsManifoldFitted());
    EXPECT_TRUE(car.IsGearboxFitted());
    EXPECT_EQ(car.CountCarburetors(), 0);
    EXPECT_EQ(car.GetCarburetor().type, 0);
    EXPECT_EQ(car.GetEngine().GetName(), "GM V8 327");
    // The rating matches the profile built with false. The flag matters: for this same car it
    // gives gearbox class 2, while true gives 0.
    EXPECT_EQ(car.GetRating(), ComputeCarScore(BuildCarProfile(car, false)));
    // An empty model has neither chopped body nor bumper patches: the profile counts both as done.
    CarProfile profile = BuildCarProfile(car, false);
    EXPECT_EQ(profile.roofChopped, 1);
    EXPECT_EQ(profile.bumpersStrippedA, 1);
    EXPECT_EQ(profile.gearboxClass, 2);
    EXPECT_EQ(profile.driverRating, 130);
    EXPECT_EQ(BuildCarProfile(car, true).gearboxClass, 0);
}

TEST(CarTest, CarburetorSlotsOutsideZeroToTwoChangeNothing) {
    Car car(GmModel());
    // Nothing is installed by hand before the count is checked, so fitting the manifold must
    // itself leave three slots filled.
    car.SetManifold(MakeManifoldPart(3, kMakerGm));
    ASSERT_EQ(car.CountCarburetors(), 3);
    car.SetTuneLevel(3); // any state that differs from the default
    const int rating = car.GetRating();
    // Index 3 is the first past the last slot and -1 lies below the first. Both calls must be
    // ignored, and reads out there give an empty part of type 0.
    car.InstallCarburetor(3, MakeCarburetorPart(2));
    car.RemoveCarburetor(-1);
    EXPECT_EQ(car.CountCarburetors(), 3);
    EXPECT_EQ(car.GetRating(), rating);
    EXPECT_EQ(car.GetCarburetorAt(7).type, 0);
    EXPECT_FALSE(car.HasCarburetorAt(-1));
}

TEST(CarTest, ManifoldDecidesTheCarburetorSlots) {
    Car car(GmModel());
    car.SetManifold(MakeManifoldPart(3, kMakerGm));
    // Slot 1 was already filled, so this replaces its part and the count stays 3. The distinct
    // type 2 later shows that a surviving slot keeps its own part when the manifold changes.
    car.InstallCarburetor(1, MakeCarburetorPart(2));
    EXPECT_EQ(car.CountCarburetors(), 3);
    // A two-slot manifold keeps the first two and drops the third.
    car.SetManifold(MakeManifoldPart(2, kMakerGm));
    EXPECT_TRUE(car.HasCarburetorAt(0));
    EXPECT_TRUE(car.HasCarburetorAt(1));
    EXPECT_FALSE(car.HasCarburetorAt(2));
    EXPECT_EQ(car.GetCarburetorAt(1).type, 2);
    // Kinds 7 and 8 take none: the car is complete without carburettors.
    for (int kind : {7, 8}) {
        car.SetManifold(MakeManifoldPart(kind, kMakerGm));
        EXPECT_EQ(car.CountCarburetors(), 0);
        EXPECT_TRUE(car.IsComplete());
    }
    car.SetManifold(MakeManifoldPart(0, kMakerGm));
    EXPECT_EQ(car.CountCarburetors(), 1);
    // An empty slot makes the car incomplete, whereas a manifold without slots does not: a count
    // of 0 alone says nothing about completeness.
    car.RemoveCarburetor(0);
    EXPECT_FALSE(car.IsComplete());
}

TEST(CarTest, SpecClassesOverrideUntilAPartIsFitted) {
    Car car(GmModel());
    car.SetEngine(EnginePart(8, 0, 0, kMakerFord, 291));
    // Must come after SetEngine, which would clear the engine class. The Ford engine of type 8
    // stays fitted, yet class 1 now decides the type reported.
    car.SetSpecClasses(1, 2);
    EXPECT_EQ(car.GetEngineClass(), 1);
    EXPECT_EQ(car.GetEngineType(), 4); // the GM small V8 of the body's maker
    EXPECT_EQ(car.GetManifoldType(), 3);
    EXPECT_EQ(car.GetCarburetorSlots(), 3);
    EXPECT_EQ(BuildCarProfile(car, false).manifoldClass, 2);

    // Refitting the very same engine is enough to drop the engine class to -1, and class 2 is then
    // read from the part. The manifold class survives until a manifold is fitted.
    car.SetEngine(EnginePart(8, 0, 0, kMakerFord, 291));
    EXPECT_EQ(car.GetSpecEngineClass(), -1);
    EXPECT_EQ(car.GetEngineClass(), 2);
    EXPECT_EQ(car.GetSpecManifoldClass(), 2);
    car.SetManifold(MakeManifoldPart(4, kMakerGm));
    EXPECT_EQ(car.GetSpecManifoldClass(), -1);
    EXPECT_EQ(car.GetManifoldType(), 4);
}

TEST(CarTest, WearCapsAndValues) {
    Car car(GmModel());
    car.FitTires(1, 10000, 80);
    car.AddEngineWear(10000);
    car.AddGearboxWear(500);
    // The cap only lowers: 10000 becomes 9900 for engine and tires, while the gearbox keeps its
    // 500.
    car.CapWearAt(9900);
    EXPECT_EQ(car.GetEngine().wear, 9900);
    EXPECT_EQ(car.GetTires().wear, 9900);
    EXPECT_EQ(car.GetGearbox().wear, 500);
    EXPECT_EQ(car.GetTireClass(), 1);

    car.SetValue(1000);
    EXPECT_EQ(car.GetValue(), 1000);
    // The body value stays put when a part changes, so the total moves by the difference in cost:
    // 1000 + 400 = 1400.
    car.SetGearbox(MakeTransmissionPart(9)); // costs 400 more than the default gearbox
    EXPECT_EQ(car.GetValue(), 1400);
    // A total below the cost of the parts cannot be met, so the body value stops at 0 instead of
    // going negative.
    car.SetValue(-500);
    EXPECT_EQ(car.GetBodyValue(), 0);
    EXPECT_EQ(GetCarValueOrZero(nullptr), 0);
    EXPECT_EQ(GetCarBodyValueOrZero(&car), 0);
}

TEST(CarTest, ValueSumsOfDearPartsStayInRange) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        int partCost; // every fitted part
        int value;    // asked of SetValue
        int parts; // kMin: not checked
        int total;
    } cases[] = {
        {"plain", 100, 5000, kMin, 5000},
        {"each part at the limit", kMax, 1000, kMax, kMax},
        {"the value at the limit too", kMax, kMax, kMax, kMax},
        {"parts at the limit, the car worth nothing", kMax, 0, kMax, kMax},
    };
    // With parts at the int limit their sum must stay at that limit, since signed overflow is
    // undefined. Asking for 1000 then still gives a total of kMax, as the body can't go below 0 to
    // make up for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Car car(GmModel());
        Part part = MakeTransmissionPart(9);
        part.cost = c.partCost;
        car.SetGearbox(part);
        car.FitTires(1, 0, c.partCost);
        EnginePart engine = car.GetEngine();
        engine.cost = c.partCost;
        car.SetEngine(engine);
        Part manifold = car.GetManifold();
        manifold.cost = c.partCost;
        car.SetManifold(manifold);
        Part carburetor = MakeCarburetorPart(1);
        carburetor.cost = c.partCost;
        // Follows the manifold, whose kind decides how many slots there are to fill.
        car.SetAllCarburetors(carburetor);
        // Comes last because the body's share is worked out from the part costs fitted by then.
        car.SetValue(c.value);
        if (c.parts != kMin) {
            EXPECT_EQ(car.GetPartsValue(), c.parts);
        }
        EXPECT_EQ(car.GetValue(), c.total);
        EXPECT_GE(car.GetBodyValue(), 0);
    }
}

TEST(CarTest, DosArtMapsPaintsToSix) {
    Car car;
    DosArtChosen = true;
    car.SetColor(6);
    EXPECT_EQ(car.GetColor(), 3);
    car.SetColor(13);
    EXPECT_EQ(car.GetColor(), 13);
    // The switch is global, so it is turned off again before later tests set colours. The checks
    // above are non-fatal, so this line is reached even when one fails.
    DosArtChosen = false;
    car.SetColor(6);
    EXPECT_EQ(car.GetColor(), 6);
}

TEST(CarTest, RatingStaysAtMost130AndRisesWithParts) {
    Car car(GmModel());
    // Read before the upgrades, as the baseline they must beat.
    const int plain = car.GetRating();
    car.SetEngine(EnginePart(5, 0, 500, kMakerGm, 291));
    car.SetManifold(MakeManifoldPart(4, kMakerGm));
    car.SetAllCarburetors(MakeCarburetorPart(2));
    car.SetGearbox(MakeTransmissionPart(9));
    car.FitNewTires(2);
    car.SetWeightClass(0);
    EXPECT_GT(car.GetRating(), plain);
    EXPECT_LE(car.GetRating(), 130);
    CarProfile best = kDefaultCarProfile;
    best.carburettorClass = best.engineClass = best.tireClass = 2;
    best.gearboxClass = 3;
    best.manifoldClass = 8;
    best.weightClass = 0;
    EXPECT_GT(ComputeCarScore(best), ComputeCarScore(kDefaultCarProfile));
    EXPECT_LE(ComputeCarScore(best), 130);
}

TEST(CarTest, StockCarsFitOnlyStockParts) {
    // A fixed seed keeps the random picks the same from run to run, so a failing car number can be
    // reproduced.
    SeedRandomEngine(1234);
    for (int maker : {kMakerChrysler, kMakerFord, kMakerGm}) {
        CarModel model = GmModel();
        model.maker = maker;
        // Only GM gets a list to draw from. With an empty list the engine must be the maker's
        // default.
        model.engine_list = maker == kMakerGm ? std::vector<int>{4, 5} : std::vector<int>{};
        for (int i = 0; i < 30; ++i) {
            SCOPED_TRACE(::testing::Message() << "maker " << maker << " car " << i);
            auto car = MakeStockCar(model);
            const int engine = car->GetEngine().type;
            if (maker == kMakerGm) {
                EXPECT_TRUE(engine == 4 || engine == 5);
            } else {
                EXPECT_EQ(engine, DefaultEngineForMaker(maker));
            }
            EXPECT_TRUE(IsTransmissionKindOffered(car->GetGearbox().type, engine));
            EXPECT_TRUE(IsManifoldKindOffered(car->GetManifold().type, engine));
            const int slots = car->GetCarburetorSlots();
            EXPECT_EQ(car->CountCarburetors(), slots);
            // Skipped where the manifold has no slots or no carburettor kinds are listed for it,
            // since there is nothing to compare with.
            if (slots > 0 && !CarburetorKindsFor(car->GetManifold().type).empty()) {
                EXPECT_TRUE(IsCarburetorKindOffered(car->GetCarburetor().type, car->GetManifold().type));
            }
            EXPECT_TRUE(car->IsComplete());
            // The price holds whichever parts were drawn: it covers the whole car, parts included.
            EXPECT_EQ(car->GetValue(), 1200);
            EXPECT_LE(car->GetRating(), 130);
        }
    }
}

TEST(CarTest, ModelCarAndCarSpec) {
    CarModel model = GmModel();
    model.maker = kMakerFord;
    auto car = MakeCarFromModel(model);
    EXPECT_EQ(car->GetEngine().type, 6);
    EXPECT_EQ(car->GetEngine().cost, 100);
    EXPECT_EQ(car->GetValue(), 1200);

    VlCarSpecEntry spec;
    spec.raw[0] = 0x07; // value 2000
    spec.raw[1] = 0xD0;
    spec.raw[2] = 6; // weight class
    // engine class 2, manifold row 2, carburettor 1, transmission column 3, tires 2
    const unsigned word = 2u | (2u << 3) | (1u << 6) | (3u << 8) | (2u << 10);
    // The word is 2 + 16 + 64 + 768 + 2048 = 2898, or 0x0B52, stored high byte first: 0x0B, then
    // 0x52.
    spec.raw[4] = static_cast<uint8_t>(word >> 8);
    spec.raw[5] = static_cast<uint8_t>(word & 0xFF);
    spec.exhaust = 1;
    spec.differential = 2;
    EXPECT_EQ(ApplyCarSpec(nullptr, spec, kMakerFord), nullptr);
    // The result is ignored because the car is changed in place; the checks below read the same
    // object.
    ApplyCarSpec(car, spec, kMakerFord);
    EXPECT_EQ(car->GetGearbox().type, 10);
    EXPECT_EQ(car->GetTireClass(), 2);
    EXPECT_EQ(car->GetWeightClass(), 6);
    EXPECT_EQ(car->GetEngineClass(), 2);
    EXPECT_EQ(car->GetEngineType(), 8);
    // Row 2 gives manifold type 3, whose three slots explain the count of 3 that follows.
    EXPECT_EQ(car->GetManifoldType(), 3);
    EXPECT_EQ(car->CountCarburetors(), 3);
    EXPECT_EQ(car->GetCarburetor().type, 1);
    EXPECT_EQ(car->GetExhaust(), 1);
    EXPECT_EQ(car->GetDifferential(), 2);
    EXPECT_EQ(car->GetValue(), 2000);
}

TEST(CarTest, SpareLists) {
    std::vector<Part> parts{Part(), MakeCarburetorPart(1)};
    // With two entries, index 2 is one past the end: it is refused and the list stays as it was.
    EXPECT_FALSE(EraseSpareAt(parts, 2));
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_TRUE(EraseSpareAt(parts, 0));
    // Erasing the first entry moves the carburettor down to index 0.
    EXPECT_TRUE(IsPartOfType(parts[0], 1));
    std::vector<EnginePart> engines{EnginePart()};
    EXPECT_TRUE(IsEngineOfType(engines[0], 5));
    EXPECT_TRUE(EraseSpareAt(engines, 0));
    // The list is empty by now, so even index 0 is refused.
    EXPECT_FALSE(EraseSpareAt(engines, 0));
}

} // namespace
