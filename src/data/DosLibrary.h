#pragma once
// The DOS versions' picture libraries: the Amiga library layout made little-endian, in the
// two record forms of the two games, with the DOS run-length table, the DOS palettes and the
// maps from Amiga picture numbers to DOS pictures.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "data/VlLibColor.h"

// One picture record, either form.
struct DOSBitmapEntry_t {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t size = 0; // unpacked bytes (28-byte form: width x height x depth / 8)
    uint8_t flag = 0;  // 2: one plane; 1: four planes, colour 0 transparent; else four planes
    uint8_t markers[16] = {};
    uint8_t extra = 0; // 30-byte form only; kept, not used
    uint32_t offset = 0;
    uint16_t sizePacked = 0;
    int headerSize = 0;      // 2 + record size x count: where the packed data starts
    bool formatFlag = false; // true for the 28-byte form
};

struct DosBitmapLibrary {
    uint16_t count = 0;
    std::vector<DOSBitmapEntry_t> entries;
};

inline constexpr unsigned kDosRecordGame2 = 28;
inline constexpr unsigned kDosRecordGame1 = 30;
inline constexpr unsigned char kDosPackedStart = 0xBC;
// The flag values of a record.
inline constexpr uint8_t kDosFlagTransparent = 1;
inline constexpr uint8_t kDosFlagOnePlane = 2;

// What the loader may hold of one player's file (a zip, or a loose file) together: the kept
// pictures decoded from it (its caches, the decals, the cars drawn from it), those callers own,
// its kept members and its sound members until the sound takes them. 12 of the largest
// pictures, or more than 190 whole screens. It is below lib.p's total so that a damaged file's
// pictures at 4 bytes a pixel, and the working copies of the one being decoded, stay within
// 64 MiB.
inline constexpr uint64_t kMaxFileHeldPixels = uint64_t{12} << 20;
// Bytes held from a file count against the same total at the 4 bytes a decoded pixel takes.
inline constexpr uint64_t kHeldBytesPerPixel = 4;
// What the sound members of one file (the AdLib bank and songs, an executable as the
// PC-speaker readers take it, the C64 disk) may take of its total together while they wait for
// the sound, so that a song read to its last byte never takes the room of the file's pictures:
// these keep at least 44 of its 48 MiB. The game's own sound members come to some hundreds of
// kilobytes a file: the PC-speaker readers of either executable stop within 300 KB of its
// start, a C64 disk image's 40 tracks end at 196,608 bytes, and the bank and songs are a few
// kilobytes each.
inline constexpr uint64_t kMaxFileSoundBytes = uint64_t{4} << 20;

// The error of a picture whose packed bytes are not in the library.
inline constexpr const char* kDosPictureOutsideLibrary =
    "Can't read DOS data because offset is larger than data size.";

constexpr int DosPlanes(uint8_t flag) {
    return flag == kDosFlagOnePlane ? 1 : 4;
}

// Reads the count and every record (`game2Form` selects the 28-byte records). A short index
// throws std::runtime_error "Read beyond vector bounds"; a record whose packed bytes lie
// outside the file throws the outside-library error, and one whose picture is larger than
// any screen of the games could use throws "DOS picture %d too large"; so a library that
// reads is safe to draw from.
DosBitmapLibrary ReadDosBitmapLibrary(const std::vector<unsigned char>& bytes, bool game2Form);

// How many leading bytes the library uses: its index and the packed bytes of its pictures.
// A library the reader refuses uses all of its bytes (the refusal is the reader's to tell).
uint64_t DosLibraryUsedBytes(const std::vector<unsigned char>& bytes, bool game2Form);
// Drops what lies past DosLibraryUsedBytes, which no picture can reach, and gives its memory
// back.
void TrimDosLibrary(std::vector<unsigned char>& bytes, bool game2Form);

// The packed bytes of one picture; throws the outside-library error when they are not all
// in the file.
std::vector<unsigned char> ReadDosBitmapData(const std::vector<unsigned char>& bytes,
                                             const DOSBitmapEntry_t& entry);

// Why the unpacker refuses the picture whose packed bytes are `packed` (only their first byte
// is looked at, so a library's start may check every record without unpacking one): a phrase
// that follows a count of pictures ("do not start as packed pictures"), or null when it unpacks.
const char* DosPictureRefusal(const DOSBitmapEntry_t& entry, std::span<const unsigned char> packed);
inline bool DosPictureRefused(const DOSBitmapEntry_t& entry, std::span<const unsigned char> packed) {
    return DosPictureRefusal(entry, packed) != nullptr;
}
// The packed bytes of a record ReadDosBitmapLibrary took from `bytes` (empty when they lie
// outside it), without copying them.
std::span<const unsigned char> DosPackedBytes(const std::vector<unsigned char>& bytes,
                                              const DOSBitmapEntry_t& entry);

// Planar bytes (planes one after another, each height x width / 8 bytes), padded with
// zeros to width x height x planes / 8; empty when DosPictureRefused.
std::vector<unsigned char> UnpackDosPictureData(const DOSBitmapEntry_t& entry,
                                                const std::vector<unsigned char>& packed);
std::vector<unsigned char> DecodeDosEntry(const std::vector<unsigned char>& bytes,
                                          const DOSBitmapEntry_t& entry);

// The colour-index table shared by every unit: game 2's DOS colours are the EGA colours
// it names.
inline constexpr std::array<uint8_t, 16> kDosColorIndexTable = {0, 0, 8, 13, 15, 7,  0, 0,
                                                                1, 2, 9, 12, 5,  10, 6, 14};

// Sixteen colours; variant 1 makes colour 0 red (the key of transparent pictures), variant
// 2 white (the ground of one-plane pictures).
std::vector<VlLibColor> MakeDefaultDosPalette(int variant);
// Colour i is the EGA colour numbered by the low four bits of indices[i] (0 when missing).
std::vector<VlLibColor> MakeEgaPalette(std::span<const uint8_t> indices);
// The default palette of `variant` with colour slotA taken from ramp shade 2 and slotB from
// shade 6, when the ramp has more than six shades.
std::vector<VlLibColor> MakeDosPaintPalette(int variant, const Palette12& ramp, int slotA, int slotB);

// width x height colours, row-major; an index outside the palette gives a transparent pixel.
std::vector<VlLibColor> DosPlanarToColors(const std::vector<unsigned char>& planar, int width, int height,
                                          uint8_t flag, const std::vector<VlLibColor>& palette);
// One colour index per pixel from the first `planes` planes; bytes missing count as zero.
uint8_t DosPixelIndex(const std::vector<unsigned char>& planar, int width, int height, int planes, int x,
                      int y);

// DOS picture id (library x 1000 + picture; 0 LIB1, 1 LIB2, 2 LIB3) for an Amiga picture
// number, or -1 when the DOS version has no counterpart.
int DosIdForGame1Picture(int picture);
int DosIdForGame2Picture(int picture);
// Game 1's pictures while game 2's DOS art is in use.
int DosIdForGame1PictureInVl2Dos(int picture);
