#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

enum class AdfFormat { kOfs, kFfs };

// Builds 880 KB double-density Amiga floppy images holding files (and empty folders) in the
// root directory, laid out as AmigaDOS would: root block 880 with its hash table and chains,
// a valid bitmap, file header blocks, extension blocks past 72 data blocks, and OFS data
// blocks with their headers or FFS raw data blocks.
//
//   auto image = AdfWriter(AdfFormat::kOfs).AddFile("lib.p", bytes).AddFile("VL_Data", other).Build();
class AdfWriter {
  public:
    static constexpr std::size_t kImageSize = 1760 * 512;
    static constexpr uint32_t kRootBlock = 880;

    explicit AdfWriter(AdfFormat format = AdfFormat::kFfs, bool international = false,
                       std::string volumeName = "QUILLVANE");

    // Names are at most 30 characters and unique without regard to case; Build throws
    // std::runtime_error otherwise, or when the files do not fit on the disk.
    AdfWriter& AddFile(std::string name, std::vector<unsigned char> bytes);
    AdfWriter& AddFile(std::string name, std::string_view text);
    AdfWriter& AddDirectory(std::string name);

    std::vector<unsigned char> Build();
    // Build and write the image to `path`; throws std::runtime_error naming the file and the
    // reason when it cannot be written whole (WholeFile.h).
    void WriteTo(const std::filesystem::path& path);

    // Where Build put each entry, for tests that damage the image on purpose.
    struct Placement {
        uint32_t header = 0;
        std::vector<uint32_t> extensions;
        std::vector<uint32_t> data;
    };
    const std::map<std::string, Placement>& Placements() const { return placements_; }

  private:
    struct Entry {
        std::string name;
        std::vector<unsigned char> bytes;
        bool directory = false;
    };
    AdfFormat format_;
    bool international_;
    std::string volumeName_;
    std::vector<Entry> entries_;
    std::map<std::string, Placement> placements_;
};

// The hash slot AmigaDOS gives a name in a directory's 72-slot table.
std::size_t AdfHashName(std::string_view name, bool international);

// Block access for damage tests: a big-endian long of block `block` at `offset`, and the
// standard checksum (long 5) made right again after a change.
uint32_t AdfGetLong(const std::vector<unsigned char>& image, uint32_t block, std::size_t offset);
void AdfSetLong(std::vector<unsigned char>& image, uint32_t block, std::size_t offset, uint32_t value);
void AdfFixChecksum(std::vector<unsigned char>& image, uint32_t block);

} // namespace testsupport
