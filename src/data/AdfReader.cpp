/*
 * Looks up, lists and copies out files in the root directory of an Amiga floppy image held in
 * memory. Each request mounts a Volume over the image, which checks the size, the boot block's
 * signature and the root block; the lookups rely on the geometry and flags that Mount stores, so
 * it has to succeed first. A name is hashed to one chain of the root directory and the header
 * block found there leads to the data blocks, while a listing walks every chain. Error text is
 * handed up from the walk: the C-style functions print it to stderr and return null, ReadAdfFile
 * gives it to its caller. Results are copies, so the image may go once a call returns.
 */
#include "data/AdfReader.h"

#include "data/Counted.h"
#include "data/GameFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>

namespace {

constexpr std::size_t kBlockSize = 512;
constexpr std::size_t kDdBlocks = 1760; // 880 KB double density
constexpr std::size_t kHdBlocks = 3520; // 1.76 MB high density
// Also the number of data-block slots in a file header or extension block, so one such table
// covers 72 * 512 = 36864 bytes on an FFS disk and 72 * 488 = 35136 on an OFS one.
constexpr std::size_t kHashTableSize = 72;
constexpr std::size_t kOfsDataBytes = 488; // an OFS data block spends 24 bytes on its header

// Block types and secondary types of the Amiga file system.
constexpr uint32_t kTypeHeader = 2;
constexpr uint32_t kTypeData = 8;
constexpr uint32_t kTypeList = 16;
constexpr int32_t kSecRoot = 1;
// Stored as 0xFFFFFFFD, so the long read from the block is cast to int32_t before it is compared.
constexpr int32_t kSecFile = -3;

// Offsets inside a 512-byte block.
constexpr std::size_t kOffType = 0x000;
constexpr std::size_t kOffHashTable = 0x018; // also the data-block table of file headers
constexpr std::size_t kOffByteSize = 0x144;
constexpr std::size_t kOffNameLen = 0x1B0;
// Caps the length byte read from the disk: the text starts at 0x1B1, so 30 characters end before
// 0x1F0 and a wild length can't run into the chain link or out of the block.
constexpr std::size_t kMaxNameLen = 30;
constexpr std::size_t kOffNextHash = 0x1F0;
constexpr std::size_t kOffExtension = 0x1F8;
constexpr std::size_t kOffSecType = 0x1FC;

const char* const kMemoryLabel = "(image in memory)";

// Amiga longs are big-endian: bytes 00 00 03 70 give 0x370 = 880. Each byte is widened to unsigned
// before its shift, as a top byte of 0x80 or more would overflow a signed int. The caller keeps
// offset + 3 inside the block.
uint32_t Long(const unsigned char* block, std::size_t offset) {
    return (uint32_t{block[offset]} << 24) | (uint32_t{block[offset + 1]} << 16) |
           (uint32_t{block[offset + 2]} << 8) | uint32_t{block[offset + 3]};
}

// The checksum long stored in a block is the negated sum of its other longs, so the whole block
// adds up to 0 modulo 2^32 and the field's position doesn't matter here. If the others add up to
// 5, the stored one is 0xFFFFFFFB.
bool ChecksumOk(const unsigned char* block) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i < kBlockSize; i += 4)
        sum += Long(block, i);
    return sum == 0;
}

unsigned char UpperAmiga(unsigned char c, bool international) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    // The accented lower-case letters of Latin-1 sit 32 above their capitals, so 233 becomes 201.
    // 247 is the division sign, not a letter, and 255 has no capital in that set.
    if (international && c >= 224 && c <= 254 && c != 247)
        return static_cast<unsigned char>(c - 32);
    return c;
}

// Picks the chain a name is filed under, and has to match the disk's own hash bit for bit, the
// mask to 11 bits at each character included. For "A" the hash starts at the length 1, becomes 1 *
// 13 + 65 = 78, and 78 % 72 gives slot 6; "a" is folded first and lands in the same slot.
std::size_t HashName(std::string_view name, bool international) {
    uint32_t hash = static_cast<uint32_t>(name.size());
    for (char ch : name)
        hash = (hash * 13 + UpperAmiga(static_cast<unsigned char>(ch), international)) & 0x7FF;
    return hash % kHashTableSize;
}

