// Game 1's engine bay on the real State: the screen, its tuning, and the garage's work behind
// it (screws, the wire, parts into the spares, spares dropped in and screwed on).
#include "garage/Garage.h"

#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "garage/BayWork.h"
#include "garage/EngineBay.h"
#include "gfx/AnimatedBitmap.h"
#include "gfx/HUD.h"
#include "support/LogCapture.h"
#include "support/DialogClicks.h"
#include "support/SceneHarness.h"
#include "ui/Dialog.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testsupport::SceneHarness;
using namespace garage;

// Halves round down, so the point lies inside even a zone one pixel wide.
SDL_Point Middle(const SDL_Rect& r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Start puts a car with known parts into the garage and opens the bay. The helpers then work the
// bay through its zones and buttons, and the tests read the outcome from the slots, the ticks, the
// car and the spares.
class GarageBay : public ::testing::Test {
  public:
    void Start(bool dos = false, int manifoldKind = 0) {
        // Takes the old harness down before the next one is built; the assignment alone would
        // build the new one while the old one still stands.
        harness.reset();
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{1, dos});
        State& state = harness->GetState();
        car = state.GetCurrentCarShared();
        ASSERT_NE(car, nullptr);
        // Wear serves as a name tag: 1200 is this engine, and the carburettors get 100, 200 and
        // 300 from the first place on. The tests use it to tell which part went where.
        car->SetEngine(EnginePart(3, 1200, 500, kMakerAny, 289));
        car->SetManifold(MakeManifoldPart(manifoldKind, kMakerAny));
        car->SetGearbox(MakeTransmissionPart(0));
        // Runs after the manifold is set, since the loop that refills the places asks how many
        // this manifold has.
        for (int c = 0; c < 3; ++c)
            car->RemoveCarburetor(c);
        for (int c = 0; c < car->GetCarburetorSlots(); ++c)
            car->InstallCarburetor(c, Part(100 * (c + 1), 25, kMakerAny, 325, 0));
        car->SetFuelTenths(60);
        // With no spares at the start, the first part a test unscrews or adds is row 0 of its
        // list.
        state.GetSpareManifolds().clear();
        state.GetSpareCarburetors().clear();
        state.GetSpareEngines().clear();
        harness->Enter(SCENE_GARAGE);
        garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        // The garage does not take clicks at once. The limit of 600 frames turns a garage that
        // stays closed into a failure instead of an endless loop.
        for (int i = 0; i < 600 && !garage->AcceptsZoneClicks(); ++i)
            harness->Step();
        ASSERT_TRUE(garage->AcceptsZoneClicks());
        bay = garage->GetEngineBay();
        ASSERT_NE(bay, nullptr);
        OpenBay();
    }
    void OpenBay() {
        // A real mouse click on the garage's own zone, unlike ClickZone, which hands the zone
        // straight to the bay's handler.
        const SDL_Point p = Middle(garage->GetZone("engine").GetRect());
        harness->Click(p.x, p.y);
        ASSERT_EQ(garage->GetDialog(), bay->GetOverviewDialog());
    }
    // A click in the middle of a zone of the bay's shown dialog.
    void ClickZone(const std::string& id) {
        Dialog* dialog = bay->CurrentDialog();
        Zone* zone = dialog ? dialog->FindZone(id) : nullptr;
        ASSERT_NE(zone, nullptr) << id;
        // A closed zone fails the test here. To show that a closed slot ignores a click, a test
        // has to call the garage's handler itself.
        ASSERT_TRUE(zone->IsEnabled()) << id;
        // Screw zones overlap the parts; the first zone holding the point takes the click.
        garage->OnBayZoneClick(*zone);
    }
    void ClickButton(Dialog& dialog, const std::string& text) {
        testsupport::ClickDialogButton(*harness, dialog, text);
    }
    // Takes the slot's part off through its screws (and the wire).
    void Unscrew(int slot) {
        const bool dos = harness->Options().dos;
        // With the wire off first, the engine comes out on the last turn of its screw rather than
        // staying loosened.
        if (slot == kBaySlotEngine)
            ClickZone("wire_0");
        // Each screw takes two clicks, one to half out and one to the end. The DOS art has two
        // screws for a carburettor and the Amiga art one, so the count depends on the build.
        for (int i = 0; i < BayScrewCount(slot, dos); ++i)
            for (int turn = 0; turn < 2; ++turn)
                ClickZone("screw_" + std::to_string(BayScrewOfSlot(slot, i)));
    }
    // The clicks are the same in both directions: on a placed part they tighten a screw from out
    // over half out to tight, and on a fitted part they loosen it. For the engine this also clicks
    // the wire.
    void Screw(int slot) { Unscrew(slot); }
    // Steps frames until the slot leaves the state; the ticks charged in that frame, less the
    // game clock's own tick that frame may bring (every work time is a multiple of 75).
    int StepUntilNot(int slot, int state, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            // Read anew for each frame, so only the frame in which the slot changes is measured
            // and not the waiting before it.
            const int before = Ticks();
            harness->Step();
            if (Slots()[static_cast<std::size_t>(slot)] != state) {
                const int charged = Ticks() - before;
                // A frame that charges 301 ticks leaves 301 % 75 = 1, so 300 is returned; a plain
                // 300 leaves 0 and stays as it is.
                return charged - (charged % 75 == 1 ? 1 : 0);
            }
        }
        ADD_FAILURE() << "slot " << slot << " stays " << state;
        return 0;
    }
    // Picks spare row `row` (-1: the last) in the list the slot opens and lets it land; the
    // ticks of the landing.
    int Fit(int slot, int row) {
        ClickZone("part_" + std::to_string(slot));
        ::ListDialog* list = slot == 0   ? garage->GetEngineList()
                             : slot == 1 ? garage->GetManifoldList()
                                         : garage->GetCarburetorList();
        if (!list || !list->IsOpen()) {
            ADD_FAILURE() << "no list for slot " << slot;
            return 0;
        }
        list->SetSelection(row < 0 ? static_cast<int>(list->GetListConfig().items.size()) - 1 : row);
        ClickButton(*list, "Change");
        // The slot must already be lowering here, or StepUntilNot would take its first frame for
        // the landing.
        EXPECT_EQ(Slots()[static_cast<std::size_t>(slot)], kBayLowering);
        return StepUntilNot(slot, kBayLowering);
    }
    int Ticks() { return harness->GetState().GetElapsedTicks(); }
    // A reference to the garage's own array, so it has to be read again after a click or a step,
    // and a copy is needed to compare with an earlier state.
    const std::array<int, kBaySlotCount>& Slots() { return garage->GetBayWork().slots; }

    std::unique_ptr<SceneHarness> harness;
    std::shared_ptr<Car> car;
    // Borrowed from the scene the harness is showing, not owned; both are fetched again by each
    // Start.
    Garage* garage = nullptr;
    EngineBay* bay = nullptr;
};

