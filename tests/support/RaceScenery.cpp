#include "support/RaceScenery.h"

#include "gfx/AnimatedBitmap.h"
#include "support/PictureSizeTable.h"

#include <algorithm>

namespace testsupport {

bool RacePictureSize(int id, int& width, int& height) {
    auto rounded = [](int w) { return (w + 7) / 8 * 8; };
    switch (id) {
    case 12: // game 1's sky strip and backdrop
        width = 320, height = 40;
        return true;
    case 13:
        width = 320, height = 48;
        return true;
    case 39: // game 2's
    case 40:
        width = 320, height = 104;
        return true;
    case 285: // game 2's road view backdrop
        width = 320, height = 100;
        return true;
    case 97: // game 1's start panel: before and after the start side by side
        width = 48, height = 32;
        return true;
    case 289: // game 2's start panel, its lights (three frames), the light post, the starter
        width = 48, height = 82;
        return true;
    case 290:
        width = 144, height = 82;
        return true;
    case 291:
        width = 176, height = 88;
        return true;
    case 292:
    case 293:
    case 294:
    case 295:
        width = 16, height = 24;
        return true;
    case 41: // game 2's arch banners, cut by game 1's frames
    case 58:
    case 60:
        width = 64, height = 88;
        return true;
    default:
        break;
    }
    // Game 1's arch banners hold all their size frames.
    if (id == 14 || id == 33 || id == 35) {
        const AnimationDef* def = FindAnimationDef(static_cast<uint16_t>(id));
        if (!def)
            return false;
        int w = 8, h = 1;
        for (const AnimationFrame& f : def->frames) {
            w = std::max(w, f.x + f.w);
            h = std::max(h, f.y + f.h);
        }
        width = rounded(w), height = h;
        return true;
    }
    return false;
}

bool GameRacePictureSize(int game, int id, int& width, int& height) {
    constexpr GamePictureSize kSizes[] = {
        // Game 1's dashboard, tall enough for the door-mirror glass cut out of it.
        {1, 11, 320, 100},
        // The town signs of the door mirror's arches, holding every size of the sign.
        {1, 43, 64, 88},
        {1, 44, 64, 88},
        {2, 68, 64, 88},
        {2, 69, 64, 88},
        // The door mirror's scenery strips.
        {1, 82, 80, 24},
        {2, 99, 80, 24},
        {2, 288, 80, 24},
        // The aqueduct's sky pictures and its roadside picture at seven distances, each
        // holding its seven roll frames (280, the decal sheet, is large enough already).
        {2, 274, 200, 100},
        {2, 275, 48, 141},
        {2, 276, 40, 137},
        {2, 277, 32, 101},
        {2, 278, 24, 87},
        {2, 279, 16, 52},
        {2, 281, 8, 25},
        {2, 282, 8, 21},
    };
    return FindPictureSize(kSizes, game, id, width, height);
}

} // namespace testsupport
