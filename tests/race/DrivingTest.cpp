// The driving scene on the real State: cruises, races, the settlement of a race and its
// result screen, driven frame by frame through the scene harness.
#include "race/Driving.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "data/DosLibrary.h"
#include "game/Car.h"
#include "game/PaintRamps.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "gfx/HUD.h"
#include "race/CarState.h"
#include "race/RaceColors.h"
#include "race/RaceHelpers.h"
#include "race/Racing.h"
#include "scene/Scene.h"
#include "support/DosFolderWriter.h"
#include "support/Events.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TempDir.h"
#include "ui/Dialog.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace {

namespace F = vlrace::RaceEndFlags;
using testsupport::SceneHarness;
using testsupport::SceneHarnessOptions;

// Looks the scene up through the global state at each call and dereferences it unchecked, so a
// SceneHarness has to be alive first.
Driving& TheDriving() {
    return *GetState().GetDriving();
}

// Two cars, the first current, no spare tyres.
std::vector<std::shared_ptr<Car>> TwoCars(State& state) {
    // This is a reference into the state, so the resize and the refits below change the player's
    // real garage. The fixed fuel of 100 tenths and the new tyres give the settlement tests known
    // starting values.
    auto& owned = state.GetOwnedCars();
    // An ASSERT macro needs a function returning void, so this check records a failure and carries
    // on.
    EXPECT_GE(owned.size(), 2u);
    owned.resize(2);
    for (auto& car : owned) {
        car->SetFuelTenths(100);
        car->FitNewTires(car->GetTireClass());
    }
    state.SetCurrentCar(owned[0]);
    state.GetSpareTires().clear();
    // Returns a copy of the vector of shared pointers. A test can therefore still inspect a car
    // after a lost pink slip or a scrapping has removed it from the state.
    return owned;
}

// Enters a race of `type` and lets its fade-in finish.
void StartRace(SceneHarness& harness, int type, int bet, bool pinkSlip) {
    // The pending race has to be set before the scene is entered, because entering the driving
    // scene is what starts it.
    harness.GetState().SetPendingRace(type, bet, pinkSlip);
    harness.Enter(SCENE_DRIVING);
}

// Ends the race with the player's end flags at `speed` on `segment`, as the simulation would.
void EndRace(SceneHarness& harness, uint16_t flags, int speed = 0, int segment = 200) {
    // The flags are only written here; the Step at the end lets the scene notice them and settle
    // the race. Lost is added to whatever the caller passes, so a test that needs a win calls
    // OnRaceEnd directly instead.
    vlrace::CarState& player = TheDriving().GetRacing()->GetMutableSim().MutablePlayer();
    player.endFlags = flags | F::Lost;
    player.speed = static_cast<int16_t>(speed);
    player.segment = segment;
    harness.Step();
}

// Lets the fade-out and fade-in after the race end run, so the result is on screen.
void ShowResult(SceneHarness& harness) {
    // The limit of 150 frames keeps a result that never arrives from hanging the run; the loop
    // then just ends and the caller's checks fail.
    for (int i = 0; i < 150 && TheDriving().IsEndScreenPending(); ++i)
        harness.Step();
}

// Whether the scene's status line holds any text.
bool StatusLineHasText() {
    SDL_Surface* line = GetState().GetCurrentScene()->GetHud()->GetTextLine().GetSurface();
    if (!line)
        return false;
    // Walks the surface as one run of 32-bit pixels and looks at alpha alone, so text in any
    // colour counts, black included.
    const auto* pixels = static_cast<const Uint32*>(line->pixels);
    for (int i = 0; i < line->w * line->h; ++i)
        if ((pixels[i] & line->format->Amask) != 0)
            return true;
    return false;
}

TEST(Driving, CruiseStartsWhereItsDestinationSays) {
    EXPECT_EQ(CruiseStartSegment(SCENE_GARAGE), 10);
    EXPECT_EQ(CruiseStartSegment(SCENE_DINER), 65);
    EXPECT_EQ(CruiseStartSegment(SCENE_GAS_STATION), 115);
    // A destination given as the bare number 9 gets the same start as the gas station.
    EXPECT_EQ(CruiseStartSegment(9), 115);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    EXPECT_TRUE(IsPressEvent(e));
    e.type = SDL_CONTROLLERBUTTONDOWN;
    EXPECT_TRUE(IsPressEvent(e));
    // A mouse press is not a press event to this helper, although a click does end a cruise, as
    // AnyPressEndsTheCruise shows. Key releases must stay out too, or letting go of a key would
    // count as a press.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_KEYUP, SDL_MOUSEMOTION}) {
        e.type = type;
        EXPECT_FALSE(IsPressEvent(e));
    }
}

