#pragma once
// Clicks on a dialog through the harness's input routing, as a player would.
#include <string>

class Dialog;

namespace testsupport {

class SceneHarness;

// Clicks the middle of the dialog's button with this text; a test failure when there is none.
void ClickDialogButton(SceneHarness& harness, Dialog& dialog, const std::string& text);

} // namespace testsupport
