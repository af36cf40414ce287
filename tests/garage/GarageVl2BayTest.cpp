// Game 2's engine bay on the real State in both arts: opening, parts off top down and on bottom
// up, the spare lists, fitting and refusing spares, what the car and the spares hold after each
// step, reopening, the DOS data's re-tune, and a seeded run of random clicks that must never
// lose or duplicate a part.
#include "Vl2BayFixture.h"

#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/Vl2BayRules.h"
#include "gfx/Bubble.h"
#include "race/CarPerformance.h"
#include "support/LogCapture.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace garage;
using vl2baytest::Vl2Bay;
using vl2baytest::Vl2Car;

constexpr int F = kVl2Fitted;
constexpr int L = kVl2Loosening;
constexpr int E = kVl2Empty;
constexpr int P = kVl2Placed;

TEST_F(Vl2Bay, OpensOnTheCarsPartsAndDoneCloses) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "Amiga");
        StartVl2(dos);
        Open();
        EXPECT_EQ(Slots(), (std::array<int, 5>{F, F, F, F, E}));
        EXPECT_TRUE(Bay().wireAttached);
        ClickButton("Done");
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_FALSE(garage->GetVl2BayDialog()->IsOpen());
    }
}

// Carburettors come off from the top, then the manifold, then the engine; each goes to the
// spares as it was on the car, and the bay charges no time for taking parts off.
TEST_F(Vl2Bay, PartsComeOffTopDown) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "Amiga");
        StartVl2(dos);
        Open();
        const EnginePart engine = car().GetEngine();
        const Part manifold = car().GetManifold();
        const Part carb0 = car().GetCarburetorAt(0);
        const Part carb1 = car().GetCarburetorAt(1);
        const int ticks = Ticks();

        // Carburettor 0 is under carburettor 1; the manifold under both.
        Screw(garage->Vl2BayFirstScrew(2));
        EXPECT_TRUE(MessageShown());
        EXPECT_EQ(garage->GetBayMessageBubble()->GetText(), "Take the top part off first`!");
        EXPECT_EQ(Slots(), (std::array<int, 5>{F, F, F, F, E}));
        Screw(garage->Vl2BayFirstScrew(1));
        Click("wire");
        EXPECT_EQ(Slots(), (std::array<int, 5>{F, F, F, F, E}));

        TurnSlot(3);
        EXPECT_EQ(Slots(), (std::array<int, 5>{F, F, F, E, E}));
        EXPECT_FALSE(car().HasCarburetorAt(1));
        EXPECT_EQ(state().GetSpareCarburetors(), std::vector<Part>{carb1});
        TurnSlot(2);
        TurnSlot(1);
        EXPECT_FALSE(car().IsManifoldFitted());
        EXPECT_EQ(state().GetSpareManifolds(), std::vector<Part>{manifold});
        EXPECT_TRUE(car().IsEngineFitted());
        TurnSlot(0);
        EXPECT_EQ(Slots(), (std::array<int, 5>{E, E, E, E, E}));
        EXPECT_FALSE(car().IsEngineFitted());
        EXPECT_EQ(state().GetSpareEngines(), std::vector<EnginePart>{engine});
        EXPECT_EQ(state().GetSpareCarburetors(), (std::vector<Part>{carb1, carb0}));
        // Only the frames' own time passed: taking parts off costs no work time.
        EXPECT_LT(Ticks() - ticks, 30);
        EXPECT_GT(SoundCount(10), 0);
    }
}

// A saved car with kinds of no table: the bay places them by its clamped rows and every part
// still comes off into the spares.
TEST_F(Vl2Bay, PartsOfUnknownKindsStillComeOff) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "Amiga");
        StartVl2(dos, 4, 99, 42);
        Part odd = car().GetCarburetorAt(0);
        odd.type = 7;
        car().InstallCarburetor(0, odd);
        Open();
        EXPECT_EQ(Slots(), (std::array<int, 5>{F, F, F, E, E}));
        TakeAllOff();
        EXPECT_EQ(Slots(), (std::array<int, 5>{E, E, E, E, E}));
        EXPECT_EQ(state().GetSpareCarburetors(), std::vector<Part>{odd});
        ASSERT_EQ(state().GetSpareEngines().size(), 1u);
        EXPECT_EQ(state().GetSpareEngines()[0].type, 42);
        ASSERT_EQ(state().GetSpareManifolds().size(), 1u);
        EXPECT_EQ(state().GetSpareManifolds()[0].type, 99);
    }
}