// The drawn frame's status line shows what the scene's HUD holds: every written pixel of the
// text line is on screen in the HUD's text colour.
TEST(Driving, TheCruiseShowsItsStatusLine) {
    for (int game : {1, 2})
        for (bool dos : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "game " << game << " dos " << dos);
            SceneHarness harness({game, dos});
            State& state = harness.GetState();
            TwoCars(state);
            harness.Enter(SCENE_GARAGE);
            // Leaving one place for another does not go there directly: the state passes through a
            // cruise, which is why the driving scene is cruising right after this call.
            state.SetScene(SCENE_DINER);
            ASSERT_TRUE(TheDriving().IsCruising());
            // The comparison below uses exact colours, so the fade's veil has to be gone before
            // the frame is read.
            harness.FinishFade();
            harness.Step(2);
            // The release of the click that left the garage, and the pointer moving over the
            // road, name no zone and leave the line as it is.
            harness.Route(testsupport::Mouse(SDL_MOUSEBUTTONUP, 160, 100));
            harness.Move(160, 100);
            harness.Step(1);
            ASSERT_TRUE(TheDriving().IsCruising());
            HUD* hud = TheDriving().GetHud();
            ASSERT_NE(hud, nullptr);
            SDL_Surface* line = hud->GetTextLine().GetSurface();
            ASSERT_NE(line, nullptr);
            const SDL_Color c = hud->GetTextColor();
            int written = 0;
            int shown = 0;
            // The text line is drawn from canvas row 191, and the canvas ends at 200, so at most 9
            // of its rows can be compared.
            for (int y = 0; y < line->h && 191 + y < 200; ++y)
                for (int x = 0; x < line->w; ++x) {
                    const Uint32 p = static_cast<const Uint32*>(line->pixels)[y * line->pitch / 4 + x];
                    Uint8 r = 0, g = 0, b = 0, a = 0;
                    SDL_GetRGBA(p, line->format, &r, &g, &b, &a);
                    // Transparent pixels let the cockpit show through and have no expected colour.
                    if (a == 0)
                        continue;
                    ++written;
                    // The glyph's colour tinted with the HUD's text colour.
                    const Uint32 on = harness.Pixel(x, 191 + y);
                    // One step of difference per channel is allowed, because the renderer may
                    // round the tint differently from the integer division used here.
                    const auto near = [](int got, int want) { return std::abs(got - want) <= 1; };
                    shown += near((on >> 16) & 0xFF, r * c.r / 255) &&
                                     near((on >> 8) & 0xFF, g * c.g / 255) && near(on & 0xFF, b * c.b / 255)
                                 ? 1
                                 : 0;
                }
            // Without this minimum an empty text line would pass the next check with 0 equal to 0.
            EXPECT_GT(written, 40) << "\"Cruising in town...\" is written";
            EXPECT_EQ(shown, written) << "and drawn over the cockpit";
        }
}

TEST(Driving, AnyPressEndsTheCruise) {
    struct Case {
        const char* name;
        Uint32 type;
    };
    const Case cases[] = {{"key", SDL_KEYDOWN},
                          {"controller button", SDL_CONTROLLERBUTTONDOWN},
                          {"mouse button", SDL_MOUSEBUTTONDOWN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneHarness harness;
        State& state = harness.GetState();
        TwoCars(state);
        harness.Enter(SCENE_GARAGE);
        state.SetScene(SCENE_DINER);
        ASSERT_EQ(state.GetSceneId(), SCENE_CRUISE);
        EXPECT_TRUE(TheDriving().IsCruising());
        // Segment 65 is the start that CruiseStartSegment gives for the diner, so the destination
        // reached the simulation.
        EXPECT_EQ(TheDriving().GetRacing()->GetSim().Player().segment, 65);
        const int ticks = state.GetElapsedTicks();
        harness.Step(3);
        SDL_Event e{};
        e.type = c.type;
        e.key.keysym.sym = SDLK_a;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 10;
        e.button.y = 10;
        // The event goes through the harness's routing rather than straight to the scene, so the
        // way a press reaches the cruise is tested as well.
        harness.Route(e);
        EXPECT_FALSE(TheDriving().IsCruising());
        EXPECT_EQ(state.GetSceneId(), SCENE_DINER);
        EXPECT_LE(state.GetElapsedTicks() - ticks, 1) << "a cruise charges no race time";
    }
}

TEST(Driving, CruiseArrivesOnItsOwn) {
    SceneHarness harness;
    State& state = harness.GetState();
    TwoCars(state);
    harness.Enter(SCENE_DINER);
    state.SetScene(SCENE_GAS_STATION);
    ASSERT_TRUE(TheDriving().IsCruising());
    // Read after the cruise has begun, so the comparison at the end covers the drive and the
    // arrival, not the departure.
    const int fuel = state.GetCurrentCar()->GetFuelTenths();
    // The loop stops when the scene changes by itself, with no input sent. The upper limit turns a
    // cruise that never arrives into a failed scene check instead of an endless test.
    for (int i = 0; i < 20000 && state.GetSceneId() == SCENE_CRUISE; ++i)
        harness.Step();
    EXPECT_EQ(state.GetSceneId(), SCENE_GAS_STATION);
    EXPECT_EQ(state.GetCurrentCar()->GetFuelTenths(), fuel) << "the arrival itself burns no fuel";
}

TEST(Driving, RaceEntryChargesClockTime) {
    const std::array<std::pair<int, int>, 4> cases = {
        {{RACE_DRAG, 600}, {RACE_ROAD, 1050}, {RACE_AQUEDUCT, 750}, {RACE_GRUDGE, 0}}};
    for (const auto& [type, ticks] : cases) {
        SCOPED_TRACE(type);
        SceneHarness harness;
        TwoCars(harness.GetState());
        // The capture has to exist before the scene is entered, since the message is logged during
        // the entry.
        testsupport::LogCapture log;
        harness.GetState().SetPendingRace(type, 25, false);
        harness.GetState().SetSceneDirect(SCENE_DRIVING);
        // No frame is stepped between the entry and this reading, so the ticks are the entry's
        // charge alone. A grudge race charges none.
        EXPECT_EQ(harness.GetState().GetElapsedTicks(), ticks);
        EXPECT_TRUE(log.Contains("Driving::OnSceneEnter - race starting: type="));
        // Only the drag race has kind 1. The aqueduct race shares kind 0 with road and grudge
        // races and is told apart by its own flag.
        EXPECT_EQ(TheDriving().GetRacing()->GetRaceKind(), type == RACE_DRAG ? 1 : 0);
        EXPECT_EQ(TheDriving().GetRacing()->IsAqueduct(), type == RACE_AQUEDUCT);
    }
}

TEST(Driving, ALongFrameAdvancesTheRaceByATenthOfASecond) {
    SceneHarness harness;
    TwoCars(harness.GetState());
    StartRace(harness, RACE_DRAG, 0, false);
    Racing* racing = TheDriving().GetRacing();
    const int ticks = racing->GetTickCount();
    const float before = racing->GetStepAccumulator();
    // The delta is 250 ms, well above the 0.1 s a single frame may add to the race, so the cap has
    // to take effect.
    harness.GetState().SetFrameDelta(250);
    TheDriving().Render();
    const float tick = TickLength();
    const int steps = racing->GetTickCount() - ticks;
    // Time handed to the race is either spent in whole ticks or left in the accumulator. Adding
    // the spent ticks back gives the total, which must have grown by 0.1 s however many ticks ran.
    EXPECT_NEAR(racing->GetStepAccumulator() + steps * tick, before + 0.1f, 1e-4f);
}

TEST(Driving, KeysDuringTheRace) {
    SceneHarness harness;
    TwoCars(harness.GetState());
    StartRace(harness, RACE_ROAD, 0, false);
    Driving& driving = TheDriving();
    auto key = [](SDL_Keycode k, Uint32 type = SDL_KEYDOWN) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        return e;
    };
    // The result tells whether the scene consumed the event. Steering keys are consumed on press
    // and on release, while Up is passed on.
    EXPECT_TRUE(driving.HandleEvent(key(SDLK_LEFT)));
    EXPECT_TRUE(driving.HandleEvent(key(SDLK_RIGHT, SDL_KEYUP)));
    EXPECT_FALSE(driving.HandleEvent(key(SDLK_UP)));
    // Rebuilding the race as a drag race is for debugging only.
    EXPECT_FALSE(driving.HandleEvent(key(SDLK_2)));
    EXPECT_EQ(driving.GetRacing()->GetRaceKind(), 0);
    EXPECT_FALSE(driving.HandleEvent(key(SDLK_F8))) << "no road picture outside debug mode";
    // Sent through the harness, not to HandleEvent, because the quit dialog belongs to the global
    // key handling outside this scene.
    harness.Key(SDLK_ESCAPE);
    EXPECT_TRUE(harness.QuitDialogOpen()) << "Escape reaches the global keys";
}

