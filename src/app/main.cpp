#define SDL_MAIN_HANDLED
#include <cstdio>

int main(int, char**) {
    std::puts("Quillvane 0.7.0");
    return 0;
}
