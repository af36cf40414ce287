#pragma once
// One-line messages shown at the top left for a moment, and the screen recorder.
//
// Stand-in until the recorder is built: toasts are logged, recording is refused.
#include <SDL.h>

#include <string>

void ShowToast(const std::string& text);
void ToggleRecording(SDL_Renderer* renderer);
void UpdateRecording(SDL_Renderer* renderer);
void StopRecording();