TEST_F(GarageBay, EngineOutOfACompleteCarTakesEverythingAlong) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        Start(dos, 3);
        State& state = harness->GetState();
        ASSERT_EQ(car->GetCarburetorSlots(), 3);
        const int before = Ticks();
        ClickZone("screw_0");
        ClickZone("screw_0");
        // Two turns have the screw out, but the attached wire still holds the engine. The slot
        // stays loosening and the car keeps the engine until the wire is clicked.
        EXPECT_EQ(Slots()[0], kBayLoosening);
        EXPECT_TRUE(car->IsEngineFitted());
        ClickZone("wire_0");
        // 1017 ticks in all: 29 for each turn of the screw, 59 for the wire and 900 for lifting
        // the engine out. The manifold and carburettors that come along cost nothing extra.
        EXPECT_EQ(Ticks() - before, 2 * 29 + 59 + 900);
        // The slots run engine, manifold, then the three carburettors; 0 stands for fitted and 2
        // for empty.
        EXPECT_EQ(Slots(), (std::array<int, 5>{2, 2, 2, 2, 2}));
        EXPECT_FALSE(car->IsEngineFitted());
        EXPECT_FALSE(car->IsManifoldFitted());
        EXPECT_EQ(car->CountCarburetors(), 0);
        ASSERT_EQ(state.GetSpareEngines().size(), 1u);
        EXPECT_EQ(state.GetSpareEngines()[0].wear, 1200);
        ASSERT_EQ(state.GetSpareManifolds().size(), 1u);
        EXPECT_EQ(state.GetSpareManifolds()[0].type, 3);
        ASSERT_EQ(state.GetSpareCarburetors().size(), 3u);
        // Taken off from the top down.
        EXPECT_EQ(state.GetSpareCarburetors()[0].wear, 300);
        EXPECT_EQ(state.GetSpareCarburetors()[2].wear, 100);
        EXPECT_GE(car->GetTuneLevel(), 0);
        EXPECT_LE(car->GetTuneLevel(), 12);
        for (int slot = 0; slot < kBaySlotCount; ++slot) {
            // The image entry outlives its part, so the check is for a missing or hidden bitmap,
            // not for a missing entry.
            const DialogImage* image = bay->GetOverviewDialog()->FindImage(BayPartImageName(slot));
            ASSERT_NE(image, nullptr);
            EXPECT_FALSE(image->bitmap && image->bitmap->IsVisible()) << slot;
        }
    }
}

