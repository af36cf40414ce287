#pragma once
// The play clock: SDL's millisecond ticks less every moment spent paused. Fades,
// speech bubbles and car animations run on it, so they freeze while the game is paused.
#include <cstdint>
#include <functional>

std::uint64_t GetGameTicks();

// Pause bookkeeping of the play clock alone; SetPaused (frame loop) also pauses the sound.
bool IsPlayClockPaused();
void SetPlayClockPaused(bool paused);

// Tests replace SDL's tick source; pass an empty function to restore it. Resets the
// pause bookkeeping.
void SetTickSourceForTesting(std::function<std::uint64_t()> source);
std::uint64_t GetRealTicks();