// Folds case exactly as HashName does. The two must agree, or a name could compare equal and yet
// be looked for in another chain.
bool SameAmigaName(std::string_view a, std::string_view b, bool international) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAmiga(static_cast<unsigned char>(a[i]), international) !=
            UpperAmiga(static_cast<unsigned char>(b[i]), international))
            return false;
    }
    return true;
}

bool EndsWithNoCase(std::string_view name, const char* suffix) {
    // With no suffix every name matches, which lets ListFiles list all plain files. Returning here
    // also keeps a null pointer away from string_view.
    if (suffix == nullptr || *suffix == '\0')
        return true;
    const std::string_view s(suffix);
    // The length test comes first, as the subtraction would wrap for a name shorter than the
    // suffix.
    return name.size() >= s.size() && EqualsNoCase(name.substr(name.size() - s.size()), s);
}

// kDevice: not the size of an image; kNotDos, kFileSystem and kRoot refuse the volume.
enum class MountError { kNone, kDevice, kNotDos, kFileSystem, kRoot };

// A read-only view of an image: it borrows the bytes, so the image must outlive the volume as well
// as the entry pointers and names obtained from it. Use the lookups only after Mount has returned
// kNone.
class Volume {
  public:
    MountError Mount(const unsigned char* image, std::size_t size) {
        // Only the exact sizes pass, 1760 * 512 = 901120 or 3520 * 512 = 1802240 bytes. From here
        // on a block number below blocks_ is known to lie wholly inside the image.
        if (image == nullptr || (size != kDdBlocks * kBlockSize && size != kHdBlocks * kBlockSize))
            return MountError::kDevice;
        image_ = image;
        blocks_ = size / kBlockSize;
        if (std::memcmp(image_, "DOS", 3) != 0)
            return MountError::kNotDos;
        if (image_[3] > 5) // DOS\6 and up use other layouts
            return MountError::kFileSystem;
        // Bit 0 of the byte after "DOS" selects FFS, whose data blocks are 512 bytes of pure
        // content: set in DOS\1, \3 and \5, clear in the OFS kinds \0, \2 and \4.
        ffs_ = (image_[3] & 1) != 0;
        // The directory-cache variants always hash the international way.
        international_ = (image_[3] & 6) != 0;
        // The root block sits in the middle of the disk: block 880 at double density, 1760 at high
        // density.
        root_ = static_cast<uint32_t>(blocks_ / 2);
        const unsigned char* root = Block(root_);
        // Checked once here, so that WalkRoot and FindInRoot can read the hash table without
        // testing the root block again.
        if (Long(root, kOffType) != kTypeHeader ||
            static_cast<int32_t>(Long(root, kOffSecType)) != kSecRoot || !ChecksumOk(root))
            return MountError::kRoot;
        return MountError::kNone;
    }

    bool International() const { return international_; }

    // Calls `visit` with each entry block of the root directory in directory order (hash
    // slot, then chain); `visit` returns false to stop. Fails on a broken chain.
    bool WalkRoot(const std::function<bool(const unsigned char*)>& visit, std::string& error) const {
        // One set of marks serves all 72 chains, so a block reached from two different slots is
        // refused just like a chain that bites its own tail.
        std::vector<bool> seen(blocks_, false);
        for (std::size_t slot = 0; slot < kHashTableSize; ++slot) {
            bool stop = false;
            if (!WalkChain(Long(Block(root_), kOffHashTable + slot * 4), seen, visit, stop, error))
                return false;
            // A visitor that stops early is no failure; if it stopped because of trouble of its
            // own, it has to record that itself, as the one in ListFiles does.
            if (stop)
                return true;
        }
        return true;
    }

