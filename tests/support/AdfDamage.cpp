/*
 * Finds a file in an Amiga disk image by walking the root's hash chain, lists its data blocks
 * through the header and its extension tables, and changes file bytes or header fields in place.
 * DamageAdfFile takes size and block list before it changes anything, because both come from the
 * header it may alter. Wherever a checksum is not itself the damage, it is made right again after
 * the change.
 */
#include "support/AdfDamage.h"

#include "support/AdfWriter.h"

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr std::size_t kBlockSize = 512;
// An OFS data block gives its first 24 bytes to a header of its own, which leaves 512 - 24 = 488
// for the file.
constexpr std::size_t kOfsDataBytes = 488;
constexpr std::size_t kTableSlots = 72;
constexpr std::size_t kOffTable = 0x18;
constexpr std::size_t kOffByteSize = 0x144;
constexpr std::size_t kOffNameLen = 0x1B0;
constexpr std::size_t kOffNextHash = 0x1F0;
constexpr std::size_t kOffExtension = 0x1F8;

// Byte 3 of the boot block, after "DOS", holds the format flags; bit 0 means FFS.
bool Ffs(const std::vector<unsigned char>& image) {
    return (image.at(3) & 1) != 0;
}

bool International(const std::vector<unsigned char>& image) {
    // Bit 1 is international mode; bit 2, directory cache, implies it, so either one selects the
    // wider case folding.
    return (image.at(3) & 6) != 0;
}

std::string FoldedName(std::string name, bool international) {
    for (char& c : name) {
        auto u = static_cast<unsigned char>(c);
        // 224 to 254 are the accented Latin-1 small letters, 32 above their capitals, except 247,
        // the division sign.
        if ((u >= 'a' && u <= 'z') || (international && u >= 224 && u <= 254 && u != 247))
            c = static_cast<char>(u - 32);
    }
    return name;
}

std::string EntryName(const std::vector<unsigned char>& image, uint32_t block) {
    const std::size_t at = std::size_t{block} * kBlockSize + kOffNameLen;
    // The name is a length byte followed by its characters. The length is held to 30, the most a
    // name can have, so that a bad byte does not draw in the fields behind it.
    const std::size_t length = std::min<std::size_t>(image.at(at), 30);
    return std::string(image.begin() + static_cast<std::ptrdiff_t>(at + 1),
                       image.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
}

std::size_t PerBlock(const std::vector<unsigned char>& image) {
    return Ffs(image) ? kBlockSize : kOfsDataBytes;
}

// The byte of the image that holds byte `offset` of the file whose data blocks are `blocks`.
std::size_t ImageOffset(const std::vector<unsigned char>& image, const std::vector<uint32_t>& blocks,
                        std::size_t offset) {
    // On OFS, file byte 500 is in the second block (500 / 488 = 1) at 24 + 12 = 36. On FFS the 24
    // is 0.
    const std::size_t per = PerBlock(image);
    return std::size_t{blocks.at(offset / per)} * kBlockSize + (kBlockSize - per) + offset % per;
}

} // namespace

const char* AdfFileDamageName(AdfFileDamage damage) {
    switch (damage) {
    case AdfFileDamage::kMiddleOverwritten:
        return "middle overwritten";
    case AdfFileDamage::kFirst64Ff:
        return "first 64 bytes 0xFF";
    case AdfFileDamage::kLastQuarterZeroed:
        return "last quarter zeroed";
    case AdfFileDamage::kSizeHalved:
        return "size halved";
    case AdfFileDamage::kSizePastBlocks:
        return "size past its blocks";
    case AdfFileDamage::kHeaderChecksum:
        return "header block checksum wrong";
    }
    return "";
}

uint32_t AdfFileHeader(const std::vector<unsigned char>& image, const std::string& name) {
    const bool international = International(image);
    // The root block lies in the middle of the disk: 1760 blocks put it at 880.
    const uint32_t root = static_cast<uint32_t>(image.size() / kBlockSize / 2);
    uint32_t block = AdfGetLong(image, root, kOffTable + AdfHashName(name, international) * 4);
    const std::string wanted = FoldedName(name, international);
    // A chain ends with block 0. The step limit, the number of blocks on the disk, ends the search
    // even if a chain runs in a circle.
    for (std::size_t steps = 0; block != 0 && steps < image.size() / kBlockSize; ++steps) {
        if (FoldedName(EntryName(image, block), international) == wanted)
            return block;
        block = AdfGetLong(image, block, kOffNextHash);
    }
    throw std::runtime_error("the disk image holds no file " + name);
}

std::vector<uint32_t> AdfFileDataBlocks(const std::vector<unsigned char>& image, const std::string& name) {
    const uint32_t header = AdfFileHeader(image, name);
    const std::size_t per = PerBlock(image);
    // Rounded up, so a part-filled last block counts; an empty file has no blocks and the loop
    // below does not run.
    const std::size_t count = (AdfGetLong(image, header, kOffByteSize) + per - 1) / per;
    std::vector<uint32_t> blocks;
    uint32_t table = header;
    while (blocks.size() < count) {
        // Each table is filled from its end: the last slot holds the first block.
        for (std::size_t i = 0; i < kTableSlots && blocks.size() < count; ++i)
            blocks.push_back(AdfGetLong(image, table, kOffTable + (kTableSlots - 1 - i) * 4));
        if (blocks.size() < count)
            table = AdfGetLong(image, table, kOffExtension);
    }
    return blocks;
}

void DamageAdfFile(std::vector<unsigned char>& image, const std::string& name, AdfFileDamage damage) {
    const uint32_t header = AdfFileHeader(image, name);
    const std::size_t size = AdfGetLong(image, header, kOffByteSize);
    const std::vector<uint32_t> blocks = AdfFileDataBlocks(image, name);
    // The range is clipped to the file's size, so a short file loses what it has and the slack of
    // its last block is left alone.
    const auto fill = [&](std::size_t from, std::size_t count, unsigned char value) {
        for (std::size_t i = from; i < std::min(size, from + count); ++i)
            image[ImageOffset(image, blocks, i)] = value;
        if (!Ffs(image))
            for (uint32_t block : blocks)
                AdfFixChecksum(image, block);
    };
    switch (damage) {
    case AdfFileDamage::kMiddleOverwritten:
        // For 1000 bytes this is 375 to 624: a quarter of the file, centred.
        fill(size / 2 - size / 8, size / 4, 0x55);
        break;
    case AdfFileDamage::kFirst64Ff:
        fill(0, 64, 0xFF);
        break;
    case AdfFileDamage::kLastQuarterZeroed:
        fill(size - size / 4, size / 4, 0);
        break;
    case AdfFileDamage::kSizeHalved:
        // The header's checksum is renewed, so the header still passes as valid and the wrong size
        // is what a reader meets.
        AdfSetLong(image, header, kOffByteSize, static_cast<uint32_t>(size / 2));
        AdfFixChecksum(image, header);
        break;
    case AdfFileDamage::kSizePastBlocks:
        AdfSetLong(image, header, kOffByteSize, static_cast<uint32_t>(blocks.size() * PerBlock(image) + 1));
        AdfFixChecksum(image, header);
        break;
    case AdfFileDamage::kHeaderChecksum:
        // No AdfFixChecksum here: the block's longs now add up to 1 instead of 0, while its other
        // fields stay right.
        AdfSetLong(image, header, 20, AdfGetLong(image, header, 20) + 1);
        break;
    }
}

} // namespace testsupport
