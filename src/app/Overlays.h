#pragma once
// What the frame loop draws over the scene: the pause veil and banner, and the quit
// confirmation dialog.
#include <SDL.h>

class Dialog;
struct SFont_Font;

// The quit dialog, built on the first call; its answers write through the two flags
// given then, which must outlive the dialog (the frame loop passes its own, which live
// for the whole run). Later calls return the same dialog whatever they pass.
Dialog* QuitConfirmDialog(bool* open, bool* quit);

// Opens the quit dialog.
void OpenQuitDialog(bool* open, bool* quit);
void QuitDialogHandleEvent(const SDL_Event& event);
void DrawQuitDialog();
void DrawPauseOverlay();
// The two-line "PAUSED" banner, 320 wide; null when the surface cannot be made.
SDL_Surface* RenderPauseBanner(SFont_Font* font);