TEST(Driving, ResultSwallowsKeysForFourSecondsAndClicksNeverLeave) {
    SceneHarness harness;
    State& state = harness.GetState();
    TwoCars(state);
    StartRace(harness, RACE_DRAG, 10, false);
    // With no flag but Lost the race ends without a mishap, which leads to text 83 and the times
    // dialog.
    EndRace(harness, 0);
    ASSERT_TRUE(TheDriving().IsRaceOver());
    ShowResult(harness);
    ASSERT_FALSE(TheDriving().IsEndScreenPending());
    ASSERT_NE(TheDriving().GetResultBubble(), nullptr);
    EXPECT_EQ(TheDriving().GetResultMessage().textId, 83);
    EXPECT_NE(TheDriving().GetTimesDialog(), nullptr) << "a race without a mishap shows its time";

    harness.Key(SDLK_SPACE);
    EXPECT_EQ(state.GetSceneId(), SCENE_DRIVING) << "swallowed in the first 4 s";
    harness.Click(160, 100);
    // 260 frames of 16 ms are 4160 ms, just past the 4 seconds in which keys are swallowed. The
    // same wait is used in the other result tests.
    harness.Step(260);
    harness.Click(160, 100);
    EXPECT_EQ(state.GetSceneId(), SCENE_DRIVING) << "a click never leaves";
    harness.Key(SDLK_SPACE);
    EXPECT_EQ(state.GetSceneId(), SCENE_DINER);
}

TEST(Driving, LostPinkSlipWithBlownTiresSparesTheNextCar) {
    SceneHarness harness;
    State& state = harness.GetState();
    auto cars = TwoCars(state);
    // The wear marks this car's tyres: if the settlement fitted a new set to it by mistake, the
    // comparison with nextTires would show it.
    cars[1]->AddTireWear(1234);
    const Part nextTires = cars[1]->GetTires();
    const int nextFuel = cars[1]->GetFuelTenths();
    state.SetBankroll(500);
    StartRace(harness, RACE_DRAG, 0, true);
    // Both blown flags would normally touch the current car. Losing the pink slip makes the second
    // car current during the same settlement, so these repairs must not land on it.
    EndRace(harness, F::TiresBlown | F::EngineBlown, 20, 400);

    ASSERT_EQ(state.GetOwnedCars().size(), 1u) << "the pink slip is lost";
    EXPECT_EQ(state.GetCurrentCar(), cars[1].get());
    EXPECT_EQ(cars[1]->GetTires(), nextTires) << "no tyres fitted to a car that did not race";
    EXPECT_EQ(cars[1]->GetFuelTenths(), nextFuel);
    EXPECT_TRUE(cars[1]->IsEngineFitted());
    EXPECT_EQ(state.GetBankroll(), 500) << "nothing charged for the lost car's tyres";
    // The flag is still raised for the lost car's damage, although the car that is now current is
    // whole.
    EXPECT_TRUE(TheDriving().CarNeedsTheGarage());
}

TEST(Driving, BlownTiresFitTheFirstSpare) {
    SceneHarness harness;
    State& state = harness.GetState();
    auto cars = TwoCars(state);
    // Two spares with different values, so the checks can tell which one was fitted and which one
    // stayed behind.
    Part first(700, 10, 4, 321, 1);
    Part second(100, 10, 4, 322, 2);
    state.AddSpareTires(first);
    state.AddSpareTires(second);
    state.SetBankroll(500);
    StartRace(harness, RACE_DRAG, 0, false);
    EndRace(harness, F::TiresBlown, 20, 150);
    EXPECT_EQ(cars[0]->GetTires(), first) << "on segment 150 the new tyres take no wear";
    ASSERT_EQ(state.GetSpareTires().size(), 1u);
    EXPECT_EQ(state.GetSpareTires()[0], second);
    // The tyres came out of the spares, so the bankroll is untouched.
    EXPECT_EQ(state.GetBankroll(), 500);
}