// Only what the bay dialog offers is clicked here, round after round, until nothing is left
// on the car: a car whose carburettors are of a kind its manifold has no place for (a saved
// car, or a catalogue car whose spec says so) must still come apart.
TEST_F(Vl2Bay, EveryPartComesOffThroughTheZonesOnShow) {
    struct Case {
        int manifoldKind, carburetorKind;
    };
    for (bool dos : {false, true})
        for (const Case c : {Case{3, 1}, Case{0, 2}, Case{2, 0}, Case{4, 1}}) {
            SCOPED_TRACE(std::string(dos ? "DOS" : "Amiga") + " manifold " + std::to_string(c.manifoldKind) +
                         " carburettor " + std::to_string(c.carburetorKind));
            StartVl2(dos, 4, c.manifoldKind);
            const int slots = car().GetCarburetorSlots();
            for (int j = 0; j < slots; ++j) {
                Part carb = MakeCarburetorPart(c.carburetorKind);
                carb.wear = 100 * (j + 1);
                car().InstallCarburetor(j, carb);
            }
            Open();
            for (int round = 0; round < 16 && Slots() != std::array<int, 5>{E, E, E, E, E}; ++round) {
                std::vector<std::string> ids;
                for (const Zone& zone : garage->GetVl2BayDialog()->GetConfig().zones)
                    if (zone.GetId() == "wire" || zone.GetId().rfind("screw_", 0) == 0)
                        ids.push_back(zone.GetId());
                for (const std::string& id : ids)
                    if (garage->GetVl2BayDialog()->FindZone(id))
                        Click(id);
            }
            EXPECT_EQ(Slots(), (std::array<int, 5>{E, E, E, E, E}));
            EXPECT_EQ(state().GetSpareCarburetors().size(), static_cast<std::size_t>(slots));
            EXPECT_EQ(state().GetSpareManifolds().size(), 1u);
            EXPECT_EQ(state().GetSpareEngines().size(), 1u);
        }
}

TEST_F(Vl2Bay, TheAmigaEngineHangsOnItsWireAlone) {
    StartVl2(false);
    Open();
    TurnSlot(3);
    TurnSlot(2);
    TurnSlot(1);
    const int sounds = SoundCount(10);
    Click("wire");
    EXPECT_EQ(Slots()[0], E);
    EXPECT_FALSE(car().IsEngineFitted());
    EXPECT_EQ(SoundCount(10), sounds + 1);
}

TEST_F(Vl2Bay, TheSixScrewManifoldNeedsAllSix) {
    // Manifold kind 8 is row 8: six screws in the Amiga art, no carburettors.
    StartVl2(false, 4, 8);
    Open();
    EXPECT_EQ(garage->Vl2BayScrewCount(1), 6);
    EXPECT_EQ(Slots(), (std::array<int, 5>{F, F, E, E, E}));
    for (int n = 0; n < 4; ++n)
        Screw(n, 2);
    EXPECT_EQ(Slots()[1], L);
    Screw(4, 2);
    EXPECT_EQ(Slots()[1], L);
    Screw(5, 2);
    EXPECT_EQ(Slots()[1], E);
    EXPECT_FALSE(car().IsManifoldFitted());
}

TEST_F(Vl2Bay, PartsOpensTheListOfTheFirstSlotThatMayTakeASpare) {
    StartVl2(false);
    Open();
    // Nothing empty: bubble 8.
    ClickButton("Parts");
    EXPECT_TRUE(Shown(8));
    TakeAllOff();
    // No spare engines... there is one now; with none the list says so instead.
    state().GetSpareEngines().clear();
    Click("part_1");
    EXPECT_TRUE(Shown(9));
    EXPECT_FALSE(SpareListOpen());
    state().AddSpareEngine(EnginePart(1, 0, 0, 4, 8));
    // "part_1" with no engine opens the engine list, not the manifold's.
    Click("part_1");
    ASSERT_TRUE(SpareListOpen());
    EXPECT_EQ(Spares()->GetConfig().texts.at(0).text, "Spare engines");
    ClickButton("Forget it");
    EXPECT_EQ(garage->GetDialog(), garage->GetVl2BayDialog());
    EXPECT_EQ(Slots()[0], E);
}

