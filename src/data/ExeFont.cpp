/*
 * Builds SFont fonts from the glyph bits inside an Amiga or DOS executable. Both loaders spread
 * the bits into a strip of one byte per pixel, fill an offset, width and cell for each glyph, and
 * pass these to SFont_InitFontDirect. A null result means the data was not there or the font could
 * not be made.
 */
#include "data/ExeFont.h"

#include "data/ByteReader.h"
#include "data/DosExeBlocks.h"
#include "data/ExeBlock.h"
#include "gfx/SFont/SFont.h"

#include <SDL.h>

#include <array>
#include <vector>

namespace {

constexpr int kGlyphs = 90; // '!' to 'z'
constexpr int kFirst = 33;
constexpr int kHeight = 8;

constexpr std::size_t kAmigaStrip = 169376;
constexpr std::size_t kAmigaGlyphTable = 169792;
constexpr std::size_t kAmigaCellTable = 170160;
// The end of the cell table, the last data read: 170160 + 2 x 91 entries.
constexpr std::size_t kAmigaNeeded = 170342;
constexpr std::size_t kAmigaStripBytesPerRow = 52;
constexpr int kAmigaStride = 416;
// Added to every Amiga position when the executable is game 2's.
constexpr std::size_t kGame2Shift = 77212;

// Ninety glyphs side by side, eight pixels each.
constexpr int kDosStride = 720;

} // namespace

SFont_Font* LoadAmigaExeFont(std::span<const unsigned char> exe, bool game2) {
    const std::size_t base = game2 ? kGame2Shift : 0;
    const std::size_t needed = base + kAmigaNeeded;
    // This one test covers every read below, which have no checks of their own.
    if (exe.size() < needed) {
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "Amiga exe too small for embedded font (have %zu, need %zu), keeping embedded font",
                    exe.size(), needed);
        return nullptr;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kAmigaStride) * kHeight, 0);
    for (std::size_t row = 0; row < kHeight; ++row)
        for (std::size_t x = 0; x < static_cast<std::size_t>(kAmigaStride); ++x) {
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of the row's second byte.
            const unsigned char byte = exe[base + kAmigaStrip + row * kAmigaStripBytesPerRow + x / 8];
            pixels[row * kAmigaStride + x] = (byte >> (7 - x % 8)) & 1;
        }
    std::array<int, kGlyphs> offsets{};
    std::array<int, kGlyphs> widths{};
    std::array<int, kGlyphs> cells{};
    for (std::size_t j = 0; j < kGlyphs; ++j) {
        // Both tables have an entry ahead of the one for '!', so glyph j uses entry j + 1.
        offsets[j] = static_cast<int>(ReadBE16(exe.data(), base + kAmigaGlyphTable + 4 * (j + 1)));
        widths[j] = static_cast<int>(ReadBE16(exe.data(), base + kAmigaGlyphTable + 4 * (j + 1) + 2));
        cells[j] = static_cast<int>(ReadBE16(exe.data(), base + kAmigaCellTable + 2 * (j + 1)));
    }
    SFont_Font* font = SFont_InitFontDirect(pixels, kAmigaStride, offsets, widths, cells, kFirst, kGlyphs,
                                            kHeight, 255, 255, 255);
    if (!font)
        SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION,
                    "SFont_InitFontDirect failed for Amiga font, keeping embedded font");
    return font;
}

SFont_Font* LoadDosExeFont(std::span<const unsigned char> exe, uint32_t segment, uint32_t offset) {
    const std::vector<unsigned char> block = ReadExeBlock(exe, segment, offset, kDosFontBlockBytes);
    if (block.size() < kDosFontBlockBytes)
        return nullptr;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kDosStride) * kHeight, 0);
    std::array<int, kGlyphs> offsets{};
    std::array<int, kGlyphs> widths{};
    std::array<int, kGlyphs> cells{};
    for (std::size_t j = 0; j < kGlyphs; ++j) {
        // A record is nine bytes: the cell width, then eight rows of pixels. Record 0 comes before
        // '!' and supplies only the space width below.
        const unsigned char* record = block.data() + 9 * (j + 1);
        offsets[j] = static_cast<int>(8 * j);
        cells[j] = record[0];
        // A row has just eight pixels, so a cell of 10 keeps its 10 but draws 8.
        widths[j] = std::min(8, static_cast<int>(record[0]));
        for (std::size_t y = 0; y < kHeight; ++y)
            for (std::size_t x = 0; x < 8; ++x)
                pixels[y * kDosStride + 8 * j + x] = (record[1 + y] >> (7 - x)) & 1;
    }
    SFont_Font* font = SFont_InitFontDirect(pixels, kDosStride, offsets, widths, cells, kFirst, kGlyphs,
                                            kHeight, 255, 255, 255);
    if (font)
        font->space_width = block[0];
    return font;
}
