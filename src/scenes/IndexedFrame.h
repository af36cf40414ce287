#pragma once
// The title animation and game 2's ending draw their own 320 x 200 frames of colour indices;
// both show them through a colour table on a streaming texture laid over the whole scene.
#include "data/VlLibColor.h"
#include "gfx/LazyTexture.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

// 32 colours as 0RGB followed by their half-bright copies.
std::vector<VlLibColor> HalfBrightTable(const std::array<std::uint16_t, 32>& palette);

// Writes every index b of `pixels` (320 x 200) as entry b modulo the table's size into `frame`,
// a streaming texture made at its first draw after a Renew, and copies it over the whole render
// target; false, and nothing drawn, when the texture cannot be made or locked or there is
// nothing to show.
bool DrawIndexedFrame(LazyTexture& frame, const std::vector<std::uint8_t>& pixels,
                      const std::vector<VlLibColor>& table);
