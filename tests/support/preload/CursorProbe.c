// Preloaded into the program by a test (LD_PRELOAD): at the program's first look at its events it
// writes whether the system mouse cursor is shown, as "system cursor shown: N" on standard error.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef union SDL_Event SDL_Event;
typedef int (*PollFunction)(SDL_Event*);
typedef int (*ShowCursorFunction)(int);

int SDL_PollEvent(SDL_Event* event) {
    static int polled = 0;
    PollFunction poll;
    void* symbol = dlsym(RTLD_NEXT, "SDL_PollEvent");
    // An object pointer does not convert to a function pointer in ISO C; its bytes do.
    memcpy(&poll, &symbol, sizeof poll);
    if (!polled) {
        polled = 1;
        ShowCursorFunction showCursor;
        symbol = dlsym(RTLD_NEXT, "SDL_ShowCursor");
        memcpy(&showCursor, &symbol, sizeof showCursor);
        if (showCursor)
            fprintf(stderr, "system cursor shown: %d\n", showCursor(-1));
    }
    return poll ? poll(event) : 0;
}
