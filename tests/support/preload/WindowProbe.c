// Preloaded into the program by a test (LD_PRELOAD): does to the program's window what a test
// machine's window system never does. On SIGUSR1 the window gets a window manager's close request.
// Like a real one it waits in the window system until the program looks at its events (pumps
// them, or polls one), and then arrives as SDL hands it on: SDL_WINDOWEVENT_CLOSE, then the quit
// SDL adds when the last window closes. With QUILL_SIGNAL_AT_WINDOW=N the program gets signal N
// the moment its window is made, before its first frame; with QUILL_SIGNAL_AT_WINDOW_GONE=N the
// moment it takes its window down, as it ends.
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

typedef SDL_Window* (*CreateWindowFunction)(const char*, int, int, int, int, Uint32);
typedef void (*DestroyWindowFunction)(SDL_Window*);
typedef void (*PumpEventsFunction)(void);
typedef int (*PollEventFunction)(SDL_Event*);

static atomic_int g_closeRequested;
static atomic_uint g_windowId;

_Static_assert(ATOMIC_INT_LOCK_FREE == 2, "set from a signal handler");

static void OnCloseRequest(int signal) {
    (void)signal;
    atomic_store(&g_closeRequested, 1);
}

__attribute__((constructor)) static void StartProbe(void) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnCloseRequest;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, NULL);
}

// The next function of that name after this one (SDL's own).
static void* Next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

// A close request made since the program last looked reaches SDL's queue now.
static void TakeCloseRequest(void) {
    if (!atomic_exchange(&g_closeRequested, 0))
        return;
    SDL_Event close;
    memset(&close, 0, sizeof close);
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = atomic_load(&g_windowId);
    SDL_PushEvent(&close);
    SDL_Event quit;
    memset(&quit, 0, sizeof quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void SDL_PumpEvents(void) {
    PumpEventsFunction pump;
    void* symbol = Next("SDL_PumpEvents");
    // An object pointer does not convert to a function pointer in ISO C; its bytes do.
    memcpy(&pump, &symbol, sizeof pump);
    if (pump)
        pump();
    TakeCloseRequest();
}

int SDL_PollEvent(SDL_Event* event) {
    PollEventFunction poll;
    void* symbol = Next("SDL_PollEvent");
    memcpy(&poll, &symbol, sizeof poll);
    TakeCloseRequest();
    return poll ? poll(event) : 0;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    CreateWindowFunction create;
    void* symbol = Next("SDL_CreateWindow");
    memcpy(&create, &symbol, sizeof create);
    SDL_Window* window = create ? create(title, x, y, w, h, flags) : NULL;
    if (window) {
        atomic_store(&g_windowId, SDL_GetWindowID(window));
        const char* signal = getenv("QUILL_SIGNAL_AT_WINDOW");
        if (signal)
            raise(atoi(signal));
    }
    return window;
}

void SDL_DestroyWindow(SDL_Window* window) {
    const char* signal = getenv("QUILL_SIGNAL_AT_WINDOW_GONE");
    if (signal && window)
        raise(atoi(signal));
    DestroyWindowFunction destroy;
    void* symbol = Next("SDL_DestroyWindow");
    memcpy(&destroy, &symbol, sizeof destroy);
    if (destroy)
        destroy(window);
}
