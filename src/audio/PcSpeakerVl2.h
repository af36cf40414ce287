#pragma once
// Game 2's own PC-speaker loops, read from its unpacked DOS executable.
//
// For now this finds nothing: all six loops stay empty, so callers keep the loops they had.
#include "audio/AudioManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcspk {

std::vector<LoopSong> ReadVl2Loops(const std::uint8_t* bytes, std::size_t size);

} // namespace pcspk
