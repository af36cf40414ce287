#include "app/Gamepad.h"

Gamepad& GetGamepad() {
    static Gamepad pad;
    return pad;
}

OnScreenKeyboard& GetOnScreenKeyboard() {
    static OnScreenKeyboard keyboard;
    return keyboard;
}

Gamepad::~Gamepad() = default;

void Gamepad::Open() {
    if (controller_)
        return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) {
            controller_ = SDL_GameControllerOpen(i);
            if (controller_)
                return;
        }
    }
}

void Gamepad::Close() {
    if (controller_ && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_GameControllerClose(controller_);
    controller_ = nullptr;
}

void Gamepad::HandleDeviceEvent(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED && !controller_) {
        controller_ = SDL_GameControllerOpen(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED && controller_) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller_);
        if (joystick && SDL_JoystickInstanceID(joystick) == event.cdevice.which) {
            SDL_GameControllerClose(controller_);
            controller_ = nullptr;
        }
    }
}
