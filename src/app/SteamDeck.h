#pragma once
// Recognises a Steam Deck handheld, which starts the software cursor in gamepad mode.
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the check looks at, injectable for tests.
struct SteamDeckProbe {
    // Value of an environment variable, or nullopt when unset.
    std::function<std::optional<std::string>(const char*)> getEnv;
    // First line of the DMI product name file, or nullopt when it is missing or empty.
    std::function<std::optional<std::string>()> productName;
    // Names of the attached joysticks, empty when the controller subsystem is not running.
    std::function<std::vector<std::string>()> joystickNames;
};

SteamDeckProbe SystemSteamDeckProbe();
bool IsSteamDeck(const SteamDeckProbe& probe);
bool IsSteamDeck();
