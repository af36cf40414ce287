#pragma once
// SDL hands every dropped file name and dropped text over as memory the receiver must free;
// an event loop that ignores drops would otherwise leak one string per drop.
#include <SDL.h>

// True for SDL's drop events (a dropped file name or text, the start or end of a drop).
bool IsDropEvent(const SDL_Event& event);

// Frees the string of a drop event (nothing for any other event) and forgets it. Call once,
// after the event has been looked at.
void ReleaseDropText(SDL_Event& event);
