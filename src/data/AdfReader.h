#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Read-only access to the root directory of an Amiga floppy image (OFS or FFS, with or
// without international names). The interface is C-style because the save scene holds the
// results as plain blocks; every failure prints one line to standard error and gives null
// (ReadAdfFile, for callers that name the image themselves, prints nothing). Damaged images (broken chains,
// bad checksums, block numbers past the end, truncation) are refused, never read out of bounds.

// One file taken out of an image: `data` holds `size` bytes. Free with free_adf_file_data.
struct AdfFileData {
    unsigned char* data;
    int32_t size;
};

// Names of plain files in an image's root directory. Free with free_adf_file_list.
struct AdfFileList {
    char** names;
    int32_t count;
};

// The only sizes an image can have: 880 KB double density and 1.76 MB high density. Callers
// check a file or archive member against them before reading it into memory.
inline constexpr uint64_t kAdfDdImageBytes = 1760 * 512;
inline constexpr uint64_t kAdfHdImageBytes = 3520 * 512;
constexpr bool IsAdfImageSize(uint64_t size) {
    return size == kAdfDdImageBytes || size == kAdfHdImageBytes;
}
// Why a file of `size` bytes is no disk image, for a line that names it ("it is 100 bytes, not
// the size of a disk image (901120 or 1802240)").
std::string AdfSizeProblem(uint64_t size);

// The file of that name (compared as AmigaDOS does, without regard to case) in the root
// directory of the image held in memory.
AdfFileData* extract_adf_file_from_buffer(const unsigned char* image, std::size_t size, const char* name);

// The plain files of the root directory whose names end with `suffix` without regard to case
// (null or empty takes every file), in directory order. Folders are skipped.
AdfFileList* list_adf_files_from_buffer(const unsigned char* image, std::size_t size, const char* suffix);

void free_adf_file_data(AdfFileData* file);
void free_adf_file_list(AdfFileList* list);

// The same two on an image that is a file (its name is looked up without regard to case).
AdfFileData* adf_file_from_path(const char* path, const char* name);
AdfFileList* adf_list_from_path(const char* path, const char* suffix);

// ReadAdfFile's reason for a disk that does not hold the file at all, which a real disk may
// lack: callers tell it apart from a damaged one.
inline constexpr const char* kAdfNoSuchFile = "it holds no such file";

// The file's bytes, as extract_adf_file_from_buffer finds them, but nothing is printed: when it
// cannot be had `why` says what stops it, a phrase about the image for a line that names it
// ("it is not an AmigaDOS disk", "its root block is damaged", "it holds no such file", "the
// file is damaged (its header block fails its checksum)", "the file is damaged (its size runs
// past its blocks)").
std::optional<std::vector<unsigned char>> ReadAdfFile(std::span<const unsigned char> image,
                                                      const std::string& name, std::string& why);
