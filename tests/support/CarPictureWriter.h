#pragma once
// The car pictures of the generated lib.p: bodies, chopped roofs and bumper patches drawn as
// car shapes in paint colours 1-9 around a clear window, wheel sheets of four distinct
// frames, wheel wells, air scoops, fuel overlays and drivers' faces, for either game.
#include "LibraryWriter.h"

#include <optional>

namespace testsupport {

// The air scoop picture the odd cars of the generated data files name.
int GeneratedAirScoopPicture(int game);

// The picture `id` of game `game`'s lib.p when it is a car picture, else nothing.
std::optional<LibraryPicture> GeneratedCarPicture(int game, int id);

} // namespace testsupport
