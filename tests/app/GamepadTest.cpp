/*
 * Checks the controller wrapper in two ways: button and axis logic on a fake polled state, and
 * opening, polling and unplugging on virtual controllers that SDL provides. A press is the
 * difference between two polls, held now and not held at the one before, so the order of input,
 * SDL_JoystickUpdate and Poll matters; an axis shows its new value without a Poll. The hand-over
 * test tells controllers apart by instance id, which stays with a device while its index can
 * shift.
 */
#include "app/Gamepad.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::LogCapture;

// Past a dead zone of 8000 the rest is stretched to the full range: 8001 gives 1 / 24767 and 20384
// gives 12384 / 24767, about 0.50002. The raw -32768 would give 24768 / 24767, just over 1, so it
// has to be capped.
TEST(Gamepad, AxisDeadZoneAndScale) {
    const struct {
        Sint16 raw;
        float value;
    } cases[] = {{0, 0.0f},       {8000, 0.0f},  {-8000, 0.0f},      {8001, 1.0f / 24767.0f},
                 {-32768, -1.0f}, {32767, 1.0f}, {20384, 0.500020f}, {-20384, -0.500020f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_NEAR(Gamepad::AxisValue(c.raw), c.value, 1e-6f);
    }
    EXPECT_EQ(Gamepad::AxisValue(-32768), -1.0f) << "exactly";
}

TEST(Gamepad, ButtonsAndTriggersFromThePolledState) {
    Gamepad pad;
    EXPECT_FALSE(pad.IsConnected());
    EXPECT_STREQ(pad.GetName(), "none");
    EXPECT_EQ(pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTX), 0.0f);

    Gamepad::FakeState state;
    state.previousButtons = 1u << SDL_CONTROLLER_BUTTON_B;
    state.buttons = (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_B) | (1u << 20);
    // Triggers share the dead zone of the sticks: 8001 counts as pressed, 8000 does not.
    state.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 8001;
    state.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 8000;
    state.axes[SDL_CONTROLLER_AXIS_LEFTY] = -32000;
    pad.SetFakeStateForTesting(state);
    EXPECT_TRUE(pad.IsButtonDown(SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(pad.IsButtonDown(SDL_CONTROLLER_BUTTON_B));
    EXPECT_FALSE(pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_B)) << "held since the last poll";
    EXPECT_TRUE(pad.WasButtonPressed(20));
    EXPECT_FALSE(pad.IsButtonDown(21));
    // A negative button has to be turned away before a shift, which C++ leaves undefined for a
    // negative count.
    EXPECT_FALSE(pad.IsButtonDown(-1));
    EXPECT_TRUE(pad.IsAxisPressed(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    EXPECT_FALSE(pad.IsAxisPressed(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    EXPECT_FALSE(pad.IsAxisPressed(SDL_CONTROLLER_AXIS_LEFTY)) << "only the positive side counts";
    EXPECT_LT(pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTY), -0.9f);
}

// Virtual controllers through SDL's own joystick layer.
class VirtualPads : public ::testing::Test {
  protected:
    void SetUp() override {
        // Lets SDL pass on controller input while no window of the program has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        // Close comes first, while the device and the subsystem still exist. The controllers left
        // move down after a detach, so index 0 is asked again until no virtual one stands there.
        pad.Close();
        while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(0))
            SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // Returns the device index, which can shift when a controller goes, so the tests take the
    // instance id before they detach one.
    int Attach() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }
    static SDL_Event Removed(SDL_JoystickID id) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERDEVICEREMOVED;
        // SDL puts the instance id here for a removal, but the device index for an arrival.
        e.cdevice.which = id;
        return e;
    }

    Gamepad pad;
};

TEST_F(VirtualPads, OpensTheControllerAndSeesAPressOnce) {
    LogCapture log;
    const int index = Attach();
    ASSERT_TRUE(SDL_IsGameController(index));
    pad.Open();
    ASSERT_TRUE(pad.IsConnected());
    EXPECT_EQ(pad.GetInstanceId(), SDL_JoystickGetDeviceInstanceID(index));
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, std::string("Gamepad connected: ") + pad.GetName()), 1);

    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(pad.GetInstanceId());
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickUpdate();
    pad.Poll();
    EXPECT_TRUE(pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_A));
    // Nothing changed since the last poll, so A is now in the previous state too: held, but not
    // newly pressed.
    pad.Poll();
    EXPECT_TRUE(pad.IsButtonDown(SDL_CONTROLLER_BUTTON_A));
    EXPECT_FALSE(pad.WasButtonPressed(SDL_CONTROLLER_BUTTON_A)) << "a press is seen once";

    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickUpdate();
    EXPECT_EQ(pad.GetAxis(SDL_CONTROLLER_AXIS_LEFTX), -1.0f);

    pad.Close();
    EXPECT_FALSE(pad.IsButtonDown(SDL_CONTROLLER_BUTTON_A));
    EXPECT_EQ(pad.GetInstanceId(), -1);
}

TEST_F(VirtualPads, UnpluggingTheOpenOneHandsOverUnpluggingTheOtherChangesNothing) {
    LogCapture log;
    const int first = Attach();
    const int second = Attach();
    const SDL_JoystickID firstId = SDL_JoystickGetDeviceInstanceID(first);
    const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(second);
    pad.Open();
    ASSERT_EQ(pad.GetInstanceId(), firstId);

    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    added.cdevice.which = second;
    pad.HandleDeviceEvent(added);
    EXPECT_EQ(pad.GetInstanceId(), firstId) << "one is open already";

    SDL_JoystickDetachVirtual(first);
    pad.HandleDeviceEvent(Removed(firstId));
    EXPECT_EQ(pad.GetInstanceId(), secondId);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Gamepad disconnected"), 1);
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Gamepad connected: "), 2);

    const int third = Attach();
    const SDL_JoystickID thirdId = SDL_JoystickGetDeviceInstanceID(third);
    SDL_JoystickDetachVirtual(third);
    pad.HandleDeviceEvent(Removed(thirdId));
    EXPECT_EQ(pad.GetInstanceId(), secondId) << "another controller went away";
    EXPECT_EQ(log.Count(SDL_LOG_PRIORITY_INFO, "Gamepad disconnected"), 1);

    // The second controller took over index 0 when the first was detached.
    SDL_JoystickDetachVirtual(0);
    pad.HandleDeviceEvent(Removed(secondId));
    EXPECT_FALSE(pad.IsConnected());
    EXPECT_STREQ(pad.GetName(), "none");
}

} // namespace
