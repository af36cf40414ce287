#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Read-only access to the root directory of an Amiga floppy image (OFS or FFS, with or
// without international names). The interface is C-style because the sound system and the
// save scene hold the results as plain blocks; every failure prints one line to standard
// error and gives null. Damaged images (broken chains, bad checksums, block numbers past the
// end, truncation) are refused, never read out of bounds.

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

// The file's bytes; throws AssetLoadError "Failed to extract <name> from ADF" when it cannot
// be had.
std::vector<unsigned char> ExtractFromAdf(const std::vector<unsigned char>& image, const std::string& name);
