/*
 * Finds the first button whose text matches exactly and clicks its centre through the harness, or
 * records a non-fatal test failure and clicks nothing.
 */
#include "support/DialogClicks.h"

#include "support/SceneHarness.h"
#include "ui/Dialog.h"

#include <gtest/gtest.h>

namespace testsupport {

void ClickDialogButton(SceneHarness& harness, Dialog& dialog, const std::string& text) {
    for (const auto& button : dialog.GetButtons())
        if (button->GetConfig().text == text) {
            const SDL_Rect r = button->GetRect();
            harness.Click(r.x + r.w / 2, r.y + r.h / 2);
            return;
        }
    ADD_FAILURE() << "no button " << text;
}

} // namespace testsupport
