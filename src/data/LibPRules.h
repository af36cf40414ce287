#pragma once
#include <vector>

#include "data/VlLibColor.h"
#include "gfx/Asset.h"

// Rules for the pictures of a game's lib.p library. `source` is the picture request's
// source, `id` the picture number, `game` the GameId (0 game 1, 1 game 2).

// The palette a picture is drawn with; `table` is game 2's palette table (possibly empty).
Palette12 SelectLibPPalette(int source, int id, int game, const std::vector<Palette12>& table);

// 2 animated, 1 opaque, 0 plain (black transparent).
int LibPAssetKind(int source, int id, int game);

// The request for lib.p picture `id` of `game`, under the kind it is decoded as.
inline Asset LibPAsset(int id, int game) {
    return Asset{LibPAssetKind(1, id, game), 1, id, game};
}

// Whether black stays opaque in the picture.
bool LibPKeepsBlack(int source, int id, int game);

// The cell grid of an animated picture; (0, 0) when it has none.
struct AnimationGrid {
    int rows = 0;
    int columns = 0;

    friend bool operator==(const AnimationGrid&, const AnimationGrid&) = default;
};
AnimationGrid LibPAnimationFrames(int source, int id, int game);
