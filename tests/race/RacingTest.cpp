// The race engine object run headless on a generated game folder, with the frame time, the
// keys, the controller, the race seed and the sounds' random numbers handed in.
#include "race/Racing.h"

#include "app/Gamepad.h"
#include "audio/AudioManager.h"
#include "data/AssetManager.h"
#include "game/Car.h"
#include "game/State.h"
#include "race/CarSpec.h"
#include "race/RaceSettings.h"
#include "support/FakeSoundPlayers.h"
#include "support/GameFolderWriter.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vlrace;

namespace {

// Runs the race engine without a window and checks its timing, input, cruise, endings, sounds and
// loaded data. The game folder and global state are made once for the suite, while each test gets
// a new Racing object whose seed, random numbers and keys are supplied by the fixture. A test
// usually places the cars or sets flags directly in the simulation, calls Step for exactly one
// tick and reads the result back from the engine. The controller and the steering option are
// global, so TearDown puts them back.
class RacingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home = new testsupport::TempDir("quill-home");
        folder = new testsupport::TempDir("quill-game");
        setenv("XDG_DATA_HOME", home->path().c_str(), 1);
        setenv("HOME", home->path().c_str(), 1);
        testsupport::WriteGameFolder(folder->path(), {1, false, false, 300});
        GetState().Init(false, folder->path().string(), true, 0, false);
    }
    static void TearDownTestSuite() {
        delete folder;
        delete home;
    }

    void SetUp() override {
        ResetRaceSettings();
        GetState().SetPendingRace(1, 50, false);
        racing = std::make_unique<Racing>(nullptr);
        racing->SetSeedSourceForTesting([] { return 4242u; });
        racing->SetRandomSourceForTesting([] { return 7; });
        // The engine is given the address of the array, so a change to keys counts from the next
        // Tick on. The array is declared before racing and so outlives it.
        racing->SetKeyboardStateForTesting(keys.data());
        racing->ResetFlyby();
    }
    void TearDown() override {
        // An empty state ends the faking; without it, the controller of one test would still be
        // steering in the next.
        GetGamepad().SetFakeStateForTesting(std::nullopt);
        GetState().GetAssetManager()->AnalogSteering() = false;
        racing.reset();
        ResetRaceSettings();
    }

    void Press(SDL_Scancode code, bool down = true) { keys[code] = down ? 1 : 0; }
    void ReleaseAll() { keys.fill(0); }
    // Exactly one simulation step.
    void Step() { racing->Tick(TickLength()); }

    static testsupport::TempDir* home;
    static testsupport::TempDir* folder;
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    std::unique_ptr<Racing> racing;
};

testsupport::TempDir* RacingTest::home = nullptr;
testsupport::TempDir* RacingTest::folder = nullptr;

TEST_F(RacingTest, ConstructedReadyWithASurface) {
    SDL_Surface* s = racing->GetSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 320);
    EXPECT_EQ(s->h, 120);
    EXPECT_EQ(s->format->BitsPerPixel, 32);
    // Red lies in the lowest byte and alpha in the highest, so the pixel bytes run red, green,
    // blue, alpha on a little-endian machine.
    EXPECT_EQ(s->format->Rmask, 0x000000FFu);
    EXPECT_EQ(s->format->Amask, 0xFF000000u);
    EXPECT_TRUE(racing->IsRaceReady());
    EXPECT_EQ(racing->GetRaceEndState(), 0);
    EXPECT_EQ(racing->GetSim().GetSimRaceType(), kSimRoadGame1);
    EXPECT_EQ(racing->GetBet(), 50);
    EXPECT_EQ(racing->GetBackdropId(), 258);
    EXPECT_EQ(racing->GetStartLightRows(), 32);
    EXPECT_EQ(racing->GetElapsedTime(), 0);
    EXPECT_EQ(racing->GetAverageSpeed(), 0);
}

