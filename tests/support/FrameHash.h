#pragma once
// A rectangle of the harness's last drawn frame as one FNV-1a value: what a picture test keeps
// in its golden file, or compares between two states of a scene to see that the picture moved.
#include "support/GoldenFile.h"
#include "support/SceneHarness.h"

#include <SDL.h>

#include <cstdint>
#include <string>

namespace testsupport {

// Row by row, each pixel's 0xAARRGGBB bytes; the frame is read as it stands (step it first).
inline std::string FrameHash(const SceneHarness& harness, const SDL_Rect& r) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const Uint32 p = harness.Pixel(x, y);
            hash = Fnv1a64(&p, sizeof p, hash);
        }
    return HexOf(hash);
}

} // namespace testsupport
