/*
 * Generates complete game folders for tests: two Amiga disk images per game, loose or zipped, with
 * DOS files beside them on request. MakeGameDisks builds each file in memory, lets the caller's
 * patch change it and adds it to an image; WriteGameFolder then stores the images. The executable
 * starts as a buffer of race tables and gets font, icons, texts and palettes at fixed offsets,
 * with the parts ads last because they look for bytes still zero. The library pictures get their
 * sizes from the size functions here, which report whether they know a number and leave the
 * caller's size alone if not.
 */
#include "GameFolderWriter.h"

#include "AdfWriter.h"
#include "AmigaMusicWriter.h"
#include "CarPictureWriter.h"
#include "DosFolderWriter.h"
#include "GameDataWriter.h"
#include "IntroWriter.h"
#include "LibraryWriter.h"
#include "PictureSizeTable.h"
#include "RaceExeWriter.h"
#include "RaceScenery.h"
#include "WholeFile.h"
#include "ZipWriter.h"

#include "gfx/EmbeddedImages.h"
#include "gfx/SFont/SFont.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

// Where the games keep their font, texts and palettes in the Amiga executable.
constexpr std::size_t kFontStrip = 169376;
// Four bytes a glyph, x in the strip and width. It starts right after the strip, whose 8 rows of
// 52 bytes take 416, and its 92 entries end where the cell table begins.
constexpr std::size_t kFontGlyphTable = 169792;
constexpr std::size_t kFontCellTable = 170160;
// Added to all three font offsets for game 2, so the parts keep their distances from one another.
constexpr std::size_t kGame2Shift = 77212;
constexpr int kStripWidth = 416;

// Offsets are from the start of the executable, but the message table stores each text relative to
// stringBase: game 1's first text at 175000 is stored as 10032.
struct TextPlaces {
    std::size_t messageTable;
    std::size_t stringBase;
    int messages;
    std::array<std::size_t, 9> formats;
    std::size_t stringArea; // where this writer puts the message strings
    std::size_t size;
};
constexpr TextPlaces kTexts[2] = {
    {168020,
     164968,
     96,
     {182998, 183050, 183068, 183104, 183150, 183192, 32700, 171856, 171912},
     175000,
     184000},
    {242938,
     238500,
     122,
     {266466, 266518, 266536, 266572, 266708, 266750, 40385, 249320, 249376},
     250000,
     267000},
};
constexpr std::size_t kPaletteTable = 248068;
constexpr std::size_t kGrudgeCaptionPlaces[3] = {264448, 264486, 264526};
// The six cursor icons (two-plane, 4 bytes a row); game 2 keeps them 11012 bytes further on.
constexpr std::size_t kIconPlaces[6] = {31400, 31472, 31528, 31600, 31664, 31740};
// Rows of each icon. At 4 bytes a row each one ends before the next begins, for example 31400 + 16
// * 4 = 31464, before 31472; a taller icon could run into its neighbour.
constexpr int kIconHeights[6] = {16, 12, 16, 14, 17, 17};
constexpr std::size_t kGame2IconShift = 11012;

void PutBE16(std::vector<unsigned char>& out, std::size_t at, unsigned v) {
    out[at] = static_cast<unsigned char>(v >> 8);
    out[at + 1] = static_cast<unsigned char>(v);
}
void PutBE32(std::vector<unsigned char>& out, std::size_t at, uint32_t v) {
    PutBE16(out, at, v >> 16);
    PutBE16(out, at + 2, v & 0xFFFF);
}
// Overwrites in place and adds a closing zero, so text.size() + 1 bytes must exist from at onward.
// It checks neither that nor what was there before.
void PutString(std::vector<unsigned char>& out, std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    out[at + text.size()] = 0;
}