TEST_F(RacingTest, OneStepPerFrameWithACappedBacklog) {
    SetRaceSpeed(8);
    // At speed 8 a tick lasts 0.125 s. The 0.3 s would be enough for two ticks, but a frame runs
    // only one, and what remains is cut from 0.175 to one tick. A long pause therefore can't cause
    // a burst of steps.
    racing->Tick(0.3f);
    EXPECT_EQ(racing->GetTickCount(), 1);
    EXPECT_NEAR(racing->GetStepAccumulator(), 0.125f, 1e-5f);
    racing->Tick(0.0f);
    EXPECT_EQ(racing->GetTickCount(), 2) << "the kept tick runs on the next frame";
    EXPECT_NEAR(racing->GetStepAccumulator(), 0.0f, 1e-5f);
    racing->Tick(-1.0f);
    EXPECT_EQ(racing->GetTickCount(), 2);
    EXPECT_NEAR(racing->GetStepAccumulator(), 0.0f, 1e-5f) << "a negative frame time adds nothing";
    // 0.1 s is short of a tick and is kept; the 0.03 s of the next frame brings it to 0.13, which
    // is enough for a step.
    racing->Tick(0.1f);
    EXPECT_EQ(racing->GetTickCount(), 2);
    racing->Tick(0.03f);
    EXPECT_EQ(racing->GetTickCount(), 3);
}

TEST_F(RacingTest, KeysAndControllerMakeTheInputWord) {
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> keys;
        Gamepad::FakeState pad;
        int bits;
    };
    // Builds a controller state from a neutral one with a single change, so that each row of the
    // table can state just what differs.
    auto pad = [](auto change) {
        Gamepad::FakeState s;
        change(s);
        return s;
    };
    // An axis has to go past 8000, not just reach it: 8001 counts and 8000 doesn't. Throttle beats
    // brake, but left and right are both passed on. A shift needs a fresh press, so button A gives
    // nothing when it was already down in the previous state.
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"up", {SDL_SCANCODE_UP}, {}, RaceInputBit::Throttle},
        {"down", {SDL_SCANCODE_DOWN}, {}, RaceInputBit::Brake},
        {"up and down give throttle only", {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, {}, RaceInputBit::Throttle},
        {"left and right give both",
         {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT},
         {},
         RaceInputBit::Left | RaceInputBit::Right},
        {"space", {SDL_SCANCODE_SPACE}, {}, RaceInputBit::Shift},
        {"right trigger",
         {},
         pad([](auto& s) { s.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 8001; }),
         RaceInputBit::Throttle},
        {"right trigger at 8000",
         {},
         pad([](auto& s) { s.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 8000; }),
         0},
        {"left trigger",
         {},
         pad([](auto& s) { s.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 20000; }),
         RaceInputBit::Brake},
        {"stick left",
         {},
         pad([](auto& s) { s.axes[SDL_CONTROLLER_AXIS_LEFTX] = -20000; }),
         RaceInputBit::Left},
        {"stick inside the dead zone", {}, pad([](auto& s) { s.axes[SDL_CONTROLLER_AXIS_LEFTX] = 7000; }), 0},
        {"d-pad right",
         {},
         pad([](auto& s) { s.buttons = 1u << SDL_CONTROLLER_BUTTON_DPAD_RIGHT; }),
         RaceInputBit::Right},
        {"button A pressed",
         {},
         pad([](auto& s) { s.buttons = 1u << SDL_CONTROLLER_BUTTON_A; }),
         RaceInputBit::Shift},
        {"button A held from before",
         {},
         pad([](auto& s) { s.buttons = s.previousButtons = 1u << SDL_CONTROLLER_BUTTON_A; }),
         0},
        {"right shoulder",
         {},
         pad([](auto& s) { s.buttons = 1u << SDL_CONTROLLER_BUTTON_RIGHTSHOULDER; }),
         RaceInputBit::Shift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts a new race with all keys up, so a shift key held in one row can't affect
        // the next.
        racing->ResetFlyby();
        ReleaseAll();
        for (SDL_Scancode k : c.keys)
            Press(k);
        GetGamepad().SetFakeStateForTesting(c.pad);
        Step();
        EXPECT_EQ(racing->GetLastStepInput(), c.bits);
        // With analog steering off the stick acts like a key: even -20000, well short of its end,
        // steers at full strength.
        EXPECT_EQ(racing->GetLastStepSteer(), 1.0f);
    }
}

