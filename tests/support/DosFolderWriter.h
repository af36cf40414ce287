#pragma once
// The DOS version's files of a generated game folder: the picture libraries (every picture
// shows its DOS id), the data file, the shapes file, a packed VL.EXE holding a DOS font and,
// for game 2, the AdLib bank and songs (AdlibWriter.h).
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using NamedFile = std::pair<std::string, std::vector<unsigned char>>;

// The space width the generated DOS font declares (the Amiga fonts use another).
inline constexpr int kGeneratedDosFontSpace = 7;
// Where the generated DOS executables keep their font (segment, offset).
inline constexpr unsigned kDosFontSegment[2] = {3743, 9958};
inline constexpr unsigned kDosFontOffset[2] = {0, 6};
// Game 1's executable: the 16 EGA colour indices of the hall's background at 16022:1122.
inline constexpr std::size_t kDosHallPaletteAt = 16022 * 16 + 1122;
inline constexpr unsigned char kGeneratedDosHallPalette[16] = {0, 7, 8, 15, 1,  2,  3,  4,
                                                               5, 6, 9, 10, 11, 12, 13, 14};
// Game 1's executable: the intro pictures' colour indices at 16022:1088 (the first two) and
// 16022:724 (the third).
inline constexpr std::size_t kDosIntroPaletteAt = 16022 * 16 + 1088;
inline constexpr std::size_t kDosIntroLastPaletteAt = 16022 * 16 + 724;
inline constexpr unsigned char kGeneratedDosIntroPalette[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                                8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr unsigned char kGeneratedDosIntroLastPalette[16] = {0, 9, 10, 11, 12, 13, 14, 15,
                                                                    1, 2, 3,  4,  5,  6,  7,  8};

// Picture `id` of a generated DOS library: 32 x 16, four planes, ground colour
// DosGroundIndex(id) with the id written in colour 15; the cursor strip (LIB1 picture 1) is
// 24 x 64 (game 1) or 16 x 48 (game 2), colour 0 transparent.
int DosGroundIndex(int id);
// The car jack's three pictures in the DOS LIB2 library: 34, 35, 36 in game 1, 21, 20, 22 in
// game 2, each 32 pixels wide and of its own height (20, 24, 29 in that order), so a garage
// stacks them on a common floor line.
int GeneratedDosJackPicture(int game, int frame);
int GeneratedDosJackHeight(int frame);
// The garage picture of the DOS art (LIB2 picture 32 of game 1, 18 of game 2) is 320 x 190
// and holds colour 12, the paint can's colour, only in this block (x, y, w, h).
struct GeneratedBlock {
    int x, y, w, h;
};
inline constexpr int kGeneratedDosGaragePicture[2] = {32, 18};
inline constexpr GeneratedBlock kGeneratedDosPaintCan[2] = {{233, 166, 10, 12}, {208, 174, 10, 9}};
inline constexpr int kGeneratedDosPaintCanIndex = 12;
// A library of `count` pictures numbered library x 1000 + n, in the game's record form. With
// `cockpitSizes` the cockpit's pictures get the sizes of GeneratedDosPictureSize.
// `withGarage` makes LIB2's garage picture (kGeneratedDosGaragePicture).
std::vector<unsigned char> MakeDosLibrary(int game, int library, int count, bool cockpitSizes = false,
                                          bool withGarage = false);
// The packed DOS executable with the font, the cockpit's blocks and the PC-speaker songs and
// loops (PcSpeakerExeWriter.h) at the game's places.
std::vector<unsigned char> MakeDosExecutable(int game);

// The cockpit of a generated DOS folder. The executable holds the steering-marker block, the
// shifter block with its knob tables and (game 2) the thirty cockpit words; the pictures they
// and the cockpit name are as large as the parts of the screen they cover, numbered like the
// rest (ground colour DosGroundIndex(id), opaque).
inline constexpr unsigned kDosCockpitSegment[2] = {16022, 15880};
inline constexpr unsigned kDosMarkerOffset[2] = {750, 7248};
inline constexpr unsigned kDosShifterOffset[2] = {878, 7376};
inline constexpr unsigned kDosCockpitWordsOffset = 30920; // game 2 only
// Size of DOS picture `id` in the generated libraries of `game` (1 or 2): 32 x 16 unless the
// cockpit or the race (DosSceneryWriter.h) draws it larger.
std::pair<int, int> GeneratedDosPictureSize(int game, int id);
// The size of picture n of a game's first DOS library.
std::pair<int, int> GeneratedLib1PictureSize(int game, int n);
// Where the generated marker block puts the steering marker: (x, y - 100) for steering
// -24..24.
std::pair<int, int> GeneratedDosMarker(int steering);
// Game 2's generated cockpit word i (0 outside 0..29): dashboards by interior style, the
// wheels (straight, left, right) by style, then the hood and the clock as (picture, x, y).
int GeneratedDosCockpitWord(int i);
// A row of the generated shifter block (0 automatic, 1 three gears, 2 four gears) and the
// knob offset of one of its positions.
struct GeneratedDosShifterRow {
    int positions;
    int plate;
    int knob;
    unsigned tableOffset;
};
GeneratedDosShifterRow GeneratedDosShifter(int game, int row);
std::pair<int, int> GeneratedDosKnobOffset(int game, int row, int position);
// The DOS files of a game with the names they have in a loose folder.
std::vector<NamedFile> MakeDosFiles(int game);
// Writes them loose, or as vl1pc.zip (members under "VL1/") or vl2pc.zip.
void WriteDosFiles(const std::filesystem::path& folder, int game, bool loose);
// The names of the files WriteDosFiles writes into the folder, in the order written.
std::vector<std::string> DosFileNames(int game, bool loose);

// The SE car set: "VLSE/LIB2" (`sprites` sprites, 12 unless asked) and "VLSE/HOT_DATA",
// loose in the folder VLSE or in vlsepc.zip.
void WriteSeFiles(const std::filesystem::path& folder, bool loose, bool withCarData = true, int sprites = 12);

} // namespace testsupport
