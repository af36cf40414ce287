#pragma once
// The AdLib instrument bank of game 2 ("MVL.SND").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl2mus {

struct PatchOperator {
    int keyScaleLevel = 0;
    int multiplier = 0;
    int attack = 0;
    int sustainLevel = 0;
    int envelopeType = 0;
    int decay = 0;
    int release = 0;
    int totalLevel = 0;
    int keyScaleRate = 0;
    int waveform = 0;
};

// One instrument: modulator, carrier, feedback and the connection bit.
struct Patch {
    std::string name;
    PatchOperator modulator;
    PatchOperator carrier;
    int feedback = 0;
    int connection = 0;
};

// Reads the bank into `patches` (cleared first); false when the bank is not recognised.
bool ParseBank(const std::uint8_t* bytes, std::size_t length, std::vector<Patch>& patches);
// How many leading bytes ParseBank reads: the names and patches its header counts, or, for a
// file it does not recognise, the header that already says so.
std::size_t BankUsedBytes(const std::uint8_t* bytes, std::size_t length);

} // namespace vl2mus