    // The entry block of `name` in the root directory, null when there is none. A header block
    // of that name whose checksum fails is the file's own damage, not the directory's: `found`
    // then holds it and `damagedHeader` is set.
    bool FindInRoot(std::string_view name, const unsigned char*& found, bool& damagedHeader,
                    std::string& error) const {
        found = nullptr;
        damagedHeader = false;
        std::vector<bool> seen(blocks_, false);
        // Only the chain the name hashes to is walked, so damage in other chains doesn't keep this
        // file from being found.
        const uint32_t head = Long(Block(root_), kOffHashTable + HashName(name, international_) * 4);
        bool stop = false;
        const unsigned char* damaged = nullptr;
        const bool walked = WalkChain(
            head, seen,
            [&](const unsigned char* entry) {
                if (SameAmigaName(EntryName(entry), name, international_)) {
                    found = entry;
                    return false;
                }
                return true;
            },
            stop, error, &damaged);
        // WalkChain also reports blocks of the wrong type, so the type is tested again. Only a
        // block that still reads as a plain file of the wanted name is blamed on the file; for
        // anything else the directory itself counts as broken, since the rest of the chain can't
        // be followed.
        if (!walked && damaged != nullptr && Long(damaged, kOffType) == kTypeHeader && IsPlainFile(damaged) &&
            SameAmigaName(EntryName(damaged), name, international_)) {
            found = damaged;
            damagedHeader = true;
        }
        // Still false when `damagedHeader` is set, so a caller has to look at that flag before the
        // result. A true result with `found` null means that the chain was sound but holds no such
        // name.
        return walked;
    }

    static std::string_view EntryName(const unsigned char* entry) {
        // The name is a length byte followed by its characters with no terminator promised, so the
        // view is bounded by the length and cut at an embedded zero byte. It points into the
        // image.
        const std::size_t len = std::min<std::size_t>(entry[kOffNameLen], kMaxNameLen);
        const char* text = reinterpret_cast<const char*>(entry + kOffNameLen + 1);
        return std::string_view(text, strnlen(text, len));
    }

    static bool IsPlainFile(const unsigned char* entry) {
        return static_cast<int32_t>(Long(entry, kOffSecType)) == kSecFile;
    }

    // The bytes of the file whose header block is `header`.
    bool ReadFile(const unsigned char* header, std::vector<unsigned char>& out, std::string& error) const {
        const uint64_t size = Long(header, kOffByteSize);
        const uint64_t perBlock = ffs_ ? kBlockSize : kOfsDataBytes;
        // Rounds up: 1000 bytes on an OFS disk need (1000 + 487) / 488 = 3 blocks. A size of 0
        // needs none, so the loop below is skipped and the result is empty. The 64-bit type keeps
        // the addition from wrapping for a size near 2^32.
        const uint64_t needed = (size + perBlock - 1) / perBlock;
        // Every data block needs a block of its own, so a size past the disk's is a lie.
        if (needed > blocks_) {
            error = "its size runs past the disk";
            return false;
        }
        // Allocated after the check above, so a corrupt size can't ask for more than the disk's
        // own capacity. On a later failure `out` stays partly filled and is not to be used.
        out.assign(static_cast<std::size_t>(size), 0);
        std::vector<bool> seenLists(blocks_, false);
        // File headers and extension blocks keep their data-block table at the same offset, so the
        // same loop reads both; `table` moves from one to the next.
        const unsigned char* table = header;
        uint64_t done = 0;
        while (done < needed) {
            // `done` counts blocks over the whole file while `i` restarts with each table: block
            // 72 of the file is found at i = 0 of the first extension block, in its slot 71.
            for (std::size_t i = 0; i < kHashTableSize && done < needed; ++i, ++done) {
                // The table is filled from its end: the last slot holds the first block.
                const uint32_t number = Long(table, kOffHashTable + (kHashTableSize - 1 - i) * 4);
                if (!InRange(number)) {
                    error = number == 0 ? "its size runs past its blocks" : "data block number past the end";
                    return false;
                }
                const unsigned char* data = Block(number);
                const uint64_t offset = done * perBlock;
                // The last block is usually partial: 1000 bytes from an OFS disk are copied as
                // 488, 488 and 24. Without the limit the copy would run past the end of `out`.
                const uint64_t count = std::min(perBlock, size - offset);
                // Only OFS data blocks have a header with a type and checksum to verify. FFS
                // blocks are content from the first byte, so there is nothing in them to test or
                // skip.
                if (!ffs_) {
                    if (Long(data, kOffType) != kTypeData || !ChecksumOk(data)) {
                        error = "damaged data block";
                        return false;
                    }
                    data += kBlockSize - kOfsDataBytes;
                }
                std::memcpy(out.data() + offset, data, static_cast<std::size_t>(count));
            }
            // A file of exactly 72 blocks fills its table and needs no extension; going on would
            // read the 0 link and reject it.
            if (done == needed)
                break;
            const uint32_t next = Long(table, kOffExtension);
            if (next == 0) {
                error = "its size runs past its blocks";
                return false;
            }
            if (!InRange(next)) {
                error = "extension block number past the end";
                return false;
            }
            // The file header isn't marked in `seenLists`, but a link back to it fails the type
            // test below, as it isn't a list block.
            if (seenLists[next]) {
                error = "extension blocks form a loop";
                return false;
            }
            seenLists[next] = true;
            table = Block(next);
            if (Long(table, kOffType) != kTypeList ||
                static_cast<int32_t>(Long(table, kOffSecType)) != kSecFile || !ChecksumOk(table)) {
                error = "damaged extension block";
                return false;
            }
        }
        return true;
    }

