/*
 * Finds a program in the directory of a disk image and collects its bytes by following the chain
 * of sector links. The directory walk and the file walk both go through ReadSector, which adds
 * bookkeeping of the furthest byte needed to the bounds checks of D64Sector. Both walks mark
 * visited sectors in one bitset to stop at loops. D64UsedBytes repeats the extraction for several
 * names and lets them raise one shared reach.
 */
#include "audio/ExtractD64File.h"

#include <algorithm>
#include <bitset>
#include <cstdio>

namespace {

constexpr int kMaxTrack = 40;
constexpr int kSectorSize = 256;
// Sectors of a 40-track image: one bit each is enough to notice a chain that loops.
constexpr int kMaxSectors = 768;
constexpr int kDirectoryTrack = 18;
constexpr int kDirectorySector = 1;
constexpr int kMaxDirectorySectors = 64;
// Larger than the 768 sectors of a 40-track disk, so a looping chain is reported as a loop before
// this count is used up.
constexpr int kMaxFileSectors = 800;
constexpr int kEntriesPerSector = 8;
constexpr int kEntrySize = 32;
constexpr int kNameLength = 16;
constexpr uint8_t kNamePad = 0xA0;
constexpr uint8_t kProgramType = 2;

template <typename... Args> std::string Format(const char* format, Args... args) {
    char text[200];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

// Why a link cannot be followed, for the error text.
std::string DescribeBadLink(std::span<const uint8_t> image, int track, int sector) {
    // The order of the tests matters: the sector count means something only for a track that
    // exists, and the last message is right only once track and sector are both valid.
    if (D64SectorsPerTrack(track) == 0)
        return Format("a link to track %d (sector %d), which no disk has", track, sector);
    if (sector >= D64SectorsPerTrack(track))
        return Format("a link to sector %d of track %d, which has only %d sectors", sector, track,
                      D64SectorsPerTrack(track));
    return Format("a link to track %d sector %d, past the end of the %zu-byte image", track, sector,
                  image.size());
}

// Gives 0..767 for a valid pair: track 40 sector 16 is 751 + 16 = 767, the last bit of the bitset.
// Check the pair with D64Sector first, because a larger index makes bitset::test throw.
int SectorIndex(int track, int sector) {
    return static_cast<int>(D64SectorOffset(track, sector) / kSectorSize);
}

// Takes bytes 5..20 of a directory entry, up to the first pad byte. Since A..Z become small
// letters, a wanted name that contains capitals matches no entry.
std::string DiskName(std::span<const uint8_t> entry) {
    std::string name;
    for (int i = 0; i < kNameLength; ++i) {
        const uint8_t c = entry[5 + i];
        if (c == kNamePad)
            break;
        name.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return name;
}

// D64Sector, with what the read reached noted in `reach`.
std::span<const uint8_t> ReadSector(std::span<const uint8_t> image, int track, int sector, uint64_t* reach) {
    const std::span<const uint8_t> bytes = D64Sector(image, track, sector);
    if (!reach)
        return bytes;
    // A link to a track or sector that no disk has leaves the reach alone, as it is refused
    // whatever the size of the image.
    if (!bytes.empty())
        *reach =
            std::max<uint64_t>(*reach, static_cast<uint64_t>(D64SectorOffset(track, sector)) + kSectorSize);
    else if (sector >= 0 && sector < D64SectorsPerTrack(track))
        // A sector of the disk that the image ends before: the image's own size is the answer.
        *reach = std::max<uint64_t>(*reach, image.size());
    return bytes;
}

void SetError(std::string* error, const std::string& name, const std::string& text) {
    if (error)
        *error = "\"" + name + "\": " + text;
}

} // namespace

int D64SectorsPerTrack(int track) {
    if (track < 1 || track > kMaxTrack)
        return 0;
    if (track <= 17)
        return 21;
    if (track <= 24)
        return 19;
    if (track <= 30)
        return 18;
    return 17;
}

int64_t D64SectorOffset(int track, int sector) {
    int64_t sectors = 0;
    for (int t = 1; t < track && t <= kMaxTrack; ++t)
        sectors += D64SectorsPerTrack(t);
    // Track 18 sector 1, for example, has 17 * 21 = 357 sectors before its track, so it starts at
    // 358 * 256 = 91648.
    return (sectors + sector) * kSectorSize;
}

std::span<const uint8_t> D64Sector(std::span<const uint8_t> image, int track, int sector) {
    // A sector number past the track's own count would land in the next track's sectors.
    if (track < 1 || track > kMaxTrack || sector < 0 || sector >= D64SectorsPerTrack(track))
        return {};
    const int64_t offset = D64SectorOffset(track, sector);
    if (offset + kSectorSize > static_cast<int64_t>(image.size()))
        return {};
    return image.subspan(static_cast<size_t>(offset), kSectorSize);
}

std::vector<uint8_t> ExtractD64File(const uint8_t* image, size_t size, const std::string& name,
                                    std::string* error, uint64_t* reach) {
    if (error)
        error->clear();
    // A null image becomes an empty disk, so the search ends with the ordinary "not found" error.
    const std::span<const uint8_t> disk(image, image ? size : 0);

    // Find the file's first sector in the directory chain.
    int track = kDirectoryTrack;
    int sector = kDirectorySector;
    int fileTrack = -1;
    int fileSector = -1;
    std::bitset<kMaxSectors> seen;
    for (int visited = 0; visited < kMaxDirectorySectors && track != 0 && fileTrack < 0; ++visited) {
        const std::span<const uint8_t> dir = ReadSector(disk, track, sector, reach);
        // The empty test must come first: it keeps links outside the disk away from SectorIndex
        // and the bitset. A broken or looping directory just ends the search.
        if (dir.empty() || seen.test(SectorIndex(track, sector)))
            break;
        seen.set(SectorIndex(track, sector));
        for (int e = 0; e < kEntriesPerSector; ++e) {
            const std::span<const uint8_t> entry = dir.subspan(e * kEntrySize, kEntrySize);
            // Only the low three bits hold the type, so an entry with 0x82 counts as a program
            // just like one with 0x02.
            if ((entry[2] & 0x07) != kProgramType || DiskName(entry) != name)
                continue;
            // Any byte value is at least 0, so storing it also ends the outer loop. A start track
            // of 0 counts as found but has no chain, which gives the "file is empty" error below.
            fileTrack = entry[3];
            fileSector = entry[4];
            break;
        }
        track = dir[0];
        sector = dir[1];
    }
    if (fileTrack < 0) {
        SetError(error, name, "not found on the disk");
        return {};
    }

    // Follow the file's chain. Only the first entry of that name counts.
    std::vector<uint8_t> data;
    // Without the reset, a file chain that passes through a directory sector already visited would
    // be reported as a loop.
    seen.reset();
    track = fileTrack;
    sector = fileSector;
    for (int visited = 0; track != 0; ++visited) {
        if (visited == kMaxFileSectors) {
            SetError(error, name, Format("longer than %d sectors", kMaxFileSectors));
            return {};
        }
        const std::span<const uint8_t> block = ReadSector(disk, track, sector, reach);
        if (block.empty()) {
            SetError(error, name, "chain broken by " + DescribeBadLink(disk, track, sector));
            return {};
        }
        if (seen.test(SectorIndex(track, sector))) {
            SetError(error, name, Format("chain loops back to track %d sector %d", track, sector));
            return {};
        }
        seen.set(SectorIndex(track, sector));
        const int nextTrack = block[0];
        const int nextSector = block[1];
        if (nextTrack != 0) {
            // The first two bytes are the link, so a full sector adds 254 bytes.
            data.insert(data.end(), block.begin() + 2, block.end());
        } else if (nextSector >= 2) {
            // The last sector's second byte is the position of its last used byte.
            data.insert(data.end(), block.begin() + 2, block.begin() + nextSector + 1);
        }
        // A next track of 0 ends the loop, so the last sector's byte position is never used as a
        // sector number. With position 5, bytes 2..5 were added, four in all.
        track = nextTrack;
        sector = nextSector;
    }
    if (data.empty())
        SetError(error, name, "the file is empty");
    return data;
}

uint64_t D64UsedBytes(const uint8_t* image, size_t size, std::span<const char* const> names) {
    if (!image)
        return 0;
    uint64_t reach = 0;
    // The extracted bytes are dropped; only the reach matters. A name that is not on the disk
    // still counts the directory sectors searched for it.
    for (const char* name : names)
        ExtractD64File(image, size, name, nullptr, &reach);
    return std::min<uint64_t>(reach, size);
}
