#pragma once
// The process-wide renderer every drawable draws with. The program entry sets it
// after creating the window; tests set a software renderer over a surface.
#include <SDL.h>

SDL_Renderer* GetRenderer();
void SetRenderer(SDL_Renderer* renderer);
