#include "audio/AdlibBank.h"

#include <algorithm>
#include <utility>

namespace vl2mus {
namespace {

constexpr std::size_t kNameSize = 9;
constexpr std::size_t kPatchWords = 28;
constexpr std::size_t kHeaderSize = 6;

unsigned Word(const std::uint8_t* bytes, std::size_t at) {
    return static_cast<unsigned>(bytes[at]) | static_cast<unsigned>(bytes[at + 1]) << 8;
}

// Thirteen words of one operator; the feedback and connection words count only for the first.
PatchOperator ReadOperator(const std::uint8_t* words) {
    auto w = [&](int i) { return static_cast<int>(Word(words, static_cast<std::size_t>(i) * 2)); };
    PatchOperator op;
    op.keyScaleLevel = w(0) & 3;
    op.multiplier = w(1) & 15;
    op.attack = w(3) & 15;
    op.sustainLevel = w(4) & 15;
    op.envelopeType = w(5) & 1;
    op.decay = w(6) & 15;
    op.release = w(7) & 15;
    op.totalLevel = w(8) & 63;
    op.keyScaleRate = w(11) & 1;
    return op;
}

// Whether the header describes a bank `length` bytes hold, and how long that bank is.
bool BankFits(const std::uint8_t* bytes, std::size_t length, std::size_t& count, std::size_t& dataOffset) {
    if (!bytes || length < kHeaderSize)
        return false;
    count = Word(bytes, 2);
    dataOffset = Word(bytes, 4);
    return count >= 1 && dataOffset == kNameSize * count + kHeaderSize &&
           length >= dataOffset + kPatchWords * 2 * count;
}

} // namespace

bool ParseBank(const std::uint8_t* bytes, std::size_t length, std::vector<Patch>& patches) {
    patches.clear();
    std::size_t count = 0;
    std::size_t dataOffset = 0;
    if (!BankFits(bytes, length, count, dataOffset))
        return false;
    patches.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* name = bytes + 6 + kNameSize * i;
        std::size_t size = 0;
        while (size < kNameSize && name[size] != 0)
            ++size;
        const std::uint8_t* words = bytes + dataOffset + kPatchWords * 2 * i;
        Patch patch;
        patch.name.assign(reinterpret_cast<const char*>(name), size);
        patch.modulator = ReadOperator(words);
        patch.carrier = ReadOperator(words + 26);
        patch.feedback = static_cast<int>(Word(words, 4) & 7);
        patch.connection = 1 - static_cast<int>(Word(words, 24) & 1);
        patch.modulator.waveform = static_cast<int>(Word(words, 52) & 3);
        patch.carrier.waveform = static_cast<int>(Word(words, 54) & 3);
        patches.push_back(std::move(patch));
    }
    return true;
}

std::size_t BankUsedBytes(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes)
        return 0;
    std::size_t count = 0;
    std::size_t dataOffset = 0;
    if (BankFits(bytes, length, count, dataOffset))
        return dataOffset + kPatchWords * 2 * count;
    // The header alone is refused as the whole file was: a shorter file too, as no header
    // fits within its first bytes.
    return std::min(length, kHeaderSize);
}

} // namespace vl2mus