TEST_F(GarageBay, WireFirstAndRefusals) {
    Start();
    const int before = Ticks();
    ClickZone("wire_0");
    EXPECT_EQ(Ticks() - before, 59);
    EXPECT_TRUE(car->IsEngineFitted());
    EXPECT_FALSE(garage->GetBayWork().wireAttached);
    // A loosened engine holds the manifold slot closed.
    ClickZone("screw_1");
    // Screws 1 and 2 both hold the manifold. Once the second is out the manifold leaves and takes
    // the carburettor along, so slot 2 is empty without its own screw being touched.
    ClickZone("screw_1");
    ClickZone("screw_2");
    ClickZone("screw_2");
    EXPECT_EQ(Slots()[1], kBayEmpty);
    EXPECT_EQ(Slots()[2], kBayEmpty);
    ClickZone("part_1");
    // The engine is still in the car, but with its wire off it does not count as fitted, so
    // nothing may be mounted on it.
    EXPECT_EQ(garage->GetHud()->GetText(), "Fit an engine first");
    ClickZone("part_2");
    EXPECT_EQ(garage->GetHud()->GetText(), "Fit a manifold first");
    // Cleared so that an empty text below proves that the click on slot 3 gave no message at all.
    garage->GetHud()->SetText("");
    // A carburettor place the manifold lacks is no slot at all.
    EXPECT_FALSE(bay->GetOverviewDialog()->FindZone("part_3")->IsEnabled());
    // Goes past ClickZone, which would fail on the closed zone, to show that the handler refuses
    // the slot by itself.
    garage->OnBayPartClick(3);
    EXPECT_EQ(garage->GetHud()->GetText(), "");
    // Screwing the engine out now removes it on the screw click.
    ClickZone("screw_0");
    const int mid = Ticks();
    ClickZone("screw_0");
    // Only the second turn is measured: 29 for it and 900 for the engine, as the wire was paid for
    // above.
    EXPECT_EQ(Ticks() - mid, 29 + 900);
    EXPECT_EQ(Slots()[0], kBayEmpty);
}

TEST_F(GarageBay, PartsButtonOpensTheFirstEmptySlot) {
    Start();
    ClickButton(*bay->GetOverviewDialog(), "Parts");
    // With every slot the manifold offers filled, there is nothing the button could open a list
    // for.
    EXPECT_EQ(garage->GetHud()->GetText(), "Unscrew a part first");
    Unscrew(kBaySlotCarburetor0);
    harness->GetState().AddSpareCarburetor(Part(0, 25, kMakerAny, 325, 0));
    ClickButton(*bay->GetOverviewDialog(), "Parts");
    ASSERT_NE(garage->GetCarburetorList(), nullptr);
    // Slot 2 is the first empty one, so the button leads to the same list as a click on that slot.
    EXPECT_EQ(garage->GetDialog(), garage->GetCarburetorList());
}

// One spare offered to one slot, and whether the car takes it. A spare must match both the maker
// and the kind, and each refused case breaks just one of the two.
struct FitCase {
    const char* name;
    int slot;
    int vendorOffset; // 0 the car's maker, else another maker; -1 fits all
    int kind;
    int manifoldKind; // of the car, for the carburettor cases
    int engineType;   // of the car, for the manifold cases
    bool rejected;
};