  private:
    // Does no range check: the number must be root_ or have passed InRange.
    const unsigned char* Block(uint32_t number) const { return image_ + std::size_t{number} * kBlockSize; }
    // Blocks 0 and 1 are the boot block; nothing of the file system lives there.
    bool InRange(uint32_t number) const { return number >= 2 && number < blocks_; }

    // `damaged`, when given, gets the entry block whose checksum or type stopped the walk.
    bool WalkChain(uint32_t number, std::vector<bool>& seen,
                   const std::function<bool(const unsigned char*)>& visit, bool& stop, std::string& error,
                   const unsigned char** damaged = nullptr) const {
        // A 0 link ends the chain, so an empty slot succeeds without a visit. The range test has
        // to come before seen[number], which has just blocks_ entries.
        while (number != 0) {
            if (!InRange(number)) {
                error = "directory entry block number past the end";
                return false;
            }
            if (seen[number]) {
                error = "hash chain loops";
                return false;
            }
            seen[number] = true;
            const unsigned char* entry = Block(number);
            if (Long(entry, kOffType) != kTypeHeader || !ChecksumOk(entry)) {
                error = "damaged directory entry block";
                if (damaged)
                    *damaged = entry;
                return false;
            }
            if (!visit(entry)) {
                stop = true;
                return true;
            }
            number = Long(entry, kOffNextHash);
        }
        return true;
    }

    const unsigned char* image_ = nullptr;
    std::size_t blocks_ = 0;
    bool ffs_ = false;
    bool international_ = false;
    uint32_t root_ = 0;
};

// A wrong size or null image gets a message of its own; the three ways a volume can be refused
// share another.
bool MountOrReport(Volume& volume, const unsigned char* image, std::size_t size, const char* label) {
    switch (volume.Mount(image, size)) {
    case MountError::kDevice:
        std::fprintf(stderr, "Cannot mount ADF device: %s\n", label);
        return false;
    case MountError::kNotDos:
    case MountError::kFileSystem:
    case MountError::kRoot:
        std::fprintf(stderr, "Cannot mount volume from ADF: %s\n", label);
        return false;
    case MountError::kNone:
        break;
    }
    return true;
}

// How reading one file of an image stopped.
enum class ReadStop { kRead, kRootDirectory, kNoFile, kFile };

// The file `name` of a mounted volume into `bytes`; `error` says what broke for kRootDirectory
// and kFile.
ReadStop ReadNamedFile(const Volume& volume, std::string_view name, std::vector<unsigned char>& bytes,
                       std::string& error) {
    const unsigned char* header = nullptr;
    bool damagedHeader = false;
    const bool found = volume.FindInRoot(name, header, damagedHeader, error);
    // Tested before `found`, because FindInRoot returns false here too and the damage would
    // otherwise be reported as the root directory's.
    if (damagedHeader) {
        error = "its header block fails its checksum";
        return ReadStop::kFile;
    }
    if (!found)
        return ReadStop::kRootDirectory;
    // A directory of the wanted name counts as no file.
    if (header == nullptr || !Volume::IsPlainFile(header))
        return ReadStop::kNoFile;
    if (!volume.ReadFile(header, bytes, error))
        return ReadStop::kFile;
    return ReadStop::kRead;
}

