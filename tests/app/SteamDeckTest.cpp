/*
 * Checks the Steam Deck detection against a table of machines: a row's variables, product name and
 * joystick names reach the detection through the probe's three callbacks, so the row and not the
 * machine running the test gives those answers.
 */
#include "app/SteamDeck.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    // nullopt stands for a machine that gives no product name, as distinct from one whose name
    // does not match, such as "ThinkPad".
    std::optional<std::string> product;
    std::vector<std::string> joysticks;
    bool expected;
};

TEST(SteamDeck, RecognisedByEnvironmentDmiOrController) {
    // Each row fills at most one of the three sources, so a row that fails points at the source it
    // came from.
    const Case cases[] = {
        {"plain desktop", {}, std::nullopt, {"Xbox Controller"}, false},
        {"STEAM_DECK=1", {{"STEAM_DECK", "1"}}, std::nullopt, {}, true},
        {"STEAM_DECK=true is not 1", {{"STEAM_DECK", "true"}}, std::nullopt, {}, false},
        {"HARDWARE", {{"HARDWARE", "steamdeck"}}, std::nullopt, {}, true},
        {"HARDWARE wrong case", {{"HARDWARE", "SteamDeck"}}, std::nullopt, {}, false},
        {"PLATFORM", {{"PLATFORM", "steamdeck"}}, std::nullopt, {}, true},
        {"DEVICE_MODEL contains", {{"DEVICE_MODEL", "valve-steamdeck-oled"}}, std::nullopt, {}, true},
        {"user agent contains", {{"HTTP_USER_AGENT", "Mozilla SteamDeck/1"}}, std::nullopt, {}, true},
        {"DMI product", {}, std::string("Steam Deck OLED"), {}, true},
        {"DMI other product", {}, std::string("ThinkPad"), {}, false},
        {"controller name", {}, std::nullopt, {"Generic Pad", "Steam Deck Controller"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, as the callbacks capture that row by reference.
        SteamDeckProbe probe;
        probe.getEnv = [&](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            // A variable the row does not list reads as unset, not as empty: in the "PLATFORM"
            // row, asking for "HARDWARE" gives nullopt.
            if (it == c.env.end())
                return std::nullopt;
            return it->second;
        };
        probe.productName = [&] { return c.product; };
        probe.joystickNames = [&] { return c.joysticks; };
        EXPECT_EQ(IsSteamDeck(probe), c.expected);
    }
}

} // namespace
