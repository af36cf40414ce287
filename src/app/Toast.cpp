#include "app/Toast.h"

void ShowToast(const std::string& text) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s", text.c_str());
}

void ToggleRecording(SDL_Renderer*) {
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "ToggleRecording: recording is not built yet");
}
void UpdateRecording(SDL_Renderer*) {}
void StopRecording() {}