// Spares of the car's maker, another maker and any maker, per slot (and one on a car of any
// maker): the fit time or four thirds of it, bubble 12 for a refusal, and a fitted spare that
// goes on the car once screwed in. Every pair of makers is in the rules' table.
TEST_F(Vl2Bay, SparesFitOrAreRefusedByMakerAndKind) {
    struct Slot {
        int slot, ticks;
    };
    struct Makers {
        int car, vendor;
    };
    for (const Makers m : {Makers{0, 0}, Makers{0, 1}, Makers{0, 4}, Makers{4, 2}})
        for (const Slot s : {Slot{0, 900}, Slot{1, 450}, Slot{2, 225}}) {
            const int carMaker = m.car;
            const int vendor = m.vendor;
            SCOPED_TRACE("car " + std::to_string(carMaker) + " vendor " + std::to_string(vendor) + " slot " +
                         std::to_string(s.slot));
            StartVl2(false, carMaker);
            Open();
            TakeAllOff();
            // Put back what sits under the slot.
            state().GetSpareEngines() = {EnginePart(1, 0, 0, 4, 8)};
            state().GetSpareManifolds() = {MakeManifoldPart(2, 4)};
            state().GetSpareCarburetors() = {MakeCarburetorPart(1)};
            for (int below = 0; below < s.slot; ++below) {
                garage->FitVl2Spare(below, 0);
                TurnSlot(below);
            }
            ASSERT_EQ(Slots()[static_cast<std::size_t>(s.slot)], E);
            EnginePart engine(1, 2500, 700, vendor, 8);
            Part manifold = MakeManifoldPart(2, vendor);
            manifold.wear = 2500;
            Part carb(2500, 40, vendor, 326, 1);
            if (s.slot == 0)
                state().GetSpareEngines() = {engine};
            else if (s.slot == 1)
                state().GetSpareManifolds() = {manifold};
            else
                state().GetSpareCarburetors() = {carb};
            const bool fits = PartFitsMake(vendor, carMaker);
            const int ticks = Ticks();
            garage->FitVl2Spare(s.slot, 0);
            EXPECT_EQ(Ticks() - ticks, fits ? s.ticks : s.ticks * 4 / 3);
            EXPECT_EQ(Shown(12), !fits);
            EXPECT_EQ(Slots()[static_cast<std::size_t>(s.slot)], fits ? P : E);
            if (!fits)
                continue;
            harness->Step();
            TurnSlot(s.slot);
            EXPECT_EQ(Slots()[static_cast<std::size_t>(s.slot)], F);
            if (s.slot == 0)
                EXPECT_EQ(car().GetEngine(), engine);
            else if (s.slot == 1)
                EXPECT_EQ(car().GetManifold(), manifold);
            else
                EXPECT_EQ(car().GetCarburetorAt(0), carb);
        }
}

// A manifold kind the engine type is not offered, and a carburettor kind the manifold does not
// take, are refused whatever their maker.
TEST_F(Vl2Bay, KindsTheCarDoesNotTakeAreRefused) {
    StartVl2(false, 4, 3, 0); // a V6 with the three-carburettor manifold kind 3
    Open();
    TakeAllOff();
    state().GetSpareEngines() = {EnginePart(0, 0, 0, 4, 8)};
    garage->FitVl2Spare(0, 0);
    TurnSlot(0);
    state().GetSpareManifolds() = {MakeManifoldPart(1, 4)}; // not offered to a V6
    int ticks = Ticks();
    garage->FitVl2Spare(1, 0);
    EXPECT_EQ(Ticks() - ticks, 600);
    EXPECT_TRUE(Shown(12));
    state().GetSpareManifolds() = {MakeManifoldPart(3, 4)};
    garage->FitVl2Spare(1, 0);
    TurnSlot(1);
    ASSERT_EQ(Slots()[1], F);
    state().GetSpareCarburetors() = {MakeCarburetorPart(1)}; // kind 3 takes only kind 0
    ticks = Ticks();
    garage->FitVl2Spare(2, 0);
    EXPECT_EQ(Ticks() - ticks, 300);
    EXPECT_EQ(Slots()[2], E);
}

TEST_F(Vl2Bay, AManifoldThatGoesOnTakesTheCarburettorsWithItOff) {
    StartVl2(true);
    Open();
    TurnSlot(3);
    TurnSlot(2);
    TurnSlot(1);
    garage->FitVl2Spare(1, 0);
    ASSERT_EQ(Slots()[1], P);
    TurnSlot(1);
    EXPECT_EQ(Slots(), (std::array<int, 5>{F, F, E, E, E}));
    for (int j = 0; j < 3; ++j)
        EXPECT_FALSE(car().HasCarburetorAt(j));
}