TEST_F(GarageBay, FitsAndRefusals) {
    const FitCase cases[] = {
        {"engine of the car's maker", 0, 0, 5, 0, 3, false},
        {"engine of another maker", 0, 1, 5, 0, 3, true},
        {"engine for all", 0, -1, 5, 0, 3, false},
        {"manifold kind 3 on a V6", 1, -1, 3, 0, 3, false},
        {"manifold kind 1 on a V6", 1, -1, 1, 0, 3, true},
        {"manifold of another maker", 1, 1, 0, 0, 3, true},
        {"carburettor kind 0 on manifold 0", 2, -1, 0, 0, 3, false},
        {"carburettor kind 2 on manifold 0", 2, -1, 2, 0, 3, true},
        {"carburettor of another maker", 2, 1, 0, 0, 3, true},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(false, c.manifoldKind);
        State& state = harness->GetState();
        const int maker = car->GetModelRef().maker;
        if (c.vendorOffset > 0 && (maker == kMakerAny || maker == kMakerCustom))
            GTEST_SKIP() << "the car's maker takes every part";
        // Adding one modulo 3 gives a maker other than the car's own: 0 becomes 1, and 2 becomes
        // 0.
        const int vendor = c.vendorOffset < 0 ? kMakerAny : c.vendorOffset == 0 ? maker : (maker + 1) % 3;
        Unscrew(c.slot);
        ASSERT_EQ(Slots()[static_cast<std::size_t>(c.slot)], kBayEmpty);
        // The part just unscrewed went to the spares. Clearing them leaves the offered part as the
        // only row, so Fit can ask for row 0.
        state.GetSpareEngines().clear();
        state.GetSpareManifolds().clear();
        state.GetSpareCarburetors().clear();
        if (c.slot == 0)
            state.AddSpareEngine(EnginePart(c.kind, 777, 900, vendor, 291));
        else if (c.slot == 1)
            state.AddSpareManifold(Part(777, 60, vendor, 330, c.kind));
        else
            state.AddSpareCarburetor(Part(777, 60, vendor, 325, c.kind));
        const int work = BayWorkTime(c.slot);
        const int charged = Fit(c.slot, 0);
        if (c.rejected) {
            // A refused part costs a third more than a fitting one: for a carburettor 225 * 4 / 3
            // = 300. The product comes first, as 4 / 3 alone would be 1 in whole numbers.
            EXPECT_EQ(charged, work * 4 / 3);
            EXPECT_EQ(Slots()[static_cast<std::size_t>(c.slot)], kBayEmpty);
            EXPECT_TRUE(garage->GetGarageBubble(12).IsVisible());
            // The refused part is still a spare, neither lost nor listed twice.
            EXPECT_EQ(garage->BuildSpareList().size(), 1u);
            continue;
        }
        EXPECT_EQ(charged, work);
        // Landing only places the part. The car gets it, and the spares lose it, when the last
        // screw is tight.
        EXPECT_EQ(Slots()[static_cast<std::size_t>(c.slot)], kBayPlaced);
        harness->Step(60);
        Screw(c.slot);
        EXPECT_EQ(Slots()[static_cast<std::size_t>(c.slot)], kBayFitted);
        EXPECT_TRUE(garage->BuildSpareList().empty());
        if (c.slot == 0)
            EXPECT_EQ(car->GetEngine().wear, 777);
        else if (c.slot == 1)
            EXPECT_EQ(car->GetManifold().wear, 777);
        else
            EXPECT_EQ(car->GetCarburetorAt(0).wear, 777);
        EXPECT_GE(car->GetTuneLevel(), 0);
        EXPECT_LE(car->GetTuneLevel(), 12);
    }
}

TEST_F(GarageBay, RejectedCarburetorDropsLandsAndVanishes) {
    Start();
    Unscrew(kBaySlotCarburetor0);
    harness->GetState().AddSpareCarburetor(Part(0, 60, kMakerAny, 327, 2));
    ClickZone("part_2");
    // Row 0 is the carburettor just taken off; row 1 does not fit manifold 0.
    garage->GetCarburetorList()->SetSelection(1);
    ClickButton(*garage->GetCarburetorList(), "Change");
    // The pointer stays good during the fall, so the same image is read after each group of
    // frames.
    const DialogImage* image = bay->GetOverviewDialog()->FindImage("carb_body_0");
    const BayEntry target = bay->CurrentLayout().entries[kBaySlotCarburetor0];
    // 1.1 s (69 frames) to reach its place; it lands at 1.5 s (94 frames).
    harness->Step(60);
    EXPECT_LT(image->dest.y, target.y);
    // 60 + 10 = 70 frames, just past the 69 of the fall: the carburettor is in place although it
    // does not fit.
    harness->Step(10);
    EXPECT_EQ(image->dest.y, target.y);
    // 90 frames, still short of 94: the part rests in its place and the slot is not yet decided.
    // The landing must then come within the next 10 frames.
    harness->Step(20);
    EXPECT_EQ(Slots()[2], kBayLowering);
    EXPECT_EQ(StepUntilNot(kBaySlotCarburetor0, kBayLowering, 10), 300);
    EXPECT_EQ(Slots()[2], kBayEmpty);
    EXPECT_TRUE(garage->GetGarageBubble(12).IsVisible());
    EXPECT_FALSE(image->bitmap && image->bitmap->IsVisible());
    // The one taken off and the refused one; neither leaves the spares.
    EXPECT_EQ(harness->GetState().GetSpareCarburetors().size(), 2u);
}

