#include "audio/PcSpeakerData.h"

#include <algorithm>
#include <cstdlib>

namespace pcspk {

std::uint16_t TuneDivisor(int level) {
    return static_cast<std::uint16_t>((std::abs(level) * 1024 + 30000) % 65536);
}

std::uint16_t Vl2TuneDivisor(int level, bool flag) {
    const int h = flag && level != 0 ? 0xF0 : (((-64 - 4 * level) % 256) + 256) % 256;
    return static_cast<std::uint16_t>(256 * h);
}

int LoopSpeedOffset(int speed) {
    const long long s = std::llabs(static_cast<long long>(speed));
    return static_cast<int>(std::min<long long>(s * (s >> 1), 20000));
}

// The executable readers come with the PC-speaker players; until then no executable is
// recognised and the PC-speaker music stays off.
bool ReadVl1SongSegments(const std::uint8_t*, std::size_t, std::vector<std::vector<VlNote>>&) {
    return false;
}

std::vector<LoopSong> ReadVl1Loops(const std::uint8_t*, std::size_t) {
    return std::vector<LoopSong>(6);
}

bool AssembleVl1Songs(const std::vector<std::vector<VlNote>>&, std::vector<std::vector<VlNote>>&) {
    return false;
}

} // namespace pcspk
