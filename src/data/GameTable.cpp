/*
 * Holds the fixed lookup tables for the two games and hashes a disk image to compare it with an
 * expected value. A game's entry carries two disk-image indices, and the same index selects both
 * an image's name and its optional expected hash. CheckFileSignature turns the comparison into a
 * result code.
 */
#include "data/GameTable.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace {

constexpr std::array<GameTableEntry, 2> kGameTable{{
    {0, 1, "vl1amiga.zip", "VL_Data", "Vorlance"},
    {2, 3, "vl2amiga.zip", "VL2_data", "Vorlance 2"},
}};

constexpr std::array<const char*, 4> kDiskImageNames{
    "VL1AMIGA_DISK1.adf",
    "VL1AMIGA_DISK2.adf",
    "VL2AMIGA_DISK1.adf",
    "VL2AMIGA_DISK2.adf",
};

// The hashes of the disks as the games shipped them are not known to this project; any
// value made up here would turn every genuine loose image away.
constexpr std::array<std::optional<uint32_t>, 4> kExpectedHashes{};

constexpr uint32_t kHashStart = 5381;
constexpr uint32_t kHashMultiplier = 33;

} // namespace

const GameTableEntry& GetGameTableEntry(GameId game) {
    return kGameTable[static_cast<std::size_t>(game)];
}

const char* GetDiskImageName(int32_t index) {
    return kDiskImageNames[static_cast<std::size_t>(index)];
}

std::optional<uint32_t> GetExpectedDiskImageHash(int32_t index) {
    return kExpectedHashes[static_cast<std::size_t>(index)];
}

// Each byte does h = h * 33 + byte, wrapping modulo 2^32. A file holding only "a" gives 5381 * 33
// + 97 = 177670; an empty file gives 5381, not 0.
uint32_t HashFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return 0;
    uint32_t h = kHashStart;
    char block[1024];
    while (file) {
        file.read(block, sizeof block);
        // A short last block puts the stream in a failed state, but gcount still tells how many
        // bytes arrived, so they are hashed before the loop ends.
        const std::streamsize got = file.gcount();
        for (std::streamsize i = 0; i < got; ++i)
            h = h * kHashMultiplier + static_cast<unsigned char>(block[i]);
    }
    return h;
}

int CheckFileSignature(const std::filesystem::path& path, uint32_t expected) {
    const uint32_t h = HashFile(path);
    if (h == 0) {
        std::printf("Error: Could not open file %s\n", path.string().c_str());
        return 2;
    }
    if (h != expected) {
        std::printf("Signature mismatch for %s\n", path.string().c_str());
        std::printf("Expected: %08X\n", expected);
        std::printf("Actual:   %08X\n", h);
        return 1;
    }
    return 0;
}
