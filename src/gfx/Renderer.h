#pragma once
// The process-wide renderer every drawable draws with. The program entry sets it
// after creating the window; tests set a software renderer over a surface. Only the thread
// that set it gets it: on any other thread `GetRenderer` returns null.
#include <SDL.h>

SDL_Renderer* GetRenderer();
void SetRenderer(SDL_Renderer* renderer);

// Destroys a texture of the current renderer, if any, and forgets it. A renderer takes its
// textures with it when it is destroyed, and the renderer is cleared then: a picture or scene
// that outlives it (the game's state ends after the window at exit) only forgets its texture,
// as destroying it again would touch freed memory.
void DestroyTexture(SDL_Texture*& texture);
