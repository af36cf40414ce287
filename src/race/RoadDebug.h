#pragma once
// Debug tools for looking at a generated road: the names of a road flag word and the export
// of the road view (without the cockpit) as a PNG file.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>

// "city sign curveL " and so on; "straight" for a word without a known flag.
std::string FormatRoadFlags(uint16_t word);

// The file name of try n (0..9999) of a road view of race kind "drag" or "road".
std::string RoadViewPngName(const char* kind, int segment, int eighth, int variant, int n);

// Saves the surface into the first free name under `folder` (created when missing) and hands
// the path back. False, with the reason logged, when there is no surface, every name is
// taken, or the picture cannot be converted or written.
bool SaveRoadViewPng(SDL_Surface* surface, const std::filesystem::path& folder, const char* kind, int segment,
                     int eighth, int variant, std::string& path);
