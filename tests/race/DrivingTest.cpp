// The driving scene on the real State: cruises, races, the settlement of a race and its
// result screen, driven frame by frame through the scene harness.
#include "race/Driving.h"

#include "app/PlayClock.h"
#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/SceneIds.h"
#include "game/State.h"
#include "race/CarState.h"
#include "race/RaceHelpers.h"
#include "race/Racing.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

namespace F = vlrace::RaceEndFlags;
using testsupport::SceneHarness;

Driving& TheDriving() {
    return *GetState().GetDriving();
}

// Two cars, the first current, no spare tyres.
std::vector<std::shared_ptr<Car>> TwoCars(State& state) {
    auto& owned = state.GetOwnedCars();
    EXPECT_GE(owned.size(), 2u);
    owned.resize(2);
    for (auto& car : owned) {
        car->SetFuelTenths(100);
        car->FitNewTires(car->GetTireClass());
    }
    state.SetCurrentCar(owned[0]);
    state.GetSpareTires().clear();
    return owned;
}

// Enters a race of `type` and lets its fade-in finish.
void StartRace(SceneHarness& harness, int type, int bet, bool pinkSlip) {
    harness.GetState().SetPendingRace(type, bet, pinkSlip);
    harness.Enter(SCENE_DRIVING);
}

// Ends the race with the player's end flags at `speed` on `segment`, as the simulation would.
void EndRace(SceneHarness& harness, uint16_t flags, int speed = 0, int segment = 200) {
    vlrace::CarState& player = TheDriving().GetRacing()->GetMutableSim().MutablePlayer();
    player.endFlags = flags | F::Lost;
    player.speed = static_cast<int16_t>(speed);
    player.segment = segment;
    harness.Step();
}

// Lets the fade-out and fade-in after the race end run, so the result is on screen.
void ShowResult(SceneHarness& harness) {
    for (int i = 0; i < 150 && TheDriving().IsEndScreenPending(); ++i)
        harness.Step();
}

// Whether the scene's status line holds any text.
bool StatusLineHasText() {
    SDL_Surface* line = GetState().GetCurrentScene()->GetHud()->GetTextLine().GetSurface();
    if (!line)
        return false;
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
    EXPECT_EQ(CruiseStartSegment(9), 115);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    EXPECT_TRUE(IsPressEvent(e));
    e.type = SDL_CONTROLLERBUTTONDOWN;
    EXPECT_TRUE(IsPressEvent(e));
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_KEYUP, SDL_MOUSEMOTION}) {
        e.type = type;
        EXPECT_FALSE(IsPressEvent(e));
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
        EXPECT_EQ(TheDriving().GetRacing()->GetSim().Player().segment, 65);
        const int ticks = state.GetElapsedTicks();
        harness.Step(3);
        SDL_Event e{};
        e.type = c.type;
        e.key.keysym.sym = SDLK_a;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 10;
        e.button.y = 10;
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
    const int fuel = state.GetCurrentCar()->GetFuelTenths();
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
        testsupport::LogCapture log;
        harness.GetState().SetPendingRace(type, 25, false);
        harness.GetState().SetSceneDirect(SCENE_DRIVING);
        EXPECT_EQ(harness.GetState().GetElapsedTicks(), ticks);
        EXPECT_TRUE(log.Contains("Driving::OnSceneEnter - race starting: type="));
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
    harness.GetState().SetFrameDelta(250);
    TheDriving().Render();
    const float tick = TickLength();
    const int steps = racing->GetTickCount() - ticks;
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
    EXPECT_TRUE(driving.HandleEvent(key(SDLK_LEFT)));
    EXPECT_TRUE(driving.HandleEvent(key(SDLK_RIGHT, SDL_KEYUP)));
    EXPECT_FALSE(driving.HandleEvent(key(SDLK_UP)));
    // Rebuilding the race as a drag race is for debugging only.
    EXPECT_FALSE(driving.HandleEvent(key(SDLK_2)));
    EXPECT_EQ(driving.GetRacing()->GetRaceKind(), 0);
    EXPECT_FALSE(driving.HandleEvent(key(SDLK_F8))) << "no road picture outside debug mode";
    harness.Key(SDLK_ESCAPE);
    EXPECT_TRUE(harness.QuitDialogOpen()) << "Escape reaches the global keys";
}