TEST_F(GarageBay, DosScrewsDropOneAfterAnother) {
    Start(true);
    // Slot 2 is held by screws 3 and 6 in this art, which is why those two are looked at below.
    Unscrew(kBaySlotCarburetor0);
    harness->GetState().AddSpareCarburetor(Part(0, 60, kMakerAny, 325, 0));
    Fit(kBaySlotCarburetor0, 0);
    const BayWork& work = garage->GetBayWork();
    ASSERT_EQ(work.slots[2], kBayPlaced);
    // The fit landed within the last frames: the first screw falls, the second waits 0.35 s.
    EXPECT_GT(work.screwDelay[6], 0.2f);
    EXPECT_EQ(work.screws[3], kScrewOut);
    ClickZone("screw_3");
    // A screw going in passes the same half out state as one coming out.
    EXPECT_EQ(work.screws[3], kScrewHalfOut);
    ClickZone("screw_3");
    EXPECT_EQ(work.screws[3], kScrewTight);
    // One tight screw is not enough: with screw 6 still open the slot stays placed and the car
    // does not have the part yet.
    EXPECT_EQ(work.slots[2], kBayPlaced);
}

TEST_F(GarageBay, TwoAlikeSparesKeepTheirOwnWear) {
    Start();
    State& state = harness->GetState();
    Unscrew(kBaySlotCarburetor0);
    state.GetSpareCarburetors().clear();
    // The two spares agree in price, maker, picture and kind, so only the chosen row tells them
    // apart. Finding the part again by kind alone would mount the one with 5000.
    state.AddSpareCarburetor(Part(5000, 25, kMakerAny, 325, 0));
    state.AddSpareCarburetor(Part(10, 25, kMakerAny, 325, 0));
    Fit(kBaySlotCarburetor0, 1);
    Screw(kBaySlotCarburetor0);
    EXPECT_EQ(car->GetCarburetorAt(0).wear, 10);
    ASSERT_EQ(state.GetSpareCarburetors().size(), 1u);
    EXPECT_EQ(state.GetSpareCarburetors()[0].wear, 5000);
}

TEST_F(GarageBay, ASpareSoldWhileInTheBayGoesOnNowhere) {
    Start();
    State& state = harness->GetState();
    Unscrew(kBaySlotCarburetor0);
    state.GetSpareCarburetors().clear();
    state.AddSpareCarburetor(Part(42, 25, kMakerAny, 325, 0));
    Fit(kBaySlotCarburetor0, 0);
    // A placed part is still among the spares, so it can disappear from them before it is screwed
    // on.
    state.GetSpareCarburetors().clear();
    testsupport::LogCapture log;
    Screw(kBaySlotCarburetor0);
    EXPECT_FALSE(car->HasCarburetorAt(0));
    // The last turn finds no spare to mount, so the slot falls back to empty and the car gets
    // nothing instead of a copy.
    EXPECT_EQ(Slots()[2], kBayEmpty);
    EXPECT_TRUE(log.Contains("no longer among the spares"));
}

