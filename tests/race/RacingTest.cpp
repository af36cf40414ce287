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
        racing->SetKeyboardStateForTesting(keys.data());
        racing->ResetFlyby();
    }
    void TearDown() override {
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
    racing->Tick(0.3f);
    EXPECT_EQ(racing->GetTickCount(), 1);
    EXPECT_NEAR(racing->GetStepAccumulator(), 0.125f, 1e-5f);
    racing->Tick(0.0f);
    EXPECT_EQ(racing->GetTickCount(), 2) << "the kept tick runs on the next frame";
    EXPECT_NEAR(racing->GetStepAccumulator(), 0.0f, 1e-5f);
    racing->Tick(-1.0f);
    EXPECT_EQ(racing->GetTickCount(), 2);
    EXPECT_NEAR(racing->GetStepAccumulator(), 0.0f, 1e-5f) << "a negative frame time adds nothing";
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
    auto pad = [](auto change) {
        Gamepad::FakeState s;
        change(s);
        return s;
    };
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
        racing->ResetFlyby();
        ReleaseAll();
        for (SDL_Scancode k : c.keys)
            Press(k);
        GetGamepad().SetFakeStateForTesting(c.pad);
        Step();
        EXPECT_EQ(racing->GetLastStepInput(), c.bits);
        EXPECT_EQ(racing->GetLastStepSteer(), 1.0f);
    }
}

TEST_F(RacingTest, ShiftRequestsAreSentOnceAndWaitForAStep) {
    // Space held for three steps: one request, on the first.
    Press(SDL_SCANCODE_SPACE);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Shift);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), 0);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), 0);

    // Space and button A on the same frame: one request.
    ReleaseAll();
    Step();
    Press(SDL_SCANCODE_SPACE);
    Gamepad::FakeState a;
    a.buttons = 1u << SDL_CONTROLLER_BUTTON_A;
    GetGamepad().SetFakeStateForTesting(a);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Shift);
    GetGamepad().SetFakeStateForTesting(std::nullopt);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), 0);

    // Pressed on a frame without a step: sent with the next step.
    ReleaseAll();
    Step();
    const int before = racing->GetTickCount();
    Press(SDL_SCANCODE_SPACE);
    racing->Tick(0.0f);
    EXPECT_EQ(racing->GetTickCount(), before);
    EXPECT_TRUE(racing->IsShiftLatched());
    ReleaseAll();
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Shift);
    EXPECT_FALSE(racing->IsShiftLatched());
}

TEST_F(RacingTest, AnalogSteeringFollowsTheStickUnlessAKeyIsHeld) {
    GetState().GetAssetManager()->AnalogSteering() = true;
    Gamepad::FakeState half;
    half.axes[SDL_CONTROLLER_AXIS_LEFTX] = -(8000 + 12384); // -0.5 after the dead zone
    GetGamepad().SetFakeStateForTesting(half);
    Step();
    EXPECT_EQ(racing->GetLastStepInput(), RaceInputBit::Left);
    EXPECT_NEAR(racing->GetLastStepSteer(), 0.5f, 1e-3f);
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
    half.buttons = 0;
    GetGamepad().SetFakeStateForTesting(half);
    Step();
    EXPECT_EQ(racing->GetLastStepSteer(), 1.0f);
}

} // namespace
