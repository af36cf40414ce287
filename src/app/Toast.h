#pragma once
// One-line messages shown at the top left of the picture for a moment ("Saved
// screenshot_1.png"). A new message replaces the old one.
#include <SDL.h>

#include <string>

// Shows the text for 2500 ms from now.
void ShowToast(const std::string& text);
void ShowToast(const char* text);
// Draws the current message with the program's renderer, over the finished frame; nothing
// once its time is up or without the game's main font.
void DrawToast();

// Forgets the message and frees its picture; called before the renderer goes away.
void ReleaseToast();

// The size of the current render target: the target texture's, or the window's pixel size
// when drawing to the window.
void GetRenderTargetSize(SDL_Renderer* renderer, int* w, int* h);

// The message last shown, and how often its picture was made (so tests can tell a redraw from
// a reuse).
const std::string& GetToastTextForTesting();
int GetToastRenderCountForTesting();
void ResetToastForTesting();
