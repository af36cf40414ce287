/*
 * Puts a road flag word into readable names and writes the road view to a PNG without replacing an
 * earlier one. SaveRoadViewPng asks RoadViewPngName for one name after another until it meets a
 * free one, then converts the surface if needed and writes it. The caller's path is set after a
 * successful write and left alone on failure. Nothing is kept between calls.
 */
#include "race/RoadDebug.h"

#include <SDL_image.h>

#include <cstdio>
#include <system_error>

// Each name ends in a space, so a non-empty result does too: 0x0203 gives "city sign curveL ".
std::string FormatRoadFlags(uint16_t word) {
    static const char* const kLow[5] = {"city ", "sign ", "side ", "dash ", "dashW "};
    static const char* const kHigh[4] = {"spr5 ", "curveL ", "curveR ", "narrowWarn "};
    std::string text;
    for (int i = 0; i < 5; ++i)
        if (word & (1u << i))
            text += kLow[i];
    // The three narrowing bits are read as one field. A mix such as 0x60 matches no case and adds
    // no name.
    switch (word & 0xE0) {
    case 0x20:
        text += "narrowL ";
        break;
    case 0x40:
        text += "narrowR ";
        break;
    case 0x80:
        text += "narrowB ";
        break;
    default:
        break;
    }
    for (int i = 0; i < 4; ++i)
        if (word & (0x100u << i))
            text += kHigh[i];
    // True as soon as one of the top four bits is set.
    if (word > 0x0FFF)
        text += "arch ";
    return text.empty() ? "straight" : text;
}

// Try 0 has no number at its end: "road_seg042_acc3_var1.png", while try 2 gives
// "road_seg042_acc3_var1_2.png".
std::string RoadViewPngName(const char* kind, int segment, int eighth, int variant, int n) {
    char name[128];
    if (n == 0)
        std::snprintf(name, sizeof name, "%s_seg%03d_acc%d_var%d.png", kind, segment, eighth, variant);
    else
        std::snprintf(name, sizeof name, "%s_seg%03d_acc%d_var%d_%d.png", kind, segment, eighth, variant, n);
    return name;
}

bool SaveRoadViewPng(SDL_Surface* surface, const std::filesystem::path& folder, const char* kind, int segment,
                     int eighth, int variant, std::string& path) {
    if (!surface)
        return false;
    std::error_code ignored;
    // The error code form does not throw on a file system error. If the folder could not be made,
    // the write below fails and reports it.
    std::filesystem::create_directories(folder, ignored);
    std::string chosen;
    for (int n = 0; n < 10000; ++n) {
        const std::filesystem::path candidate = folder / RoadViewPngName(kind, segment, eighth, variant, n);
        if (!std::filesystem::exists(candidate, ignored)) {
            chosen = candidate.string();
            break;
        }
    }
    // Every name taken: refuse rather than overwrite an earlier picture.
    if (chosen.empty()) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "SaveRoadViewPng: no free file name in roadfly");
        return false;
    }
    // Stays null when the surface already has the wanted format. The caller's surface is never
    // freed here.
    SDL_Surface* converted = nullptr;
    SDL_Surface* source = surface;
    if (surface->format->format != SDL_PIXELFORMAT_ABGR8888) {
        converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
        if (!converted) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "SaveRoadViewPng: surface convert failed: %s",
                         SDL_GetError());
            return false;
        }
        source = converted;
    }
    const int result = IMG_SavePNG(source, chosen.c_str());
    // Freed before the result is tested, so both ways out release it; SDL accepts null here.
    SDL_FreeSurface(converted);
    if (result != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "SaveRoadViewPng: save failed: %s", SDL_GetError());
        return false;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "Road view saved: %s", chosen.c_str());
    path = chosen;
    return true;
}
