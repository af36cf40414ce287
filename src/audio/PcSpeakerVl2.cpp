#include "audio/PcSpeakerVl2.h"

namespace pcspk {

std::vector<LoopSong> ReadVl2Loops(const std::uint8_t*, std::size_t) {
    return std::vector<LoopSong>(6);
}

bool ReadVl2Songs(const std::uint8_t*, std::size_t, std::vector<std::vector<VlNote>>&) {
    return false;
}

} // namespace pcspk