// On success the caller owns the record and its buffer, both from malloc, and gives them back
// through free_adf_file_data. Null means failure, with the reason already printed.
AdfFileData* ExtractFile(const unsigned char* image, std::size_t size, const char* name, const char* label) {
    Volume volume;
    if (!MountOrReport(volume, image, size, label))
        return nullptr;
    const std::string_view wanted = name ? name : "";
    std::vector<unsigned char> bytes;
    std::string error;
    switch (ReadNamedFile(volume, wanted, bytes, error)) {
    case ReadStop::kRootDirectory:
        std::fprintf(stderr, "Damaged root directory in ADF %s: %s\n", label, error.c_str());
        return nullptr;
    case ReadStop::kNoFile:
        std::fprintf(stderr, "Cannot find file '%s' in ADF\n", std::string(wanted).c_str());
        return nullptr;
    case ReadStop::kFile:
        std::fprintf(stderr, "Damaged file '%s' in ADF %s: %s\n", std::string(wanted).c_str(), label,
                     error.c_str());
        return nullptr;
    case ReadStop::kRead:
        break;
    }
    // malloc(0) may give null, which would read as a failure: a 0-byte file is a file.
    auto* buffer = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    auto* record = static_cast<AdfFileData*>(std::malloc(sizeof(AdfFileData)));
    // The two allocations are tested together; free accepts null, so whichever succeeded is
    // released.
    if (buffer == nullptr || record == nullptr) {
        std::fprintf(stderr, "Memory allocation failed\n");
        std::free(buffer);
        std::free(record);
        return nullptr;
    }
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    record->data = buffer;
    // Fits: ReadFile has limited the size to the disk's blocks, at most 3520 * 512 = 1802240
    // bytes.
    record->size = static_cast<int32_t>(bytes.size());
    return record;
}

// Names come in the directory's hash order, not sorted. When nothing matches, the result is a list
// with count 0, not null. The caller frees it with free_adf_file_list.
AdfFileList* ListFiles(const unsigned char* image, std::size_t size, const char* suffix, const char* label) {
    Volume volume;
    if (!MountOrReport(volume, image, size, label))
        return nullptr;
    int32_t capacity = 16;
    int32_t count = 0;
    auto** names = static_cast<char**>(std::malloc(sizeof(char*) * capacity));
    // `failed` stands for lack of memory and `walked` for a sound directory. They are kept apart
    // because a visitor that runs out of memory ends the walk with a true result.
    bool failed = names == nullptr;
    std::string error;
    const bool walked = !failed && volume.WalkRoot(
                                       [&](const unsigned char* entry) {
                                           const std::string_view name = Volume::EntryName(entry);
                                           if (!Volume::IsPlainFile(entry) || !EndsWithNoCase(name, suffix))
                                               return true;
                                           if (count == capacity) {
                                               // The result is held in `grown` first: when realloc
                                               // fails the old array is still allocated, and
                                               // `names` must go on pointing to it for the cleanup
                                               // below.
                                               auto** grown = static_cast<char**>(
                                                   std::realloc(names, sizeof(char*) * capacity * 2));
                                               if (grown == nullptr) {
                                                   failed = true;
                                                   return false;
                                               }
                                               names = grown;
                                               capacity *= 2;
                                           }
                                           // Copied because the view has no terminator and points
                                           // into the image, which adf_list_from_path drops on
                                           // return.
                                           auto* copy = static_cast<char*>(std::malloc(name.size() + 1));
                                           if (copy == nullptr) {
                                               failed = true;
                                               return false;
                                           }
                                           std::memcpy(copy, name.data(), name.size());
                                           copy[name.size()] = '\0';
                                           names[count++] = copy;
                                           return true;
                                       },
                                       error);
    AdfFileList* list = nullptr;
    if (!failed && walked) {
        list = static_cast<AdfFileList*>(std::malloc(sizeof(AdfFileList)));
        failed = list == nullptr;
    }
    if (failed)
        std::fprintf(stderr, "Memory allocation failed\n");
    else if (!walked)
        std::fprintf(stderr, "Damaged root directory in ADF %s: %s\n", label, error.c_str());
    // Reached for a failed allocation as well as for a damaged directory. `count` covers just the
    // names already stored, so a partial list is released in full and never returned.
    if (list == nullptr) {
        for (int32_t i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
        return nullptr;
    }
    list->names = names;
    list->count = count;
    return list;
}

// The image file's bytes, or nothing (with the message) when it cannot be opened.
std::optional<std::vector<unsigned char>> LoadImage(const char* path) {
    const std::filesystem::path resolved = ResolveNoCase(path ? path : "");
    std::error_code ec;
    // The error_code overload makes a path that can't be queried count as no regular file instead
    // of throwing. Opening a stream then shows whether the file can be read at all, before
    // ReadWholeFile is called.
    if (path == nullptr || !std::filesystem::is_regular_file(resolved, ec) ||
        !std::ifstream(resolved, std::ios::binary)) {
        std::fprintf(stderr, "Cannot open ADF file: %s\n", path ? path : "(null)");
        return std::nullopt;
    }
    return ReadWholeFile(resolved);
}

} // namespace

