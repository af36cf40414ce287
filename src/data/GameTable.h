#pragma once
// The fixed facts about each game's Amiga files, and the disk-image hash check.
#include "data/GameId.h"

#include <cstdint>
#include <filesystem>
#include <optional>

struct GameTableEntry {
    int32_t disk1Image; // index into the disk-image name table
    int32_t disk2Image;
    const char* zipName;
    const char* dataFileName; // on disk 2
    const char* title;
};

// No range check: callers pass game 1 or game 2.
const GameTableEntry& GetGameTableEntry(GameId game);

// "VL1AMIGA_DISK1.adf", "VL1AMIGA_DISK2.adf", "VL2AMIGA_DISK1.adf", "VL2AMIGA_DISK2.adf".
const char* GetDiskImageName(int32_t index);

// The hash a loose disk image must have, by disk-image name index. Unknown for every image
// until the hashes of genuine disks are recorded; a loose image of unknown hash is only
// checked for being readable and not empty.
std::optional<uint32_t> GetExpectedDiskImageHash(int32_t index);

// A multiplicative byte hash of the whole file; 0 when the file cannot be opened.
uint32_t HashFile(const std::filesystem::path& path);

// 0 the file's hash matches, 1 it does not, 2 the file cannot be read (or hashes to 0).
// Prints what it found to standard output.
int CheckFileSignature(const std::filesystem::path& path, uint32_t expected);