TEST_F(GarageBay, AnotherCarGetsItsOwnSlots) {
    Start();
    State& state = harness->GetState();
    // A manifold placed for this car...
    Unscrew(kBaySlotManifold);
    Fit(kBaySlotManifold, 0);
    ASSERT_EQ(Slots()[1], kBayPlaced);
    // ...does not go onto the next one.
    std::shared_ptr<Car> other = state.MakeCarForSpec(0);
    ASSERT_NE(other, nullptr);
    other->SetManifold(MakeManifoldPart(0, kMakerAny));
    other->InstallCarburetor(0, Part(55, 25, kMakerAny, 325, 0));
    state.AddOwnedCar(other);
    state.SetCurrentCar(other);
    // The bay sees that the car has changed and takes the slots from the new one; the manifold
    // placed for the first car is forgotten.
    garage->SyncBay();
    EXPECT_EQ(Slots()[1], kBayFitted);
    EXPECT_EQ(Slots()[2], kBayFitted);
    // This manifold is fitted, so the same clicks take it off here, and its carburettor goes with
    // it.
    Screw(kBaySlotManifold);
    EXPECT_EQ(Slots()[1], kBayEmpty);
    EXPECT_EQ(other->CountCarburetors(), 0);
    // Parts taken off are added at the end, so the last spare is the carburettor of the second
    // car.
    EXPECT_EQ(state.GetSpareCarburetors().back().wear, 55);
}

// The car's parts and the spares together, as one list of (category, kind, wear).
std::vector<std::tuple<int, int, int>> AllParts(State& state, const Car& car) {
    // A placed part is still counted with the spares and not yet with the car, so it appears once
    // in each stage of the work. Sorting makes two lists equal when a part has only changed its
    // place.
    std::vector<std::tuple<int, int, int>> all;
    if (car.IsEngineFitted())
        all.emplace_back(0, car.GetEngine().type, car.GetEngine().wear);
    if (car.IsManifoldFitted())
        all.emplace_back(3, car.GetManifold().type, car.GetManifold().wear);
    for (int c = 0; c < 3; ++c)
        if (car.HasCarburetorAt(c))
            all.emplace_back(2, car.GetCarburetorAt(c).type, car.GetCarburetorAt(c).wear);
    for (const EnginePart& e : state.GetSpareEngines())
        all.emplace_back(0, e.type, e.wear);
    for (const Part& p : state.GetSpareManifolds())
        all.emplace_back(3, p.type, p.wear);
    for (const Part& p : state.GetSpareCarburetors())
        all.emplace_back(2, p.type, p.wear);
    std::sort(all.begin(), all.end());
    return all;
}

TEST_F(GarageBay, AManifoldFittedOverStrayCarburettorsSendsThemToTheSpares) {
    Start();
    State& state = harness->GetState();
    // A saved car without its manifold but with a carburettor still mounted.
    car->RemoveManifold();
    ASSERT_TRUE(car->HasCarburetorAt(0));
    state.AddSpareManifold(Part(60, 60, kMakerAny, 331, 0));
    garage->SyncBay();
    // A carburettor without a manifold still counts as fitted; only the manifold slot and the two
    // unused places are empty.
    ASSERT_EQ(Slots(), (std::array<int, 5>{0, 2, 0, 2, 2}));
    // Taken after the setup, so it holds exactly the parts present when the work begins.
    const auto start = AllParts(state, *car);
    ASSERT_EQ(Fit(kBaySlotManifold, 0), BayWorkTime(kBaySlotManifold));
    harness->Step(60);
    Screw(kBaySlotManifold);
    ASSERT_TRUE(car->IsManifoldFitted());
    // The stray carburettor has moved from the car to the spares and the manifold the other way,
    // so the total is unchanged.
    EXPECT_EQ(AllParts(state, *car), start);
    ASSERT_EQ(state.GetSpareCarburetors().size(), 1u);
    EXPECT_EQ(state.GetSpareCarburetors()[0].wear, 100);
    EXPECT_EQ(Slots(), (std::array<int, 5>{0, 0, 2, 2, 2}));
}

