#pragma once
// What the frame loop draws over the scene: the pause veil and banner, and the quit
// confirmation dialog.
#include <SDL.h>

// Opens the quit dialog. Its answers write through the two flags, which must outlive
// the dialog (the frame loop passes its own, which live for the whole run).
void OpenQuitDialog(bool* open, bool* quit);
void QuitDialogHandleEvent(const SDL_Event& event);
void DrawQuitDialog();
void DrawPauseOverlay();