TEST_F(RacingTest, ShiftRequestsAreSentOnceAndWaitForAStep) {
    // Space held for three steps: one request, on the first.
    Press(SDL_SCANCODE_SPACE);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Shift);
    // The key is still down, but only the change from up to down makes a request.
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), 0);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), 0);

    // Space and button A on the same frame: one request.
    ReleaseAll();
    // This step sees the key up; without it, the press below would look like the old one still
    // being held.
    Step();
    Press(SDL_SCANCODE_SPACE);
    Gamepad::FakeState a;
    // The previous buttons stay empty in this state, so A reads as newly pressed on each frame for
    // as long as the state is in place.
    a.buttons = 1u << SDL_CONTROLLER_BUTTON_A;
    GetGamepad().SetFakeStateForTesting(a);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Shift);
    // The fake state has to go before the next step, or A would count as a new press again. Space
    // is still held and makes no request.
    GetGamepad().SetFakeStateForTesting(std::nullopt);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), 0);

    // Pressed on a frame without a step: sent with the next step.
    ReleaseAll();
    Step();
    const int before = racing->GetTickCount();
    Press(SDL_SCANCODE_SPACE);
    // The keys are read on each frame, even when no time has passed for a step. The press is
    // latched until a step can take it.
    racing->Tick(0.0f);
    EXPECT_EQ(racing->GetTickCount(), before);
    EXPECT_TRUE(racing->IsShiftLatched());
    // Letting go before the step must not lose the request, so a quick tap between two ticks still
    // shifts.
    ReleaseAll();
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Shift);
    EXPECT_FALSE(racing->IsShiftLatched());
}

TEST_F(RacingTest, AnalogSteeringFollowsTheStickUnlessAKeyIsHeld) {
    GetState().GetAssetManager()->AnalogSteering() = true;
    Gamepad::FakeState half;
    // The dead zone is taken off first and the rest is scaled to the full range: 12384 of the
    // 24768 left beyond 8000 is one half.
    half.axes[SDL_CONTROLLER_AXIS_LEFTX] = -(8000 + 12384); // -0.5 after the dead zone
    GetGamepad().SetFakeStateForTesting(half);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Left);
    EXPECT_NEAR(racing->GetLastStepSteer(), 0.5f, 1e-3f);
    // A held key wins over the stick and gives full lock, though both point the same way; the
    // d-pad does the same below.
    Press(SDL_SCANCODE_LEFT);
    Step();
    EXPECT_EQ(racing->GetLastStepSteer(), 1.0f);
    ReleaseAll();
    half.buttons = 1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    GetGamepad().SetFakeStateForTesting(half);
    Step();
    EXPECT_EQ(racing->GetLastStepSteer(), 1.0f);

    // The option off: keys and stick steer at full lock.
    GetState().GetAssetManager()->AnalogSteering() = false;
    // The d-pad is released so that only the half-turned stick is left. Otherwise the full lock
    // could come from the button and not from the option.
    half.buttons = 0;
    GetGamepad().SetFakeStateForTesting(half);
    Step();
    EXPECT_EQ(racing->GetLastStepSteer(), 1.0f);
}

TEST_F(RacingTest, TheCruiseDrivesItselfToItsMarker) {
    // The start is held within the course: 2000 becomes the last segment, 1119, and -5 below
    // becomes 0.
    racing->StartCruise(2000, 15);
    EXPECT_TRUE(racing->IsCruising());
    EXPECT_EQ(racing->GetPlayerSegment(), 1119);
    EXPECT_EQ(racing->GetBackdropId(), 237);
    EXPECT_NE(racing->GetDestinationPicture(), nullptr) << "picture 15 of game 1's library";
    EXPECT_EQ(racing->GetStartLightRows(), 0);
    EXPECT_EQ(racing->GetRaceKind(), 1);
    EXPECT_FALSE(racing->IsAqueduct());

    racing->StartCruise(-5, 0);
    EXPECT_EQ(racing->GetPlayerSegment(), 0);
    EXPECT_EQ(racing->GetBackdropId(), 258);
    EXPECT_EQ(racing->GetDestinationPicture(), nullptr);
    // The destination also chooses the backdrop: 15, 16 and 17 have their own, and 0 keeps the 258
    // of an ordinary race.
    for (const auto& [id, backdrop] : {std::pair{17, 236}, std::pair{16, 238}}) {
        racing->StartCruise(300, id);
        EXPECT_EQ(racing->GetBackdropId(), backdrop);
    }

    // The autopilot steers for the nearest marker, the right side first.
    racing->StartCruise(300, 15);
    RoadArrays& road = racing->MutableRoadForTesting();
    // Clears both roadsides around the car at segment 300, because markers left by the random
    // course would decide the steering instead of those placed below.
    for (int s = 295; s < 310; ++s)
        road.leftObjects[static_cast<std::size_t>(s)] = road.rightObjects[static_cast<std::size_t>(s)] = 0;
    EXPECT_EQ(racing->CruiseAutoSteer(), 0);
    EXPECT_FALSE(racing->CheckCruiseArrived());
    // The steps that follow add markers one by one without removing any: right at 303 gives 1,
    // left at 302 is nearer and gives -1, and right at 302 then wins the tie.
    road.rightObjects[303] = 1;
    EXPECT_EQ(racing->CruiseAutoSteer(), 1);
    road.leftObjects[302] = 1;
    EXPECT_EQ(racing->CruiseAutoSteer(), -1) << "the nearer marker wins";
    road.rightObjects[302] = 1;
    EXPECT_EQ(racing->CruiseAutoSteer(), 1) << "on one segment the right side first";
    EXPECT_FALSE(racing->CheckCruiseArrived());
    // Arrival needs a marker on the very next segment. Those at 302 and 303 were still too far
    // away.
    road.leftObjects[301] = 1;
    EXPECT_TRUE(racing->CheckCruiseArrived());

    // A cruise never ends as a race: not even a crash ends it.
    racing->StartCruise(300, 15);
    racing->GetMutableSim().MutablePlayer().endFlags = RaceEndFlags::Crashed;
    Step();
    EXPECT_EQ(racing->GetRaceEndState(), 0);
    EXPECT_TRUE(racing->GetSim().IsInvulnerable());
}

