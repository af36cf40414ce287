#pragma once
// Reads program files out of a C64 1541 disk image (.d64), where the C64 version keeps its
// music and sound programs.
//
// The image is a plain sequence of 256-byte sectors, track by track (tracks from 1,
// sectors from 0). 35-track and 40-track images both work; bytes after the last sector
// are ignored.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Sectors on a track: 21, 19, 18 or 17 by zone; 0 for a track outside 1..40.
int D64SectorsPerTrack(int track);

// Byte offset of a sector in the image, for a track 1..40 and a sector on that track.
int64_t D64SectorOffset(int track, int sector);

// The 256 bytes of a sector, or an empty span when the track is not 1..40, the track has
// no such sector, or the image ends before the sector does.
std::span<const uint8_t> D64Sector(std::span<const uint8_t> image, int track, int sector);

// The bytes of the program file called `name` (compared with the disk's name turned to
// small letters), or an empty list when the file is not on the disk or cannot be read
// whole. When `error` is given it receives the reason for an empty result.
// With `reach`, it is raised to the end of the furthest sector read, or to `size` when a
// link lands past the image's end.
std::vector<uint8_t> ExtractD64File(const uint8_t* image, size_t size, const std::string& name,
                                    std::string* error = nullptr, uint64_t* reach = nullptr);

// How many leading bytes of the image extracting every file of `names` reads: cut there, each
// extracts as it did from the whole image, with the same reasons.
uint64_t D64UsedBytes(const uint8_t* image, size_t size, std::span<const char* const> names);