// The glyphs of the program's own debug font, packed into the games' 1-bit strip.
void PutFont(std::vector<unsigned char>& exe, std::size_t base) {
    // Draws each character into a small cell, finds its inked columns and copies just those into
    // the strip, so the tables describe glyphs of varying width packed side by side.
    SDL_Surface* picture = LoadEmbeddedImage(EmbeddedImage::DebugFont);
    SFont_Font* font = SFont_InitFont(picture);
    if (!font)
        throw std::runtime_error("generated game folder: the debug font does not load");
    int x = 0;
    // The 90 characters from "!" (33) to "z" (122).
    for (int j = 0; j < 90; ++j) {
        const char text[2] = {static_cast<char>(33 + j), 0};
        SDL_Surface* cell = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(cell, nullptr, 0);
        SFont_Write(cell, font, 0, 0, text);
        // Start values for an empty range: if no pixel is opaque, right stays below left and the
        // width below becomes 1 instead of something negative.
        int left = 16;
        int right = -1;
        for (int cx = 0; cx < 16; ++cx)
            for (int cy = 0; cy < 8; ++cy)
                if ((static_cast<const Uint32*>(cell->pixels)[cy * cell->pitch / 4 + cx] >> 24) >= 128) {
                    left = std::min(left, cx);
                    right = std::max(right, cx);
                }
        // Wide glyphs are cut to 6 pixels to save room. Even so, 90 glyphs of 6 would need 540
        // pixels where the strip has 416, hence the overflow check.
        const int width = right < left ? 1 : std::min(right - left + 1, 6);
        if (x + width > kStripWidth)
            throw std::runtime_error("generated game folder: font strip overflow");
        // Seven rows of the cell go to strip rows 1 to 7; row 0 stays clear.
        for (int cy = 0; cy < 7; ++cy)
            for (int cx = 0; cx < width; ++cx) {
                const Uint32 pixel =
                    static_cast<const Uint32*>(cell->pixels)[cy * cell->pitch / 4 + left + cx];
                if ((pixel >> 24) >= 128) {
                    const int sx = x + cx;
                    // The leftmost pixel is the top bit of its byte: pixel 13 is bit 0x04 of byte
                    // 1. The bits are ORed in because neighbouring glyphs can share a byte.
                    exe[base + kFontStrip + static_cast<std::size_t>(cy + 1) * 52 + sx / 8] |=
                        static_cast<unsigned char>(0x80 >> (sx % 8));
                }
            }
        // Entry 0 is left as it is and "!" takes entry 1, so a character's entry is its code minus
        // 32: "A" (65) has entry 33.
        PutBE16(exe, base + kFontGlyphTable + 4 * (j + 1), static_cast<unsigned>(x));
        PutBE16(exe, base + kFontGlyphTable + 4 * (j + 1) + 2, static_cast<unsigned>(width));
        // The cell is one pixel wider than the glyph, for the gap between letters; the strip
        // itself has no gaps, so x moves on by the bare width.
        PutBE16(exe, base + kFontCellTable + 2 * (j + 1), static_cast<unsigned>(width + 1));
        x += width;
        SDL_FreeSurface(cell);
    }
    SFont_FreeFont(font);
}

// Digits 0-9, 3 x 5 pixels, one row per 3 bits.
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

