#pragma once
// The title animation and game 2's ending draw their own 320 x 200 frames of colour indices;
// both show them through a colour table on a streaming texture laid over the whole scene.
#include "data/VlLibColor.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

// A streaming 320 x 200 ABGR8888 texture of the current renderer; null without one.
SDL_Texture* MakeIndexedFrameTexture();

// 32 colours as 0RGB followed by their half-bright copies.
std::vector<VlLibColor> HalfBrightTable(const std::array<std::uint16_t, 32>& palette);

// Writes every index b of `pixels` (320 x 200) as entry b modulo the table's size and copies
// the texture over the whole render target; false, and nothing drawn, when the texture
// cannot be locked or there is nothing to show.
bool DrawIndexedFrame(SDL_Texture* texture, const std::vector<std::uint8_t>& pixels,
                      const std::vector<VlLibColor>& table);