TEST(Driving, ResultSwallowsKeysForFourSecondsAndClicksNeverLeave) {
    SceneHarness harness;
    State& state = harness.GetState();
    TwoCars(state);
    StartRace(harness, RACE_DRAG, 10, false);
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
    cars[1]->AddTireWear(1234);
    const Part nextTires = cars[1]->GetTires();
    const int nextFuel = cars[1]->GetFuelTenths();
    state.SetBankroll(500);
    StartRace(harness, RACE_DRAG, 0, true);
    EndRace(harness, F::TiresBlown | F::EngineBlown, 20, 400);

    ASSERT_EQ(state.GetOwnedCars().size(), 1u) << "the pink slip is lost";
    EXPECT_EQ(state.GetCurrentCar(), cars[1].get());
    EXPECT_EQ(cars[1]->GetTires(), nextTires) << "no tyres fitted to a car that did not race";
    EXPECT_EQ(cars[1]->GetFuelTenths(), nextFuel);
    EXPECT_TRUE(cars[1]->IsEngineFitted());
    EXPECT_EQ(state.GetBankroll(), 500) << "nothing charged for the lost car's tyres";
    EXPECT_TRUE(TheDriving().CarNeedsTheGarage());
}

TEST(Driving, BlownTiresFitTheFirstSpare) {
    SceneHarness harness;
    State& state = harness.GetState();
    auto cars = TwoCars(state);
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
    EXPECT_EQ(state.GetBankroll(), 500);
}

TEST(Driving, SettlementOfADragRace) {
    SceneHarness harness;
    State& state = harness.GetState();
    auto cars = TwoCars(state);
    state.SetBankroll(1000);
    StartRace(harness, RACE_DRAG, 50, false);
    vlrace::CarState& player = TheDriving().GetRacing()->GetMutableSim().MutablePlayer();
    player.segment = 260;
    player.engineStress = 120;
    const int tiresBefore = cars[0]->GetTires().wear;
    TheDriving().OnRaceEnd(1);
    EXPECT_EQ(state.GetBankroll(), 1050);
    EXPECT_EQ(cars[0]->GetFuelTenths(), 95);
    const int added = cars[0]->GetTires().wear - tiresBefore;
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
        vlrace::RaceSim& sim = TheDriving().GetRacing()->GetMutableSim();
        EndRace(harness, F::Busted, 0, 300);
        ASSERT_TRUE(sim.IsBusted());
        ASSERT_EQ(sim.BustedFine(), 20);
        ShowResult(harness);
        EXPECT_TRUE(TheDriving().IsBustedScreenShown());
        EXPECT_TRUE(StatusLineHasText()) << "the fine on the status line";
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
    EndRace(harness, F::Crashed, 45, 300);
    ShowResult(harness);
    Dialog* wreck = TheDriving().GetWreckDialog();
    ASSERT_NE(wreck, nullptr);
    ASSERT_EQ(wreck->GetButtons().size(), 1u);
    EXPECT_EQ(wreck->GetButtons()[0]->GetConfig().text, "Junk it");
    EXPECT_TRUE(wreck->GetButtons()[0]->IsDefault());
    EXPECT_TRUE(TheDriving().ShowsCursor());
    harness.Step(260);
    harness.Key(SDLK_SPACE);
    EXPECT_EQ(state.GetSceneId(), SCENE_DRIVING) << "only the dialog leaves";
    const int value = JunkValue(GetCarValueOrZero(cars[0].get()));
    const int bankroll = state.GetBankroll();
    harness.Key(SDLK_RETURN);
    EXPECT_EQ(state.GetBankroll(), bankroll + value);
    EXPECT_EQ(state.GetOwnedCars().size(), 1u);
    EXPECT_EQ(state.GetSceneId(), SCENE_GARAGE);
}

TEST(Driving, TotalledCarIsScrapped) {
    SceneHarness harness;
    State& state = harness.GetState();
    auto cars = TwoCars(state);
    state.SetBankroll(100);
    const int body = GetCarBodyValueOrZero(cars[0].get());
    StartRace(harness, RACE_ROAD, 0, false);
    EndRace(harness, F::Crashed, 91, 300);
    EXPECT_EQ(state.GetBankroll(), 100 + body / 10 + 19);
    EXPECT_EQ(state.GetOwnedCars().size(), 1u);
    EXPECT_EQ(TheDriving().GetResultMessage().textId, 92);
}