AdfFileData* extract_adf_file_from_buffer(const unsigned char* image, std::size_t size, const char* name) {
    return ExtractFile(image, size, name, kMemoryLabel);
}

AdfFileList* list_adf_files_from_buffer(const unsigned char* image, std::size_t size, const char* suffix) {
    return ListFiles(image, size, suffix, kMemoryLabel);
}

void free_adf_file_data(AdfFileData* file) {
    if (file == nullptr)
        return;
    std::free(file->data);
    std::free(file);
}

// The names go before the array that holds them, and the array before the record.
void free_adf_file_list(AdfFileList* list) {
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->count; ++i)
        std::free(list->names[i]);
    std::free(list->names);
    std::free(list);
}

AdfFileData* adf_file_from_path(const char* path, const char* name) {
    const auto image = LoadImage(path);
    if (!image)
        return nullptr;
    // `image` is freed on return, which is fine as the record holds its own copy. `path` can serve
    // as the label because LoadImage has refused null.
    return ExtractFile(image->data(), image->size(), name, path);
}

AdfFileList* adf_list_from_path(const char* path, const char* suffix) {
    const auto image = LoadImage(path);
    if (!image)
        return nullptr;
    return ListFiles(image->data(), image->size(), suffix, path);
}

std::string AdfSizeProblem(uint64_t size) {
    return "it is " + Counted(size, "byte", "bytes") + ", not the size of a disk image (" +
           std::to_string(kAdfDdImageBytes) + " or " + std::to_string(kAdfHdImageBytes) + ")";
}

// Does the work of ExtractFile without printing: the reason for a failure goes to `why`, which is
// left as it was on success. An empty file gives an empty vector, distinct from the nullopt of a
// failure.
std::optional<std::vector<unsigned char>> ReadAdfFile(std::span<const unsigned char> image,
                                                      const std::string& name, std::string& why) {
    Volume volume;
    switch (volume.Mount(image.data(), image.size())) {
    case MountError::kDevice:
        why = AdfSizeProblem(image.size());
        return std::nullopt;
    case MountError::kNotDos:
        why = "it is not an AmigaDOS disk";
        return std::nullopt;
    case MountError::kFileSystem:
        why = "its file system is of a kind the game does not read";
        return std::nullopt;
    case MountError::kRoot:
        why = "its root block is damaged";
        return std::nullopt;
    case MountError::kNone:
        break;
    }
    std::vector<unsigned char> bytes;
    std::string error;
    switch (ReadNamedFile(volume, name, bytes, error)) {
    case ReadStop::kRootDirectory:
        why = "its root directory is damaged (" + error + ")";
        return std::nullopt;
    case ReadStop::kNoFile:
        why = kAdfNoSuchFile;
        return std::nullopt;
    case ReadStop::kFile:
        why = "the file is damaged (" + error + ")";
        return std::nullopt;
    case ReadStop::kRead:
        break;
    }
    return bytes;
}