TEST(Driving, SettlementOfADragRace) {
    SceneHarness harness;
    State& state = harness.GetState();
    auto cars = TwoCars(state);
    state.SetBankroll(1000);
    StartRace(harness, RACE_DRAG, 50, false);
    // The distance and the engine stress feed the settlement, so they are set by hand before it
    // runs; a race that has just started would have neither.
    vlrace::CarState& player = TheDriving().GetRacing()->GetMutableSim().MutablePlayer();
    player.segment = 260;
    player.engineStress = 120;
    const int tiresBefore = cars[0]->GetTires().wear;
    // Called directly with 1 for a win, since EndRace would add the Lost flag. The bet of 50 then
    // turns 1000 into 1050.
    TheDriving().OnRaceEnd(1);
    EXPECT_EQ(state.GetBankroll(), 1050);
    EXPECT_EQ(cars[0]->GetFuelTenths(), 95);
    const int added = cars[0]->GetTires().wear - tiresBefore;
    // The wear has a random part of 0 to 299 on top of a base that depends on the tyre class:
    // class 0 lands in 300..599, the others in 200..499. That is why a range is checked and not
    // one value.
    const int low = cars[0]->GetTireClass() == 0 ? 300 : 200;
    EXPECT_GE(added, low);
    EXPECT_LE(added, low + 299);
    EXPECT_FALSE(TheDriving().CarNeedsTheGarage());
}

TEST(Driving, BustedPlayerPaysOrGoesToJail) {
    // Caught at a standstill the fine is $20: $10 is not enough, $30 is.
    for (int bankroll : {10, 30}) {
        SCOPED_TRACE(bankroll);
        SceneHarness harness;
        State& state = harness.GetState();
        TwoCars(state);
        state.SetBankroll(bankroll);
        StartRace(harness, RACE_ROAD, 25, false);
        // Fetched before the race is ended and read afterwards, so the bust and its fine are
        // checked on the same simulation.
        vlrace::RaceSim& sim = TheDriving().GetRacing()->GetMutableSim();
        EndRace(harness, F::Busted, 0, 300);
        ASSERT_TRUE(sim.IsBusted());
        ASSERT_EQ(sim.BustedFine(), 20);
        ShowResult(harness);
        EXPECT_TRUE(TheDriving().IsBustedScreenShown());
        EXPECT_TRUE(StatusLineHasText()) << "the fine on the status line";
        harness.Click(160, 100);
        harness.Step(1);
        EXPECT_TRUE(StatusLineHasText()) << "the fine stays when the pointer moves and clicks";
        // Being unable to pay means jail and an unchanged bankroll. With 30 the fine leaves 10,
        // and the bet of 25 is not taken on top, which would have exceeded what is left.
        if (bankroll < 20) {
            EXPECT_TRUE(state.IsJailed());
            EXPECT_EQ(state.GetBankroll(), bankroll) << "a bust does not count: no bet lost";
            EXPECT_EQ(TheDriving().GetResultMessage().textId, 81);
            EXPECT_NE(TheDriving().GetResultBubble(), nullptr);
        } else {
            EXPECT_FALSE(state.IsJailed());
            EXPECT_EQ(state.GetBankroll(), bankroll - 20);
            EXPECT_EQ(TheDriving().GetResultBubble(), nullptr) << "the fine shows on the status line only";
        }
        harness.Step(260);
        harness.Key(SDLK_RETURN);
        EXPECT_EQ(state.GetSceneId(), SCENE_DINER);
        state.SetJailed(false);
    }
}

TEST(Driving, WreckAboveTheBankrollCanOnlyBeJunked) {
    SceneHarness harness;
    State& state = harness.GetState();
    auto cars = TwoCars(state);
    state.SetBankroll(60);
    StartRace(harness, RACE_ROAD, 0, false);
    // At 45 mph the car is a wreck but not totalled, so the player is asked. With only 60 in the
    // bankroll the dialog is left with a single button.
    EndRace(harness, F::Crashed, 45, 300);
    ShowResult(harness);
    Dialog* wreck = TheDriving().GetWreckDialog();
    ASSERT_NE(wreck, nullptr);
    ASSERT_EQ(wreck->GetButtons().size(), 1u);
    EXPECT_EQ(wreck->GetButtons()[0]->GetConfig().text, "Junk it");
    EXPECT_TRUE(wreck->GetButtons()[0]->IsDefault());
    EXPECT_TRUE(TheDriving().ShowsCursor());
    // This waits past the 4 seconds on purpose: Space would now leave an ordinary result, so
    // staying shows that the open dialog holds the scene.
    harness.Step(260);
    harness.Key(SDLK_SPACE);
    EXPECT_EQ(state.GetSceneId(), SCENE_DRIVING) << "only the dialog leaves";
    // Value and bankroll are both read before Return is pressed, because that key junks the car
    // and pays the money out.
    const int value = JunkValue(GetCarValueOrZero(cars[0].get()));
    const int bankroll = state.GetBankroll();
    // Return works here because the remaining button is the default one. Junking leads to the
    // garage, not to the diner where other results end.
    harness.Key(SDLK_RETURN);
    EXPECT_EQ(state.GetBankroll(), bankroll + value);
    EXPECT_EQ(state.GetOwnedCars().size(), 1u);
    EXPECT_EQ(state.GetSceneId(), SCENE_GARAGE);
}

