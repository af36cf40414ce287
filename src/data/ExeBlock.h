#pragma once
#include <cstdint>
#include <span>
#include <vector>

// The bytes at segment:offset of an unpacked DOS executable: file position (header
// paragraphs + segment) x 16 + offset. Empty when the image holds no header size (9 bytes or
// fewer) or the block would end past the image.
std::vector<unsigned char> ReadExeBlock(std::span<const unsigned char> image, uint32_t segment,
                                        uint32_t offset, uint32_t length);

// Little-endian u16 at `offset`; 0 when the two bytes are not there.
uint16_t ReadExeU16LE(std::span<const unsigned char> bytes, uint64_t offset);
