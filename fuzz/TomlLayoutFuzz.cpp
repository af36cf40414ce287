// Scene layouts: the TOML text of a scene's zones.
#include "FuzzSupport.h"

#include "scene/SceneLayout.h"

#include <SDL.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    // The explicit size keeps zero bytes inside the input and needs no terminator after it.
    // Nothing is caught here, so an exception leaving the loader ends the run as a crash.
    const std::vector<Zone> zones = SceneLayout::Load(std::string(reinterpret_cast<const char*>(data), size));
    // Each zone is asked about its own corner, which puts extreme rects, such as the second seed's
    // 2147483647, through the arithmetic.
    for (const Zone& z : zones)
        z.Contains(z.GetRect().x, z.GetRect().y);
    return 0;
}

std::vector<FuzzBytes> FuzzSeeds() {
    auto text = [](const char* s) { return FuzzBytes(s, s + std::char_traits<char>::length(s)); };
    return {
        text("# garage\n[[zones]]\nid = \"call\"\ntext = \"Use the phone\"\nrect = [10, 20, 30, 40]\n"
             "[[zones]]\nid = \"background\"\ntext = \"\"\nrect = [0, 0, 320, 200]\n"),
        text("[[zones]]\nid = 'a'\ntext = \"\"\"multi\nline\"\"\"\nrect = [2147483647, -2147483648, 1, 1]\n"),
        text("zones = [{id = \"x\", text = \"y\", rect = [1, 2, 3, 4]}]\n")};
}
