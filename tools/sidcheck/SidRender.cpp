// sid_render PROGRAM.prg SUBTUNE SECONDS OUT.pcm
//
// Plays one subtune of a C64 sound program through C64Player, as the game does, and writes the
// mono samples as raw signed 16-bit little-endian PCM at 44100 Hz. It also reports how many
// samples would clip once the music source scales them to the game's full volume, and the
// loudest sample.
#include "audio/C64Player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr long kFullVolume = 384; // the sound sources' volume at 1.0, in 1/256

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PROGRAM.prg SUBTUNE SECONDS OUT.pcm\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> program((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    C64Player player;
    if (!player.Load(program.data(), program.size(), kRate)) {
        std::fprintf(stderr, "%s: not a program the player takes\n", argv[1]);
        return 1;
    }
    player.InitTune(std::atoi(argv[2]));
    const int frames = static_cast<int>(std::lround(std::atof(argv[3]) * kRate));
    std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(frames, 0)));
    for (int at = 0; at < frames; at += 1024)
        player.Render(out.data() + at, std::min(1024, frames - at));
    std::ofstream pcm(argv[4], std::ios::binary);
    pcm.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
    long clipped = 0;
    int peak = 0;
    for (std::int16_t s : out) {
        const long scaled = kFullVolume * s / 256;
        clipped += scaled > 32767 || scaled < -32768;
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    std::printf("%s subtune %s: %d samples, peak %d, clipped at full volume %ld\n", argv[1], argv[2], frames,
                peak, clipped);
    return 0;
}
