#include "gfx/Renderer.h"

#include <atomic>

namespace {
// The renderer belongs to the thread that set it: the game's data may load on another
// thread while the window opens, and that thread must make no texture.
std::atomic<SDL_Renderer*> g_renderer{nullptr};
std::atomic<SDL_threadID> g_rendererThread{0};
} // namespace

SDL_Renderer* GetRenderer() {
    SDL_Renderer* renderer = g_renderer.load(std::memory_order_acquire);
    if (renderer && SDL_ThreadID() != g_rendererThread.load(std::memory_order_relaxed))
        return nullptr;
    return renderer;
}

void SetRenderer(SDL_Renderer* renderer) {
    g_rendererThread.store(SDL_ThreadID(), std::memory_order_relaxed);
    g_renderer.store(renderer, std::memory_order_release);
}

void DestroyTexture(SDL_Texture*& texture) {
    if (texture && GetRenderer())
        SDL_DestroyTexture(texture);
    texture = nullptr;
}
