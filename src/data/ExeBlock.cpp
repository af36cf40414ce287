/*
 * Finds segment:offset addresses in an executable image, and answers with an empty block or zero
 * when the bytes are not there.
 */
#include "data/ExeBlock.h"

std::vector<unsigned char> ReadExeBlock(std::span<const unsigned char> image, uint32_t segment,
                                        uint32_t offset, uint32_t length) {
    if (image.size() <= 9)
        return {};
    const uint64_t headerParagraphs = ReadExeU16LE(image, 8);
    // With 32 header paragraphs, segment 16 and offset 5, this is 48 x 16 + 5 = 773.
    const uint64_t start = (headerParagraphs + segment) * 16 + offset;
    if (start > image.size() || image.size() - start < length)
        return {};
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(start);
    return std::vector<unsigned char>(first, first + length);
}

uint16_t ReadExeU16LE(std::span<const unsigned char> bytes, uint64_t offset) {
    if (offset >= bytes.size() || bytes.size() - offset < 2)
        return 0;
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
