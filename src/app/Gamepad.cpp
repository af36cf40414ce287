/*
 * Keeps at most one SDL game controller open and answers questions about its buttons and axes.
 * Device events open and close it, and Poll copies its buttons into a bit mask once a pass,
 * keeping the mask before. Button queries read these masks, so they change only with Poll, while
 * axis queries ask SDL directly. A fake state, when set, takes the controller's place in the
 * button, axis and connection queries.
 */
#include "app/Gamepad.h"

#include <cstdlib>

Gamepad& GetGamepad() {
    static Gamepad pad;
    return pad;
}

Gamepad::~Gamepad() {
    Close();
}

void Gamepad::Open() {
    // A controller already open is kept, so plugging in a second one changes nothing.
    if (controller_)
        return;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i))
            continue;
        controller_ = SDL_GameControllerOpen(i);
        if (!controller_) {
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "Unable to open game controller %d: %s", i,
                        SDL_GetError());
            continue;
        }
        // Removal events carry the instance id, not the device index used to open it, so the id is
        // kept for HandleDeviceEvent.
        instanceId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Gamepad connected: %s", GetName());
        return;
    }
}

void Gamepad::Close() {
    // At exit SDL may already be down, and with it every controller it had open.
    if (controller_ && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    instanceId_ = -1;
    // Both masks go, so a button held when the controller was pulled out is not left as held or
    // pressed.
    buttons_ = 0;
    previousButtons_ = 0;
}

void Gamepad::HandleDeviceEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        Open();
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED && controller_ &&
               event.cdevice.which == instanceId_) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Gamepad disconnected");
        Close();
        // Another controller may still be attached, and this takes it over at once.
        Open();
    }
}

void Gamepad::Poll() {
    if (fake_)
        return;
    // Must come before the mask is rebuilt, or no press would ever look fresh.
    previousButtons_ = buttons_;
    buttons_ = 0;
    if (!controller_)
        return;
    for (int i = 0; i < kButtonCount; ++i)
        if (SDL_GameControllerGetButton(controller_, static_cast<SDL_GameControllerButton>(i)))
            buttons_ |= 1u << i;
}

bool Gamepad::IsButtonDown(int button) const {
    if (button < 0 || button >= kButtonCount)
        return false;
    const std::uint32_t held = fake_ ? fake_->buttons : buttons_;
    return (held >> button) & 1u;
}

bool Gamepad::WasButtonPressed(int button) const {
    if (button < 0 || button >= kButtonCount)
        return false;
    const std::uint32_t held = fake_ ? fake_->buttons : buttons_;
    const std::uint32_t before = fake_ ? fake_->previousButtons : previousButtons_;
    // Down now and up before: with held 0b101 and before 0b001 only bit 2 is left.
    return ((held & ~before) >> button) & 1u;
}

bool Gamepad::IsConnected() const {
    return fake_ ? fake_->connected : controller_ != nullptr;
}

const char* Gamepad::GetName() const {
    if (!controller_)
        return "none";
    const char* name = SDL_GameControllerName(controller_);
    return name ? name : "unknown";
}

Sint16 Gamepad::RawAxis(int axis) const {
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX)
        return 0;
    if (fake_)
        return fake_->connected ? fake_->axes[static_cast<std::size_t>(axis)] : 0;
    return controller_ ? SDL_GameControllerGetAxis(controller_, static_cast<SDL_GameControllerAxis>(axis))
                       : 0;
}

// The range past the dead zone is stretched to start at 0, so movement sets in without a jump.
// 8000 gives 0, 20000 gives 12000 / 24767 or about 0.48, and 32767 gives 1. -32768 comes out just
// over 1 in size, which the cap catches; widening to int first keeps its absolute value in range.
float Gamepad::AxisValue(Sint16 raw) {
    const int v = raw;
    const int magnitude = std::abs(v);
    if (magnitude <= kDeadZone)
        return 0.0f;
    float value = static_cast<float>(magnitude - kDeadZone) / 24767.0f;
    if (value > 1.0f)
        value = 1.0f;
    return v < 0 ? -value : value;
}

float Gamepad::GetAxis(int axis) const {
    if (!IsConnected())
        return 0.0f;
    return AxisValue(RawAxis(axis));
}

// Only the positive direction counts, so a stick pushed left or up is not pressed.
bool Gamepad::IsAxisPressed(int axis) const {
    return IsConnected() && RawAxis(axis) > kDeadZone;
}
