#pragma once
// The race scenery of the generated game folders: the sizes of the race's pictures in lib.p
// (sky strips, backdrops, start panels, banners and the size frames of game 1's scenery), so
// every rectangle the race cuts lies inside its picture.

namespace testsupport {

// The size of a race picture of the generated lib.p; false for pictures of ordinary size.
bool RacePictureSize(int id, int& width, int& height);
// The same for pictures whose size only one game's lib.p fixes (game 1 or 2).
bool GameRacePictureSize(int game, int id, int& width, int& height);

} // namespace testsupport
