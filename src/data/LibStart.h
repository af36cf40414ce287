#pragma once
// The pictures the intro, and game 2's ending, take from the game's libstart.p. The scenes
// decode them with DecodeLibStartPicture, and the start checks the file with CheckLibStart,
// which decodes the same pictures the same way: a file told at the start is exactly one whose
// pictures a scene would miss.
#include "data/BitmapLibrary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Game 1's intro shows the first six pictures; game 2's shows all the file holds.
inline constexpr std::size_t kGame1IntroPictures = 6;
// Game 2's ending: its background, title, sprites A and sprites B.
inline constexpr std::array<int, 4> kVl2EndPictures = {33, 32, 34, 35};
// The ending takes them only from a file that holds this many pictures.
inline constexpr std::size_t kVl2EndLibraryPictures = 36;

enum class LibStartFault {
    None,
    Missing,       // the library holds no such record
    Oversized,     // the record claims more than a real picture (PictureSizeIsReal)
    PastTotal,     // it would take the decoded pictures past kMaxLibraryPixels
    PastEnd,       // its packed bytes start inside the file, or at its end, and run past it
    StartsPastEnd, // its packed bytes start past the end of the file
    Unpacks,       // its packed bytes do not unpack to its planes
};

// Picture n's planes. On success `decodedPixels` (the pixels of the pictures taken so far, in
// the order the scene takes them) grows by the picture's; on a fault `planes` is left empty.
LibStartFault DecodeLibStartPicture(const std::vector<unsigned char>& bytes, const BitmapLibrary& library,
                                    int n, std::uint64_t& decodedPixels, std::vector<unsigned char>& planes);

// What a damaged libstart.p costs: `reason` follows "is left out: " ("it is cut short (N bytes,
// M needed)"), each loss follows "no " ("3 of its 12 intro pictures", "ending": game 2's ending
// is skipped whole when it lacks any of its pictures). An empty reason: the scenes get every
// picture they take. A file is cut short when a picture taken runs across its end; pictures that
// start past the end of a file no picture runs across are records pointing past it.
struct LibStartLoss {
    std::string reason;
    std::vector<std::string> losses;
};
LibStartLoss CheckLibStart(const std::vector<unsigned char>& bytes, bool game2);
