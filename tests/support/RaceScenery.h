#pragma once
// The race scenery of the generated game folders: the sizes of the race's pictures in lib.p
// (sky strips, backdrops, start panels, banners and the size frames of game 1's scenery), so
// every rectangle the race cuts lies inside its picture.

namespace testsupport {

// The size of a race picture of the generated lib.p; false for pictures of ordinary size.
bool RacePictureSize(int id, int& width, int& height);
// The same for pictures whose size only game 2's lib.p fixes.
bool Game2RacePictureSize(int id, int& width, int& height);

} // namespace testsupport
