#pragma once
// Where each game's unpacked DOS executable keeps what its DOS art reads besides the
// PC-speaker data (ExeFont.h, DosShapes.h, the race and the scenes), and what the game goes
// without when an image does not hold it: the start tells it once, not the race.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// `length` bytes at segment:offset of the image (ReadExeBlock).
struct DosExeBlock {
    uint32_t segment;
    uint32_t offset;
    uint32_t length;
};

// The DOS font (ExeFont.h).
inline constexpr uint32_t kDosFontBlockBytes = 819;
inline constexpr DosExeBlock kGame1DosFont{3743, 0, kDosFontBlockBytes};
inline constexpr DosExeBlock kGame2DosFont{9958, 6, kDosFontBlockBytes};

// Game 1: the gauge needles, the steering marker, the shifter rows, the road-hazard shapes'
// pointer table (20 shapes), the intro pictures' colour indices (the first two, the third) and
// the hall of fame's.
inline constexpr DosExeBlock kGame1DosGauges{11847, 0, 524};
inline constexpr DosExeBlock kGame1DosMarker{16022, 750, 98};
inline constexpr DosExeBlock kGame1DosShifter{16022, 878, 30};
inline constexpr DosExeBlock kGame1DosShapePointers{16022, 24696, 40};
inline constexpr DosExeBlock kGame1DosIntroColours{16022, 1088, 16};
inline constexpr DosExeBlock kGame1DosIntroLastColours{16022, 724, 16};
inline constexpr DosExeBlock kGame1DosHallColours{16022, 1122, 16};

// Game 2: the two gauge tables, the steering marker, the shifter rows, the thirty cockpit
// words and the road-hazard shapes' directory (its shapes are in VL2_SHP).
inline constexpr DosExeBlock kGame2DosGaugeSteps{15880, 7178, 48};
inline constexpr DosExeBlock kGame2DosGaugeDials{15880, 5380, 91};
inline constexpr DosExeBlock kGame2DosMarker{15880, 7248, 98};
inline constexpr DosExeBlock kGame2DosShifter{15880, 7376, 30};
inline constexpr DosExeBlock kGame2DosCockpitWords{15880, 30920, 60};
inline constexpr DosExeBlock kGame2DosShapeDirectory{15880, 32930, 208};

std::vector<unsigned char> ReadDosExeBlock(std::span<const unsigned char> image, const DosExeBlock& block);

// What the DOS art of a game goes without for the blocks above that `image` does not hold
// wholly: phrases that follow "no " ("DOS font (using the Amiga font)", "DOS race gauges"),
// each once, in the order of the blocks. Nothing for an image that holds them all.
std::vector<std::string> DosArtPartsMissing(std::span<const unsigned char> image, bool game2);