TEST(Driving, TotalledCarIsScrapped) {
    constexpr int kTop = std::numeric_limits<int>::max();
    // A bankroll at the top of its range stays there: the scrap money never wraps it.
    for (int bankroll : {100, kTop - 5}) {
        SCOPED_TRACE(bankroll);
        SceneHarness harness;
        State& state = harness.GetState();
        auto cars = TwoCars(state);
        state.SetBankroll(bankroll);
        // Taken before the race, while the car is still undamaged and owned; the expected scrap
        // money is worked out from this value.
        const int body = GetCarBodyValueOrZero(cars[0].get());
        StartRace(harness, RACE_ROAD, 0, false);
        // 91 mph is one above the limit that the DOS crash test uses, and here the car is scrapped
        // without a dialog.
        EndRace(harness, F::Crashed, 91, 300);
        // The scrap money is a tenth of the body value plus 19. From kTop - 5 even the 19 alone
        // goes past the largest int, so the result has to stop at kTop.
        EXPECT_EQ(state.GetBankroll(), bankroll == 100 ? 100 + body / 10 + 19 : kTop);
        EXPECT_EQ(state.GetOwnedCars().size(), 1u);
        EXPECT_EQ(TheDriving().GetResultMessage().textId, 92);
    }
}

TEST(Driving, DosCrashPicturesOnlyAbove90Mph) {
    // 90 itself is the interesting case: the limit is exclusive, so no picture may appear at
    // exactly that speed.
    for (int speed : {95, 90}) {
        SCOPED_TRACE(speed);
        SceneHarness harness({1, true});
        TwoCars(harness.GetState());
        StartRace(harness, RACE_DRAG, 0, true);
        EndRace(harness, F::Crashed, speed, 250);
        int most = 0;
        // 40 frames of 16 ms last 640 ms, long enough for the last picture at 514 ms. The highest
        // count is kept because a single frame need not show all three.
        for (int i = 0; i < 40; ++i) {
            harness.Step();
            most = std::max(most, TheDriving().GetDosCrashPicturesDrawn());
        }
        EXPECT_EQ(most, speed > 90 ? 3 : 0);
    }
}

// The canvas colour of a generated DOS picture's ground, painted with `ramp` (colours 7 and 6)
// when one is given.
Uint32 DosColour(int index, const Palette12& ramp = {}) {
    const VlLibColor c = MakeDosPaintPalette(0, ramp, 7, 6)[static_cast<std::size_t>(index)];
    // Packed as opaque alpha, red, green, blue, the layout in which the harness returns canvas
    // pixels, so the two can be compared directly.
    return 0xFF000000u | Uint32{c.r} << 16 | Uint32{c.g} << 8 | c.b;
}

// The generated pictures have a ground colour that depends on their id. The cockpit tests
// recognise a picture by sampling one ground pixel, so neighbouring pictures need different
// grounds for a check to mean anything.
Uint32 GroundOf(int id, const Palette12& ramp = {}) {
    return DosColour(testsupport::DosGroundIndex(id), ramp);
}

// For things drawn from the race's own colour table rather than from a picture; the packing
// matches DosColour.
Uint32 TableColour(int index) {
    const RaceColor c = DosTableColor(index);
    return 0xFF000000u | static_cast<Uint32>(RaceRed(c)) << 16 | static_cast<Uint32>(RaceGreenOf(c)) << 8 |
           static_cast<Uint32>(RaceBlue(c));
}

// For -7 the comparisons give 0 - 1 = -1, and for 0 they give 0 - 0.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// The shifter plate and knob of the generated DOS blocks as the cockpit shows them, with the
// plate's top left corner at (264, top).
void ExpectDosShifter(SceneHarness& harness, int game, int top, const Palette12& paint) {
    Racing* racing = TheDriving().GetRacing();
    const bool automatic = racing->IsAutomatic();
    // Row 0 is the automatic, row 1 the three-speed manual, and any other top gear uses row 2.
    const int row = automatic ? 0 : racing->GetTopGear() == 3 ? 1 : 2;
    const testsupport::GeneratedDosShifterRow shifter = testsupport::GeneratedDosShifter(game, row);
    // An automatic has two knob places, 1 in drive and 0 otherwise. A manual gear is clamped to
    // the positions its row has, so an out-of-range gear cannot index past the block.
    const int position = automatic ? (racing->IsInDrive() ? 1 : 0)
                                   : std::clamp(racing->GetPlayerGear(), 0, shifter.positions - 1);
    const auto [dx, dy] = testsupport::GeneratedDosKnobOffset(game, row, position);
    EXPECT_EQ(harness.Pixel(265, top + 46), GroundOf(shifter.plate, paint)) << "shifter plate";
    // The sample lies 8 columns and 10 rows inside the knob, clear of the edge, where the plate
    // could show.
    EXPECT_EQ(harness.Pixel(264 + dx + 8, top + dy + 10), GroundOf(shifter.knob, paint))
        << "knob at position " << position;
}

// Steers right, left and straight through the race's input seam and checks the wheel
// picture and the marker the executable's block places.
void ExpectDosWheelFollowsSteering(SceneHarness& harness, const std::array<int, 3>& wheels, int wheelY,
                                   const Palette12& paint) {
    Racing* racing = TheDriving().GetRacing();
    // The race reads this local array through the pointer set below, so the pointer has to be
    // taken back before the function returns.
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    racing->SetKeyboardStateForTesting(keys.data());
    struct Turn {
        SDL_Scancode key;
        int sign;
        int wheel;
    };
    // The wheels array is ordered straight, left, right, while the turns run right, left,
    // straight. Ending on straight also tests that the wheel comes back after a turn. The unknown
    // scancode is entry 0, which steers nowhere.
    const Turn turns[] = {{SDL_SCANCODE_RIGHT, 1, wheels[2]},
                          {SDL_SCANCODE_LEFT, -1, wheels[1]},
                          {SDL_SCANCODE_UNKNOWN, 0, wheels[0]}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.sign);
        keys.fill(0);
        keys[turn.key] = 1;
        // Steering builds up over several frames, and changing sides first has to cross the
        // centre, so the loop waits for the sign, for at most 60 frames.
        for (int i = 0; i < 60 && Sign(racing->GetPlayerSteering()) != turn.sign; ++i)
            harness.Step();
        ASSERT_EQ(Sign(racing->GetPlayerSteering()), turn.sign);
        // One more frame lets the cockpit be drawn with the steering reached, before the pixels
        // are read.
        harness.Step();
        EXPECT_EQ(harness.Pixel(250, wheelY + 20), GroundOf(turn.wheel, paint)) << "steering wheel";
        const auto [x, y] = testsupport::GeneratedDosMarker(racing->GetPlayerSteering());
        // The block's marker rows are counted from canvas row 100, hence the offset.
        EXPECT_EQ(harness.Pixel(x, y + 100), 0xFFFF5555u) << "marker on the rim";
    }
    racing->SetKeyboardStateForTesting(nullptr);
}

