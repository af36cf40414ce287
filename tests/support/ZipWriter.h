#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

enum class ZipMethod { kStored, kDeflated };

// Builds zip archives through libzip, members in the order added, with a fixed date so the
// same members always give the same bytes.
//
//   ZipWriter().Add("VL1AMIGA_DISK1.adf", disk1).Add("VL1/HOT_DATA", data, ZipMethod::kStored)
//       .WriteTo(folder / "vl1amiga.zip");
class ZipWriter {
  public:
    ZipWriter& Add(std::string name, std::vector<unsigned char> bytes,
                   ZipMethod method = ZipMethod::kDeflated);
    ZipWriter& Add(std::string name, std::string_view text, ZipMethod method = ZipMethod::kDeflated);

    // Writes the archive to `path` as WriteWholeFile does, throwing std::runtime_error
    // when it cannot be written whole: "cannot write PATH (WHY)" (WholeFile.h).
    void WriteTo(const std::filesystem::path& path) const;
    // The archive's bytes.
    std::vector<unsigned char> Build() const;

  private:
    struct Member {
        std::string name;
        std::vector<unsigned char> bytes;
        ZipMethod method;
    };
    std::vector<Member> members_;
};

// Overwrites the signature of the end record of the zip at `path`, as a damaged copy may have
// it: the zip's directory is no longer found, so the zip cannot be opened.
void DamageZipEndRecord(const std::filesystem::path& path);

// Changes one byte of the data of `member` of the zip at `path`, as a damaged copy may have it:
// the zip opens and lists the member, which fails its checksum when it is read.
void DamageZipMemberData(const std::filesystem::path& path, const std::string& member);

} // namespace testsupport