TEST_F(GarageBay, RandomClicksNeverMakeOrLoseAPart) {
    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos);
        Start(dos, 3);
        State& state = harness->GetState();
        state.AddSpareEngine(EnginePart(4, 3000, 900, kMakerAny, 289));
        state.AddSpareManifold(Part(20, 60, kMakerAny, 330, 0));
        state.AddSpareCarburetor(Part(30, 25, kMakerAny, 326, 1));
        state.AddSpareCarburetor(Part(40, 25, kMakerAny, 325, 0));
        const auto start = AllParts(state, *car);
        // A fixed seed with plain remainders gives the same clicks with every standard library,
        // which the library's distributions do not promise. A failing step can be repeated.
        std::mt19937 random(7);
        std::vector<std::string> ids = {"wire_0"};
        for (int i = 0; i < kBayScrewCount; ++i)
            ids.push_back("screw_" + std::to_string(i));
        for (int i = 0; i < kBaySlotCount; ++i)
            ids.push_back("part_" + std::to_string(i));
        for (int step = 0; step < 250; ++step) {
            Dialog* shown = garage->GetDialog();
            if (shown && shown != bay->GetOverviewDialog() && shown->IsOpen()) {
                // A spare list: choose a random row, or close it.
                auto* list = dynamic_cast<::ListDialog*>(shown);
                ASSERT_NE(list, nullptr);
                if (random() % 4 == 0) {
                    ClickButton(*list, "Forget it");
                } else {
                    // The row may lie beyond the end of a short list; that has to be harmless too.
                    list->SetSelection(static_cast<int>(random() % 4));
                    ClickButton(*list, "Change");
                    // If Change did not close the list, it is closed here, so that each step that
                    // begins with a list also ends it.
                    if (list->IsOpen())
                        ClickButton(*list, "Forget it");
                }
            } else {
                if (!shown || !shown->IsOpen())
                    OpenBay();
                Zone* zone = bay->GetOverviewDialog()->FindZone(ids[random() % ids.size()]);
                // Closed zones are passed over, and such a step only lets time go by.
                if (zone->IsEnabled())
                    garage->OnBayZoneClick(*zone);
            }
            // Between 0 and 29 frames, fewer than a part needs to land, so later clicks also hit
            // parts on their way down.
            harness->Step(static_cast<int>(random() % 30));
            // Checked after each step rather than at the end, so the number in the message names
            // the click that made or lost a part.
            ASSERT_EQ(AllParts(state, *car), start) << "step " << step;
        }
    }
}

TEST_F(GarageBay, TuneLevelsKnobAndSound) {
    Start();
    struct Case {
        int level, stored;
        float frame;
        int knobX;
    };
    // Levels are held to 0..12, so -1 is stored as 0 and 13 as 12. The knob moves two pixels a
    // level from 108: level 8 gives 108 + 16 = 124.
    const Case cases[] = {
        {-1, 0, 1.0f, 108}, {0, 0, 1.0f, 108}, {8, 8, 0.5f, 124}, {12, 12, 0.25f, 132}, {13, 12, 0.25f, 132}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        bay->SetTuneLevel(c.level);
        EXPECT_EQ(bay->GetTuneLevel(), c.stored);
        EXPECT_EQ(car->GetTuneLevel(), c.stored);
        // A sixteenth for each level: 8 gives 0.5, and the highest level, 12, gives 0.75.
        EXPECT_FLOAT_EQ(bay->GetTuneFraction(), c.stored * 0.0625f);
        EXPECT_EQ(bay->GetTuningDialog()->FindImage("tune_knob")->dest.x, c.knobX);
    }
    // The tune view starts the sound at the level's offset; Advance moves it at once.
    bay->SetTuneLevel(8);
    // Drops the calls made so far, so that the counts below belong to the buttons pressed from
    // here on.
    harness->AudioCalls().clear();
    ClickButton(*bay->GetOverviewDialog(), "Tune");
    ASSERT_EQ(garage->GetDialog(), bay->GetTuningDialog());
    auto starts = harness->AudioCallsNamed("StartTuneLoop");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].id, 0);
    ClickButton(*bay->GetTuningDialog(), "Advance");
    auto sets = harness->AudioCallsNamed("SetTuneLoop");
    ASSERT_EQ(sets.size(), 1u);
    // Level 8 started the loop with 0, and one Advance from there sets 1 in the running loop
    // without starting it again.
    EXPECT_EQ(sets[0].id, 1);
    // Retard at 0 changes nothing.
    bay->SetTuneLevel(0);
    harness->AudioCalls().clear();
    ClickButton(*bay->GetTuningDialog(), "Retard");
    EXPECT_EQ(bay->GetTuneLevel(), 0);
    EXPECT_TRUE(harness->AudioCallsNamed("SetTuneLoop").empty());
    ClickButton(*bay->GetTuningDialog(), "Done");
    EXPECT_EQ(garage->GetDialog(), bay->GetOverviewDialog());
    // Leaving the tune view stops the loop exactly once.
    EXPECT_EQ(harness->AudioCallsNamed("StopTuneLoop").size(), 1u);
}

