#pragma once
// The compressed image data of a PNG from the player's folder, measured before the decoder sees
// it. The decoder unpacks the whole stream however much it holds: a few megabytes of file can
// unpack to gigabytes of zeros past the picture's last row, seconds of work for nothing.
#include <cstddef>
#include <cstdint>

// The bytes the image data of a picture unpacks to when it holds exactly what the header
// describes: every row (of every pass, when interlaced) with its filter byte. A colour type or
// bit depth no PNG has counts as the widest there is, 64 bits a pixel. A count past 2^64 - 1 is
// given as 2^64 - 1.
std::uint64_t PngImageDataBytes(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                int interlace);

// What the image data may unpack to beyond that: nothing a sound encoder writes, a margin for
// one that pads.
inline constexpr std::uint64_t kPngImageDataSlack = 4096;

struct PngImageDataCheck {
    std::uint64_t needed = 0;   // PngImageDataBytes of the file's header
    std::uint64_t unpacked = 0; // bytes the check unpacked before it stopped
    bool tooMuch = false;       // the data unpacks to more than needed + kPngImageDataSlack
};

// Unpacks the IDAT chunks of a PNG file in memory (signature and header first) into a small
// scratch buffer, stopping at the end of the stream, at damaged data or as soon as it holds more
// than the header needs plus the slack. Nothing else is checked: the decoder still judges a
// file that passes.
PngImageDataCheck CheckPngImageData(const unsigned char* bytes, std::size_t size);
