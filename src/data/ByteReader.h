#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Bounds-checked cursor over a byte vector it does not own. The vector must outlive the
// reader. Every read that needs more bytes than remain throws std::runtime_error
// "Read beyond vector bounds" and leaves the position unchanged.
class ByteReader {
  public:
    explicit ByteReader(const std::vector<unsigned char>& data) : data_(&data) {}

    uint8_t ReadU8();
    uint16_t ReadU16BE();
    uint16_t ReadU16LE();
    uint32_t ReadU32BE();
    uint32_t ReadU32LE();
    std::vector<unsigned char> ReadBytes(uint32_t n);

    uint32_t Position() const { return position_; }

  private:
    // Throws unless n bytes remain at the current position.
    void Require(uint32_t n) const;

    const std::vector<unsigned char>* data_;
    uint32_t position_ = 0;
};

// Unchecked big-endian reads for callers that have already tested that data[pos] and
// data[pos + 1] exist.
inline unsigned ReadBE16(const unsigned char* data, std::size_t pos) {
    return (static_cast<unsigned>(data[pos]) << 8) | data[pos + 1];
}
inline int ReadBE16Signed(const unsigned char* data, std::size_t pos) {
    return static_cast<int16_t>(static_cast<uint16_t>(ReadBE16(data, pos)));
}
inline uint32_t ReadBE32(const unsigned char* data, std::size_t pos) {
    return (uint32_t{ReadBE16(data, pos)} << 16) | ReadBE16(data, pos + 2);
}
inline unsigned ReadBE16(const std::vector<unsigned char>& data, std::size_t pos) {
    return ReadBE16(data.data(), pos);
}
inline int ReadBE16Signed(const std::vector<unsigned char>& data, std::size_t pos) {
    return ReadBE16Signed(data.data(), pos);
}
// The writing counterpart, for the few files the program writes in that order itself.
inline void PutBE32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// The games' program addresses some of its tables by absolute data address; this is where
// such an address lands in the executable's data.
constexpr int64_t kExeDataBase = 0x222DE4;
constexpr int64_t ExeDataOffset(int64_t address) {
    return address - kExeDataBase;
}