// Makes a plain picture that shows its own number, so a wrong picture on the screen can be
// recognised. The first size rule that matches wins and the order matters: in game 1 picture 6 is
// a 320 x 54 newspaper front, which the later id < 10 rule would make a full 320 x 200 screen. A
// number no rule knows stays 64 x 32.
LibraryPicture NumberedPicture(int id, int game = 0) {
    int width = 64;
    int height = 32;
    bool rampGround = false;
    if (game != 0 && GeneratedTownPictureSize(game, id, width, height)) {
    } else if (game == 1 && GeneratedCalendarPictureSize(id, width, height)) {
    } else if (game == 1 && GeneratedTransmissionPictureSize(id, width, height)) {
    } else if (game == 1 && GeneratedBayPictureSize(id, width, height)) {
    } else if (game == 2 && GeneratedVl2BayPictureSize(id, width, height)) {
        // Drawn in the car's paint ramp: their ground is a ramp colour, so paints differ.
        rampGround = true;
    } else if (id < 10 || IsGeneratedGarageBackground(id)) {
        width = 320;
        height = 200;
    } else if (IsGeneratedJackStrip(id)) {
        width = 128;
        height = 29;
    } else if (game == 2 && GeneratedUnderCarPictureSize(id, width, height)) {
    } else if (IsGeneratedBodyPicture(id)) {
        width = kGeneratedBodyWidth;
        height = kGeneratedBodyHeight;
    } else if (GameRacePictureSize(game, id, width, height)) {
    } else if (!(game == 1 && id == 285) && RacePictureSize(id, width, height)) {
        // Game 1's lib.p holds its own pictures where game 2 has its road backdrop and start
        // lights (285 is the transmission view's gearbox, 289-295 the bay's, sized above).
    } else if (id == 280) {
        width = 240; // the decal sheet is cut out of it at (4, 9) 222 x 51
        height = 64;
    }
    const int depth = 5;
    // The ground is 1 to 30, or 1 to 9 in the paint ramp, so it is never colour 0 and never the
    // ink, 31. Picture 280 gets 1 + 280 % 30 = 11.
    const uint8_t ground = static_cast<uint8_t>(rampGround ? 1 + id % 9 : 1 + id % 30);
    const uint8_t ink = static_cast<uint8_t>(ground == 31 ? 1 : 31);
    std::vector<uint8_t> indices(static_cast<std::size_t>(width) * height, ground);
    // Lines along the top and bottom edges show whether the full height is drawn.
    for (int x = 0; x < width; ++x) {
        indices[static_cast<std::size_t>(x)] = ink;
        indices[static_cast<std::size_t>(height - 1) * width + x] = ink;
    }
    const std::string number = std::to_string(id);
    const int scale = 2;
    for (std::size_t d = 0; d < number.size(); ++d) {
        const auto& glyph = kDigits[static_cast<std::size_t>(number[d] - '0')];
        // Each digit is doubled to 6 x 10 pixels and starts 8 pixels after the one before: 280 has
        // digits at x 4, 12 and 20. The value 4 in a row's three bits is the left pixel.
        for (int gy = 0; gy < 5 * scale; ++gy)
            for (int gx = 0; gx < 3 * scale; ++gx)
                if (glyph[static_cast<std::size_t>(gy / scale)] & (4 >> (gx / scale))) {
                    const int px = 4 + static_cast<int>(d) * 4 * scale + gx;
                    const int py = 4 + gy;
                    // Small pictures show just part of their number: at 16 x 8, four of the ten
                    // digit rows fit and the rest is dropped.
                    if (px < width && py < height)
                        indices[static_cast<std::size_t>(py) * width + px] = ink;
                }
    }
    return PictureFromIndices(width, height, depth, indices);
}

