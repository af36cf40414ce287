#pragma once
#include <array>
#include <cstdint>
#include <map>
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
// counted consecutively from 0, then each picture packed with the library packer. With
// `leaveOutTrailingZeros`, as a packer that stops at each picture's last byte other than 0x00
// writes it: the runs of zero bytes that end a picture are left out (an all-zero picture packs to
// nothing), and the unpacker fills them up.
std::vector<unsigned char> BuildBitmapLibrary(const std::vector<LibraryPicture>& pictures,
                                              bool leaveOutTrailingZeros = false);

// `count` pictures of the sizes the games' libraries hold (backgrounds, car bodies, parts
// and small icons, five planes) with car-like content: a shape of varied colours on a
// transparent ground. The same seed gives the same pictures.
std::vector<LibraryPicture> TypicalLibraryPictures(int count, uint32_t seed = 1);

// The library with some records claiming other sizes ({width, height, depth} by picture). A claim
// past what the games could show keeps its packed bytes where they were, and makes the picture
// unreadable while the others load; a real size gets packed bytes of its own (colour 0 all over),
// so the picture unpacks whole and only its size tells it from another.
std::vector<unsigned char> ClaimPictureSizes(const std::vector<unsigned char>& libP,
                                             const std::map<int, std::array<int, 3>>& claims);
// The library with some records claiming fewer packed bytes (by picture); the bytes stay where
// they were, so the picture's packed bytes end before it is full.
std::vector<unsigned char> ClaimPackedSizes(const std::vector<unsigned char>& libP,
                                            const std::map<int, uint16_t>& sizes);

} // namespace testsupport

namespace testsupport {

// One picture of a generated DOS library: planar data of DosPlanes(flag) planes.
struct DosLibraryPicture {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flag = 0;
    uint8_t extra = 0;
    std::vector<unsigned char> planar;
};

DosLibraryPicture DosPictureFromIndices(int width, int height, uint8_t flag,
                                        const std::vector<uint8_t>& indices);

// Packs planar bytes the DOS way: 0xBC, then runs of 0x00 and 0xFF and literal bytes. The
// 28-byte form (game 2) also uses markers 0 and 1 for single 0x00 and 0xFF bytes and escapes
// literal bytes equal to them; `markers` receives the record's marker list.
std::vector<unsigned char> PackDosPicture(const std::vector<unsigned char>& planar, bool game2Form,
                                          uint8_t (&markers)[16]);

// A whole DOS library in the 28-byte (game 2) or 30-byte (game 1) record form.
std::vector<unsigned char> BuildDosBitmapLibrary(const std::vector<DosLibraryPicture>& pictures,
                                                 bool game2Form);

// The DOS library with every record claiming a width x height picture; the packed bytes stay
// where they were, so each picture unpacks to its own bytes padded with zeros.
std::vector<unsigned char> ClaimDosPictureSizes(const std::vector<unsigned char>& library, bool game2Form,
                                                uint16_t width, uint16_t height);

} // namespace testsupport