TEST_F(RacingTest, TheCruiseThrottlesAndShiftsByItself) {
    // The generated folder's first car has an automatic: the cruise puts it in drive.
    ASSERT_TRUE(racing->IsAutomatic());
    racing->StartCruise(300, 0);
    Press(SDL_SCANCODE_DOWN); // the keys are not read while cruising
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Throttle | RaceInputBit::Shift);
    EXPECT_TRUE(racing->IsInDrive());
    Step();
    // Only shift and brake are looked at, since the autopilot may be steering in the same word.
    EXPECT_EQ(racing->GetLastStepInput() & (RaceInputBit::Shift | RaceInputBit::Brake), 0)
        << "in drive: no more shift requests";
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_GT(racing->GetPlayerSegment(), 300);
    EXPECT_GE(racing->GetPlayerGear(), 1);
}

TEST_F(RacingTest, AFallEndsTheRaceEightTicksLater) {
    racing->GetMutableSim().StartCruiseAt(500);
    racing->GetMutableSim().MutablePlayer().endFlags = RaceEndFlags::Crashed;
    // A crash with a fall side set is a fall, which plays for eight ticks before the race ends.
    // The hard crash in the next test has no fall side and ends on its first step.
    racing->GetMutableSim().SetFallSideForTesting(-1);
    for (int tick = 1; tick <= 8; ++tick) {
        Step();
        EXPECT_EQ(racing->GetFallCounter(), tick);
        EXPECT_EQ(racing->GetRaceEndState(), tick == 8 ? 2 : 0) << tick;
    }
    // 36 is 1 + 2 + ... + 8, the sum of the counter's values over the eight ticks, so the car
    // drops faster the longer it falls.
    EXPECT_EQ(racing->GetFallDrop(), 36);
    EXPECT_TRUE(racing->IsCrashed());
    // The counter stops at 8, so further steps don't let the car fall on or end the race again.
    Step();
    EXPECT_EQ(racing->GetFallCounter(), 8);
}

