#pragma once
// The one open game controller: follows hot-plugging and keeps the button state of this
// poll and the one before, so callers can tell a held button from a fresh press.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>

class Gamepad {
  public:
    // Sticks read 0 within this distance of the centre.
    static constexpr int kDeadZone = 8000;
    static constexpr int kButtonCount = 21;

    // What a test hands in instead of a real controller.
    struct FakeState {
        bool connected = true;
        std::uint32_t buttons = 0;
        std::uint32_t previousButtons = 0;
        std::array<Sint16, SDL_CONTROLLER_AXIS_MAX> axes{};
    };

    Gamepad() = default;
    ~Gamepad();
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    void Open();
    void Close();
    void HandleDeviceEvent(const SDL_Event& event);
    void Poll();

    bool IsButtonDown(int button) const;
    bool WasButtonPressed(int button) const;
    bool IsConnected() const;
    bool IsOpen() const { return IsConnected(); }
    const char* GetName() const;
    float GetAxis(int axis) const;
    bool IsAxisPressed(int axis) const;
    SDL_JoystickID GetInstanceId() const { return instanceId_; }

    // A raw axis value in -1 .. 1 after the dead zone.
    static float AxisValue(Sint16 raw);

    // Replaces the controller (and Poll) with a fixed state; std::nullopt goes back.
    void SetFakeStateForTesting(std::optional<FakeState> state) { fake_ = state; }

  private:
    Sint16 RawAxis(int axis) const;

    SDL_GameController* controller_ = nullptr;
    SDL_JoystickID instanceId_ = -1;
    std::uint32_t buttons_ = 0;
    std::uint32_t previousButtons_ = 0;
    std::optional<FakeState> fake_;
};

Gamepad& GetGamepad();