// The auto-parts ads go last and only into bytes nothing else of the executable uses.
void PutPartAds(std::vector<unsigned char>& exe, int game) {
    // Collects all ads first so that the block can be checked as a whole: it must end inside the
    // file and lie on zero bytes. Either failure throws before anything is copied.
    std::vector<std::vector<std::string>> ads;
    for (int ad = 0; ad < GeneratedPartAdCount(game); ++ad)
        ads.push_back(GeneratedPartAdLines(game, ad));
    const std::vector<unsigned char> bytes = EncodeClassifiedAds(ads);
    const std::size_t at = GeneratedPartAdsOffset(game);
    if (at + bytes.size() > exe.size())
        throw std::runtime_error("generated game folder: the parts ads do not fit");
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (exe[at + i] != 0)
            throw std::runtime_error("generated game folder: the parts ads overlap other data");
    std::copy(bytes.begin(), bytes.end(), exe.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string DiskImageName(int game, int disk) {
    return std::string(game == 2 ? "VL2" : "VL1") + "AMIGA_DISK" + std::to_string(disk) + ".adf";
}

std::string AmigaZipName(int game) {
    return game == 2 ? "vl2amiga.zip" : "vl1amiga.zip";
}

} // namespace

// Leaves width and height untouched when the number is unknown, because NumberedPicture passes in
// its default size and goes on to the next rule with it. The other size functions spelled out here
// do the same.
bool GeneratedVl2BayPictureSize(int id, int& width, int& height) {
    struct Size {
        int id, w, h;
    };
    // The widths are multiples of 8, whole bytes of the planar format. A number must appear once,
    // since the search stops at the first match.
    constexpr Size kSizes[] = {{6, 8, 6},    {7, 16, 8},      {10, 24, 17},   {11, 24, 17}, {8, 112, 48},
                               {9, 120, 56}, {21, 128, 56},   {12, 80, 40},   {16, 80, 40}, {20, 88, 40},
                               {19, 80, 44}, {22, 88, 44},    {129, 80, 40},  {29, 80, 48}, {30, 88, 48},
                               {31, 80, 56}, {13, 72, 40},    {14, 72, 40},   {17, 72, 44}, {18, 72, 40},
                               {23, 72, 40}, {25, 72, 44},    {26, 72, 44},   {27, 72, 40}, {28, 72, 44},
                               {15, 48, 16}, {112, 304, 137}, {113, 304, 34}, {131, 80, 38}};
    for (const Size& s : kSizes)
        if (s.id == id) {
            width = s.w;
            height = s.h;
            return true;
        }
    return false;
}

bool GeneratedCalendarPictureSize(int id, int& width, int& height) {
    if (id == 319 || id == 320) {
        width = 160;
        height = 192;
        return true;
    }
    if (id == 279) {
        width = 16;
        height = 8;
        return true;
    }
    return false;
}

bool GeneratedTransmissionPictureSize(int id, int& width, int& height) {
    if (id == 281) {
        width = 200;
        height = 175;
        return true;
    }
    // Includes 285, which game 1 uses for its gearbox; NumberedPicture asks here before it reaches
    // the race picture sizes.
    if (id >= 282 && id <= 285) {
        width = 40;
        height = 30;
        return true;
    }
    if (id == 286) {
        width = 16;
        height = 7;
        return true;
    }
    return false;
}

bool GeneratedBayPictureSize(int id, int& width, int& height) {
    struct Size {
        int id, w, h;
    };
    // Widths are whole bytes of the planar format: the sidebars and animation sheets are a few
    // pixels wider than what the bay cuts out of them.
    constexpr Size kSizes[] = {
        {288, 200, 189}, {295, 72, 190},  {324, 72, 190},  {317, 168, 152}, {369, 56, 11},  {370, 16, 10},
        {273, 176, 106}, {274, 168, 110}, {275, 168, 108}, {276, 144, 66},  {277, 88, 68},  {278, 160, 28},
        {289, 104, 80},  {290, 112, 84},  {291, 120, 92},  {328, 96, 20},   {329, 104, 20}, {330, 96, 18},
        {331, 88, 18},   {332, 80, 18},   {333, 112, 22},  {325, 24, 20},   {326, 32, 22},  {327, 32, 24},
        {292, 32, 24},   {293, 32, 24},   {294, 8, 18}};
    for (const Size& s : kSizes)
        if (s.id == id) {
            width = s.w;
            height = s.h;
            return true;
        }
    return false;
}

// Numbers are given as ranges with both ends included: 267 falls in 266-268 and is 24 x 18.
bool GeneratedUnderCarPictureSize(int id, int& width, int& height) {
    struct Size {
        int first, last, w, h;
    };
    constexpr Size kSizes[] = {
        {264, 264, 96, 10}, {265, 265, 272, 136}, {266, 268, 24, 18}, {269, 270, 64, 15}, {271, 273, 32, 10}};
    for (const Size& s : kSizes)
        if (id >= s.first && id <= s.last) {
            width = s.w;
            height = s.h;
            return true;
        }
    return false;
}

bool GeneratedTownPictureSize(int game, int id, int& width, int& height) {
    // The diner's and the gas station's backgrounds and the diner's jail bars; the newspapers,
    // their front pages and the frames of their classified pages; the new-game screen; the
    // masks that cut game 1's diner occluder and gas-station foreground out of their
    // backgrounds, as large as the regions they cut.
    constexpr GamePictureSize kSizes[] = {
        {1, 334, 256, 41},
        {1, 341, 312, 69},
        {1, 305, 320, 200},
        {1, 368, 320, 190},
        {1, 340, 320, 200},
        {2, 120, 320, 200},
        {2, 142, 320, 200},
        {1, 5, 320, 200},
        {2, 32, 320, 200},
        {1, 6, 320, 54},
        {1, 7, 320, 54},
        {1, 8, 320, 54},
        {1, 9, 320, 54},
        {1, 10, 320, 54},
        {2, 152, 320, 54},
        {2, 33, 320, 54},
        {2, 34, 320, 54},
        {2, 35, 320, 54},
        {2, 36, 320, 54},
        {2, 37, 320, 54},
        {2, 153, 320, 54},
        {2, 154, 320, 54},
        {2, 155, 320, 54},
        {2, 156, 320, 54},
        {2, 157, 320, 54},
        {2, 158, 320, 54},
        {1, 177, 128, 190},
        {2, 102, 128, 190},
        {1, 318, 280, 184},
        {2, 132, 280, 184},
        {1, 296, 320, 200},
        {1, 297, 200, 200},
        {1, 298, 272, 200},
        {1, 299, 304, 180},
        // The diner's window figure (two rows of five frames) and its pedestrians (six by two).
        {1, 315, 200, 124},
        {1, 374, 200, 124},
        {1, 335, 192, 104},
        {1, 336, 192, 104}};
    // The search takes the game as well as the number, because the two games use the same numbers
    // for different pictures.
    return FindPictureSize(kSizes, game, id, width, height);
}

// The block of encoded ads must fit on zero bytes here. Longer or more ads can reach other data,
// and PutPartAds then throws.
std::size_t GeneratedPartAdsOffset(int game) {
    return game == 2 ? 57748 : 42190;
}

int GeneratedPartAdCount(int game) {
    return game == 2 ? 64 : 40;
}

std::string GeneratedPartAdTitle(int game, int ad) {
    return (game == 2 ? "PARTS " : "PART ") + std::to_string(ad);
}

// Prices rise by 25 and so identify the ad: 50 to 1025 in game 1, 60 to 1635 in game 2.
int GeneratedPartAdPrice(int game, int ad) {
    return (game == 2 ? 60 : 50) + 25 * ad;
}

// The number of lines varies so that readers meet ads of two, three and four lines: ad 1 is just
// "PART 1" and "ONLY $75", while ad 6 has both extra lines. The line with the dollar sign comes
// last.
std::vector<std::string> GeneratedPartAdLines(int game, int ad) {
    std::vector<std::string> lines = {GeneratedPartAdTitle(game, ad)};
    if (ad % 2 == 0)
        lines.push_back("+NEW");
    if (ad % 3 == 0)
        lines.push_back("RUNS``GOOD");
    lines.push_back("ONLY $" + std::to_string(GeneratedPartAdPrice(game, ad)));
    return lines;
}

// Each line ends with a zero and nothing else is stored, neither a count nor a mark between ads.
// The price line that closes each ad is all that shows where the next begins.
std::vector<unsigned char> EncodeClassifiedAds(const std::vector<std::vector<std::string>>& ads) {
    std::vector<unsigned char> bytes;
    for (const auto& ad : ads)
        for (const std::string& line : ad) {
            bytes.insert(bytes.end(), line.begin(), line.end());
            bytes.push_back(0);
        }
    return bytes;
}

// The order is that of TextPlaces::formats, as string k goes to place k. Lengths are limited by
// the places: the second string has 18 bytes before the third begins, so 17 characters at most,
// and nothing checks this.
const char* const kGeneratedFormats[kGameFormatStringCount] = {"TIME %d.%d SECS  %d MPH",
                                                               "YOU WON!",
                                                               "TIME %d.%d  %d%% DONE",
                                                               "AVERAGE %d MPH",
                                                               "FINE $%d",
                                                               "AND THE TIRES BLEW",
                                                               "YOUR CAR IS WRECKED",
                                                               "FIX IT FAST FOR $100",
                                                               "FIX IT FOR $100"};

const char* const kGeneratedGrudgeCaptions[3] = {"ROUND %d", "TONIGHT'S FIELD", "FINAL STANDINGS"};

// Game 2's texts by message number. A text may have two lines at most, since a message record is
// 10 bytes, a 2-byte count and two 4-byte offsets; a third would overwrite the next record. An
// empty result makes the caller use a placeholder.
std::vector<std::string> GeneratedGrudgeText(int id) {
    switch (id) {
    case 102:
        return {"YOUR DIAL-IN IS   . ."};
    case 103:
        return {"YOU RAN   . . ON TO ROUND   !", "WAIT FOR YOUR PAIR"};
    case 105:
        return {"YOU LOST AT   .  SECS"};
    case 107:
        return {"YOU WON THE NIGHT", "PLACE ? PAYS $   ``you CAN SPEND IT"};
    case 109:
        return {"RUN-OFF! YOU ARE OUT"};
    case 111:
        return {"YOU BROKE OUT", "BETTER LUCK``for NEXT TIME"};
    case 113:
        return {"TOO SLOW TO QUALIFY"};
    default:
        return {};
    }
}

// Text 1 is the paper's shortfall line: the number in it is replaced by the missing amount.
const char* GeneratedGameText() {
    return "YOU NEED $100 MORE";
}

// Each writer below changes a buffer that already has its final size, so the order matters where a
// step tests for zero bytes: captions and parts ads have to follow the data they must not hit.
std::vector<unsigned char> MakeAmigaExecutable(int game) {
    const TextPlaces& at = kTexts[game == 2 ? 1 : 0];
    // The race tables first, each at its place; nothing else the writer puts overlaps them.
    RaceExeWriter race(game == 2, at.size);
    PutRaceTables(race, game == 2);
    // Takes over the race writer's buffer without copying; race is not used after this.
    std::vector<unsigned char> exe = std::move(race.bytes);
    // A plausible hunk header, so the file looks like what it stands in for.
    PutBE32(exe, 0, 0x3F3);
    PutFont(exe, game == 2 ? kGame2Shift : 0);
    for (int i = 0; i < 6; ++i)
        for (int y = 0; y < kIconHeights[i]; ++y) {
            // An arrow: the first y + 1 pixels of each row, every other row in the second plane too.
            const unsigned bits = (0xFFFFu << (15 - std::min(y, 15))) & 0xFFFF;
            // Two 16-bit words a row, one per plane. Row 0 has bits 0x8000 and row 3 has 0xF000;
            // from row 15 on all 16 are set, and the limit of 15 keeps the shift from going
            // negative in the icons of 17 rows.
            const std::size_t row =
                (game == 2 ? kGame2IconShift : 0) + kIconPlaces[i] + 4 * static_cast<std::size_t>(y);
            PutBE16(exe, row, bits);
            PutBE16(exe, row + 2, y % 2 ? bits : 0);
        }

    // Runs through the string area as texts are added, so they lie end to end in message order.
    std::size_t next = at.stringArea;
    for (int i = 0; i < at.messages; ++i) {
        std::vector<std::string> lines = game == 2 ? GeneratedGrudgeText(i) : std::vector<std::string>{};
        // Numbers without a text of their own get "MESSAGE n", so a test can tell which message
        // was shown. Message 1 is the shortfall line in both games.
        if (lines.empty())
            lines = {i == 1 ? GeneratedGameText() : "MESSAGE " + std::to_string(i)};
        const std::size_t record = at.messageTable + 10 * static_cast<std::size_t>(i);
        PutBE16(exe, record, static_cast<unsigned>(lines.size()));
        for (std::size_t l = 0; l < lines.size(); ++l) {
            // Relative to stringBase, not to the file. In game 1 message 0 is stored as 10032 and,
            // as "MESSAGE 0" takes 10 bytes with its zero, message 1 as 10042.
            PutBE32(exe, record + 2 + 4 * l, static_cast<uint32_t>(next - at.stringBase));
            PutString(exe, next, lines[l]);
            next += lines[l].size() + 1;
        }
    }
    for (std::size_t k = 0; k < at.formats.size(); ++k)
        PutString(exe, at.formats[k], kGeneratedFormats[k]);
    // Nine palettes of 32 colours, 4 bits each for red, green and blue. Colours step through greys
    // and the palette number shifts the green, which tells palettes apart: colour 2 of palette 3
    // is 0x222 + 0x030 = 0x252.
    if (game == 2)
        for (int p = 0; p < 9; ++p)
            for (int c = 0; c < 32; ++c)
                PutBE16(exe, kPaletteTable + 2 * static_cast<std::size_t>(p * 32 + c),
                        static_cast<unsigned>((c * 0x111 + p * 0x010) & 0xFFF));
    if (game == 2)
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string caption = kGeneratedGrudgeCaptions[k];
            // Runs up to and including size(), because the closing zero needs a free byte too.
            for (std::size_t i = 0; i <= caption.size(); ++i)
                if (exe[kGrudgeCaptionPlaces[k] + i] != 0)
                    throw std::runtime_error("generated game folder: a grudge caption overlaps other data");
            PutString(exe, kGrudgeCaptionPlaces[k], caption);
        }
    // Comes last so that its overlap check sees everything written above.
    PutPartAds(exe, game);
    return exe;
}