TEST_F(RacingTest, RaceEndStatesAndTheirContext) {
    // The player crosses the finish first and stops: won.
    RaceSim& sim = racing->GetMutableSim();
    sim.StartCruiseAt(1019);
    // In the last eighth of segment 1019 at speed 2, one step is enough to cross the finish, and
    // the car then needs only a moment to stop.
    sim.MutablePlayer().eighth = 7;
    sim.MutablePlayer().speed = 2;
    sim.MutableOpponent().segment = 900;
    Step();
    EXPECT_TRUE(sim.Finished());
    EXPECT_EQ(racing->GetRaceEndState(), 0) << "still rolling";
    // Allows up to three more steps for the car to come to rest and stops at the first end state,
    // so that it isn't stepped past.
    for (int i = 0; i < 3 && racing->GetRaceEndState() == 0; ++i)
        Step();
    EXPECT_EQ(racing->GetRaceEndState(), 1);
    vlrace::RaceEndContext c = racing->MakeRaceEndContext();
    EXPECT_TRUE(c.won);
    EXPECT_FALSE(c.lost);
    EXPECT_EQ(c.bet, 50);
    EXPECT_FALSE(c.dragRace);
    EXPECT_FALSE(c.game2);
    EXPECT_FALSE(c.vsKing);
    EXPECT_EQ(c.bankroll, GetState().GetBankroll());
    EXPECT_EQ(c.carValue, GetCarValueOrZero(GetState().GetCurrentCar()));
    EXPECT_GT(c.carValue, 0);
    // The end state stays set until it is cleared, so the caller can build the context first and
    // then clear it.
    racing->ClearRaceEndState();
    EXPECT_EQ(racing->GetRaceEndState(), 0);

    // A hard crash.
    racing->ResetFlyby();
    racing->GetMutableSim().StartCruiseAt(400);
    // The speed at the moment of the crash is what makes it a hard one, so it has to be set before
    // the step.
    racing->GetMutableSim().MutablePlayer().speed = 70;
    racing->GetMutableSim().MutablePlayer().endFlags = RaceEndFlags::Crashed;
    Step();
    EXPECT_EQ(racing->GetRaceEndState(), 2);
    EXPECT_TRUE(racing->IsCrashed());
    EXPECT_TRUE(racing->IsHardCrash());
    c = racing->MakeRaceEndContext();
    EXPECT_TRUE(c.lost);
    EXPECT_EQ(c.endFlags & RaceEndFlags::Crashed, RaceEndFlags::Crashed);

    // Progress and the time left over.
    racing->ResetFlyby();
    racing->GetMutableSim().StartCruiseAt(250);
    racing->GetMutableSim().MutableOpponent().segment = 300;
    EXPECT_EQ(racing->GetProgressPercent(), 50);
    for (int i = 0; i < 12; ++i)
        Step();
    // Twelve steps at the default speed of 12 are one second, so the elapsed time counts in
    // twentieths of a second.
    EXPECT_EQ(racing->GetElapsedTime(), 20);
    const int p = racing->GetProgressPercent();
    // The time is scaled by the share of the course still to go: at 50 percent, 20 would give 20 *
    // 50 / 100 = 10.
    EXPECT_EQ(racing->GetUnfinishedTime(), 20 * (100 - p) / 100);
}

TEST_F(RacingTest, APoliceChaseGivesBackTheOpponentsPicturesAtTheNextRace) {
    RaceSim& sim = racing->GetMutableSim();
    sim.StartCruiseAt(600);
    // The police wait at segment 600, where the player is placed as well, so the next step starts
    // the chase and moves the state from 1 to 2.
    sim.MutablePolice() = PoliceState{1, 600};
    sim.MutableOpponent().segment = 590;
    Step();
    EXPECT_EQ(sim.Police().state, 2);
    EXPECT_EQ(racing->GetOpponentCarType(), 2) << "the police car's pictures";
    // The opponent's own car type is put aside during the chase. ResetFlyby brings it back and
    // sets the saved value to -1, which means that nothing is saved; 0 is a real car type and
    // couldn't serve for that.
    EXPECT_EQ(racing->GetSavedOpponentCarType(), 0);
    racing->ResetFlyby();
    EXPECT_EQ(racing->GetOpponentCarType(), 0);
    EXPECT_EQ(racing->GetSavedOpponentCarType(), -1);
}

// Speed, lanes and positions of both cars after each tick of a short scripted race.
std::vector<std::string> ScriptedTrace(Racing& racing, std::array<Uint8, SDL_NUM_SCANCODES>& keys) {
    std::vector<std::string> trace;
    racing.ResetFlyby();
    for (int frame = 0; frame < 600 && racing.GetRaceEndState() == 0; ++frame) {
        keys.fill(0);
        // This is a reference into the simulation, so it gives the gear before the Tick and the
        // new position after it, when the trace line is written.
        const vlrace::CarState& p = racing.GetSim().Player();
        keys[SDL_SCANCODE_UP] = 1;
        // Space is down for one frame in 40 and up in between, so each press is a new request. A
        // frame lasts a thirtieth of a second, less than a tick, so the press may have to wait for
        // its step.
        keys[SDL_SCANCODE_SPACE] = (frame % 40 == 0 && p.gear < 4) ? 1 : 0;
        // Blocks of 25 frames repeat straight, left, straight, right: frames 25 to 49 go left and
        // 75 to 99 go right.
        keys[SDL_SCANCODE_LEFT] = (frame / 25) % 4 == 1;
        keys[SDL_SCANCODE_RIGHT] = (frame / 25) % 4 == 3;
        racing.Tick(1.0f / 30.0f);
        const vlrace::CarState& o = racing.GetSim().Opponent();
        trace.push_back(std::to_string(p.segment) + "." + std::to_string(p.eighth) + " " +
                        std::to_string(p.speed) + " " + std::to_string(p.lateral) + " | " +
                        std::to_string(o.segment) + " " + std::to_string(o.speed) + " " +
                        std::to_string(o.lateral) + " " + std::to_string(racing.GetRaceEndState()));
    }
    return trace;
}

