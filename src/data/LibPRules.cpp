/*
 * Maps picture numbers to fixed drawing rules: palette, kind of decoding, opaque black and
 * animation grid. The functions keep no state and test number ranges, so the lists in
 * LibPAssetKind and LibPAnimationFrames must be kept in step by hand. Game 2's palettes come from
 * the caller's table, with built-in ones as the fallback; game 1 uses built-in palettes alone.
 */
#include "data/LibPRules.h"

#include "data/BuiltinPalettes.h"

namespace {

constexpr int kGame1 = 0;
constexpr int kGame2 = 1;
// Only pictures requested from the library itself follow the per-picture rules of game 1.
constexpr int kLibPSource = 1;

bool In(int id, int first, int last) {
    return id >= first && id <= last;
}

Palette12 Game2Palette(int id, const std::vector<Palette12>& table) {
    // The fixes go into a copy of row 1, so the caller's table stays as it was. With no row 1,
    // these numbers fall through to built-in palette 4, since they all lie within 36-98.
    if ((In(id, 79, 82) || id == 96) && table.size() > 1) {
        Palette12 p = table[1];
        ApplyGame2PaletteFixes(p);
        return p;
    }
    const bool rowOne = In(id, 36, 98) || id >= 274;
    const std::size_t row = rowOne ? 1 : (id == 120 || In(id, 138, 140)) ? 3 : 0;
    // A table too short for the row is not an error: picture 120 wants row 3, so a table of two
    // rows gives it built-in palette 0.
    if (row < table.size())
        return table[row];
    return GetBuiltinPalette(rowOne ? 4 : 0);
}

Palette12 Game1Palette(int id) {
    if (id == 306 || id == 307 || In(id, 337, 340))
        return GetBuiltinPalette(1);
    if (In(id, 0, 2))
        return GetBuiltinPalette(0);
    if (In(id, 21, 44))
        return GetBuiltinPalette(4);
    if (id == 3 || id == 11 || id == 19)
        return GetBuiltinPalette6();
    if (In(id, 5, 10))
        return GetBuiltinPalette(0);
    if (id == 4 || In(id, 12, 18) || id == 20 || In(id, 45, 80))
        return GetBuiltinPalette(5);
    if (In(id, 81, 176))
        return GetBuiltinPalette(4);
    return GetBuiltinPalette(0);
}

} // namespace

Palette12 SelectLibPPalette(int source, int id, int game, const std::vector<Palette12>& table) {
    // Game 2 is tested before the source, so its palette rules hold whatever the source is.
    if (game == kGame2)
        return Game2Palette(id, table);
    if (source != kLibPSource)
        return GetBuiltinPalette(0);
    return Game1Palette(id);
}

int LibPAssetKind(int source, int id, int game) {
    if (game == kGame2) {
        if (In(id, 135, 137) || id == 141)
            return 2;
        return id == 143 ? 1 : 0;
    }
    if (game != kGame1 || source != kLibPSource)
        return 0;
    switch (id) {
    case 280:
    case 315:
    case 321:
    case 322:
    case 323:
    case 335:
    case 336:
    case 337:
    case 374:
        return 2;
    case 334:
    case 341:
        return 1;
    default:
        return 0;
    }
}

bool LibPKeepsBlack(int source, int id, int game) {
    if (source != kLibPSource)
        return false;
    if (game == kGame2)
        return In(id, 71, 73);
    return game == kGame1 && (id == 11 || In(id, 273, 278) || id == 334 || id == 341);
}

AnimationGrid LibPAnimationFrames(int source, int id, int game) {
    // Kind 2 does not promise a grid: game 2's picture 141, and 335 and 336 of game 1, get (0, 0)
    // here.
    if (game == kGame2)
        return In(id, 135, 137) ? AnimationGrid{1, 4} : AnimationGrid{};
    if (game != kGame1 || source != kLibPSource)
        return {};
    if (id == 280)
        return {2, 4};
    if (id == 315 || id == 374)
        return {2, 5};
    if (In(id, 321, 323) || id == 337)
        return {1, 4};
    return {};
}
