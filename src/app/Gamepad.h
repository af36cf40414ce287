#pragma once
// The one open game controller.
//
// Minimal for now: opens the first controller and follows hot-plugging; button
// state and cursor driving come with the controller work.
#include <SDL.h>

class Gamepad {
  public:
    ~Gamepad();
    void Open();
    void Close();
    void HandleDeviceEvent(const SDL_Event& event);
    void Poll() {}
    bool IsOpen() const { return controller_ != nullptr; }

  private:
    SDL_GameController* controller_ = nullptr;
};

Gamepad& GetGamepad();

// The controller's text-entry keyboard; never active until it is built.
class OnScreenKeyboard {
  public:
    bool IsActive() const { return false; }
    void Draw(SDL_Renderer*) const {}
};

OnScreenKeyboard& GetOnScreenKeyboard();
