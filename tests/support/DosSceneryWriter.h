#pragma once
// The DOS race scenery of the generated game folders: the vector shapes of both games (game 1
// in its executable, game 2 in VL2_SHP with the directory in its executable), the sizes of the
// race's pictures in the DOS libraries and game 2's opponent table in VL2_DATA.
#include <cstddef>
#include <utility>
#include <vector>

namespace testsupport {

// Game 1's shape pointer table (segment 16022) and game 2's shape directory (segment 15880).
inline constexpr std::size_t kGame1ShapeTableAt = 16022 * 16 + 24696;
inline constexpr std::size_t kGame2ShapeDirectoryAt = 15880 * 16 + 32930;
// The end of what PutGame1DosShapes writes into the executable's image.
std::size_t Game1DosShapesEnd();

// Shape k, size z of the generated shapes: z + 2 spans of length z + 1 standing on the anchor,
// the top one starting one column right, in DOS colour GeneratedShapeColour(k).
int GeneratedShapeColour(int shape);
inline constexpr int kGeneratedShapeSizes = 8;

// Game 1: twenty shapes into the executable's image.
void PutGame1DosShapes(std::vector<unsigned char>& image);
// Game 2: the shapes file, and its 26-entry directory into the executable's image (23 shapes,
// then the aqueduct's three shape sets: 1, 1 and 10 frames of 7 parts).
std::vector<unsigned char> MakeVl2Shapes();
void PutVl2ShapeDirectory(std::vector<unsigned char>& image);
// Game 2's data file with the opponent's picture ids and subsampling masks.
std::vector<unsigned char> MakeVl2Data();
// The race pictures' sizes in the DOS libraries (id as library x 1000 + picture); false for
// pictures of ordinary size.
bool DosRacePictureSize(int game, int id, int& width, int& height);

} // namespace testsupport
