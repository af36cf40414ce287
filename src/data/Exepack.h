#pragma once
// The DOS executables of both games are packed; their data blocks (fonts, tables, music) only
// appear in the unpacked program image. This reads and writes plain MZ executables and undoes
// the packing in memory. Nothing here throws or logs: every failure comes back as a text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace exepack {

struct Relocation {
    uint16_t segment = 0;
    uint16_t offset = 0;
    friend bool operator==(const Relocation&, const Relocation&) = default;
};

// A parsed MZ executable. The header's checksum and relocation-table offset are not kept:
// writing lays the table out afresh and recomputes the sum.
struct MzExe {
    uint16_t e_minalloc = 0;
    uint16_t e_maxalloc = 0;
    uint16_t e_ss = 0;
    uint16_t e_sp = 0;
    uint16_t e_ip = 0;
    uint16_t e_cs = 0;
    uint16_t e_ovno = 0;
    std::vector<Relocation> relocations;
    std::vector<unsigned char> body; // the load image: the bytes after the header
};

// The unpacked MZ file, or the reason there is none (then `bytes` is empty).
struct UnpackResult {
    std::vector<unsigned char> bytes;
    std::string error;
};

// The block the packer puts in front of its decompression stub.
struct ExepackHeader {
    uint16_t real_IP = 0;
    uint16_t real_CS = 0;
    uint16_t mem_start = 0;
    uint16_t exepack_size = 0; // header + stub + relocation table
    uint16_t real_SP = 0;
    uint16_t real_SS = 0;
    uint16_t dest_len = 0; // paragraphs of the unpacked image
    uint16_t skip_len = 1;
    uint16_t signature = 0;
};

inline constexpr uint16_t kMzMagic = 0x5A4D;
inline constexpr uint16_t kExepackSignature = 0x4252;
inline constexpr std::size_t kMzHeaderBytes = 28;
// The stub's error exit (print, then terminate with code 0xFF); the relocation table starts
// after it and the 22-byte message that follows it.
inline constexpr unsigned char kStubErrorExit[7] = {0xCD, 0x21, 0xB8, 0xFF, 0x4C, 0xCD, 0x21};
inline constexpr std::size_t kStubMessageBytes = 22;

UnpackResult Unpack(std::span<const unsigned char> file);

std::optional<MzExe> ParseMz(std::span<const unsigned char> bytes, std::string* error = nullptr);
bool WriteMz(const MzExe& exe, std::vector<unsigned char>& out, std::string* error = nullptr);

// `length` is the header's length (16 or 18); `bytes` must hold that many.
bool ParseHeader(const unsigned char* bytes, std::size_t length, ExepackHeader& header,
                 std::string* error = nullptr);
// Where the packed relocation table starts inside the stub.
std::optional<std::size_t> FindRelocationTable(std::span<const unsigned char> stub);
// Sixteen groups (u16 count, then the offsets), group g relocating segment g x 0x1000; the
// table must fill `length` exactly.
bool ReadRelocations(const unsigned char* bytes, std::size_t length, std::vector<Relocation>& out,
                     std::string* error = nullptr);
// Undoes the packing backwards within `buffer`: the commands end at `sourceEnd`, the output
// ends at `destEnd`. On success the buffer is cut to `destEnd`.
bool Decompress(std::vector<unsigned char>& buffer, std::size_t sourceEnd, std::size_t destEnd,
                std::string* error = nullptr);

// The file size the header's page fields give, or none when they are inconsistent.
std::optional<uint64_t> DecodeSize(uint16_t e_cblp, uint16_t e_cp);
// (e_cblp, e_cp) for a file size, or none beyond 65535 pages.
std::optional<std::pair<uint16_t, uint16_t>> EncodeSize(uint64_t size);

// Running 16-bit sum of little-endian words over several byte ranges; an odd range leaves
// its last byte pending as the low half of the next word.
class MzChecksum {
  public:
    void Update(std::span<const unsigned char> bytes);
    uint16_t Sum() const;

  private:
    uint32_t sum_ = 0;
    std::optional<uint8_t> pending_;
};

} // namespace exepack

inline bool ExepackResultOk(const exepack::UnpackResult& result) {
    return result.error.empty();
}
