#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/VlLibColor.h"

// Planar pictures: `depth` planes one after another, each height x (width / 8) bytes, rows
// top to bottom, the most significant bit leftmost; plane j gives bit j of a pixel's colour
// index. Bytes missing from a short buffer count as zero.

// One colour index per pixel, row-major (bits from planes 8 and up do not fit and are
// dropped).
std::vector<uint8_t> PlanarToIndexed(std::span<const unsigned char> planar, int width, int height, int depth);

// One colour per pixel, row-major. `paint` is the table of MakePaintColorTable or empty;
// the paint colours replace the palette's for indices 1-9 and 33-41, on a few pictures
// (`picture` of `game`, 0 game 1 and 1 game 2) only where the palette shows the magenta key.
// An index outside the chosen table leaves the pixel transparent.
std::vector<VlLibColor> PlanarToColors(std::span<const unsigned char> planar, int width, int height,
                                       int depth, const std::vector<VlLibColor>& palette,
                                       const std::vector<VlLibColor>& paint, int picture, int game);

// Turns RGBA pixels into planar data by finding each colour among the first 2^depth
// palette colours; pixels with alpha below 128 take index 0. On failure returns nothing and
// puts the reason into `error` when given.
std::vector<unsigned char> ImportPng(const std::vector<VlLibColor>& pixels, int width, int height, int depth,
                                     const std::vector<VlLibColor>& palette, std::string* error = nullptr);

// Writes the colours as a strip of 16 x 16 swatches into a PNG file.
void ExportPng(const std::vector<VlLibColor>& colors, const std::string& path);
