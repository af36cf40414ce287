#pragma once
// The needles of the four gauge forms as line ends, the door-mirror copy, the gear text and
// the frame choice of animated roadside objects. Drawing the lines is left to the caller's
// renderer; these are the numbers.
#include "race/RacePixels.h"

#include <cstdint>
#include <span>
#include <string>

struct AnimationDef;

struct GaugeLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const GaugeLine&, const GaugeLine&) = default;
};

// Draws a needle with the renderer onto its current target; nothing without a renderer.
void DrawGaugeLine(SDL_Renderer* renderer, const GaugeLine& line, SDL_Color colour);

// Game 1's needle table entry for a gauge value (clamped to 0..130): 0..81.
int NeedleEntryForValue(int value);

// The sine of a whole-degree angle in 1/256 units from a 91-entry quarter table
// (sin(a) * 256 for a = 0..90); 0 when the table is short.
int DosSin(std::span<const uint8_t> table, int angle);
// a * b / 256, rounding toward zero.
int ScaleBy256(int a, int b);
// The signed little-endian word of game 2's DOS gauge block for a data offset (7178..7225)
// and dashboard variant; 0 outside the block.
int DosGaugeWord(std::span<const uint8_t> block, int offset, int variant);

// Game 1's DOS gauge: the needle of `value` at centre x `x` from the 524-byte block; false
// when the block is short.
bool Game1DosGaugeLine(std::span<const uint8_t> blockA, int x, int value, GaugeLine& out);
// Game 2's DOS gauges (tachometer from the rpm, speedometer from the speed); false when a
// block is short.
bool Game2DosTachometerLine(std::span<const uint8_t> blockB, std::span<const uint8_t> blockC, int variant,
                            int rpm, GaugeLine& out);
bool Game2DosSpeedometerLine(std::span<const uint8_t> blockB, std::span<const uint8_t> blockC, int variant,
                             int speed, GaugeLine& out);

// The gear text of the race's text line.
std::string GearText(bool automatic, int gear);
// Shown beside it while the cars wait at the start.
inline constexpr const char* kStagingText = "STAGE - WAIT FOR GREEN";

// The frame of an animation definition for a size step (0 the largest frame); -1 without
// frames.
int AnimationFrameForStep(const AnimationDef* def, int step);

// The door-mirror glass: rows 87..102 of the race surface take columns 242.. of rows 13..28.
struct MirrorSpan {
    int x0 = 0, x1 = 0;
};
inline constexpr MirrorSpan kDoorMirrorSpans[16] = {{7, 34}, {7, 35}, {7, 35}, {7, 35}, {7, 35}, {7, 34},
                                                    {7, 34}, {7, 34}, {7, 34}, {7, 34}, {7, 34}, {7, 33},
                                                    {7, 33}, {7, 33}, {7, 33}, {7, 32}};
void CopyMirrorToDoorSpans(SDL_Surface* surface);
