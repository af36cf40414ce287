#pragma once
#include <cstdint>
#include <vector>

#include "data/BitmapLibrary.h"

namespace testsupport {

// One picture to put into a generated Amiga bitmap library.
struct LibraryPicture {
    uint16_t width = 0; // a multiple of 8 for pictures made from indices
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t unknown1 = 0;
    std::vector<unsigned char> planar; // exactly PlanarSize bytes
};

// Lays out row-major colour indices (width x height) as planes; plane j holds bit j.
std::vector<unsigned char> IndicesToPlanar(const std::vector<uint8_t>& indices, int width, int height,
                                           int depth);

LibraryPicture PictureFromIndices(int width, int height, int depth, const std::vector<uint8_t>& indices);

// A whole library file as the games store it: count, one record per picture with offsets
// counted consecutively from 0, then each picture packed with the library packer.
std::vector<unsigned char> BuildBitmapLibrary(const std::vector<LibraryPicture>& pictures);

// `count` pictures of the sizes the games' libraries hold (backgrounds, car bodies, parts
// and small icons, five planes) with car-like content: a shape of varied colours on a
// transparent ground. The same seed gives the same pictures.
std::vector<LibraryPicture> TypicalLibraryPictures(int count, uint32_t seed = 1);

} // namespace testsupport
