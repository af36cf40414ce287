// Preloaded into the program by a test (LD_PRELOAD): the program's own choice of log priority is
// ignored, so its info lines are written to standard error too (SDL's default for the
// application's lines), and a test can read what the start-up says of itself.

// The priority is SDL's enum, passed as an int.
void SDL_LogSetPriority(int category, int priority) {
    (void)category;
    (void)priority;
}
