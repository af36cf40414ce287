#pragma once
// PNG files written byte by byte, for the shapes an encoder library will not make.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// A `w` x `h` 8-bit RGBA PNG with critical chunks only, whose one IDAT holds the picture's rows
// (a pattern of colours) followed by `extraZeros` more zero bytes in the same stream, its check
// sum made good. Zeros pack about 1000:1, so a gigabyte of them takes a megabyte of file.
std::vector<unsigned char> PngWithTrailingZeros(int w, int h, std::uint64_t extraZeros);

// The same picture whose stream opens with `emptyBlocks` blocks holding nothing, each with codes
// of its own (11.5 bytes), before its rows: it unpacks to exactly its rows, yet the decoder
// builds the codes of every block.
std::vector<unsigned char> PngWithEmptyBlocks(int w, int h, std::uint64_t emptyBlocks);

// One chunk: its length, type, data and check sum, the sum made good or, with `goodSum` false,
// spoilt.
std::vector<unsigned char> PngChunk(const char* type, const std::vector<unsigned char>& data,
                                    bool goodSum = true);

// A `w` x `h` PNG of 8-bit palette pixels (16 colours, a pattern of them), its palette followed
// by one tRNS (colour 0 clear) and `copies` more of it, their check sums good or, with
// `goodCopies` false, spoilt: 13 bytes a copy.
std::vector<unsigned char> PalettePngWithTransparencyCopies(int w, int h, std::size_t copies,
                                                            bool goodCopies = true);

} // namespace testsupport
