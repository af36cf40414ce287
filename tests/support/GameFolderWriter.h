#pragma once
// Writes a small but valid game folder, the way a player's copy is laid out: the game's
// zip (or loose images) with both Amiga disk images holding the executable, the picture
// libraries and the data file. Every file is made here; nothing comes from the games.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct GameFolderOptions {
    int game = 1;             // 1 or 2
    bool dos = false;         // also the DOS version's files (DosFolderWriter.h)
    bool looseImages = false; // the .adf files (and DOS files) loose instead of in their zips
    int pictures = 391;       // lib.p pictures (at least 281: the decal sheet is picture 280)
    // Called with the name and bytes of every file before it goes onto a disk image, so a
    // test can damage one ("lib.p", "VL_Data", ...).
    std::function<void(const std::string& name, std::vector<unsigned char>& bytes)> patch = {};
    // Files of the Amiga music ("mvl.note", "vll.ins", "vll.env") left off the first disk.
    std::vector<std::string> leaveOut = {};
    // lib.p written by a packer that leaves out each picture's trailing zero bytes (see
    // BuildBitmapLibrary): the same pictures, fewer bytes.
    bool libPWithoutTrailingZeros = false;
};

// The two disk images of a game.
struct GameDisks {
    std::vector<unsigned char> disk1;
    std::vector<unsigned char> disk2;
};

// The garage pictures of lib.p: the background (365 in game 1, 144 in game 2, 320 x 200) and
// the car jack's strip of four 32 x 29 cells (366 and 145, 128 x 29). Both games' libraries
// hold both sizes at both numbers.
inline bool IsGeneratedGarageBackground(int id) {
    return id == 365 || id == 144;
}
inline bool IsGeneratedJackStrip(int id) {
    return id == 366 || id == 145;
}

// The garage calendar's pictures (game 1's lib.p 319 and 320, 160 x 192) and its day mark
// (279, 16 x 8); the DOS libraries hold the same sizes at their own numbers.
bool GeneratedCalendarPictureSize(int id, int& width, int& height);
// Game 2's engine bay pictures of lib.p: the screw (6, three heights cut from its top), the
// loose wire (7), the plug without and with the wire (10, 11), the engines (8, 9, 21), the
// manifolds (12, 16, 19, 20, 22, 29-31, 129), the carburettors (13, 14, 17, 18, 23, 25-28), the air
// filter (15), the bay and its controls (112, 113) and the tuning machine strip (131).
bool GeneratedVl2BayPictureSize(int id, int& width, int& height);

// Game 1's transmission view in lib.p: the view's backdrop (281, 200 x 175), the gearbox
// pictures (282-285, 40 x 30) and the screw (286, 7 high; its 12 pixels of bolt in a 16-wide
// picture, as lib.p widths are whole bytes). The DOS libraries hold them at their own numbers,
// the DOS screw as a strip of five 16 x 6 frames.
bool GeneratedTransmissionPictureSize(int id, int& width, int& height);

// Game 1's engine bay pictures of lib.p at the sizes the bay places them by: the bay backdrop
// (288), the sidebars (295, 324), the tuning view's backdrop, gadget, knob and running-engine
// animation sheets (317, 369, 370, 273-278), the engines (289-291), manifolds (328-333),
// carburettors (325-327), the wire detached and attached (292, 293) and the screw (294, three
// stacked 8 x 6 parts).
bool GeneratedBayPictureSize(int id, int& width, int& height);

// Game 2's car lift and under-car view in lib.p: the lift (264, 96 x 10), the view's backdrop
// (265, 272 x 136), the differentials (266-268, 24 x 18), the exhausts (269-270, 64 x 15) and
// the mufflers, the last one removed (271-273, 32 x 10). The DOS LIB2 holds 264-272 as 198-206.
bool GeneratedUnderCarPictureSize(int id, int& width, int& height);

// The town scenes' full-size pictures of lib.p (diner and gas station backgrounds, jail
// bars, newspapers, front pages, page frames, the new-game screen): true, with their size, for those of
// `game` (1 or 2).
bool GeneratedTownPictureSize(int game, int id, int& width, int& height);

// The auto-parts ads of the generated executable: 40 in game 1, 64 in game 2, from this offset.
// Ad i is titled GeneratedPartAdTitle and costs GeneratedPartAdPrice; even ads carry an
// indented line, every third one a second line.
std::size_t GeneratedPartAdsOffset(int game);
int GeneratedPartAdCount(int game);
std::string GeneratedPartAdTitle(int game, int ad);
int GeneratedPartAdPrice(int game, int ad);
// The title and lines of ad i as the executable stores them ("+" indents a line, "``" is a space).
std::vector<std::string> GeneratedPartAdLines(int game, int ad);
// Ads in the executable's form: every line NUL-terminated, the line with the "$" price last.
std::vector<unsigned char> EncodeClassifiedAds(const std::vector<std::vector<std::string>>& ads);

// The executable "Vorlance" with the game's own font, texts and (game 2) palette table at
// the places the program reads them from.
std::vector<unsigned char> MakeAmigaExecutable(int game);
// lib.p: picture n is filled with a colour of its own and shows its number; the car pictures
// of `game` (CarPictureWriter.h) are drawn as cars. `leaveOutTrailingZeros`: see
// BuildBitmapLibrary.
std::vector<unsigned char> MakeLibP(int pictures, int game = 1, bool leaveOutTrailingZeros = false);
// An Amiga sample file of `size` patterned bytes; with `engineTone` a tone fills 472..983.
std::vector<unsigned char> MakeWaveFile(std::size_t size, bool engineTone);
GameDisks MakeGameDisks(const GameFolderOptions& options);
void WriteGameFolder(const std::filesystem::path& folder, const GameFolderOptions& options);
// The names of the files WriteGameFolder writes into the folder, in the order written: the
// game's zip or its two disk images, then its DOS files.
std::vector<std::string> GameFolderFileNames(const GameFolderOptions& options);

// Game 2's Rodada Raraz texts: ids 102-113 of the executable's text table (one or two lines,
// with the patterns the night fills in; empty for the other ids) and the three captions at
// 264448 (the round, with one "%d"), 264486 (the field) and 264526 (the standings).
std::vector<std::string> GeneratedGrudgeText(int id);
extern const char* const kGeneratedGrudgeCaptions[3];

// The text the generated executable holds for game text id 1.
const char* GeneratedGameText();
// The nine format strings of the generated executable, printf-style like the games' own (the
// race times, the fine, the wreck dialog's lines; 7 and 8 carry a sum to replace).
inline constexpr int kGameFormatStringCount = 9;
extern const char* const kGeneratedFormats[kGameFormatStringCount];

} // namespace testsupport