TEST_F(GarageBay, TuneRefusedForAnIncompleteCar) {
    Start();
    Unscrew(kBaySlotCarburetor0);
    ClickButton(*bay->GetOverviewDialog(), "Tune");
    // The missing carburettor makes the car incomplete, and the button leaves the bay where it
    // was.
    EXPECT_EQ(bay->GetState(), EngineBay::kOverview);
    ClickButton(*bay->GetOverviewDialog(), "Done");
    EXPECT_EQ(garage->GetDialog(), nullptr);
}

TEST_F(GarageBay, OneCarburetorSlotClosesTheOthersZones) {
    Start(false, 0);
    ASSERT_EQ(car->GetCarburetorSlots(), 1);
    garage->SyncBay();
    Dialog& overview = *bay->GetOverviewDialog();
    for (int slot : {3, 4})
        EXPECT_FALSE(overview.FindZone("part_" + std::to_string(slot))->IsEnabled()) << slot;
    // Screw 0 holds the engine, 1 and 2 the manifold and 3 the only carburettor; the higher ones
    // belong to places this manifold lacks.
    for (int screw = 0; screw < kBayScrewCount; ++screw)
        EXPECT_EQ(overview.FindZone("screw_" + std::to_string(screw))->IsEnabled(), screw < 4) << screw;
    // The Amiga art's second carburettor screws lie off the screen and never show.
    for (int screw : {6, 7, 8}) {
        EXPECT_LT(overview.FindZone("screw_" + std::to_string(screw))->GetRect().y, 0);
        EXPECT_FALSE(bay->ScrewBitmap(screw)->IsVisible());
    }
}

TEST_F(GarageBay, OddKindsGetFallbackPicturesAndComeApart) {
    Start();
    State& state = harness->GetState();
    // None of the kinds 42, 99 and 7 has a row of its own. The engine carries picture 289 but is
    // shown with 291, so the bay goes by the type and not by the part's own number.
    car->SetEngine(EnginePart(42, 10, 0, kMakerAny, 289));
    car->SetManifold(Part(20, 0, kMakerAny, 331, 99));
    for (int c = 0; c < 3; ++c)
        car->RemoveCarburetor(c);
    car->InstallCarburetor(0, Part(30, 0, kMakerAny, 325, 7));
    garage->SyncBay();
    const BayLayout layout = bay->CurrentLayout();
    EXPECT_EQ(layout.entries[kBaySlotEngine].picture, 291);
    EXPECT_EQ(layout.entries[kBaySlotManifold].picture, 331);
    EXPECT_EQ(layout.entries[kBaySlotCarburetor0].picture, 325);
    EXPECT_EQ(Slots(), (std::array<int, 5>{0, 0, 0, 2, 2}));
    Unscrew(kBaySlotEngine);
    // Odd kinds come apart like the others: the engine takes the manifold and carburettor along.
    EXPECT_EQ(Slots(), (std::array<int, 5>{2, 2, 2, 2, 2}));
    ASSERT_EQ(state.GetSpareEngines().size(), 1u);
    EXPECT_EQ(state.GetSpareEngines()[0].type, 42);
    ASSERT_EQ(state.GetSpareManifolds().size(), 1u);
    EXPECT_EQ(state.GetSpareManifolds()[0].type, 99);
    ASSERT_EQ(state.GetSpareCarburetors().size(), 1u);
    // The kinds reach the spares unchanged; the fallback applies to the picture only.
    EXPECT_EQ(state.GetSpareCarburetors()[0].type, 7);
}

TEST_F(GarageBay, PartsListStateAndAClampedSavedLevel) {
    Start();
    bay->SwitchToState(EngineBay::kParts);
    EXPECT_EQ(bay->CurrentDialog(), bay->GetPartsDialog());
    EXPECT_EQ(bay->GetPartsDialog()->GetListConfig().items.size(), 12u);
    // Switching the state only chooses the dialog; the garage has to show it before its buttons
    // can be clicked.
    garage->ShowDialog(bay->CurrentDialog());
    ClickButton(*bay->GetPartsDialog(), "Forget it");
    EXPECT_EQ(bay->GetState(), EngineBay::kOverview);

    testsupport::LogCapture log;
    // The car itself keeps the 40. SyncBay is what brings it down to 12, writes it back to the car
    // and logs the value it found.
    car->SetTuneLevel(40);
    garage->SyncBay();
    EXPECT_EQ(car->GetTuneLevel(), 12);
    EXPECT_TRUE(log.Contains("outside 0..12"));
}

} // namespace
