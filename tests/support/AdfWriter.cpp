/*
 * Builds a complete Amiga floppy image in memory from a list of named files and empty directories,
 * and holds the block helpers that the damage code shares. Build() places each entry's header and
 * data first, then links the headers into the root's hash chains, then settles their checksums,
 * and finishes with the root and the free-block bitmap. That order matters, since a checksum is
 * right just until its block is next written. What was placed where is kept in placements_ and
 * made anew by each Build().
 */
#include "support/AdfWriter.h"

#include "support/WholeFile.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr std::size_t kBlockSize = 512;
// 1760 blocks of 512 bytes are 901,120 bytes, a double-density disk.
constexpr uint32_t kBlocks = 1760;
constexpr uint32_t kBitmapBlock = AdfWriter::kRootBlock + 1;
constexpr std::size_t kTableSlots = 72;
constexpr std::size_t kOfsDataBytes = 488;
constexpr uint32_t kSomeDay = 5000; // days since 1978, any fixed date

unsigned char Upper(unsigned char c, bool international) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    if (international && c >= 224 && c <= 254 && c != 247)
        return static_cast<unsigned char>(c - 32);
    return c;
}

std::string UpperName(const std::string& name, bool international) {
    std::string out = name;
    for (char& c : out)
        c = static_cast<char>(Upper(static_cast<unsigned char>(c), international));
    return out;
}

void SetDate(std::vector<unsigned char>& image, uint32_t block, std::size_t offset) {
    // An AmigaDOS date is three longs: days, minutes of the day and ticks. 12 * 60 is noon.
    AdfSetLong(image, block, offset, kSomeDay);
    AdfSetLong(image, block, offset + 4, 12 * 60);
    AdfSetLong(image, block, offset + 8, 0);
}

void SetName(std::vector<unsigned char>& image, uint32_t block, const std::string& name) {
    // There is no length check here. The callers keep names to 30 characters, the size of the
    // field behind the length byte.
    unsigned char* p = image.data() + std::size_t{block} * kBlockSize + 0x1B0;
    p[0] = static_cast<unsigned char>(name.size());
    std::memcpy(p + 1, name.data(), name.size());
}

} // namespace

std::size_t AdfHashName(std::string_view name, bool international) {
    // The hash starts from the name's length and folds case, so "a" and "A" share a slot: 1 * 13 +
    // 65 = 78, and 78 % 72 = 6. Masking to 11 bits at each letter is part of the AmigaDOS formula;
    // leaving it out would put longer names in other slots.
    uint32_t hash = static_cast<uint32_t>(name.size());
    for (char c : name)
        hash = (hash * 13 + Upper(static_cast<unsigned char>(c), international)) & 0x7FF;
    return hash % kTableSlots;
}

