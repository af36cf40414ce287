#pragma once
// PC-speaker notes, songs and sound loops as the DOS executables hold them, and the timer
// divisors the front end computes for the engine and tuning tones.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One note: a length in player ticks (16384/1193182 s each) and the 8253 timer divisor of
// its tone (1193182/divisor Hz); divisor 0 is a rest.
struct VlNote {
    std::uint16_t duration = 0;
    std::uint16_t divisor = 0;
    bool operator==(const VlNote&) const = default;
};

namespace pcspk {

// One sound loop read from a DOS executable.
struct LoopSong {
    std::vector<VlNote> notes;
    bool vibrato = false;
    std::array<std::int16_t, 8> offsets{};
    int depth = 0;
    int offsetCount = 8;
    bool coarseStep = false;
    // Its notes ran past kMaxLoopNotes and were left out: the caller says so.
    bool tooLong = false;
};

// The recipes of the effects player.
enum class Effect : int {
    SlowWarble = 0,
    FastWarbleRandom = 1,
    FastWarble = 2,
    ClickRun = 3,
    CrashBurst = 4,
    ToneBursts = 5,
    LowSweep = 6,
};

// Tuning tone of game 1's engine bay; the caller limits level to -8..8.
std::uint16_t TuneDivisor(int level);
// Tuning tone of game 2's engine bay; `flag` alternates with the gauge's animation.
std::uint16_t Vl2TuneDivisor(int level, bool flag);
// How far a car driving in or out lowers the engine divisor (0..20000).
int LoopSpeedOffset(int speed);

// Game 1's note segments, loops and five songs from its unpacked DOS executable.
bool ReadVl1SongSegments(const std::uint8_t* bytes, std::size_t size,
                         std::vector<std::vector<VlNote>>& segments);
std::vector<LoopSong> ReadVl1Loops(const std::uint8_t* bytes, std::size_t size);
// Whether game 1's executable reaches the end of its loop data: without it ReadVl1Loops gives
// no loop.
bool Vl1HoldsLoopData(const std::uint8_t* bytes, std::size_t size);
bool AssembleVl1Songs(const std::vector<std::vector<VlNote>>& segments,
                      std::vector<std::vector<VlNote>>& songs);
// How many leading bytes of game 1's executable its song and loop readers reach: cut there,
// they read what they read from the whole executable, a refused one included.
std::uint64_t Vl1UsedBytes(const std::uint8_t* bytes, std::size_t size);

// Shared by the executable readers; the caller has checked that the bytes are there.
std::uint16_t ReadWord(const std::uint8_t* bytes, std::uint64_t at);
// The MZ header's size in bytes; needs 10 bytes.
std::uint64_t HeaderBytes(const std::uint8_t* bytes);
// A loop of more notes is left out (read as empty). 128 KiB of notes: more than all the data
// either executable holds between its loops and its next tables (about 84 KB in game 1), so
// only a file that never ends its loop gets there, and eleven loops with their copies stay a
// few megabytes.
inline constexpr std::size_t kMaxLoopNotes = std::size_t{1} << 15;
// The loop's (duration, divisor) pairs from `at` up to the first zero duration or the buffer's
// end; past kMaxLoopNotes none, and the loop marked tooLong. Gives the end of the last pair it
// read (0 when none).
std::uint64_t ReadLoopNotes(const std::uint8_t* bytes, std::size_t size, std::uint64_t at, LoopSong& loop);

} // namespace pcspk