// Reopening: a placed spare stays for the same car with its screws; a half-loosened part is
// fitted again; another car drops the placed spare, which never left the spares.
TEST_F(Vl2Bay, ReopeningFollowsTheCar) {
    StartVl2(false);
    Open();
    TurnSlot(3);
    garage->FitVl2Spare(3, 0);
    Screw(8); // one step in
    Screw(6); // carburettor 0 starts loosening... under a placed carburettor: refused
    EXPECT_EQ(Slots()[2], F);
    ClickButton("Done");
    Open();
    EXPECT_EQ(Slots()[3], P);
    EXPECT_EQ(Bay().screws[8], kVl2ScrewHalfOut);
    EXPECT_EQ(Bay().screws[9], kVl2ScrewOut);

    // Screwed in it goes on; half-loosened it comes back fitted.
    Screw(8);
    Screw(9, 2);
    EXPECT_EQ(Slots()[3], F);
    Screw(9);
    EXPECT_EQ(Slots()[3], L);
    ClickButton("Done");
    Open();
    EXPECT_EQ(Slots()[3], F);
    EXPECT_EQ(Bay().screws[8], kVl2ScrewIn);
    EXPECT_EQ(Bay().screws[9], kVl2ScrewIn);

    // Another car.
    TurnSlot(3);
    garage->FitVl2Spare(3, 0);
    ClickButton("Done");
    const std::size_t spares = state().GetSpareCarburetors().size();
    auto other = MakeCarFromModel(car().GetModel());
    workshoptest::MakeComplete(*other);
    state().AddOwnedCar(other);
    auto first = state().GetCurrentCarShared();
    state().SetCurrentCar(other);
    Open();
    state().SetCurrentCar(first);
    ClickButton("Done");
    Open();
    EXPECT_EQ(Slots()[3], E);
    EXPECT_EQ(state().GetSpareCarburetors().size(), spares);
}

// Two spares alike but for their wear: the chosen row's copy goes on and exactly that spare
// leaves the list.
TEST_F(Vl2Bay, TheChosenSpareIsTheOneThatGoesOn) {
    StartVl2(false);
    Open();
    TakeAllOff();
    state().GetSpareEngines() = {EnginePart(1, 1000, 0, 4, 8), EnginePart(1, 4000, 0, 4, 8)};
    Click("part_0");
    Change(1);
    EXPECT_EQ(Slots()[0], P);
    Click("wire");
    EXPECT_EQ(car().GetEngine().wear, 4000);
    EXPECT_EQ(state().GetSpareEngines(), std::vector<EnginePart>{EnginePart(1, 1000, 0, 4, 8)});
}

// A placed spare that was sold meanwhile: nothing goes on, the slot empties, and it is logged.
TEST_F(Vl2Bay, ASparePlacedAndSoldPutsNothingOn) {
    StartVl2(false);
    Open();
    TurnSlot(3);
    garage->FitVl2Spare(3, 0);
    ASSERT_EQ(Slots()[3], P);
    state().GetSpareCarburetors().clear();
    testsupport::LogCapture log;
    Screw(8, 2);
    Screw(9, 2);
    EXPECT_EQ(Slots()[3], E);
    EXPECT_FALSE(car().HasCarburetorAt(1));
    EXPECT_TRUE(log.Contains("no longer among the spares"));
}

TEST_F(Vl2Bay, TheDosDataRetunesOnEveryPartOffAndOn) {
    StartVl2(true);
    Open();
    std::vector<int> steps;
    for (int round = 0; round < 12; ++round) {
        car().SetGame2Tune(100);
        TurnSlot(3);
        steps.push_back(TuneStepFromLevel(car().GetGame2Tune()));
        EXPECT_EQ(car().GetGame2Tune(), TuneLevelFromStep(steps.back()));
        garage->FitVl2Spare(3, 0);
        TurnSlot(3);
        steps.push_back(TuneStepFromLevel(car().GetGame2Tune()));
    }
    for (int step : steps) {
        EXPECT_GE(step, -5);
        EXPECT_LE(step, 3);
    }
    EXPECT_GT(std::set<int>(steps.begin(), steps.end()).size(), 3u);
}