uint32_t AdfGetLong(const std::vector<unsigned char>& image, uint32_t block, std::size_t offset) {
    // Longs on the disk are big-endian whatever the host. Block and offset are not checked against
    // the image.
    const unsigned char* p = image.data() + std::size_t{block} * kBlockSize + offset;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void AdfSetLong(std::vector<unsigned char>& image, uint32_t block, std::size_t offset, uint32_t value) {
    unsigned char* p = image.data() + std::size_t{block} * kBlockSize + offset;
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

void AdfFixChecksum(std::vector<unsigned char>& image, uint32_t block) {
    // The old checksum is zeroed first so that it does not count in the sum. The negated sum is
    // then stored, which makes the block's 128 longs add up to 0 modulo 2^32.
    AdfSetLong(image, block, 20, 0);
    uint32_t sum = 0;
    for (std::size_t i = 0; i < kBlockSize; i += 4)
        sum += AdfGetLong(image, block, i);
    AdfSetLong(image, block, 20, 0u - sum);
}

AdfWriter::AdfWriter(AdfFormat format, bool international, std::string volumeName)
    : format_(format), international_(international), volumeName_(std::move(volumeName)) {}

AdfWriter& AdfWriter::AddFile(std::string name, std::vector<unsigned char> bytes) {
    entries_.push_back({std::move(name), std::move(bytes), false});
    return *this;
}

AdfWriter& AdfWriter::AddFile(std::string name, std::string_view text) {
    return AddFile(std::move(name), std::vector<unsigned char>(text.begin(), text.end()));
}

AdfWriter& AdfWriter::AddDirectory(std::string name) {
    entries_.push_back({std::move(name), {}, true});
    return *this;
}

std::vector<unsigned char> AdfWriter::Build() {
    std::vector<unsigned char> image(kImageSize, 0);
    // Forgets the placements of an earlier Build(), so the writer can be built again after more
    // files are added.
    placements_.clear();
    const bool ffs = format_ == AdfFormat::kFfs;
    const std::size_t perBlock = ffs ? kBlockSize : kOfsDataBytes;

    // AmigaDOS fills the disk from just past the root outwards, then wraps to the start.
    std::vector<bool> used(kBlocks, false);
    // The two boot blocks, the root and the bitmap are taken before any file is placed.
    used[0] = used[1] = used[kRootBlock] = used[kBitmapBlock] = true;
    uint32_t cursor = kBitmapBlock + 1;
    auto allocate = [&]() -> uint32_t {
        // After block 1759 the cursor goes on at 2, past the boot blocks. One full round without a
        // free block means the disk is full.
        for (uint32_t tries = 0; tries < kBlocks; ++tries, cursor = cursor + 1 == kBlocks ? 2 : cursor + 1) {
            if (!used[cursor]) {
                used[cursor] = true;
                return cursor;
            }
        }
        throw std::runtime_error("AdfWriter: the files do not fit on the disk");
    };

    std::memcpy(image.data(), "DOS", 3);
    // Bit 0 marks FFS and bit 1 international names, the same bits AdfDamage reads back.
    image[3] = static_cast<unsigned char>((ffs ? 1 : 0) | (international_ ? 2 : 0));
    AdfSetLong(image, 0, 8, kRootBlock);

    std::set<std::string> names;
    std::vector<uint32_t> checksummed;
    for (const Entry& entry : entries_) {
        // "/" and ":" separate directories and volumes in an AmigaDOS path, so a name holding one
        // could not be opened.
        if (entry.name.empty() || entry.name.size() > 30 ||
            entry.name.find_first_of("/:") != std::string::npos)
            throw std::runtime_error("AdfWriter: bad name '" + entry.name + "'");
        // Names are compared folded, as AmigaDOS does: "Readme" and "README" would be one file,
        // and the second could not be reached through the hash chain.
        if (!names.insert(UpperName(entry.name, international_)).second)
            throw std::runtime_error("AdfWriter: name used twice: " + entry.name);

        Placement place;
        place.header = allocate();
        const uint32_t header = place.header;
        // The checksum has to wait: linking the hash chains below may still write to this header.
        checksummed.push_back(header);
        AdfSetLong(image, header, 0x000, 2);      // header block
        AdfSetLong(image, header, 0x004, header); // its own number
        SetDate(image, header, 0x1A4);
        SetName(image, header, entry.name);
        AdfSetLong(image, header, 0x1F4, kRootBlock);
        if (entry.directory) {
            AdfSetLong(image, header, 0x1FC, 2); // user directory
            placements_[entry.name] = place;
            continue;
        }
        AdfSetLong(image, header, 0x144, static_cast<uint32_t>(entry.bytes.size()));
        // The type is stored as a 32-bit two's complement -3, that is 0xFFFFFFFD.
        AdfSetLong(image, header, 0x1FC, static_cast<uint32_t>(-3)); // file

        const std::size_t count = (entry.bytes.size() + perBlock - 1) / perBlock;
        uint32_t table = header;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t slot = i % kTableSlots;
            // A table holds 72 pointers. On OFS that covers 72 * 488 = 35,136 bytes; the next byte
            // needs block 72, whose slot is 0 again, and so an extension block. The test for i > 0
            // keeps the first block in the header's own table.
            if (i > 0 && slot == 0) {
                const uint32_t ext = allocate();
                place.extensions.push_back(ext);
                checksummed.push_back(ext);
                AdfSetLong(image, ext, 0x000, 16); // list block
                AdfSetLong(image, ext, 0x004, ext);
                AdfSetLong(image, ext, 0x1F4, header);
                AdfSetLong(image, ext, 0x1FC, static_cast<uint32_t>(-3));
                // The previous table, be it the header or the extension before, points to the new
                // one. `table` moves on after that.
                AdfSetLong(image, table, 0x1F8, ext);
                table = ext;
            }
            const uint32_t data = allocate();
            place.data.push_back(data);
            // The table fills from its end: slot 0 is written at 0x18 + 71 * 4 = 0x134.
            AdfSetLong(image, table, 0x018 + (kTableSlots - 1 - slot) * 4, data);
            AdfSetLong(image, table, 0x008, static_cast<uint32_t>(slot + 1)); // pointers used so far
            const std::size_t offset = i * perBlock;
            const std::size_t n = std::min(perBlock, entry.bytes.size() - offset);
            unsigned char* dst = image.data() + std::size_t{data} * kBlockSize;
            if (ffs) {
                std::memcpy(dst, entry.bytes.data() + offset, n);
            } else {
                AdfSetLong(image, data, 0x000, 8); // data block
                AdfSetLong(image, data, 0x004, header);
                // OFS data blocks number themselves from 1 and record how many of their 488 bytes
                // are in use, so the last one may say less.
                AdfSetLong(image, data, 0x008, static_cast<uint32_t>(i + 1));
                AdfSetLong(image, data, 0x00C, static_cast<uint32_t>(n));
                std::memcpy(dst + 24, entry.bytes.data() + offset, n);
            }
        }
        if (!place.data.empty())
            AdfSetLong(image, header, 0x010, place.data.front());
        // Each OFS block names the next one, whose number is known once the whole file is placed.
        // The checksum comes after that link.
        if (!ffs) {
            for (std::size_t i = 0; i < place.data.size(); ++i) {
                AdfSetLong(image, place.data[i], 0x010, i + 1 < place.data.size() ? place.data[i + 1] : 0);
                AdfFixChecksum(image, place.data[i]);
            }
        }
        placements_[entry.name] = place;
    }

    // Hash chains in the order the entries were added.
    for (const Entry& entry : entries_) {
        const uint32_t block = placements_[entry.name].header;
        const std::size_t slotOffset = 0x018 + AdfHashName(entry.name, international_) * 4;
        // An empty slot takes the header directly. Otherwise the new header goes to the tail of
        // the chain, so names that share a slot are found in the order they were added.
        uint32_t last = AdfGetLong(image, kRootBlock, slotOffset);
        if (last == 0) {
            AdfSetLong(image, kRootBlock, slotOffset, block);
            continue;
        }
        while (AdfGetLong(image, last, 0x1F0) != 0)
            last = AdfGetLong(image, last, 0x1F0);
        AdfSetLong(image, last, 0x1F0, block);
    }
    // With the chains complete, nothing more is written to the headers and extension blocks, and
    // their checksums can be set.
    for (uint32_t block : checksummed)
        AdfFixChecksum(image, block);

    AdfSetLong(image, kRootBlock, 0x000, 2);
    AdfSetLong(image, kRootBlock, 0x00C, kTableSlots);
    AdfSetLong(image, kRootBlock, 0x138, 0xFFFFFFFFu); // bitmap valid
    AdfSetLong(image, kRootBlock, 0x13C, kBitmapBlock);
    SetDate(image, kRootBlock, 0x1A4);
    SetName(image, kRootBlock, volumeName_.substr(0, 30));
    SetDate(image, kRootBlock, 0x1D8);
    SetDate(image, kRootBlock, 0x1E4);
    AdfSetLong(image, kRootBlock, 0x1FC, 1); // root
    AdfFixChecksum(image, kRootBlock);

    // Bitmap: one bit per block from block 2, set when free; its checksum is long 0.
    for (uint32_t b = 2; b < kBlocks; ++b) {
        if (!used[b]) {
            // Block 2 is bit 0 of the long at offset 4, and block 34 is bit 0 of the long at
            // offset 8. This runs after every allocation, so `used` is final.
            const uint32_t i = b - 2;
            const std::size_t offset = 4 + (i / 32) * 4;
            AdfSetLong(image, kBitmapBlock, offset,
                       AdfGetLong(image, kBitmapBlock, offset) | (1u << (i % 32)));
        }
    }
    // The sum starts at offset 4 to leave out the checksum's own place. AdfFixChecksum would not
    // do here, because it keeps the checksum at offset 20, which in this block is part of the map.
    uint32_t sum = 0;
    for (std::size_t i = 4; i < kBlockSize; i += 4)
        sum += AdfGetLong(image, kBitmapBlock, i);
    AdfSetLong(image, kBitmapBlock, 0, 0u - sum);
    return image;
}

void AdfWriter::WriteTo(const std::filesystem::path& path) {
    WriteWholeFile(path, Build());
}

} // namespace testsupport
