/*
 * Decides from environment variables, the machine's product name and joystick names whether this
 * is a Steam Deck. The overload without arguments builds the system probe and hands it to the one
 * that judges, which sees the machine only through the probe's three functions.
 */
#include "app/SteamDeck.h"

#include <SDL.h>

#include <cstdlib>
#include <fstream>

// Nothing is read here; each function looks at the system when it is called.
SteamDeckProbe SystemSteamDeckProbe() {
    SteamDeckProbe probe;
    probe.getEnv = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
    probe.productName = []() -> std::optional<std::string> {
        std::ifstream file("/sys/devices/virtual/dmi/id/product_name");
        std::string line;
        if (!file || !std::getline(file, line))
            return std::nullopt;
        return line;
    };
    probe.joystickNames = []() {
        std::vector<std::string> names;
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            return names;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // SDL may return null for a name, which a std::string must not be built from.
            const char* name = SDL_JoystickNameForIndex(i);
            if (name)
                names.emplace_back(name);
        }
        return names;
    };
    return probe;
}

// One match is enough, and joysticks are listed only when the other signs fail. Comparisons are
// case-sensitive: STEAM_DECK must be exactly "1", while DEVICE_MODEL may hold "steamdeck"
// anywhere.
bool IsSteamDeck(const SteamDeckProbe& probe) {
    auto equals = [&](const char* var, const char* want) {
        auto v = probe.getEnv(var);
        return v && *v == want;
    };
    auto contains = [&](const char* var, const char* want) {
        auto v = probe.getEnv(var);
        return v && v->find(want) != std::string::npos;
    };
    if (equals("STEAM_DECK", "1") || equals("HARDWARE", "steamdeck") || equals("PLATFORM", "steamdeck") ||
        contains("DEVICE_MODEL", "steamdeck") || contains("HTTP_USER_AGENT", "SteamDeck"))
        return true;
    if (auto product = probe.productName(); product && product->find("Steam Deck") != std::string::npos)
        return true;
    for (const std::string& name : probe.joystickNames())
        if (name.find("Steam Deck") != std::string::npos)
            return true;
    return false;
}

bool IsSteamDeck() {
    return IsSteamDeck(SystemSteamDeckProbe());
}