TEST_F(Vl2Bay, TheAmigaDataLeavesTheTuneAlone) {
    StartVl2(false);
    Open();
    car().SetGame2Tune(100);
    TurnSlot(3);
    garage->FitVl2Spare(3, 0);
    TurnSlot(3);
    EXPECT_EQ(car().GetGame2Tune(), 100);
}

std::string Key(const EnginePart& e) {
    std::ostringstream s;
    s << "E" << e.type << "/" << e.wear << "/" << e.vendor << "/" << e.cost << "/" << e.name;
    return s.str();
}
std::string Key(char c, const Part& p) {
    std::ostringstream s;
    s << c << p.type << "/" << p.wear << "/" << p.vendor << "/" << p.cost << "/" << p.name;
    return s.str();
}

// The car's parts and the spares as one sorted list.
std::vector<std::string> AllParts(State& state) {
    std::vector<std::string> all;
    const Car* car = state.GetCurrentCar();
    if (car->IsEngineFitted())
        all.push_back(Key(car->GetEngine()));
    if (car->IsManifoldFitted())
        all.push_back(Key('M', car->GetManifold()));
    for (int j = 0; j < 3; ++j)
        if (car->HasCarburetorAt(j))
            all.push_back(Key('C', car->GetCarburetorAt(j)));
    for (const EnginePart& e : state.GetSpareEngines())
        all.push_back(Key(e));
    for (const Part& p : state.GetSpareManifolds())
        all.push_back(Key('M', p));
    for (const Part& p : state.GetSpareCarburetors())
        all.push_back(Key('C', p));
    std::sort(all.begin(), all.end());
    return all;
}

// A saved car may hold carburettors without its manifold. A manifold screwed on there leaves
// the car without carburettors; the ones it had go to the spares instead of vanishing.
TEST_F(Vl2Bay, AManifoldGoingOnUnderSavedCarburettorsLosesNone) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "Amiga");
        StartVl2(dos);
        car().RemoveManifold();
        state().AddSpareManifold(MakeManifoldPart(2, 4));
        const std::vector<std::string> parts = AllParts(state());
        Open();
        ASSERT_EQ(Slots(), (std::array<int, 5>{F, E, F, F, E}));
        ClickButton("Parts");
        Change(0);
        ASSERT_EQ(Slots()[1], P);
        TurnSlot(1);
        EXPECT_EQ(Slots(), (std::array<int, 5>{F, F, E, E, E}));
        EXPECT_TRUE(car().IsManifoldFitted());
        for (int j = 0; j < 3; ++j)
            EXPECT_FALSE(car().HasCarburetorAt(j));
        EXPECT_EQ(state().GetSpareCarburetors().size(), 2u);
        EXPECT_EQ(AllParts(state()), parts);
    }
}

// Random clicks on whatever the bay shows, the Parts button and the spare lists never lose or
// duplicate a part.
TEST_F(Vl2Bay, RandomClicksKeepEveryPart) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "DOS" : "Amiga");
        StartVl2(dos);
        state().AddSpareEngine(EnginePart(1, 700, 0, 4, 8));
        state().AddSpareManifold(MakeManifoldPart(4, 4));
        state().AddSpareManifold(MakeManifoldPart(2, 1));
        state().AddSpareCarburetor(MakeCarburetorPart(2));
        Open();
        const std::vector<std::string> parts = AllParts(state());
        std::mt19937 rng(dos ? 7 : 3);
        for (int i = 0; i < 1500; ++i) {
            if (SpareListOpen()) {
                const int rows = static_cast<int>(Spares()->GetListConfig().items.size());
                Change(std::uniform_int_distribution<int>(0, rows - 1)(rng));
                continue;
            }
            if (garage->GetDialog() != garage->GetVl2BayDialog())
                Open();
            Dialog* bay = garage->GetVl2BayDialog();
            const auto& zones = bay->GetConfig().zones;
            const int pick = std::uniform_int_distribution<int>(0, static_cast<int>(zones.size()) + 1)(rng);
            if (pick < static_cast<int>(zones.size()))
                Click(zones[static_cast<std::size_t>(pick)].GetId());
            else if (pick == static_cast<int>(zones.size()))
                ClickButton("Parts");
            else
                ClickButton("Done");
            ASSERT_EQ(AllParts(state()), parts) << "after step " << i;
        }
    }
}

} // namespace
