#pragma once
// The generated folders' tables of picture sizes, one row a picture of one game.
#include <span>

namespace testsupport {

struct GamePictureSize {
    int game, id, w, h;
};

// The size the table gives picture `id` of `game`; false when it has no row for it.
inline bool FindPictureSize(std::span<const GamePictureSize> sizes, int game, int id, int& width, int& height) {
    for (const GamePictureSize& s : sizes)
        if (s.game == game && s.id == id) {
            width = s.w;
            height = s.h;
            return true;
        }
    return false;
}

} // namespace testsupport
