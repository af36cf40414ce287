/*
 * Reads integers of either byte order and raw runs of bytes through one shared position. A read
 * first calls Require and moves the position only after that.
 */
#include "data/ByteReader.h"

#include <stdexcept>

// Ending exactly at the last byte is allowed: with 10 bytes and position 8, n = 2 passes and n = 3
// throws.
void ByteReader::Require(uint32_t n) const {
    // 64-bit so that a position near 4 GiB plus n cannot wrap round and pass the test.
    const uint64_t end = static_cast<uint64_t>(position_) + n;
    if (end > data_->size())
        throw std::runtime_error("Read beyond vector bounds");
}

uint8_t ByteReader::ReadU8() {
    Require(1);
    return (*data_)[position_++];
}

uint16_t ByteReader::ReadU16BE() {
    Require(2);
    const auto* p = data_->data() + position_;
    position_ += 2;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint16_t ByteReader::ReadU16LE() {
    Require(2);
    const auto* p = data_->data() + position_;
    position_ += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The bytes are widened before shifting, as a promoted int could overflow when a byte of 0x80 or
// more moves up 24 bits.
uint32_t ByteReader::ReadU32BE() {
    Require(4);
    const auto* p = data_->data() + position_;
    position_ += 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t ByteReader::ReadU32LE() {
    Require(4);
    const auto* p = data_->data() + position_;
    position_ += 4;
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

std::vector<unsigned char> ByteReader::ReadBytes(uint32_t n) {
    Require(n);
    auto first = data_->begin() + position_;
    std::vector<unsigned char> out(first, first + n);
    position_ += n;
    return out;
}