// Game 1's dashboard has the door-mirror glass cut out of it, and the glass shows the race
// rows the mirror view is copied into.
TEST(Driving, Game1DoorGlassShowsTheMirrorRows) {
    // Created before the harness so that a warning raised while the dashboard is prepared is
    // caught too.
    testsupport::LogCapture log;
    SceneHarness harness({1, false});
    TwoCars(harness.GetState());
    StartRace(harness, RACE_ROAD, 0, false);
    harness.Step();
    EXPECT_FALSE(log.Contains("door mirror glass")) << "the generated dashboard is tall enough";
    SDL_Surface* race = TheDriving().GetRacing()->GetSurface();
    ASSERT_NE(race, nullptr);
    int matching = 0;
    for (int k = 0; k < 16; ++k)
        for (int x = 8; x <= 31; ++x) {
            Uint8 r, g, b, a;
            SDL_GetRGBA(static_cast<const Uint32*>(race->pixels)[(87 + k) * race->pitch / 4 + x],
                        race->format, &r, &g, &b, &a);
            const Uint32 want = 0xFF000000u | Uint32{r} << 16 | Uint32{g} << 8 | b;
            // The race picture starts at canvas row 14, so race row 87 appears on canvas row 101.
            // The pixel is repacked first, because the race surface may have a different channel
            // order from the canvas.
            matching += harness.Pixel(x, 14 + 87 + k) == want;
        }
    EXPECT_EQ(matching, 16 * 24) << "race rows 87..102 show through the glass";
}

TEST(Driving, Game1DosCockpitIsDrawnFromItsPicturesAndBlocks) {
    SceneHarness harness({1, true});
    TwoCars(harness.GetState());
    StartRace(harness, RACE_ROAD, 0, false);
    harness.Step();
    // Taken from the car in the race, since its paint decides colours 7 and 6 of the painted
    // pictures.
    const Palette12 paint = GetPaintRamp(TheDriving().GetRaceCar()->GetColor());
    EXPECT_EQ(harness.Pixel(100, 8), GroundOf(1014, paint)) << "roof strip";
    EXPECT_EQ(harness.Pixel(40, 150), GroundOf(1014, paint)) << "dashboard";
    EXPECT_EQ(harness.Pixel(8, 50), GroundOf(1006)) << "pillar";
    EXPECT_EQ(harness.Pixel(200, 99), GroundOf(1007, paint)) << "dashboard top in the car's paint";
    EXPECT_EQ(harness.Pixel(240, 30), TableColour(2)) << "mirror frame";
    EXPECT_EQ(harness.Pixel(241, 30), TableColour(4));
    EXPECT_EQ(harness.Pixel(121, 153),
              TheDriving().GetRacing()->IsAutomatic() ? GroundOf(1240) : GroundOf(1014, paint))
        << "the clock only with an automatic gearbox";
    // In game 1 the shifter and the steering wheel are not painted, so both helpers get an empty
    // ramp.
    ExpectDosShifter(harness, 1, 123, {});
    ExpectDosWheelFollowsSteering(harness, {1001, 1002, 1000}, 163, {});
}

// Every game-2 cockpit picture is painted: its colours 7 and 6 are the car's.
TEST(Driving, Game2DosCockpitIsDrawnFromItsWords) {
    using testsupport::GeneratedDosCockpitWord;
    SceneHarness harness({2, true});
    TwoCars(harness.GetState());
    StartRace(harness, RACE_ROAD, 0, false);
    harness.Step();
    const Palette12 paint = GetPaintRamp(TheDriving().GetRaceCar()->GetColor());
    // The style selects words in the cockpit table, so it is clamped to 0..2; the highest index
    // used below is then 23 + 6 = 29.
    const int s = std::clamp(TheDriving().GetRaceCar()->GetModelRef().interior_style, 0, 2);
    // Words 0 to 2 are the dashboards, and the later groups hold three words per style. For style
    // 1 the wheels are words 6 to 8, the hood's picture, x and y are words 15 to 17, and the
    // clock's are words 24 to 26.
    auto W = [](int i) { return GeneratedDosCockpitWord(i); };
    auto ground = [&paint](int id) { return GroundOf(id, paint); };
    EXPECT_EQ(harness.Pixel(100, 8), ground(2013)) << "roof";
    EXPECT_EQ(harness.Pixel(30, 140), ground(W(s))) << "dashboard of interior style " << s;
    EXPECT_EQ(harness.Pixel(8, 50), ground(2003)) << "pillar";
    EXPECT_EQ(harness.Pixel(W(13 + 3 * s) + 100, W(14 + 3 * s) + 5), ground(W(12 + 3 * s))) << "hood";
    EXPECT_EQ(harness.Pixel(300, 20), ground(2005)) << "mirror frame";
    // The clock belongs to the automatic gearbox here too, so a manual car has nothing to check at
    // this place.
    if (TheDriving().GetRacing()->IsAutomatic()) {
        EXPECT_EQ(harness.Pixel(W(22 + 3 * s) + 1, W(23 + 3 * s) + 101), ground(W(21 + 3 * s))) << "clock";
    }
    ExpectDosShifter(harness, 2, 139, paint);
    ExpectDosWheelFollowsSteering(harness, {W(3 + 3 * s), W(4 + 3 * s), W(5 + 3 * s)}, 160, paint);
}

