/*
 * Passes the arguments to RunProgram and returns its status; the define, set before any SDL
 * header, keeps SDL from renaming main.
 */
#define SDL_MAIN_HANDLED
#include "app/Program.h"

int main(int argc, char** argv) {
    return RunProgram(argc, argv);
}
