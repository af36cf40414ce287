#pragma once
// The compressed image data of a PNG from the player's folder, measured before the decoder sees
// it. The decoder unpacks the whole stream however much it holds: a few megabytes of file can
// unpack to gigabytes of zeros past the picture's last row, seconds of work for nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes the image data of a picture unpacks to when it holds exactly what the header
// describes: every row (of every pass, when interlaced) with its filter byte. A colour type or
// bit depth no PNG has counts as the widest there is, 64 bits a pixel. A count past 2^64 - 1 is
// given as 2^64 - 1.
std::uint64_t PngImageDataBytes(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                                int interlace);

// What the image data may unpack to beyond that: nothing a sound encoder writes, a margin for
// one that pads.
inline constexpr std::uint64_t kPngImageDataSlack = 4096;

// The most packed image data a picture needing `needed` bytes may hold: an encoder that cannot
// pack the rows at all stores them, 5 bytes of block frame a 65,535 bytes, in a 6-byte zlib
// frame; one coding every byte with the fixed codes writes at most 9 bits for each. Past that,
// the stream is mostly work for the decoder (blocks holding nothing, each with codes of its own),
// not pixels.
std::uint64_t PngPackedDataLimit(std::uint64_t needed);

struct PngImageDataCheck {
    std::uint64_t needed = 0;   // PngImageDataBytes of the file's header
    std::uint64_t packed = 0;   // bytes of image data in the file's run of IDAT chunks
    std::uint64_t unpacked = 0; // bytes the check unpacked before it stopped
    bool tooLong = false;       // packed is past PngPackedDataLimit(needed); nothing was unpacked
    bool tooMuch = false;       // the data unpacks to more than needed + kPngImageDataSlack
    // The stream does not unpack (its closing check value included), ends before the picture's
    // last row or without its end, or a row starts with a filter no PNG has. The decoder stops
    // with an error at damage among the rows and at a stream without its end, but damage past the
    // last row in IDAT chunks of its own (a wrong check value, bytes that do not unpack) it may
    // pass with a warning or without a word; such a picture is refused here all the same.
    bool damaged = false;
};

// Measures the IDAT chunks of a PNG file in memory (signature and header first): refuses a run
// holding more than PngPackedDataLimit before unpacking any of it, otherwise unpacks it into a
// small scratch buffer, stopping at the end of the stream, at damaged data or as soon as it
// holds more than the header needs plus the slack. With `rows`, the first `needed` bytes
// unpacked are kept there. Header, palette and the other chunks are not looked at.
PngImageDataCheck CheckPngImageData(const unsigned char* bytes, std::size_t size,
                                    std::vector<unsigned char>* rows = nullptr);

// The PNG file in memory with its image data replaced by `rows` (CheckPngImageData's) stored
// without compression in one IDAT, then the end: the chunks before its first IDAT are kept, what
// follows is not. The decoder warns about every byte the stream holds past the last row, and
// about anything after the stream's end; a stream made here holds neither, and unpacking it
// costs a copy.
std::vector<unsigned char> PngWithStoredImageData(const unsigned char* bytes, std::size_t size,
                                                  const std::vector<unsigned char>& rows);