// A pixel as the fade's veil at `level` leaves it on the software canvas, which takes the
// alpha veil: every channel scaled by level x 16 / 255 the way SDL's blender rounds.
Uint32 Veiled(Uint32 colour, int level) {
    // From level 15 on there is no veil; the formula would give 15 x 16 = 240 and darken the
    // picture slightly.
    if (level >= 15)
        return colour;
    const Uint32 grey = static_cast<Uint32>(level) * 16;
    Uint32 out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        // Divides by 255 with rounding and without a division. At level 8 the grey is 128, and for
        // a channel of 255 the product is 32640; (32640 + 1 + 127) >> 8 gives 128.
        const Uint32 product = grey * ((colour >> shift) & 0xFFu);
        out |= ((product + 1 + (product >> 8)) >> 8) << shift;
    }
    return out;
}

// A crash above 90 mph shows the crash view at once and the three crash pictures 285, 457
// and 514 ms later, through the fade-out and the fade-in of the result.
TEST(Driving, DosCrashViewAndItsPictures) {
    const int delays[3] = {285, 457, 514};
    for (int game : {1, 2}) {
        SCOPED_TRACE(game);
        SceneHarness harness({game, true});
        TwoCars(harness.GetState());
        StartRace(harness, RACE_DRAG, 0, false);
        EndRace(harness, F::Crashed, 95, 250);
        // Read after EndRace has stepped its frame, so the elapsed times below count from the
        // frame in which the crash was noticed.
        const std::uint64_t crash = harness.Now();
        const Palette12 paint = game == 2 ? GetPaintRamp(TheDriving().GetRaceCar()->GetColor()) : Palette12{};
        const int s = std::clamp(TheDriving().GetRaceCar()->GetModelRef().interior_style, 0, 2);
        // The crash view, the pictures and what each of them covers.
        const int view = game == 2 ? 2064 : 1259;
        // Listed in order of appearance, which is not the order of their ids; index k links this
        // list with the delays, the covered pictures and the sample points.
        const std::array<int, 3> pictures =
            game == 2 ? std::array{2052, 2054, 2053} : std::array{1264, 1266, 1265};
        // What lies under the first two pictures is the crash view itself in game 1, but in game 2
        // it depends on the interior style.
        const int glass = game == 2 ? (s == 2 ? 2064 : s == 0 ? 2048 : 2065) : 1259;
        const std::array<int, 3> under = {glass, glass, game == 2 ? 2066 : 1260};
        // 2053 has the ground colour of 2066 below it: the top of its first digit (colour 15)
        // tells them apart.
        const std::array<SDL_Point, 3> inside = {
            {{84, 94}, {228, 92}, game == 2 ? SDL_Point{274, 125} : SDL_Point{292, 133}}};
        auto shownColour = [&](int k) {
            return game == 2 && k == 2 ? DosColour(15, paint) : GroundOf(pictures[k], paint);
        };
        int seen[3] = {};
        // 45 frames of 16 ms make 720 ms, past the last delay and into the fades the result goes
        // through.
        for (int frame = 0; frame < 45; ++frame) {
            harness.Step();
            // The fade moves on with each frame, so its level is read after the step and applied
            // to the expected colours of that same frame.
            const int level = TheDriving().GetFadeLevel();
            const std::uint64_t elapsed = harness.Now() - crash;
            EXPECT_EQ(harness.Pixel(20, 40), Veiled(GroundOf(view, paint), level)) << "the crash view";
            for (int k = 0; k < 3; ++k) {
                const auto delay = static_cast<std::uint64_t>(delays[k]);
                // With 16 ms frames and a delay of 285 ms, elapsed times of 270 to 300 ms are left
                // out, as either state may be on screen there.
                if (elapsed + SceneHarness::kFrameMs > delay && elapsed < delay + SceneHarness::kFrameMs)
                    continue; // the frame the picture comes in
                const bool shown = elapsed >= delay;
                const Uint32 expected = Veiled(shown ? shownColour(k) : GroundOf(under[k], paint), level);
                EXPECT_EQ(harness.Pixel(inside[k].x, inside[k].y), expected)
                    << pictures[k] << " at " << elapsed << " ms";
                // A dark veil can make the picture and what it covers look alike, at level 0
                // entirely black. Such frames prove nothing, so they are not counted as a
                // sighting.
                if (shown && expected != Veiled(GroundOf(under[k], paint), level))
                    ++seen[k];
            }
        }
        // Without this check a fade that hid everything would let the comparisons above pass
        // without any picture having been visible.
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(seen[k], 0) << pictures[k] << " seen";
    }
}

