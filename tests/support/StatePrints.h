#pragma once
// What the script runner's "print" prints: the saved fields and what the current scene shows,
// one "state.KEY=VALUE" or "scene.KEY=VALUE" line each (run_game_script.cpp lists them).

class Dialog;
class Scene;

namespace testsupport {

// The scene's open modal dialog, or the diner's challenge dialog (the race type, the bet).
Dialog* OpenDialog(Scene* scene);

// Prints the state and the scene's lines to stdout and flushes it.
void PrintState();

} // namespace testsupport
