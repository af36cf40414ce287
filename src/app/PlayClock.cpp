/*
 * Derives a pausable clock from a running one by subtracting the total paused time, which grows
 * only when a pause ends.
 */
#include "app/PlayClock.h"

#include <SDL.h>

namespace {
std::function<std::uint64_t()> g_tickSource;
bool g_paused = false;
std::uint64_t g_pauseStart = 0;
std::uint64_t g_totalPaused = 0;
} // namespace

std::uint64_t GetRealTicks() {
    return g_tickSource ? g_tickSource() : SDL_GetTicks64();
}

std::uint64_t GetGameTicks() {
    // Paused at 1000 with 200 already lost, it stays at 800; resuming at 1500 raises the total to
    // 700, so it continues from 800.
    if (g_paused)
        return g_pauseStart - g_totalPaused;
    return GetRealTicks() - g_totalPaused;
}

bool IsPlayClockPaused() {
    return g_paused;
}

void SetPlayClockPaused(bool paused) {
    if (paused == g_paused)
        return;
    g_paused = paused;
    if (paused)
        g_pauseStart = GetRealTicks();
    else
        g_totalPaused += GetRealTicks() - g_pauseStart;
}

void SetTickSourceForTesting(std::function<std::uint64_t()> source) {
    g_tickSource = std::move(source);
    g_paused = false;
    g_pauseStart = 0;
    g_totalPaused = 0;
}
