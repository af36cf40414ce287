// Preloaded into the program by time_first_frame (LD_PRELOAD), so the program itself carries
// no timing hook: the first frame it shows writes one byte to the descriptor named by
// QUILL_FIRST_FRAME_FD, and the program ends right there.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef void (*PresentFunction)(SDL_Renderer*);

void SDL_RenderPresent(SDL_Renderer* renderer) {
    PresentFunction present;
    void* symbol = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    // An object pointer does not convert to a function pointer in ISO C; its bytes do.
    memcpy(&present, &symbol, sizeof present);
    if (present)
        present(renderer);
    const char* fd = getenv("QUILL_FIRST_FRAME_FD");
    if (fd) {
        const char mark = 'F';
        if (write(atoi(fd), &mark, 1) != 1)
            _exit(3);
    }
    _exit(0);
}