TEST_F(RacingTest, SoundsFollowTheRaceAndChangeNothingInIt) {
    testsupport::FakeSoundWorld world;
    std::unique_ptr<AudioManager> audio = testsupport::MakeAudioWithEverySource(world);
    std::vector<std::string> sounds;
    {
        Racing withSound(audio.get());
        withSound.SetSeedSourceForTesting([] { return 4242u; });
        withSound.SetRandomSourceForTesting([] { return 7; });
        withSound.SetKeyboardStateForTesting(keys.data());
        withSound.SetSoundLogForTesting(&sounds);
        const std::vector<std::string> heard = ScriptedTrace(withSound, keys);
        const std::vector<std::string> silent = ScriptedTrace(*racing, keys);
        // Both engines have the same seed and receive the same keys, so a difference would mean
        // that playing a sound had drawn a random number or changed the race.
        EXPECT_EQ(heard, silent);
        ASSERT_GE(sounds.size(), 2u);
        EXPECT_EQ(sounds[0], "SetMufflerRemoved 0");
        EXPECT_EQ(sounds[1], "StartLoop 0 0.8");
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "StartLoop 0 0.8"), 1) << "started once";

        // A bash between the cars and a skid.
        sounds.clear();
        // Starts over after the scripted race, which may have ended. The cars are then placed by
        // hand so that one step has both a bash and a skid.
        withSound.ResetFlyby();
        RaceSim& sim = withSound.GetMutableSim();
        sim.StartCruiseAt(500);
        sim.MutablePlayer().speed = 60;
        sim.MutablePlayer().wheel = -20;
        sim.MutablePlayer().steerInput = -20;
        sim.MutableOpponent().segment = 500;
        OpponentDriver& d = sim.MutableDriver();
        // These two driver fields, with both cars on segment 500, bring about the bash; the wheel
        // at -20 with the left key held brings about the skid.
        d.viewState = 0, d.close = 1;
        sim.MutablePlayer().lateral = 2560;
        // The scripted race leaves the keys of its last frame pressed, so they are cleared before
        // the one that is wanted.
        keys.fill(0);
        keys[SDL_SCANCODE_LEFT] = 1;
        withSound.Tick(TickLength());
        // The last number of the line is a whole-number division: 3579545 / 317 = 11291 for the
        // bash, and 15768 for the skid with 227.
        EXPECT_NE(
            std::find(sounds.begin(), sounds.end(), "PlaySound 7 1.00 " + std::to_string(3579545 / 317)),
            sounds.end());
        EXPECT_NE(
            std::find(sounds.begin(), sounds.end(), "PlaySound 3 0.75 " + std::to_string(3579545 / 227)),
            sounds.end());

        // A crash: the crash sound once and the engine loop stops.
        sounds.clear();
        sim.MutablePlayer().endFlags = RaceEndFlags::Crashed;
        // With no fall side this is a plain crash, which has its sound at once.
        sim.SetFallSideForTesting(0);
        withSound.Tick(TickLength());
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "PlaySound 5 1.00 0"), 1);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "StopLoop 0"), 1);
        EXPECT_FALSE(withSound.IsEngineLoopRunning());
        withSound.Tick(TickLength());
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "PlaySound 5 1.00 0"), 1) << "once";
    }
}

