#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/BitmapLibrary.h"

// Pair k is what marker k of a picture record stands for: `count` copies of `value`.
struct RlePair {
    int count = 0;
    uint8_t value = 0;
};
using RleTable = std::vector<RlePair>;

// The fixed table of the Amiga libraries, in marker order.
const RleTable& AmigaRleTable();

// Unpacks a picture's packed bytes into its planes. The result is at least PlanarSize
// bytes: data that ends early is filled up with zeros, and a run that crosses the end is
// kept whole. A table without exactly 16 pairs prints "No valid RLE table!" and gives
// nothing. A record whose size cannot be real (PictureSizeIsReal) throws
// kPictureOutsideLibrary before anything is allocated. A packer may leave out the zero bytes
// that end a picture: data that ends early is a whole picture, not a damaged one.
std::vector<unsigned char> UnpackRle(const RleTable& table, const BitmapEntry_t& entry,
                                     const std::vector<unsigned char>& packed);

// Packs planar data of exactly PlanarSize bytes with escapes only (no markers). Throws
// "Planar data size does not match bitmap dimensions." otherwise.
std::vector<unsigned char> PackRle(const BitmapEntry_t& entry, const std::vector<unsigned char>& planar);

// Reads a library file by name; the libraries carry no table of their own, so the result
// is always empty.
RleTable ReadRleTableFile(const std::string& path);
