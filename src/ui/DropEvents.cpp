/*
 * Recognises SDL's four drop event types; the pointer is nulled after the free, so a second call
 * frees nothing.
 */
#include "ui/DropEvents.h"

bool IsDropEvent(const SDL_Event& event) {
    return event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT || event.type == SDL_DROPBEGIN ||
           event.type == SDL_DROPCOMPLETE;
}

void ReleaseDropText(SDL_Event& event) {
    if (!IsDropEvent(event))
        return;
    SDL_free(event.drop.file);
    event.drop.file = nullptr;
}