// The Amiga sample files: a repeating pattern, with a tone where the engine loop is cut.
std::vector<unsigned char> MakeWaveFile(std::size_t size, bool engineTone) {
    std::vector<unsigned char> bytes(size);
    // The shift by i >> 8 makes each 256-byte block start one higher than the one before, so a
    // sample cut at the wrong block can be noticed.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    if (engineTone) {
        // Eight periods of a triangle wave over the 512 bytes at 472.
        for (std::size_t i = 0; i < 512 && 472 + i < size; ++i) {
            // One period is 64 bytes: it climbs from -96 in steps of 6 to 90, then falls from 96
            // to -90. The samples are signed, so -96 is stored as 0xA0.
            const int phase = static_cast<int>(i % 64);
            const int value = phase < 32 ? -96 + phase * 6 : 96 - (phase - 32) * 6;
            bytes[472 + i] = static_cast<unsigned char>(static_cast<signed char>(value));
        }
    }
    return bytes;
}

// A picture's position in the list is its number, so each number needs an entry.
// GeneratedCarPicture is asked first, and numbers it does not supply get the plain numbered
// picture.
std::vector<unsigned char> MakeLibP(int pictures, int game, bool leaveOutTrailingZeros) {
    std::vector<LibraryPicture> list;
    for (int id = 0; id < pictures; ++id) {
        std::optional<LibraryPicture> car = GeneratedCarPicture(game, id);
        list.push_back(car ? std::move(*car) : NumberedPicture(id, game));
    }
    return BuildBitmapLibrary(list, leaveOutTrailingZeros);
}

