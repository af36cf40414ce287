#pragma once
// Game 2's own PC-speaker loops and songs, read from its unpacked DOS executable.
//
// For now these find nothing: all six loops stay empty and no songs are read, so callers keep
// what they had.
#include "audio/AudioManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pcspk {

std::vector<LoopSong> ReadVl2Loops(const std::uint8_t* bytes, std::size_t size);
bool ReadVl2Songs(const std::uint8_t* bytes, std::size_t size, std::vector<std::vector<VlNote>>& songs);

} // namespace pcspk