// The flyby camera's keys through the scene in debug mode.
TEST(Driving, FlybyKeysMoveTheViewpoint) {
    SceneHarness harness({1, false, false, 1, true});
    TwoCars(harness.GetState());
    StartRace(harness, RACE_ROAD, 0, false);
    Racing* racing = TheDriving().GetRacing();
    harness.Key(SDLK_F9);
    ASSERT_TRUE(racing->IsFlyby());
    // Segment and eighth are compared as a pair, so a key that should move one of them cannot
    // quietly disturb the other.
    auto at = [racing] { return std::pair{racing->GetFlybySegment(), racing->GetFlybyEighth()}; };
    // The Ctrl modifier is carried in the event itself, which lets the bracket act as a larger
    // jump than the held key tested below.
    auto ctrlKey = [&harness](SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = KMOD_LCTRL;
        harness.Route(e);
    };
    // Home gives a known start at segment 200, from which the five presses that follow go back 170
    // segments to 30.
    harness.Key(SDLK_HOME);
    EXPECT_EQ(at(), std::pair(200, 0));
    harness.Key(SDLK_PAGEDOWN);
    harness.Key(SDLK_PAGEDOWN);
    harness.Key(SDLK_PAGEDOWN);
    ctrlKey(SDLK_LEFTBRACKET);
    ctrlKey(SDLK_LEFTBRACKET);
    EXPECT_EQ(at(), std::pair(30, 0));

    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    racing->SetKeyboardStateForTesting(keys.data());
    // "]" alone steps an eighth every 0.06 s.
    keys[SDL_SCANCODE_RIGHTBRACKET] = 1;
    // Four frames are 64 ms, just over one interval of 0.06 s, so exactly one eighth is added.
    harness.Step(4);
    // Released before the next step, so the extra frame shows that no further movement follows.
    keys.fill(0);
    harness.Step();
    EXPECT_EQ(at(), std::pair(30, 1));
    harness.Key(SDLK_PAGEDOWN);
    EXPECT_EQ(at(), std::pair(0, 1)) << "clamped at the first segment, the eighth kept";

    // With Shift a whole segment every second frame of 16 ms.
    keys[SDL_SCANCODE_RIGHTBRACKET] = 1;
    keys[SDL_SCANCODE_LSHIFT] = 1;
    std::vector<int> segments;
    for (int i = 0; i < 6; ++i) {
        harness.Step();
        segments.push_back(racing->GetFlybySegment());
    }
    // The first frame is half an interval and leaves segment 0; frames 2, 4 and 6 each add a
    // segment. The eighth stays at 1, since whole segments do not touch it.
    EXPECT_EQ(segments, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(racing->GetFlybyEighth(), 1);
    // The array is local to this test, so the race must let go of it before it disappears.
    racing->SetKeyboardStateForTesting(nullptr);

    harness.Key(SDLK_F9);
    EXPECT_FALSE(racing->IsFlyby());
}

TEST(Driving, DebugKeysRebuildTheRaceAndSaveTheRoadPicture) {
    SceneHarness harness({1, false, false, 1, true});
    TwoCars(harness.GetState());
    StartRace(harness, RACE_ROAD, 0, false);
    harness.Key(SDLK_2);
    // The race object may be replaced by the rebuild, so it is fetched again after each key
    // instead of being kept in a variable.
    EXPECT_EQ(TheDriving().GetRacing()->GetRaceKind(), 1) << "a drag race now";
    harness.Key(SDLK_1);
    EXPECT_EQ(TheDriving().GetRacing()->GetRaceKind(), 0);

    testsupport::TempDir folder("quill-roadfly");
    const std::filesystem::path before = std::filesystem::current_path();
    // The pictures go to a roadfly folder under the current directory. Moving into the temporary
    // folder keeps them out of the working tree, and the old directory is restored before the
    // results are read.
    std::filesystem::current_path(folder.path());
    testsupport::LogCapture log;
    harness.Step();
    // No frame passes between the two presses, so both pictures are of the same view and ask for
    // the same name.
    harness.Key(SDLK_F8);
    harness.Key(SDLK_F8);
    std::filesystem::current_path(before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "roadfly"))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified. After sorting, the plain name comes first, because '.' sorts
    // before '_': name.png precedes name_1.png.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    // Guards the subtraction of the 4 characters of ".png" below, which would wrap for a shorter
    // name.
    ASSERT_GT(names[0].size(), 4u);
    EXPECT_EQ(names[0].substr(0, 8), "road_seg");
    EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 4) + "_1.png")
        << "the second picture takes the next free name";
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Road view saved:"), 2);
    SDL_Surface* saved = IMG_Load((folder.path() / "roadfly" / names[0]).string().c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 320);
    EXPECT_EQ(saved->h, 120);
    SDL_FreeSurface(saved);
}

// Game 2 (Amiga data) rerolls the raced car's tune at every race's end; game 1 and game 2's
// DOS data set leave it alone.
TEST(Driving, Game2RerollsTheTuneAfterARace) {
    struct Case {
        int game;
        bool dos;
        bool rerolls;
    };
    for (const Case& c : {Case{2, false, true}, Case{2, true, false}, Case{1, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "game " << c.game << (c.dos ? " DOS" : ""));
        SceneHarness harness({c.game, c.dos});
        auto cars = TwoCars(harness.GetState());
        // The second car never races here, so its tune has to stay 0 through all the races.
        cars[1]->SetGame2Tune(0);
        std::vector<int> tunes;
        // A reroll is random and may itself give 0. Six races, each starting from 0, make it
        // unlikely that a working reroll goes unnoticed.
        for (int race = 0; race < 6; ++race) {
            cars[0]->SetGame2Tune(0);
            StartRace(harness, RACE_DRAG, 0, false);
            TheDriving().OnRaceEnd(1);
            tunes.push_back(cars[0]->GetGame2Tune());
            EXPECT_EQ(cars[1]->GetGame2Tune(), 0) << "only the car that raced";
        }
        const bool changed = std::any_of(tunes.begin(), tunes.end(), [](int t) { return t != 0; });
        // One nonzero tune is enough to show a reroll, while the data sets without one must leave
        // 0 after all six races.
        EXPECT_EQ(changed, c.rerolls);
        for (int tune : tunes) {
            EXPECT_GE(tune, -127);
            EXPECT_LE(tune, 126);
        }
    }
}

TEST(Driving, SpeedingTicketShowsTheFine) {
    SceneHarness harness;
    State& state = harness.GetState();
    TwoCars(state);
    // No race is set as pending, since the ticket is shown by a direct call and needs just the
    // scene.
    harness.Enter(SCENE_DRIVING);
    TheDriving().ShowSpeedingTicket();
    EXPECT_TRUE(TheDriving().IsRaceOver());
    // Here -1 stands for no message text: the fine appears on the status line, and no bubble is
    // made.
    EXPECT_EQ(TheDriving().GetResultMessage().textId, -1);
    EXPECT_TRUE(StatusLineHasText()) << "the fine on the status line";
    EXPECT_EQ(TheDriving().GetResultBubble(), nullptr);
}

} // namespace