GameDisks MakeGameDisks(const GameFolderOptions& options) {
    // Numbers 0 to 280 must exist; 280 is the sheet the decals are cut from.
    if (options.pictures < 281)
        throw std::runtime_error("generated game folder: lib.p needs at least 281 pictures");
    const bool game2 = options.game == 2;
    // Hands the caller's patch its own copy of the bytes under the file's name on the disk, so a
    // test can damage or change a single file. Without a patch the bytes pass through unchanged.
    auto patched = [&options](const std::string& name, std::vector<unsigned char> bytes) {
        if (options.patch)
            options.patch(name, bytes);
        return bytes;
    };
    AdfWriter disk1(AdfFormat::kFfs, false, game2 ? "VL2_1" : "VL1_1");
    disk1.AddFile("Vorlance", patched("Vorlance", MakeAmigaExecutable(options.game)));
    disk1.AddFile("libstart.p", patched("libstart.p", MakeLibStart(options.game)));
    disk1.AddFile("vll0.wave", patched("vll0.wave", MakeWaveFile(40000, true)));
    disk1.AddFile("vll1.wave", patched("vll1.wave", MakeWaveFile(2500, false)));
    // The music of the Amiga disks; its sample banks are the two wave files above.
    for (const auto& [name, bytes] :
         {std::pair{std::string("mvl.note"), MakeAmigaNoteFile()},
          std::pair{std::string("vll.ins"), MakeAmigaInstrumentFile(options.game)},
          std::pair{std::string("vll.env"), MakeAmigaEnvelopeFile()}})
        if (std::find(options.leaveOut.begin(), options.leaveOut.end(), name) == options.leaveOut.end())
            disk1.AddFile(name, patched(name, bytes));
    if (game2)
        disk1.AddFile("VL2_end", patched("VL2_end", MakeVl2EndScript()));
    // The second disk has the picture library and the game data. The data file's name is spelled
    // differently in the two games, and a patch must use the same spelling to match it.
    AdfWriter disk2(AdfFormat::kFfs, false, game2 ? "VL2_2" : "VL1_2");
    disk2.AddFile("lib.p", patched("lib.p", MakeLibP(options.pictures, options.game,
                                                     options.libPWithoutTrailingZeros)));
    disk2.AddFile(game2 ? "VL2_data" : "VL_Data",
                  patched(game2 ? "VL2_data" : "VL_Data", MakeAmigaGameData(options.game)));
    return {disk1.Build(), disk2.Build()};
}

