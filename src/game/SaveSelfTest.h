#pragma once
// The save-and-load round trip run by "--selftest-save": the global state becomes a known test
// game, is dumped, saved, loaded back and dumped again; the two dumps must be equal.
#include <string>

// Puts the test game into the global state (on the state as start-up left it).
void BuildSelfTestState();
// A text of the global state: names, money, clock, reputation, every owned car with its
// parts, the current car, the spare parts, the known opponents and the racer pool.
std::string DumpStateText();
// The whole round trip; true when the state read back equals the state written. Logs its
// outcome.
bool RunSaveSelfTest();
