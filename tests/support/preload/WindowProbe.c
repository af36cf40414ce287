// Preloaded into the program by a test (LD_PRELOAD): does to the program's window what a test
// machine's window system never does. On SIGUSR1 the window gets a window manager's close request
// as SDL hands it on (SDL_WINDOWEVENT_CLOSE, then the quit SDL adds when the last window closes);
// with QUILL_SIGNAL_AT_WINDOW=N the program gets signal N the moment its window is made, before
// its first frame.
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef SDL_Window* (*CreateWindowFunction)(const char*, int, int, int, int, Uint32);

static int g_closeRequests[2] = {-1, -1};
static atomic_uint g_windowId;

// Only a write is safe in a signal handler: the close request is made on a thread of its own.
static void OnCloseRequest(int signal) {
    (void)signal;
    const char request = 'c';
    if (write(g_closeRequests[1], &request, 1) != 1)
        _exit(3);
}

static void* CloseWindowOnRequest(void* unused) {
    (void)unused;
    char request;
    while (read(g_closeRequests[0], &request, 1) == 1) {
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
    return NULL;
}

__attribute__((constructor)) static void StartProbe(void) {
    if (pipe(g_closeRequests) != 0)
        return;
    // The thread takes no signal of the program's.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t thread;
    const int made = pthread_create(&thread, NULL, CloseWindowOnRequest, NULL);
    pthread_sigmask(SIG_SETMASK, &old, NULL);
    if (made != 0)
        return;
    pthread_detach(thread);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnCloseRequest;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, NULL);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    CreateWindowFunction create;
    void* symbol = dlsym(RTLD_NEXT, "SDL_CreateWindow");
    // An object pointer does not convert to a function pointer in ISO C; its bytes do.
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
