// The garage on the real State: hot spots, departures and their cost, the car list, the car
// driving in and switching, the sign, the game menu and the end of a run out of dough.
#include "garage/Garage.h"

#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/CarBitmap.h"
#include "game/PartTables.h"
#include "game/State.h"
#include "gfx/AssetLookups.h"
#include "scenes/SaveLoadScene.h"
#include "support/DrawFixtures.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "ui/ListDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::SceneHarness;

// Fits only what is missing, so a car keeps the parts it came with. The carburetor slots are
// counted once a manifold is sure to be on.
void MakeComplete(Car& car) {
    if (!car.IsEngineFitted())
        car.SetEngine(EnginePart(0, 0, 500, 4, 289));
    if (!car.IsManifoldFitted())
        car.SetManifold(MakeManifoldPart(0, 4));
    if (!car.IsGearboxFitted())
        car.SetGearbox(MakeTransmissionPart(0));
    for (int slot = 0; slot < car.GetCarburetorSlots(); ++slot)
        if (!car.HasCarburetorAt(slot))
            car.InstallCarburetor(slot, MakeCarburetorPart(0));
}

// Halves are rounded down. For an empty rectangle this is just its corner, so clicking there does
// not reach the zone.
SDL_Point Centre(Scene& scene, const std::string& zone) {
    const SDL_Rect r = scene.GetZone(zone).GetRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// The garage pointer is borrowed from the harness, which holds the scene. Each Start replaces
// both, so pointers kept from before it must not be used afterwards.
class GarageScene : public ::testing::Test {
  protected:
    void Start(int game = 1, bool dos = false) {
        // Destroys the old harness first. Assigning alone would build the new one while the old
        // one still lived.
        harness.reset();
        harness = std::make_unique<SceneHarness>(testsupport::SceneHarnessOptions{game, dos});
        State& state = harness->GetState();
        ASSERT_NE(state.GetCurrentCar(), nullptr);
        // Done before the garage is entered. Complete and with 6.0 of fuel, the car is not refused
        // a departure unless a test takes something away.
        MakeComplete(*state.GetCurrentCar());
        state.GetCurrentCar()->SetFuelTenths(60);
        harness->Enter(SCENE_GARAGE);
        // Gives null if another scene is current, which the next line turns into a failure.
        garage = dynamic_cast<Garage*>(harness->CurrentScene());
        ASSERT_NE(garage, nullptr);
        SettleCar();
    }
    // Lets the car finish driving in.
    void SettleCar() {
        // Bounded, so that a car that never stops fails the test instead of hanging it. If the
        // garage is already waiting for clicks, no frame is run.
        for (int i = 0; i < 600 && !garage->AcceptsZoneClicks(); ++i)
            harness->Step();
        ASSERT_TRUE(garage->AcceptsZoneClicks()) << "fade " << garage->GetFadeState() << " driving "
                                                 << garage->IsAnimatingCar() << " x " << garage->GetCarX();
    }
    // Goes through the mouse, so a fade, a driving car or an open dialog can hold the click back
    // just as it would for a player.
    void ClickZone(const std::string& zone) {
        const SDL_Point p = Centre(*garage, zone);
        harness->Click(p.x, p.y);
    }
    bool Shown(int bubble) { return garage->GetGarageBubble(bubble).IsVisible(); }
    // Takes every car and spare part away and leaves that bankroll: the run is over once the
    // garage notices.
    void LeaveNothingToSell(int bankroll) {
        State& state = harness->GetState();
        // The current car and the list of owned cars are separate holders; clearing only one would
        // leave a car behind.
        state.SetCurrentCar(nullptr);
        state.GetOwnedCars().clear();
        state.GetSpareTires().clear();
        state.GetSpareTransmissions().clear();
        state.GetSpareManifolds().clear();
        state.GetSpareCarburetors().clear();
        state.GetSpareEngines().clear();
        state.SetBankroll(bankroll);
    }
    // Gives -1 when none is shown. Two at once are recorded as a failure, and the later one is
    // returned.
    int VisibleBubble() {
        int shown = -1;
        for (int i = 0; i < Garage::kBubbleCount; ++i)
            if (Shown(i)) {
                EXPECT_EQ(shown, -1) << "two bubbles";
                shown = i;
            }
        return shown;
    }
    // Clears what entering the garage or an earlier click left showing, so that VisibleBubble then
    // tells only of the next click.
    void HideBubbles() {
        for (int i = 0; i < Garage::kBubbleCount; ++i)
            garage->GetGarageBubble(i).SetVisible(false);
    }

    std::unique_ptr<SceneHarness> harness;
    Garage* garage = nullptr;
};

TEST_F(GarageScene, DeparturesCheckInOrderAndChargeTheirTime) {
    struct Case {
        const char* name;
        int game;
        bool dos;
        const char* zone;
        // In tenths: 139 is 13.9. Pairs of rows sit on both sides of a limit: the gas can trip
        // starts at 139 and is refused at 140, the diner trip starts at 9 and is refused at 8.
        int fuel;
        // For the gas can only exactly $0 is refused; a player in debt may still leave.
        int bankroll;
        // Counted from 0. Days 3 and 10, a week apart, both pass grudge night's day check and day
        // 4 does not.
        int day;
        bool complete;
        int bubble; // -1: leaves
        int scene;  // where the click leads
        int ticks;  // charged at once
        int fuelUsed;
    };
    // Some rows break two rules at once to pin down which is told first: on the wrong day with
    // fuel of only 5, grudge night answers with bubble 19, the one for the day. The $29 row is one
    // dollar short of the fee and passes every other check.
    const Case cases[] = {
        {"gas can 139", 1, false, "gas_can", 139, 1, 0, true, -1, SCENE_CRUISE, 300, 2},
        {"gas can 140", 1, false, "gas_can", 140, 1, 0, true, 17, SCENE_GARAGE, 0, 0},
        {"gas can $0", 1, false, "gas_can", 20, 0, 0, true, 18, SCENE_GARAGE, 0, 0},
        {"gas can in debt", 1, false, "gas_can", 20, -5, 0, true, -1, SCENE_CRUISE, 300, 2},
        {"gas can game 2 Amiga 130", 2, false, "gas_can", 130, 50, 0, true, 17, SCENE_GARAGE, 0, 0},
        {"gas can game 2 DOS 149", 2, true, "gas_can", 149, 50, 0, true, -1, SCENE_CRUISE, 300, 2},
        {"gas can game 2 DOS 150", 2, true, "gas_can", 150, 50, 0, true, 17, SCENE_GARAGE, 0, 0},
        {"diner 9", 1, false, "goto_diner", 9, 100, 0, true, -1, SCENE_CRUISE, 300, 2},
        {"diner 8", 1, false, "goto_diner", 8, 100, 0, true, 16, SCENE_GARAGE, 0, 0},
        {"diner incomplete", 1, true, "goto_diner", 60, 100, 0, false, 13, SCENE_GARAGE, 0, 0},
        {"grudge night", 2, false, "grudge_night", 24, 30, 3, true, -1, SCENE_GRUDGE_NIGHT, 300, 0},
        {"grudge night wrong day, no fuel", 2, false, "grudge_night", 5, 30, 4, true, 19, SCENE_GARAGE, 0, 0},
        {"grudge night $29", 2, true, "grudge_night", 60, 29, 10, true, 20, SCENE_GARAGE, 0, 0},
        {"newspaper", 1, false, "newspaper", 60, 100, 0, true, -1, SCENE_NEWSPAPER, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.game, c.dos);
        State& state = harness->GetState();
        Car* car = state.GetCurrentCar();
        if (!c.complete)
            car->RemoveGearbox();
        car->SetFuelTenths(c.fuel);
        state.SetBankroll(c.bankroll);
        // A day has 3600 ticks, twelve hours of 300, so day 3 starts at 10800.
        state.SetElapsedTicks(c.day * 3600);
        // Must come after Start, as entering the garage may have shown a bubble of its own.
        HideBubbles();
        const int ticks = state.GetElapsedTicks();

        ClickZone(c.zone);
        EXPECT_EQ(VisibleBubble(), c.bubble);
        EXPECT_EQ(state.GetSceneId(), c.scene);
        EXPECT_EQ(state.GetElapsedTicks() - ticks, c.ticks);
        // Only the gas can and diner trips burn fuel, 2 tenths each, and they do so at the click;
        // refusals and the other departures leave the tank alone.
        EXPECT_EQ(c.fuel - car->GetFuelTenths(), c.fuelUsed);
        // Grudge night takes its entry fee as the player goes in.
        EXPECT_EQ(state.GetBankroll(), c.bankroll - (c.scene == SCENE_GRUDGE_NIGHT ? 30 : 0));

        // Back home: a departure, or the newspaper, costs an hour on return.
        if (c.bubble == -1) {
            // Measured afresh, so the return is counted apart from the departure. A trip to the
            // diner comes to 600 ticks in all, the newspaper to 300.
            const int before = state.GetElapsedTicks();
            state.SetSceneDirect(SCENE_GARAGE);
            EXPECT_EQ(state.GetElapsedTicks() - before, 300);
        }
    }
}

TEST_F(GarageScene, ZonesWaitForTheCarAndTheFade) {
    Start();
    State& state = harness->GetState();
    // A car of another model drives in on the next visit.
    std::shared_ptr<Car> other = state.GetOwnedCars().back();
    // With the same car the garage would show it standing at once, and there would be no drive to
    // wait for.
    ASSERT_NE(other, state.GetCurrentCarShared());
    MakeComplete(*other);
    other->SetFuelTenths(60);
    state.SetSceneDirect(SCENE_NEWSPAPER);
    // Changed while the player is away, so the garage finds a new car on the way back in.
    state.SetCurrentCar(other);
    state.SetSceneDirect(SCENE_GARAGE);
    EXPECT_FALSE(garage->AcceptsZoneClicks()); // fading in
    ClickZone("drink");
    EXPECT_FALSE(Shown(0));
    // Ends the fade but not the drive, so the second click tests the drive alone.
    harness->FinishFade();
    ASSERT_TRUE(garage->IsAnimatingCar());
    ClickZone("drink");
    EXPECT_FALSE(Shown(0));
    SettleCar();
    ClickZone("drink");
    EXPECT_TRUE(Shown(0));
}

TEST_F(GarageScene, CarWithoutCarRefusesAndBodyworkChargesNothing) {
    Start();
    State& state = harness->GetState();
    // Read while the car still stands there. After the sale the zone is empty, and the click
    // further down needs the old place.
    const SDL_Rect bumper = garage->GetZone("rear_bumper").GetRect();
    ASSERT_GT(bumper.w, 0);
    // The car is sold: the picture goes and the zones stop answering where it stood.
    std::shared_ptr<Car> car = state.GetCurrentCarShared();
    state.RemoveOwnedCar(car);
    state.SetCurrentCar(nullptr);
    garage->PruneCarPictures();
    harness->Step();
    const SDL_Rect gone = garage->GetZone("rear_bumper").GetRect();
    // A product of zero covers a rectangle with either side empty.
    EXPECT_EQ(gone.w * gone.h, 0);
    const int bankroll = state.GetBankroll();
    const int ticks = state.GetElapsedTicks();
    harness->Click(bumper.x + bumper.w / 2, bumper.y + bumper.h / 2);
    EXPECT_EQ(state.GetBankroll(), bankroll);
    EXPECT_EQ(state.GetElapsedTicks(), ticks);
    EXPECT_EQ(garage->GetDialog(), nullptr);
    // These zones keep their place without a car, so they can be clicked, and each answers with
    // bubble 7.
    for (const char* zone : {"tires", "paint_job", "gas_can", "car_info", "goto_diner"}) {
        SCOPED_TRACE(zone);
        HideBubbles();
        ClickZone(zone);
        EXPECT_EQ(VisibleBubble(), 7);
    }
}

TEST_F(GarageScene, CarZonesRefuseWithoutACar) {
    Start();
    State& state = harness->GetState();
    state.RemoveOwnedCar(state.GetCurrentCarShared());
    state.SetCurrentCar(nullptr);
    garage->PruneCarPictures();
    harness->Step();
    const int bankroll = state.GetBankroll();
    const int ticks = state.GetElapsedTicks();
    // Their rectangles are empty now, so the actions are run as a click would run them.
    for (const char* zone : {"rear_bumper", "front_bumper", "roof", "transmission", "engine"}) {
        SCOPED_TRACE(zone);
        HideBubbles();
        // Calling the action directly passes by the hit test, so the action itself has to cope
        // with a null current car.
        Zone& z = garage->GetZone(zone);
        // Calling an empty std::function would throw, so a missing action is caught here as a
        // plain failure.
        ASSERT_TRUE(z.onClick);
        z.onClick();
        EXPECT_EQ(VisibleBubble(), 7);
        EXPECT_EQ(garage->GetDialog(), nullptr);
        EXPECT_EQ(state.GetBankroll(), bankroll);
        EXPECT_EQ(state.GetElapsedTicks(), ticks);
    }
}

TEST_F(GarageScene, WithoutACarFramesRunAndAChosenCarDrivesIn) {
    Start();
    State& state = harness->GetState();
    ASSERT_GE(state.GetOwnedCars().size(), 2u);
    state.SetSceneDirect(SCENE_NEWSPAPER);
    // Only the current car is cleared. The owned ones stay, so the run is not over and the list
    // still has something to offer.
    state.SetCurrentCar(nullptr);
    harness->Enter(SCENE_GARAGE);
    ASSERT_FALSE(garage->IsOutOfDough());
    // Many frames with a null current car: updating and drawing must both cope with it.
    harness->Step(120);
    EXPECT_EQ(garage->GetCarBitmap(), nullptr);
    EXPECT_FALSE(garage->IsAnimatingCar());
    EXPECT_EQ(garage->GetSignText(), "");
    const SDL_Rect roof = garage->GetZone("roof").GetRect();
    EXPECT_EQ(roof.w * roof.h, 0);
    ASSERT_TRUE(garage->AcceptsZoneClicks());

    // With no car in the garage, the chosen car becomes current and drives in at once.
    ClickZone("select_car");
    ASSERT_TRUE(garage->GetCarList()->IsOpen());
    const std::shared_ptr<Car> chosen = garage->GetCarListEntries().back();
    // Stands for choosing the last row; the list's rows and the entries share their indexes.
    garage->ListDialog(static_cast<int>(garage->GetCarListEntries().size()) - 1);
    EXPECT_FALSE(garage->GetCarList()->IsOpen());
    EXPECT_EQ(state.GetCurrentCarShared(), chosen);
    // A pending car exists only while another one backs out first. With the garage empty, the
    // choice takes effect at once.
    EXPECT_EQ(garage->GetPendingCar(), nullptr);
    EXPECT_TRUE(garage->IsAnimatingCar());
    // One screen width to the left of the screen, where a drive in begins.
    EXPECT_EQ(garage->GetCarX(), -320);
    // The sign already names the chosen car as it starts to drive in, cut at 49 characters.
    EXPECT_EQ(garage->GetSignText(), chosen->GetModelRef().name.substr(0, 49));
    SettleCar();
    EXPECT_EQ(garage->GetCarX(), garage->GetIdlePosition().first);
    EXPECT_EQ(garage->GetCarBitmap()->GetCar(), chosen.get());
}

TEST_F(GarageScene, CarsOfOneModelKeepTheirOwnedOrderInTheList) {
    Start();
    State& state = harness->GetState();
    // Enough cars that an unstable sort would shuffle the equal names.
    CarModel a = state.GetCurrentCar()->GetModel();
    // The two models differ only in their names, so nothing else could tell the cars apart in the
    // sort.
    CarModel b = a;
    a.name = "A model";
    b.name = "B model";
    std::vector<const Car*> as;
    std::vector<const Car*> bs;
    // Every third car is an A: 7 of them among 13 Bs, mixed as they are added. The raw pointers
    // stay good because the state owns the cars.
    for (int i = 0; i < 20; ++i) {
        auto car = std::make_shared<Car>(i % 3 == 0 ? a : b);
        (i % 3 == 0 ? as : bs).push_back(car.get());
        state.AddOwnedCar(car);
    }
    ClickZone("select_car");
    std::vector<const Car*> listedA;
    std::vector<const Car*> listedB;
    // Cars the player had from the start carry other names and are passed over.
    for (const auto& car : garage->GetCarListEntries()) {
        if (car->GetModelRef().name == "A model")
            listedA.push_back(car.get());
        else if (car->GetModelRef().name == "B model")
            listedB.push_back(car.get());
    }
    EXPECT_EQ(listedA, as);
    EXPECT_EQ(listedB, bs);
}

TEST_F(GarageScene, PaintCanFollowsTheArtInUse) {
    // Game 1's DOS art shows no paint can; game 2's shows the current car's colour and hides
    // without a car; the Amiga art leaves the can as it is.
    struct Case {
        int game;
        bool dos;
        bool visible;
        bool followsCar;
    };
    for (const Case& c : {Case{1, true, false, false}, Case{2, true, true, true}, Case{1, false, true, false},
                          Case{2, false, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << " dos " << c.dos);
        Start(c.game, c.dos);
        State& state = harness->GetState();
        ASSERT_NE(garage->GetPaintCan(), nullptr);
        EXPECT_EQ(garage->GetPaintCan()->IsVisible(), c.visible);
        if (!c.followsCar)
            continue;
        // Picks a colour the car does not have yet; otherwise the can might show the right one
        // without having followed anything.
        const int color = state.GetCurrentCar()->GetColor() == 4 ? 5 : 4;
        state.GetCurrentCar()->SetColor(color);
        // The can is brought up to date by the frame, not by SetColor.
        harness->Step();
        EXPECT_EQ(garage->GetPaintColor(), color);
        EXPECT_TRUE(garage->GetPaintCan()->IsVisible());
        state.SetCurrentCar(nullptr);
        harness->Step();
        EXPECT_FALSE(garage->GetPaintCan()->IsVisible());
    }
}

TEST_F(GarageScene, SameCarStandsAtOnceAnotherDrivesIn) {
    Start();
    State& state = harness->GetState();
    const auto idle = garage->GetIdlePosition();
    EXPECT_EQ(garage->GetCarX(), idle.first);
    EXPECT_EQ(garage->GetCarY(), idle.second);
    // Kept to compare by address: the same pointer later means that the picture was used again and
    // not built anew.
    CarBitmap* first = garage->GetCarBitmap();
    ASSERT_NE(first, nullptr);

    state.SetSceneDirect(SCENE_NEWSPAPER);
    state.SetSceneDirect(SCENE_GARAGE);
    harness->Step();
    EXPECT_FALSE(garage->IsAnimatingCar());
    EXPECT_EQ(garage->GetCarBitmap(), first);
    EXPECT_EQ(garage->GetCarX(), idle.first);

    std::shared_ptr<Car> other = state.GetOwnedCars().back();
    state.SetSceneDirect(SCENE_NEWSPAPER);
    state.SetCurrentCar(other);
    state.SetSceneDirect(SCENE_GARAGE);
    harness->Step();
    EXPECT_TRUE(garage->IsAnimatingCar());
    // The drive starts at -320, and after one frame the car is still left of -300.
    EXPECT_LT(garage->GetCarX(), -300);
    EXPECT_NE(garage->GetCarBitmap(), first);
    // A second start while it drives is ignored.
    const int x = garage->GetCarX();
    // Asks for type 2, backing out, while type 1, driving in, is under way. The type checked below
    // must still be 1.
    garage->StartAnimateCar(state.GetCurrentCarShared(), nullptr, 2);
    EXPECT_EQ(garage->GetCarX(), x);
    EXPECT_EQ(garage->GetAnimationType(), 1);
}

TEST_F(GarageScene, CarListSwitchesBackingOutAndReusesPictures) {
    Start();
    State& state = harness->GetState();
    std::shared_ptr<Car> first = state.GetCurrentCarShared();
    ClickZone("select_car");
    ::ListDialog* list = garage->GetCarList();
    ASSERT_TRUE(list->IsOpen());
    const auto& entries = garage->GetCarListEntries();
    ASSERT_EQ(entries.size(), state.GetOwnedCars().size());
    ASSERT_EQ(garage->GetCarListSwatches().size(), entries.size());
    // The list is sorted by name; equal names may stand next to each other.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i - 1]->GetModelRef().name, entries[i]->GetModelRef().name);
    ASSERT_NE(garage->GetCarListSwatches().front(), nullptr);
    EXPECT_EQ(garage->GetCarListSwatches().front()->w, 10);
    EXPECT_EQ(garage->GetCarListSwatches().front()->h, 6);

    // Ink on the line under the list that names the selected car.
    auto selectionInk = [list] {
        // Counts the pixels that are not fully transparent. That is enough to tell a written name
        // from an empty line without depending on the font.
        const SDL_Rect line = list->GetListConfig().selectionRect;
        int ink = 0;
        for (int y = line.y; y < line.y + line.h; ++y)
            for (int x = line.x; x < line.x + line.w; ++x)
                ink += testsupport::AlphaAt(list->GetBackdrop().GetSurface(), x, y) > 0 ? 1 : 0;
        return ink;
    };

    // The list is sorted, so the current car may stand in any row. This picks one that is not the
    // current car.
    int row = entries.front() == first ? 1 : 0;
    std::shared_ptr<Car> second = entries[static_cast<std::size_t>(row)];
    list->SetSelection(row);
    // The name is drawn by the frame that follows the choice.
    harness->Step();
    EXPECT_GT(selectionInk(), 0) << "the chosen car's name";
    harness->Key(SDLK_RETURN); // "Switch it"
    EXPECT_FALSE(list->IsOpen());
    // The chosen car waits while the old one backs out. No frame has run since the key, so the old
    // car still stands in its place, and the second picture does not exist yet.
    EXPECT_EQ(garage->GetPendingCar(), second);
    EXPECT_EQ(garage->GetAnimationType(), 2);
    EXPECT_EQ(garage->GetCarX(), garage->GetIdlePosition().first);
    EXPECT_EQ(garage->GetCarPictureCount(), 1u);
    // Covers both halves, backing out and driving in, as clicks are refused until the new car
    // stands.
    SettleCar();
    EXPECT_EQ(state.GetCurrentCarShared(), second);
    EXPECT_EQ(garage->GetPendingCar(), nullptr);
    EXPECT_EQ(garage->GetCarPictureCount(), 2u);
    EXPECT_EQ(garage->GetSignText(), second->GetModelRef().name.substr(0, 49));

    // Back to the first car: its picture is used again. The list opens anew with nothing
    // selected, and names no car.
    ClickZone("select_car");
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    harness->Step();
    EXPECT_EQ(selectionInk(), 0) << "no name left from the last choice";
    // The list has been built again since the first choice, so the car's row is looked up and not
    // remembered.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == first)
            row = static_cast<int>(i);
    garage->ListDialog(row);
    SettleCar();
    EXPECT_EQ(state.GetCurrentCarShared(), first);
    // Still two: coming back to the first car adds no picture.
    EXPECT_EQ(garage->GetCarPictureCount(), 2u);
    EXPECT_EQ(garage->GetCarBitmap()->GetCar(), first.get());
}

TEST_F(GarageScene, SignShowsAtMost49CharactersCentred) {
    // Every glyph 3 pixels wide but "I", which is 2.
    std::vector<int> widths(94, 3);
    widths['I' - '!'] = 2;
    SFont_Font* font = testsupport::MakeBlockFont(widths, 6);
    // Set before Start, so that everything the garage writes uses these known widths.
    SetMainFontForTesting(font);
    Start();
    State& state = harness->GetState();
    CarModel model = state.GetCurrentCar()->GetModel();
    model.name = std::string(60, 'N');
    auto car = std::make_shared<Car>(model);
    state.AddOwnedCar(car);
    state.SetCurrentCar(car);
    garage->UpdateSign();
    EXPECT_EQ(garage->GetSignText(), std::string(49, 'N'));

    // 33 * 3 + 2 = 101, an odd width, so the centring has to round. At 34 characters the name is
    // not cut.
    model.name.assign(33, 'N');
    model.name += 'I'; // 101 pixels

    auto shorter = std::make_shared<Car>(model);
    state.AddOwnedCar(shorter);
    state.SetCurrentCar(shorter);
    garage->UpdateSign();
    const SDL_Rect sign = garage->GetSignRect();
    // Makes sure of the width before the position is checked, as the 47 below depends on it.
    ASSERT_EQ(SFont_TextWidth(font, garage->GetSignText().c_str()), 101);
    int left = -1;
    // Goes column by column from the screen's left edge, so the first ink found is the text's
    // leftmost. The break leaves only the inner loop; the outer one ends because left is no longer
    // negative.
    for (int x = 0; x < 320 && left < 0; ++x)
        for (int y = sign.y; y < sign.y + sign.h; ++y)
            if (testsupport::AlphaAt(garage->GetSignSurface(), x, y) > 0) {
                left = x;
                break;
            }
    EXPECT_EQ(left, sign.x + 47);
    // The font is taken out of use before it is freed, as the harness lives on until the test is
    // torn down.
    SetMainFontForTesting(nullptr);
    SFont_FreeFont(font);
}

TEST_F(GarageScene, OutOfDoughEndsTheRunOnTheNextPress) {
    Start();
    State& state = harness->GetState();
    // $399 is not enough to go on with when there is nothing left to sell.
    LeaveNothingToSell(399);
    state.SetSceneDirect(SCENE_NEWSPAPER);
    harness->Enter(SCENE_GARAGE);
    EXPECT_TRUE(garage->IsOutOfDough());
    EXPECT_TRUE(Shown(15));
    // Moving the mouse or letting go of a key does not end the run; it takes a press.
    harness->Move(20, 60);
    harness->KeyUp(SDLK_a);
    harness->Step(400); // past the bubble's own time
    EXPECT_TRUE(Shown(15));
    EXPECT_EQ(state.GetSceneId(), SCENE_GARAGE);
    harness->Key(SDLK_a);
    EXPECT_EQ(state.GetSceneId(), SCENE_KING_OF_COUNTY);
    // The flag is cleared on the way out, so it is not carried into a later run.
    EXPECT_FALSE(garage->IsOutOfDough());
}

TEST_F(GarageScene, OutOfDoughWaitsForDialogsAndDriving) {
    Start();
    ClickZone("menu");
    ASSERT_TRUE(garage->GetGameMenu()->IsOpen());
    // Taken away while the menu is open, so the garage has reason to end the run but must hold
    // back.
    LeaveNothingToSell(0);
    harness->Step(3);
    EXPECT_FALSE(garage->IsOutOfDough());
    harness->Key(SDLK_ESCAPE);
    // Closing the menu does not end the run by itself; the next frame notices.
    harness->Step();
    EXPECT_TRUE(garage->IsOutOfDough());
}

TEST_F(GarageScene, OutOfDoughWaitsForTheCarToStop) {
    Start();
    State& state = harness->GetState();
    std::shared_ptr<Car> other = state.GetOwnedCars().back();
    ASSERT_NE(other, state.GetCurrentCarShared());
    state.SetSceneDirect(SCENE_NEWSPAPER);
    state.SetCurrentCar(other);
    harness->Enter(SCENE_GARAGE);
    ASSERT_TRUE(garage->IsAnimatingCar());
    LeaveNothingToSell(0);
    harness->Step(3);
    // Makes sure that the three frames were too few for the car to arrive; otherwise the next
    // check would show nothing.
    ASSERT_TRUE(garage->IsAnimatingCar());
    EXPECT_FALSE(garage->IsOutOfDough());
    for (int i = 0; i < 600 && garage->IsAnimatingCar(); ++i)
        harness->Step();
    ASSERT_FALSE(garage->IsAnimatingCar());
    // Gives the garage one frame with the car at rest, in which it can find the run over.
    harness->Step();
    EXPECT_TRUE(garage->IsOutOfDough());
    EXPECT_TRUE(Shown(15));
}

TEST_F(GarageScene, GameMenuKeysAndButtons) {
    Start();
    State& state = harness->GetState();
    testsupport::LogCapture log;
    ClickZone("menu");
    Dialog* menu = garage->GetGameMenu();
    ASSERT_TRUE(menu->IsOpen());
    // Buttons are given as a corner plus an offset of 33 and 8 into them. Resting the mouse on one
    // puts its name in the HUD.
    harness->Move(92 + 33, 112 + 8);
    EXPECT_EQ(garage->GetHud()->GetText(), "Old Game");

    // Escape only hides it: no quit dialog, no scene change.
    harness->Key(SDLK_ESCAPE);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_FALSE(harness->QuitDialogOpen());
    EXPECT_EQ(state.GetSceneId(), SCENE_GARAGE);

    // Quit leaves the menu open and the frame loop ends the program.
    ClickZone("menu");
    harness->Click(164 + 33, 112 + 8);
    EXPECT_TRUE(menu->IsOpen());
    // The click only asks to quit; the frame loop picks that up here.
    harness->Step();
    EXPECT_TRUE(harness->QuitRequested());
    EXPECT_TRUE(log.Contains("Garage::MenuDialogConfig::onButtonPressed: Quit Game"));

    // Enter is "Save Game": the save visit returns to the garage.
    harness->Key(SDLK_RETURN);
    EXPECT_EQ(state.GetSceneId(), SCENE_SAVE_LOAD);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(garage->GetDialog(), nullptr);
    EXPECT_EQ(state.GetSaveLoadScene()->GetMode(), SaveLoadScene::kModeSave);
    // The save scene is told where to go back to; saving must not take the player out of the
    // garage for good.
    EXPECT_EQ(state.GetSaveLoadScene()->GetReturnScene(), SCENE_GARAGE);
}

TEST_F(GarageScene, MenuOpensLoadNewGameAndOptions) {
    struct Case {
        SDL_Point button;
        int scene;
    };
    // The first two buttons lead to another scene, the last two leave the player in the garage.
    // All four close the menu, unlike Quit.
    for (const Case& c :
         {Case{{92 + 33, 112 + 8}, SCENE_SAVE_LOAD}, Case{{92 + 33, 130 + 8}, SCENE_NAME_ENTRY},
          Case{{164 + 33, 94 + 8}, SCENE_GARAGE}, Case{{164 + 33, 130 + 8}, SCENE_GARAGE}}) {
        SCOPED_TRACE(c.button.y);
        Start();
        ClickZone("menu");
        harness->Click(c.button.x, c.button.y);
        EXPECT_EQ(harness->GetState().GetSceneId(), c.scene);
        EXPECT_FALSE(garage->GetGameMenu()->IsOpen());
        // Loading and saving share one scene, so the mode has to be checked as well; "Save Game"
        // opens it with kModeSave.
        if (c.scene == SCENE_SAVE_LOAD) {
            EXPECT_EQ(harness->GetState().GetSaveLoadScene()->GetMode(), SaveLoadScene::kModeLoad);
        }
    }
}

TEST_F(GarageScene, MusicToggleAlternatesItsTextAndIsSaved) {
    Start();
    AudioManager* audio = harness->Assets().GetAudio();
    ASSERT_NE(audio, nullptr);
    // The loop below expects its first click to mute, so the music has to be on at the start.
    ASSERT_FALSE(audio->IsMusicMuted());
    for (bool muted : {true, false, true}) {
        ClickZone("music");
        EXPECT_EQ(audio->IsMusicMuted(), muted);
        // The text offers what the next click will do, so it invites to music while the music is
        // off.
        EXPECT_EQ(garage->GetZone("music").GetText(), muted ? "Catch some tunes" : "Squelsh it !");
        // The mouse still rests on the zone after the click, so the HUD has to change with the
        // text.
        EXPECT_EQ(garage->GetHud()->GetText(), garage->GetZone("music").GetText());
        EXPECT_EQ(harness->Setting("music_muted"), muted ? "1" : "0");
        // Calling back() on an empty list is undefined, so the next line must not be reached
        // without a call.
        ASSERT_FALSE(harness->AudioCallsNamed("SetMusicMuted").empty());
        // Calls pile up over the loop; the last one belongs to this click.
        EXPECT_EQ(harness->AudioCallsNamed("SetMusicMuted").back().id, muted ? 1 : 0);
    }
}

TEST_F(GarageScene, JackComesFromTheArtInUse) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            Start(game, dos);
            ASSERT_NE(garage->GetJack(), nullptr);
            EXPECT_EQ(garage->GetJackFrameCount(), 3);
            const SDL_Rect mask = garage->GetJackMaskFrame();
            // The mask is the fourth frame of the strip, after three pictures of 32 pixels: it
            // starts at 3 * 32 = 96 and ends at 128, the strip's width.
            EXPECT_EQ(mask.x, 96);
            EXPECT_EQ(mask.w, 32);
            EXPECT_EQ(mask.h, 29);
            SDL_Surface* strip = garage->GetJack()->GetSurface();
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->w, 128);
            EXPECT_EQ(strip->h, 29);
            if (dos) {
                // The pictures stand on the strip's floor: 20, 24 and 29 rows high.
                EXPECT_EQ(testsupport::AlphaAt(strip, 5, 8), 0);
                // The strip is 29 rows high, so a picture of 20 rows begins at row 29 - 20 = 9,
                // and the row above it is clear.
                EXPECT_GT(testsupport::AlphaAt(strip, 5, 9), 0);
                EXPECT_EQ(testsupport::AlphaAt(strip, 37, 4), 0);
                // Five pixels into the second frame (32 + 5): a picture of 24 rows begins at row
                // 5.
                EXPECT_GT(testsupport::AlphaAt(strip, 37, 5), 0);
                // The third picture fills the full height, so there is ink in row 0 already.
                EXPECT_GT(testsupport::AlphaAt(strip, 69, 0), 0);
                // A point inside the mask frame that has to be see-through.
                EXPECT_EQ(testsupport::AlphaAt(strip, 100, 10), 0);
            }
        }
}

} // namespace