// Loose images are written as they are; otherwise both are moved into one zip, after which disks
// no longer holds them. The same switch is passed on for the DOS files.
void WriteGameFolder(const std::filesystem::path& folder, const GameFolderOptions& options) {
    MakeFolder(folder);
    GameDisks disks = MakeGameDisks(options);
    if (options.looseImages) {
        WriteWholeFile(folder / DiskImageName(options.game, 1), disks.disk1);
        WriteWholeFile(folder / DiskImageName(options.game, 2), disks.disk2);
    } else {
        ZipWriter()
            .Add(DiskImageName(options.game, 1), std::move(disks.disk1))
            .Add(DiskImageName(options.game, 2), std::move(disks.disk2))
            .WriteTo(folder / AmigaZipName(options.game));
    }
    if (options.dos)
        WriteDosFiles(folder, options.game, options.looseImages);
}

// Repeats the choices of WriteGameFolder without writing anything, so a change to the files
// written there needs the same change here. Game 2 zipped and without DOS files gives just
// "vl2amiga.zip".
std::vector<std::string> GameFolderFileNames(const GameFolderOptions& options) {
    std::vector<std::string> names;
    if (options.looseImages)
        names = {DiskImageName(options.game, 1), DiskImageName(options.game, 2)};
    else
        names = {AmigaZipName(options.game)};
    if (options.dos)
        for (std::string& name : DosFileNames(options.game, options.looseImages))
            names.push_back(std::move(name));
    return names;
}

} // namespace testsupport