TEST(Driving, DosCrashPicturesOnlyAbove90Mph) {
    for (int speed : {95, 90}) {
        SCOPED_TRACE(speed);
        SceneHarness harness({1, true});
        TwoCars(harness.GetState());
        StartRace(harness, RACE_DRAG, 0, true);
        EndRace(harness, F::Crashed, speed, 250);
        int most = 0;
        for (int i = 0; i < 40; ++i) {
            harness.Step();
            most = std::max(most, TheDriving().GetDosCrashPicturesDrawn());
        }
        EXPECT_EQ(most, speed > 90 ? 3 : 0);
    }
}

TEST(Driving, SpeedingTicketShowsTheFine) {
    SceneHarness harness;
    State& state = harness.GetState();
    TwoCars(state);
    harness.Enter(SCENE_DRIVING);
    TheDriving().ShowSpeedingTicket();
    EXPECT_TRUE(TheDriving().IsRaceOver());
    EXPECT_EQ(TheDriving().GetResultMessage().textId, -1);
    EXPECT_TRUE(StatusLineHasText()) << "the fine on the status line";
    EXPECT_EQ(TheDriving().GetResultBubble(), nullptr);
}

} // namespace

// Whole races from the diner's challenge to the next scene, driven through the race's input
// seam: throttle once the start is given, a gear change now and then.
TEST(Driving, WholeRacesFromTheChallengeToTheNextScene) {
    struct Case {
        int type;
        int ticks;
        int fuel;
    };
    const Case cases[] = {{RACE_DRAG, 600, 5}, {RACE_ROAD, 1050, 15}};
    for (int game : {1, 2})
        for (const Case& c : cases) {
            // A road race runs for minutes of play; one game's is enough.
            if (game == 2 && c.type == RACE_ROAD)
                continue;
            SCOPED_TRACE(::testing::Message() << "game " << game << " race type " << c.type);
            SceneHarness harness({game, false});
            State& state = harness.GetState();
            auto cars = TwoCars(state);
            state.SetBankroll(1000);
            harness.Enter(SCENE_DINER);
            const int engineWear = cars[0]->GetEngine().wear;
            const int tireWear = cars[0]->GetTires().wear;
            state.SetPendingRace(c.type, 25, false);
            const int clock = state.GetElapsedTicks();
            state.SetScene(SCENE_DRIVING);
            EXPECT_EQ(state.GetElapsedTicks() - clock, c.ticks);
            EXPECT_EQ(cars[0]->GetFuelTenths(), 98) << "the move to the race";

            Racing* racing = TheDriving().GetRacing();
            std::array<Uint8, SDL_NUM_SCANCODES> keys{};
            racing->SetKeyboardStateForTesting(keys.data());
            int frame = 0;
            for (; frame < 20000 && !TheDriving().IsRaceOver(); ++frame) {
                keys[SDL_SCANCODE_UP] = racing->GetSim().IsStaging() ? 0 : 1;
                keys[SDL_SCANCODE_SPACE] = (frame / 12) % 2;
                harness.Step();
            }
            racing->SetKeyboardStateForTesting(nullptr);
            ASSERT_TRUE(TheDriving().IsRaceOver()) << "the race ends";
            const vlrace::RaceEndContext end = TheDriving().GetEndContext();
            ShowResult(harness);
            harness.Step(260);
            harness.Key(SDLK_SPACE);
            if (TheDriving().GetWreckDialog())
                harness.Key(SDLK_RETURN);
            ASSERT_NE(state.GetSceneId(), SCENE_DRIVING);

            int bankroll = 1000;
            if (RaceCounts(end))
                bankroll += end.won ? 25 : -25;
            if (state.GetOwnedCars().size() == 2 && !TheDriving().GetWreckDialog() && !end.tiresBlown &&
                !(end.endFlags & F::Busted)) {
                EXPECT_EQ(state.GetBankroll(), bankroll);
            }
            EXPECT_EQ(state.GetSceneId(), TheDriving().CarNeedsTheGarage() ? SCENE_GARAGE : SCENE_DINER);
            if (state.GetOwnedCars().size() == 2) {
                EXPECT_EQ(cars[0]->GetFuelTenths(), 98 - c.fuel - 2);
                EXPECT_GE(cars[0]->GetEngine().wear, engineWear);
                const int tires = cars[0]->GetTires().wear - tireWear;
                if (!end.tiresBlown && racing->GetPlayerSegment() > 200) {
                    EXPECT_GE(tires, 200);
                    EXPECT_LE(tires, 999);
                }
            }
        }
}
