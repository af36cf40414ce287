#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One picture record of an Amiga bitmap library (28 bytes in the file, big-endian).
struct BitmapEntry_t {
    uint16_t width = 0;  // pixels per row; a planar row holds width / 8 bytes
    uint16_t height = 0; // rows
    uint8_t depth = 0;   // bit planes
    uint8_t unknown1 = 0;
    uint8_t markers[16] = {}; // run-length marker bytes, ended by the first 0
    uint32_t offset = 0;      // from the start of the packed data area
    uint16_t sizePacked = 0;
};

inline constexpr uint32_t kBitmapEntrySize = 28;

// The index of a library; a picture's number is its position in `entries`.
struct BitmapLibrary {
    uint16_t count = 0;
    std::vector<BitmapEntry_t> entries;
};

// Bytes of the unpacked planes: width x height x depth / 8.
constexpr uint64_t PlanarSize(const BitmapEntry_t& e) {
    return uint64_t{e.width} * e.height * e.depth / 8;
}

// What a picture record may claim. The games draw on 320 x 200 screens, and the original
// chip set's blitter moves at most 1024 x 1024 pixels in one operation, so no picture of
// theirs is larger in either direction; no Amiga display has more than 8 planes (depth 0
// still has width x height pixels). A record past these is damaged: at most 1 MiB of planes
// and 4 MiB of colours per picture.
inline constexpr uint32_t kMaxPictureSide = 1024;
inline constexpr uint32_t kMaxPictureDepth = 8;
constexpr bool PictureSizeIsReal(const BitmapEntry_t& e) {
    return e.width <= kMaxPictureSide && e.height <= kMaxPictureSide && e.depth <= kMaxPictureDepth;
}

// The DOS picture libraries bound their records by this: no machine of the time could hold a
// picture's planes beyond 2 MiB.
inline constexpr uint64_t kMaxPictureBytes = uint64_t{2} << 20;

// What all the decoded pictures of one library may hold together: 16 of the largest
// pictures, or more than 260 whole screens. A game's library holds a few hundred pictures,
// most of them far smaller than the screen, so a real one stays well below; past it, a
// library of damaged records is refused picture by picture instead of taking gigabytes.
inline constexpr uint64_t kMaxLibraryPixels = uint64_t{16} << 20;

// The error of a picture whose bytes are not in the library.
inline constexpr const char* kPictureOutsideLibrary =
    "Can't read data because offset is larger than data size.";

// Reads the count and every record; a short file throws "Read beyond vector bounds".
BitmapLibrary ReadBitmapLibrary(const std::vector<unsigned char>& bytes);

// Where the pictures' packed bytes start: after the count and `count` index records.
uint64_t DataAreaStart(uint16_t count);
// Why a game's start cannot decode its library: the index, or a picture the start decodes (one
// within kMaxPictureSide and the library's kMaxLibraryPixels, taken in order), does not fit the
// file. A phrase about the file ("its index of 391 pictures runs past its end (100 bytes, 10950
// needed)"); empty when the start can take every picture it decodes.
std::string LibraryUnusable(const std::vector<unsigned char>& bytes);

// Cuts out the packed bytes of one picture of a library whose index holds `count` records.
// Throws "Can't read data because offset is larger than data size." when they are not all
// inside the file.
std::vector<unsigned char> ReadBitmapData(const std::vector<unsigned char>& bytes, const BitmapEntry_t& entry,
                                          uint16_t count);

// The picture's planar bytes, unpacked with the run-length table of the Amiga libraries.
std::vector<unsigned char> DecodeLibPEntry(const std::vector<unsigned char>& bytes,
                                           const BitmapEntry_t& entry, uint16_t count);

// Writing libraries: used by the tools and by the test fixtures.
void WriteU16BE(std::vector<unsigned char>& out, uint16_t value);
void WriteU32BE(std::vector<unsigned char>& out, uint32_t value);
void WriteBitmapEntry(std::vector<unsigned char>& out, const BitmapEntry_t& entry);

// Returns a copy of the library with the given pictures (by number) replaced by new planar
// data, repacked; the other pictures keep their packed bytes.
std::vector<unsigned char>
RebuildBitmapLibrary(const std::vector<unsigned char>& library,
                     const std::map<int, std::vector<unsigned char>>& replacements);

// Text dumps on standard output for looking into a library by hand.
void DumpBitmapEntry(int number, const BitmapEntry_t& entry);
void DumpBitmapBytes(const std::vector<unsigned char>& bytes, int n, int a, int b);