TEST_F(RacingTest, TheSirenRepeatsOnceItsSampleHasPlayed) {
    testsupport::FakeSoundWorld world;
    std::unique_ptr<AudioManager> audio = testsupport::MakeAudioWithEverySource(world);
    std::vector<std::string> sounds;
    racing->SetAudio(audio.get());
    racing->SetSoundLogForTesting(&sounds);
    RaceSim& sim = racing->GetMutableSim();
    sim.StartCruiseAt(700);
    sim.MutablePolice() = PoliceState{2, 600};
    sim.MutableOpponent().segment = 690;
    // A sample of 9766 at 11025 per second lasts 10.63 ticks at 12 a second. Rounding up gives 11,
    // so the siren isn't started again while it's still playing.
    const int gap = static_cast<int>(TicksForSamples(9766, 11025));
    EXPECT_EQ(gap, (11025 + 9766 * 12 - 1) / 11025);
    std::vector<int> sirens;
    // Long enough for at least two sirens: they come 12 ticks apart, and the loop runs 26.
    for (int tick = 0; tick < 2 * gap + 4; ++tick) {
        // Emptied before each step, so a siren found afterwards belongs to this tick.
        sounds.clear();
        sim.MutableOpponent().segment = sim.Player().segment - 5; // keeps the chase on
        Step();
        if (std::find(sounds.begin(), sounds.end(), "PlaySound 6 1.00 0") != sounds.end())
            sirens.push_back(tick);
    }
    ASSERT_GE(sirens.size(), 2u);
    // The gap is counted down after the tick that plays the siren, and the next one sounds on the
    // tick after it, hence one more than the length.
    EXPECT_EQ(sirens[1] - sirens[0], gap + 1);
    racing->StopEngineLoop();
    // The audio object belongs to this test and is destroyed before the fixture's racing object,
    // so the engine must let go of it first.
    racing->SetAudio(nullptr);
}

TEST_F(RacingTest, RaceDataOfTheGame) {
    EXPECT_EQ(racing->GetNeedleTable().size(), 82u);
    EXPECT_EQ(racing->GetRoadsideCount(), 20);
    EXPECT_EQ(racing->GetRoadsideGame(), 0);
    EXPECT_EQ(racing->GetRoadsidePictureId(0), 180);
    EXPECT_NE(racing->GetRoadsideSprite(0), nullptr);
    EXPECT_EQ(racing->GetRoadsideRect(0, 10), (RoadsideRect{0, 0, 22, 32}));
    EXPECT_NE(racing->GetBackdropPicture(), nullptr);
    EXPECT_NE(racing->GetHorizonPicture(), nullptr);
    EXPECT_NE(racing->GetMirrorPicture(), nullptr);
    EXPECT_NE(racing->GetRoadPictureA(), nullptr);
    EXPECT_NE(racing->GetStartLightPicture(), nullptr);
    EXPECT_FALSE(racing->GetVl2Gauges().IsLoaded());
    EXPECT_TRUE(racing->GetDosGaugeBlockA().empty());

    // Asking again for the loaded game changes nothing.
    Bitmap* sprite = racing->GetRoadsideSprite(0);
    racing->LoadRoadsideSprites(0);
    // The same address means that the pictures weren't freed and loaded again, so pointers taken
    // earlier stay good.
    EXPECT_EQ(racing->GetRoadsideSprite(0), sprite);
}

TEST_F(RacingTest, AnAqueductRaceNeedsGame2AndBuildsTheChannel) {
    testsupport::LogCapture log;
    racing->SetAqueduct(true);
    Step();
    EXPECT_EQ(racing->GetSim().GetSimRaceType(), kSimAqueduct);
    // Only the finish bit is tested, as a segment can carry several flags at once.
    EXPECT_EQ(racing->GetChannel().At(342) & ChannelFlag::finish, ChannelFlag::finish);
    EXPECT_EQ(racing->GetRoad().flags[500], 0) << "the road arrays are cleared";
    EXPECT_EQ(racing->GetSim().StartSegment(), 9);
    // This folder holds game 1 only: the race runs with what there is.
    EXPECT_TRUE(log.Contains("This race needs Vorlance 2's lib.p: "));
    // Without game 2's library the roadside stays that of game 1, with its 20 records.
    EXPECT_EQ(racing->GetRoadsideGame(), 0);
    EXPECT_EQ(racing->GetRoadsideCount(), 20);
    // Turning it off also takes effect at the next step, which builds an ordinary road race in
    // place of the channel.
    racing->SetAqueduct(false);
    Step();
    EXPECT_EQ(racing->GetSim().GetSimRaceType(), kSimRoadGame1);
}

} // namespace
