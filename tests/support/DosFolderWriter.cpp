/*
 * Generates the DOS data files of both games in memory and writes them to a folder, loose or in
 * one zip. MakeDosFiles gathers them: MakeDosLibrary gives each numbered picture a size and draws
 * its id on a plain ground, while MakeDosExecutable lays the font, cockpit tables, shapes and
 * speaker data into a body and packs it. WriteSeFiles makes a smaller set with the same library
 * builder. The cockpit lookups answer from the tables the files are built from, so a change to a
 * table reaches both.
 */
#include "DosFolderWriter.h"

#include "AdlibWriter.h"
#include "DosSceneryWriter.h"
#include "ExepackWriter.h"
#include "GameFolderWriter.h"
#include "LibraryWriter.h"
#include "PcSpeakerExeWriter.h"
#include "WholeFile.h"
#include "ZipWriter.h"

#include "gfx/EmbeddedImages.h"
#include "gfx/SFont/SFont.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace testsupport {
namespace {

// One glyph for each character from 33 (an exclamation mark) to 122 (a small z).
constexpr int kGlyphs = 90;
// Nine bytes for the space record and nine for each of the 90 glyphs: 9 x 91 = 819.
constexpr std::size_t kFontBlockSize = 819;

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

// Fills the picture with the id's ground colour, then paints the can block, then the id in colour
// 15, so the digits lie over the can. The can block is not clipped and must lie inside the
// picture.
DosLibraryPicture NumberedDosPicture(int id, int width = 32, int height = 16,
                                     const GeneratedBlock* can = nullptr,
                                     int canIndex = kGeneratedDosPaintCanIndex) {
    std::vector<uint8_t> indices(static_cast<std::size_t>(width) * height,
                                 static_cast<uint8_t>(DosGroundIndex(id)));
    if (can)
        for (int y = can->y; y < can->y + can->h; ++y)
            for (int x = can->x; x < can->x + can->w; ++x)
                indices[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(canIndex);
    const std::string number = std::to_string(id);
    // Digit d starts at x = 2 + 4d, three columns and a gap. Pixels past the edge are dropped,
    // since they would land in the next row or beyond the buffer: in an 8-wide picture the second
    // digit, at columns 6 to 8, loses its last column.
    for (std::size_t d = 0; d < number.size(); ++d) {
        const auto& glyph = kDigits[static_cast<std::size_t>(number[d] - '0')];
        // In a row value 4 is the left pixel, 2 the middle and 1 the right, so a 5 sets the two
        // outer ones.
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if ((glyph[static_cast<std::size_t>(gy)] & (4 >> gx)) && 2 + gy < height &&
                    2 + static_cast<int>(d) * 4 + gx < width)
                    indices[static_cast<std::size_t>(2 + gy) * width + 2 + d * 4 +
                            static_cast<std::size_t>(gx)] = 15;
    }
    return DosPictureFromIndices(width, height, 0, indices);
}

// The cursor strip: one 16-row cell per cursor, an arrow of colour 4 on transparent colour 0.
DosLibraryPicture CursorStrip(int game) {
    const int width = game == 2 ? 16 : 24;
    const int cells = game == 2 ? 3 : 4;
    // The cells are stacked downwards and cell c uses colour 4 + c, so game 1's four cells have
    // colours 4 to 7. Row y of a cell has its first y + 1 pixels set.
    std::vector<uint8_t> indices(static_cast<std::size_t>(width) * 16 * cells, 0);
    for (int c = 0; c < cells; ++c)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x <= std::min(y, width - 1); ++x)
                indices[static_cast<std::size_t>(c * 16 + y) * width + x] = static_cast<uint8_t>(4 + c);
    return DosPictureFromIndices(width, 16 * cells, 1, indices);
}

// The font block: the space width, then per glyph its cell width and eight rows of bits,
// drawn from the program's own debug font.
std::vector<unsigned char> DosFontBlock() {
    SDL_Surface* picture = LoadEmbeddedImage(EmbeddedImage::DebugFont);
    SFont_Font* font = SFont_InitFont(picture);
    if (!font)
        throw std::runtime_error("generated DOS executable: the debug font does not load");
    std::vector<unsigned char> block(kFontBlockSize, 0);
    // The first nine-byte record uses only this byte; the other eight stay 0.
    block[0] = kGeneratedDosFontSpace;
    for (int j = 0; j < kGlyphs; ++j) {
        const char text[2] = {static_cast<char>(33 + j), 0};
        // Each character is drawn alone on a transparent cell, and its shape is then read back
        // from the alpha channel.
        SDL_Surface* cell = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(cell, nullptr, 0);
        SFont_Write(cell, font, 0, 0, text);
        // In ARGB8888 the top byte is alpha, and half opaque or more counts as ink. The pitch is
        // in bytes, hence the division by 4.
        auto opaque = [&](int x, int y) {
            return (static_cast<const Uint32*>(cell->pixels)[y * cell->pitch / 4 + x] >> 24) >= 128;
        };
        // The bounds start crossed over, so a cell without ink leaves right below left, which
        // marks a blank glyph below.
        int left = 16;
        int right = -1;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 8; ++y)
                if (opaque(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Ink in columns 2 to 6 gives width 5 and a stored width of 6, one column more for
        // spacing. Glyphs wider than 7 lose their right-hand columns, and a blank one is stored as
        // 2 with empty rows.
        const int width = right < left ? 1 : std::min(right - left + 1, 7);
        // Record 0 belongs to the space, so glyph j goes into record j + 1.
        unsigned char* record = block.data() + 9 * (j + 1);
        record[0] = static_cast<unsigned char>(width + 1);
        for (int y = 0; y < 8 && right >= left; ++y)
            for (int x = 0; x < width; ++x)
                if (opaque(left + x, y))
                    record[1 + y] |= static_cast<unsigned char>(0x80 >> x);
        SDL_FreeSurface(cell);
    }
    SFont_FreeFont(font);
    return block;
}

// The id is 1000 times the library's index plus the picture's number: 1069 is picture 69 of LIB2
// and 2011 is picture 11 of LIB3.
struct PictureSize {
    int id;
    int width;
    int height;
};

// The cockpit's pictures at the sizes of what they cover: dashboard strips, wheels, pillar,
// clock, shifter plates and knobs, the crash views.
constexpr PictureSize kGame1CockpitPictures[] = {
    {1000, 184, 26},  {1001, 184, 26}, {1002, 184, 26}, {1006, 16, 82},   {1007, 144, 8},
    {1014, 320, 190}, {1240, 48, 32},  {1245, 48, 64},  {1246, 48, 64},   {1247, 48, 64},
    {1248, 16, 16},   {1249, 16, 16},  {1250, 16, 16},  {1259, 320, 108}, {1260, 320, 72},
};
// Game 1's engine bay in LIB2: the bay and tuning backdrops (69, 71), the strobe and knob sheet
// (75), the screw out, half out and tight (87-89), the button bar (222), and the pictures that
// stand in for lib.p's engines (76-78), manifolds (79-83, 104), carburettors (84-86) and wire
// (94 detached, short; 95 attached, taller).
constexpr PictureSize kGame1BayPictures[] = {
    {1069, 200, 143}, {1071, 200, 175}, {1075, 56, 94},  {1087, 8, 10},   {1088, 8, 12},   {1089, 8, 14},
    {1222, 200, 36},  {1076, 96, 72},   {1077, 104, 72}, {1078, 112, 80}, {1079, 104, 18}, {1080, 80, 16},
    {1081, 88, 16},   {1082, 88, 16},   {1083, 96, 18},  {1104, 96, 18},  {1084, 24, 18},  {1085, 24, 20},
    {1086, 32, 22},   {1094, 32, 10},   {1095, 24, 20}};
// Game 2's engine bay in LIB2: the bay backdrop and toolbar (54, 147), the running engine,
// its two animation sheets and the plug without and with the wire (56, 60, 76, 74, 75), the
// bolt (186), and the engines (61-63), manifolds (64-68, 82, 196, 197, 208, 210) and
// carburettors (69-71) at the heights their places are measured from.
constexpr int kDosBayPaintIndex = 7;
// MakeDosLibrary searches this table itself; GeneratedDosPictureSize does not look in it.
constexpr PictureSize kGame2BayPictures[] = {
    {1054, 200, 190}, {1147, 72, 190}, {1056, 152, 123}, {1060, 64, 45},   {1076, 32, 33},   {1074, 16, 24},
    {1075, 16, 24},   {1186, 8, 12},   {1061, 120, 109}, {1062, 128, 112}, {1063, 136, 123}, {1064, 104, 30},
    {1065, 104, 30},  {1066, 104, 34}, {1067, 104, 33},  {1068, 104, 34},  {1082, 104, 35},  {1196, 112, 56},
    {1197, 112, 50},  {1208, 112, 67}, {1210, 112, 52},  {1069, 40, 30},   {1070, 40, 37},   {1071, 48, 43}};
// These ids all lie in LIB3, whose 78 pictures end at 2077, the last id here.
constexpr PictureSize kGame2CockpitPictures[] = {
    {2003, 16, 82},  {2005, 80, 27},  {2011, 320, 100}, {2012, 320, 100}, {2013, 320, 18},  {2014, 176, 10},
    {2015, 176, 10}, {2016, 176, 10}, {2017, 48, 48},   {2018, 48, 48},   {2019, 320, 100}, {2020, 48, 48},
    {2021, 184, 30}, {2022, 16, 16},  {2023, 184, 30},  {2024, 184, 30},  {2025, 24, 24},   {2026, 16, 16},
    {2027, 16, 16},  {2048, 192, 10}, {2059, 24, 24},   {2060, 24, 24},   {2064, 320, 108}, {2065, 192, 10},
    {2066, 320, 72}, {2072, 184, 30}, {2073, 184, 30},  {2074, 184, 30},  {2075, 184, 30},  {2076, 184, 30},
    {2077, 184, 30},
};

// Dashboards by interior style; wheels straight, left, right by style; hood and clock as
// (picture, x, y) by style.
constexpr int kCockpitWords[30] = {2011, 2019, 2012, 2073, 2072, 2074, 2021, 2024, 2023, 2077,
                                   2076, 2075, 2014, 72,   90,   2015, 72,   88,   2016, 72,
                                   92,   2059, 114,  37,   2025, 208,  34,   2060, 191,  28};

// Each row gives the number of knob positions, the plate picture, the knob picture and the offset
// of its knob table. The tables adjoin at two bytes a position, 910 + 2 x 2 = 914 and 914 + 4 x 2
// = 922, so a change in positions moves the later offsets.
constexpr GeneratedDosShifterRow kShifterRows[2][3] = {
    {{2, 1245, 1248, 910}, {4, 1246, 1249, 914}, {5, 1247, 1250, 922}},
    {{2, 2017, 2022, 7410}, {4, 2018, 2026, 7414}, {5, 2020, 2027, 7422}},
};
// Knob offsets: neutral in the middle, the gears at the corners of the plate.
constexpr int kKnobs[2][3][5][2] = {
    {{{16, 8}, {16, 40}},
     {{16, 24}, {4, 8}, {4, 40}, {28, 8}},
     {{16, 24}, {4, 8}, {4, 40}, {28, 8}, {28, 40}}},
    {{{16, 4}, {16, 28}},
     {{16, 16}, {4, 4}, {4, 28}, {28, 4}},
     {{16, 16}, {4, 4}, {4, 28}, {28, 4}, {28, 28}}},
};

// Writes the low byte first, as the 8086 stores words: 1245 (0x04DD) becomes DD 04. The body must
// already reach at + 1, since nothing here makes it grow.
void PutWord(std::vector<unsigned char>& body, std::size_t at, int value) {
    body[at] = static_cast<unsigned char>(value & 0xFF);
    body[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// The marker block, the shifter block with its knob tables and game 2's cockpit words.
void PutCockpitBlocks(std::vector<unsigned char>& body, int game) {
    const int g = game == 2 ? 1 : 0;
    // Real-mode segments count 16-byte paragraphs; the block offsets below are taken from this
    // base.
    const std::size_t segment = std::size_t{kDosCockpitSegment[g]} * 16;
    // There are 49 byte pairs with steering -24 first, so s = 0 lands 48 bytes in. The x values
    // run from 124 to 220 and fit a byte.
    for (int s = -24; s <= 24; ++s) {
        const auto [x, y] = GeneratedDosMarker(s);
        const std::size_t at = segment + kDosMarkerOffset[g] + 2 * static_cast<std::size_t>(s + 24);
        body[at] = static_cast<unsigned char>(x);
        body[at + 1] = static_cast<unsigned char>(y);
    }
    for (int row = 0; row < 3; ++row) {
        const GeneratedDosShifterRow& r = kShifterRows[g][row];
        // A row takes ten bytes: words at 0, 2, 4 and 8, with bytes 6 and 7 left untouched.
        const std::size_t at = segment + kDosShifterOffset[g] + 10 * static_cast<std::size_t>(row);
        PutWord(body, at, r.positions);
        PutWord(body, at + 2, r.plate);
        PutWord(body, at + 4, r.knob);
        PutWord(body, at + 8, static_cast<int>(r.tableOffset));
        for (int p = 0; p < r.positions; ++p) {
            // The table offset counts from the segment, not from the row that names it.
            const std::size_t knob = segment + r.tableOffset + 2 * static_cast<std::size_t>(p);
            body[knob] = static_cast<unsigned char>(static_cast<int8_t>(kKnobs[g][row][p][0]));
            body[knob + 1] = static_cast<unsigned char>(static_cast<int8_t>(kKnobs[g][row][p][1]));
        }
    }
    if (game == 2)
        for (int i = 0; i < 30; ++i)
            PutWord(body, segment + kDosCockpitWordsOffset + 2 * static_cast<std::size_t>(i),
                    kCockpitWords[i]);
}

// The end of the last cockpit block of the game's executable.
std::size_t CockpitBlocksEnd(int game) {
    // MakeDosExecutable sizes the body by this result, so it has to follow the tables. Game 2 ends
    // with its 30 words (60 bytes), game 1 with the five-position knob table, at 922 + 10 = 932
    // bytes into the segment.
    const int g = game == 2 ? 1 : 0;
    const std::size_t segment = std::size_t{kDosCockpitSegment[g]} * 16;
    return game == 2 ? segment + kDosCockpitWordsOffset + 60 : segment + kShifterRows[0][2].tableOffset + 10;
}

void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    // Names such as VLSE/LIB2 carry a folder, which has to exist before the file is written.
    MakeFolder(path.parent_path());
    WriteWholeFile(path, bytes);
}

} // namespace

// Gives 1 to 13, so the ground never takes the cursor strip's clear colour 0 or the digits' 15.
// Ids 13 apart share a colour; id 1069 gets 1 + 3 = 4.
int DosGroundIndex(int id) {
    return 1 + id % 13;
}

// The frame must be 0 to 2, as it is not clamped. Game 2's first frame is picture 21, not 20.
int GeneratedDosJackPicture(int game, int frame) {
    static constexpr int kPictures[2][3] = {{34, 35, 36}, {21, 20, 22}};
    return kPictures[game == 2 ? 1 : 0][frame];
}

// Both games share these heights, and here too the frame must be 0 to 2.
int GeneratedDosJackHeight(int frame) {
    static constexpr int kHeights[3] = {20, 24, 29};
    return kHeights[frame];
}

// The game's own tables are searched first. An id in none of them goes to DosRacePictureSize, and
// stays 32 x 16 if that leaves the defaults alone.
std::pair<int, int> GeneratedDosPictureSize(int game, int id) {
    if (game == 2) {
        for (const PictureSize& p : kGame2CockpitPictures)
            if (p.id == id)
                return {p.width, p.height};
    } else {
        for (const PictureSize& p : kGame1CockpitPictures)
            if (p.id == id)
                return {p.width, p.height};
        for (const PictureSize& p : kGame1BayPictures)
            if (p.id == id)
                return {p.width, p.height};
    }
    int width = 32, height = 16;
    DosRacePictureSize(game, id, width, height);
    return {width, height};
}

// Steering beyond 24 either way stays at the end mark. The mark moves 2 pixels sideways a step and
// drops by half the distance from the middle, rounded down: -10 gives (152, 71) and 3 gives (178,
// 67).
std::pair<int, int> GeneratedDosMarker(int steering) {
    const int s = std::clamp(steering, -24, 24);
    return {172 + 2 * s, 66 + (s < 0 ? -s : s) / 2};
}

// An index outside 0 to 29 gives 0 instead of reading past the table.
int GeneratedDosCockpitWord(int i) {
    return i >= 0 && i < 30 ? kCockpitWords[i] : 0;
}

// A row out of range takes the nearest one, and any game but 2 reads game 1's rows.
GeneratedDosShifterRow GeneratedDosShifter(int game, int row) {
    return kShifterRows[game == 2 ? 1 : 0][std::clamp(row, 0, 2)];
}

// The position is held to the row's own count, because kKnobs pads its shorter rows to five with
// zeros. Row 0 has two positions, so position 4 becomes 1.
std::pair<int, int> GeneratedDosKnobOffset(int game, int row, int position) {
    const int g = game == 2 ? 1 : 0;
    const int r = std::clamp(row, 0, 2);
    const int p = std::clamp(position, 0, kShifterRows[g][r].positions - 1);
    return {kKnobs[g][r][p][0], kKnobs[g][r][p][1]};
}

// The diner's sheets in LIB2: game 1's window figure (225) and pedestrians (141, 142), game 2's
// pedestrians (113 in rows of six, 114 in rows of ten).
namespace {
// Leaves width and height as they were when the id is not listed, so MakeDosLibrary can ignore the
// result. Game 2 has two sheets, and the second is repeated to fill the third place.
bool GeneratedDinerDosPictureSize(int game, int id, int& width, int& height) {
    constexpr PictureSize kSizes[2][3] = {{{1225, 280, 100}, {1141, 192, 104}, {1142, 192, 104}},
                                          {{1113, 192, 104}, {1114, 320, 104}, {1114, 320, 104}}};
    for (const PictureSize& p : kSizes[game == 2 ? 1 : 0])
        if (p.id == id) {
            width = p.width;
            height = p.height;
            return true;
        }
    return false;
}
} // namespace

// Here n is the number within LIB1, and an unlisted one gets 32 x 16. Picture 1 is not listed
// because MakeDosLibrary puts the cursor strip there.
std::pair<int, int> GeneratedLib1PictureSize(int game, int n) {
    struct Size {
        int game, n, w, h;
    };
    // The intro's three pictures (2, 0, 3 in the order shown), game 1's hall background and its
    // ending's walk, finale and title pictures.
    constexpr Size kSizes[] = {{1, 0, 240, 120}, {1, 2, 320, 200}, {1, 3, 320, 200}, {2, 0, 240, 120},
                               {2, 2, 320, 200}, {2, 3, 320, 200}, {1, 4, 320, 200}, {1, 5, 200, 200},
                               {1, 6, 272, 200}, {1, 8, 304, 180}};
    for (const Size& s : kSizes)
        if (s.game == game && s.n == n)
            return {s.w, s.h};
    return {32, 16};
}

// Makes the pictures in number order, 0 to count - 1. The size rules run one after another and a
// later match overwrites an earlier one, so their order counts.
std::vector<unsigned char> MakeDosLibrary(int game, int library, int count, bool cockpitSizes,
                                          bool withGarage) {
    std::vector<DosLibraryPicture> pictures;
    for (int n = 0; n < count; ++n) {
        const int id = library * 1000 + n;
        auto [width, height] = cockpitSizes   ? GeneratedDosPictureSize(game, id)
                               : library == 0 ? GeneratedLib1PictureSize(game, n)
                                              : std::pair{32, 16};
        if (library == 1)
            GeneratedDinerDosPictureSize(game, id, width, height);
        // The bay's pictures take the car's paint on their lower half (colour 7, the ramp's
        // shade 2 in a painted picture).
        bool bayPicture = false;
        // MakeDosFiles builds game 2's LIB2 without cockpitSizes, so the bay sizes are applied
        // here. Only these pictures get the paint; game 1's bay pictures keep a plain ground.
        if (game == 2 && library == 1)
            for (const PictureSize& p : kGame2BayPictures)
                if (p.id == id) {
                    width = p.width;
                    height = p.height;
                    bayPicture = true;
                }
        // Only the height changes for a jack frame; the width stays as the rules above left it.
        for (int frame = 0; frame < 3; ++frame)
            if (library == 1 && n == GeneratedDosJackPicture(game, frame))
                height = GeneratedDosJackHeight(frame);
        // Game 2's ending: background, title, sprites A and sprites B.
        if (game == 2 && library == 1)
            for (const auto& [picture, w, h] : {std::tuple{211, 320, 200}, std::tuple{83, 304, 160},
                                                std::tuple{181, 160, 64}, std::tuple{195, 320, 200}})
                if (n == picture) {
                    width = w;
                    height = h;
                }
        // The calendar pictures and the day mark stand in for game 1's 320, 319 and 279.
        const int calendar[2][3] = {{219, 221, 220}, {144, 146, 145}};
        // Columns 0, 1 and 2 stand for 320, 319 and 279, so game 2's picture 145 takes the size of
        // 279.
        for (int i = 0; i < 3; ++i)
            if (library == 1 && n == calendar[game == 2 ? 1 : 0][i])
                GeneratedCalendarPictureSize(i == 0 ? 320 : i == 1 ? 319 : 279, width, height);
        // The transmission view's backdrop, gearboxes and screw strip stand in for game 1's
        // lib.p 281-286.
        const int transmission[2][6] = {{70, 102, 100, 99, 101, 103}, {55, 80, 78, 77, 79, 81}};
        // Columns 0 to 4 take the sizes of 281 to 285: game 2's picture 78, in column 2, is sized
        // as 283. The last column is the screw strip, sized directly.
        for (int i = 0; i < 6; ++i)
            if (library == 1 && n == transmission[game == 2 ? 1 : 0][i]) {
                if (i < 5)
                    GeneratedTransmissionPictureSize(281 + i, width, height);
                else
                    width = 80, height = 6;
            }
        // Game 2's lift and under-car pictures stand in for lib.p 264-272.
        if (game == 2 && library == 1 && n >= 198 && n <= 206)
            GeneratedUnderCarPictureSize(n + 66, width, height);
        const int g = game == 2 ? 1 : 0;
        // The garage is settled after the other sizes so that its 320 x 190 wins, and the can is
        // then drawn on it unclipped.
        const bool garage = withGarage && library == 1 && n == kGeneratedDosGaragePicture[g];
        if (garage) {
            width = 320;
            height = 190;
        }
        // The subtraction keeps an odd row in the painted half: a height of 123 is painted from
        // row 61 for 62 rows.
        std::optional<GeneratedBlock> paint;
        if (bayPicture)
            paint = GeneratedBlock{0, height / 2, width, height - height / 2};
        // Picture 1 of LIB1 is the cursor strip, whatever size was worked out for it. The pointer
        // into paint is read only during the call.
        pictures.push_back(
            library == 0 && n == 1 ? CursorStrip(game)
            : paint                ? NumberedDosPicture(id, width, height, &*paint, kDosBayPaintIndex)
                    : NumberedDosPicture(id, width, height, garage ? &kGeneratedDosPaintCan[g] : nullptr));
    }
    return BuildDosBitmapLibrary(pictures, game == 2);
}

std::vector<unsigned char> MakeDosExecutable(int game) {
    const int g = game == 2 ? 1 : 0;
    const std::size_t at = std::size_t{kDosFontSegment[g]} * 16 + kDosFontOffset[g];
    exepack::MzExe exe;
    // The unit is a 16-byte paragraph, so 0x100 asks for at least 4096 bytes beyond the loaded
    // image.
    exe.e_minalloc = 0x100;
    exe.e_maxalloc = 0xFFFF;
    exe.e_ss = 0x2000;
    exe.e_sp = 0x400;
    const std::size_t shapesEnd = game == 2 ? kGame2ShapeDirectoryAt + 208 : Game1DosShapesEnd();
    // The length is fixed before the blocks go in, because PutWord and std::copy cannot extend the
    // body. It reaches the furthest of these ends plus 64 spare bytes.
    exe.body.assign(
        std::max({at + kFontBlockSize, CockpitBlocksEnd(game), kDosHallPaletteAt + 16, shapesEnd}) + 64, 0);
    // A little code-like noise at the start so the packer copies as well as fills.
    for (std::size_t i = 0; i < 512; ++i)
        exe.body[i] = static_cast<unsigned char>((i * 37 + 11) & 0xFF);
    // The blocks follow the noise, which would otherwise overwrite whatever lay in the first 512
    // bytes.
    const std::vector<unsigned char> font = DosFontBlock();
    std::copy(font.begin(), font.end(), exe.body.begin() + static_cast<std::ptrdiff_t>(at));
    PutCockpitBlocks(exe.body, game);
    if (game == 2)
        PutVl2ShapeDirectory(exe.body);
    else
        PutGame1DosShapes(exe.body);
    if (game == 2)
        PutVl2PcSpeakerData(exe.body, GeneratedVl2Tracks());
    else
        PutVl1PcSpeakerData(exe.body, GeneratedVl1Segments());
    if (game != 2) {
        std::copy(std::begin(kGeneratedDosHallPalette), std::end(kGeneratedDosHallPalette),
                  exe.body.begin() + static_cast<std::ptrdiff_t>(kDosHallPaletteAt));
        // Inside the pairs the arrays decay to pointers, so the length of 16 has to be written
        // out. The name at hides the font's position here.
        for (const auto& [at, colours] : {std::pair{kDosIntroPaletteAt, kGeneratedDosIntroPalette},
                                          std::pair{kDosIntroLastPaletteAt, kGeneratedDosIntroLastPalette}})
            std::copy(colours, colours + 16, exe.body.begin() + static_cast<std::ptrdiff_t>(at));
    }
    exe.relocations = {{0, 0x10}, {0x1000, 0x20}};
    return PackExe(exe);
}

std::vector<NamedFile> MakeDosFiles(int game) {
    std::vector<NamedFile> files;
    // The counts must reach the highest picture given a size: 212 covers 211 and 78 covers 77.
    // Cockpit sizes are asked for where the cockpit ids lie, in LIB3 for game 2 and in LIB2 for
    // game 1.
    if (game == 2) {
        files.push_back({"LIB1", MakeDosLibrary(2, 0, 4)});
        files.push_back({"LIB2", MakeDosLibrary(2, 1, 212, false, true)});
        files.push_back({"LIB3", MakeDosLibrary(2, 2, 78, true)});
        files.push_back({"VL2_DATA", MakeVl2Data()});
        files.push_back({"VL2_SHP", MakeVl2Shapes()});
        files.push_back({"MVL.SND", MakeAdlibBank(GeneratedAdlibPatches())});
        for (auto& song : GeneratedAdlibSongs())
            files.push_back(std::move(song));
    } else {
        files.push_back({"LIB1", MakeDosLibrary(1, 0, 9)});
        files.push_back({"LIB2", MakeDosLibrary(1, 1, 268, true, true)});
        files.push_back({"HOT_DATA", std::vector<unsigned char>(4096, 0)});
    }
    files.push_back({"VL.EXE", MakeDosExecutable(game)});
    return files;
}

void WriteDosFiles(const std::filesystem::path& folder, int game, bool loose) {
    std::vector<NamedFile> files = MakeDosFiles(game);
    if (loose) {
        for (const auto& [name, bytes] : files)
            WriteFile(folder / name, bytes);
        return;
    }
    ZipWriter zip;
    // Game 1's archive holds its files under VL1; game 2's archive and the loose files have no
    // such folder.
    for (auto& [name, bytes] : files)
        zip.Add(game == 2 ? name : "VL1/" + name, std::move(bytes));
    zip.WriteTo(folder / DosFileNames(game, false).front());
}

std::vector<std::string> DosFileNames(int game, bool loose) {
    if (!loose)
        return {game == 2 ? "vl2pc.zip" : "vl1pc.zip"};
    // Builds the whole set just to read its names, which keeps the list in step with what
    // WriteDosFiles writes. It costs a full build and throws if the debug font does not load.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : MakeDosFiles(game))
        names.push_back(name);
    return names;
}

void WriteSeFiles(const std::filesystem::path& folder, bool loose, bool withCarData, int sprites) {
    // The sprites argument is the number of pictures in LIB2. The VLSE folder is part of each
    // name, so it appears in the zip and on disk alike.
    std::vector<NamedFile> files = {{"VLSE/LIB2", MakeDosLibrary(1, 1, sprites)}};
    if (withCarData)
        files.push_back({"VLSE/HOT_DATA", std::vector<unsigned char>(4096, 0)});
    if (loose) {
        for (const auto& [name, bytes] : files)
            WriteFile(folder / name, bytes);
        return;
    }
    ZipWriter zip;
    for (auto& [name, bytes] : files)
        zip.Add(name, std::move(bytes));
    zip.WriteTo(folder / "vlsepc.zip");
}

} // namespace testsupport
