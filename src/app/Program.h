#pragma once
// Program entry: options, start-up, the frame loop and teardown.
#include "app/CommandLine.h"
#include "ui/GamePicker.h"

#include <vector>

// Returns the exit status: 0 after a normal quit, "--help", "--version", a cancelled
// setup screen or picker, or a passing self-test; 1 after a fatal start-up error or a
// failed self-test.
int RunProgram(int argc, char** argv);

// What the game folder holds, per game (index 0 game 1, 1 game 2).
struct GameAvailability {
    bool amiga[2] = {false, false};
    bool dos[2] = {false, false};
};

// Every playable game and version, in the order game 1 Amiga, game 1 DOS, game 2 Amiga,
// game 2 DOS.
std::vector<GameChoice> ListGameChoices(const GameAvailability& have);

// Whether the game picker is offered.
bool ShouldRunPicker(const StartOptions& options, const std::vector<GameChoice>& choices);

// The game and version to play. `choice` is the player's (or the options') choice;
// `pickerRan` tells whether the picker made it. A game whose Amiga data is absent gives
// way to the other game when that one is present; DOS is played only where the DOS data
// is there.
GameChoice ResolveGameChoice(GameChoice choice, bool pickerRan, const GameAvailability& have);
