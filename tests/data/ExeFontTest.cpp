/*
 * Builds small font tables in zeroed Amiga and DOS executables, loads them and measures or draws
 * text with the result. The Amiga font is a shared one-bit strip plus tables of columns, ink
 * widths and cell widths, while the DOS font keeps a width and eight row bytes together for each
 * glyph. A font that loads must be freed by the test, and an executable too short for its tables
 * gives null.
 */
#include "data/ExeFont.h"
#include "gfx/SFont/SFont.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The strip is 8 rows of 52 bytes, 416 pixels across, and ends where the glyph table begins:
// 169376 + 416 = 169792.
constexpr std::size_t kStrip = 169376;
constexpr std::size_t kGlyphs = 169792;
constexpr std::size_t kCells = 170160;

// High byte first, the order of the Amiga's processor.
void Put16(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

// Ink of `text` written at (0, 0), one string per row: '#' ink, '.' none.
std::vector<std::string> Render(const SFont_Font* font, const char* text, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // Clears to transparent, so that a pixel the font leaves alone has alpha 0 and reads as '.'.
    SDL_FillRect(s, nullptr, 0);
    SFont_Write(s, font, 0, 0, text);
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x)
            row += (static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x] >> 24) >= 128 ? '#' : '.';
        rows.push_back(row);
    }
    SDL_FreeSurface(s);
    return rows;
}

// Every glyph one pixel wide in a two-pixel cell at strip column 0, which is blank...
std::vector<unsigned char> AmigaExe(std::size_t size, std::size_t base = 0) {
    std::vector<unsigned char> exe(size, 0);
    // Entry j belongs to character 32 + j, from '!' at 1 to 'z' at 90; entry 0 stays zero.
    for (std::size_t j = 1; j <= 90; ++j) {
        Put16(exe, base + kGlyphs + 4 * j, 0);
        Put16(exe, base + kGlyphs + 4 * j + 2, 1);
        Put16(exe, base + kCells + 2 * j, 2);
    }
    return exe;
}

TEST(ExeFont, AmigaGlyphDecodesToItsPixels) {
    std::vector<unsigned char> exe = AmigaExe(170342);
    // ...but 'A' (glyph 32): a 3-pixel box at strip column 9, in a 4-pixel cell.
    const std::size_t a = 'A' - 33 + 1;
    Put16(exe, kGlyphs + 4 * a, 9);
    Put16(exe, kGlyphs + 4 * a + 2, 3);
    Put16(exe, kCells + 2 * a, 4);
    // The lone pixel in the last row shows that all eight rows are read.
    const unsigned char rows[8] = {0b111, 0b101, 0b101, 0b111, 0, 0, 0, 0b010};
    for (std::size_t y = 0; y < 8; ++y) {
        // Columns 9..11 sit in byte 1, bits 6..4.
        exe[kStrip + y * 52 + 1] = static_cast<unsigned char>(rows[y] << 4);
    }
    SFont_Font* font = LoadAmigaExeFont(exe, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(SFont_TextHeight(font), 8);
    // Text advances by the cell width, 2 x 4 = 8, not by the 3 pixels of ink.
    EXPECT_EQ(SFont_TextWidth(font, "AA"), 8);
    const auto ink = Render(font, "A", 4, 8);
    const std::vector<std::string> want{"###.", "#.#.", "#.#.", "###.", "....", "....", "....", ".#.."};
    EXPECT_EQ(ink, want);
    SFont_FreeFont(font);
}

TEST(ExeFont, AmigaExecutableMustHoldTheFont) {
    // 170342 is the smallest size that fits: the last cell width starts at 170160 + 2 x 90 =
    // 170340 and takes two bytes.
    std::vector<unsigned char> shortGame1 = AmigaExe(170342);
    shortGame1.pop_back();
    EXPECT_EQ(LoadAmigaExeFont(shortGame1, false), nullptr);
    std::vector<unsigned char> shortGame2 = AmigaExe(170342 + 77212, 77212);
    shortGame2.pop_back();
    EXPECT_EQ(LoadAmigaExeFont(shortGame2, true), nullptr);
    SFont_Font* game2 = LoadAmigaExeFont(AmigaExe(170342 + 77212, 77212), true);
    EXPECT_NE(game2, nullptr);
    SFont_FreeFont(game2);
}

TEST(ExeFont, DamagedGlyphTableStaysInside) {
    std::vector<unsigned char> exe = AmigaExe(170342);
    // Columns lie far beyond the 416-pixel strip, widths are the largest possible, and cell widths
    // alternate between 0 and 0xFFFF.
    for (std::size_t j = 1; j <= 90; ++j) {
        Put16(exe, kGlyphs + 4 * j, 0xFFF0 - static_cast<unsigned>(j));
        Put16(exe, kGlyphs + 4 * j + 2, 0xFFFF);
        Put16(exe, kCells + 2 * j, j % 2 ? 0 : 0xFFFF);
    }
    // 'A' starts inside the strip but claims to run far past it.
    Put16(exe, kGlyphs + 4 * 33, 410);
    SFont_Font* font = LoadAmigaExeFont(exe, false);
    // Either a null or a font is accepted. Drawing matters because it makes use of whatever
    // columns and widths were kept.
    if (font) {
        Render(font, "ABC xyz!", 64, 8);
        SFont_FreeFont(font);
    }
}

// An unpacked DOS executable: a 32-byte header, then the font block at segment 0.
std::vector<unsigned char> DosExe(unsigned spaceWidth, unsigned width) {
    // 819 bytes are 91 records of 9: a width, then eight rows. Record 0 is the space, of which
    // only the width is set.
    std::vector<unsigned char> exe(32 + 819, 0);
    exe[0] = 'M';
    exe[1] = 'Z';
    exe[8] = 2; // header paragraphs
    exe[32] = static_cast<unsigned char>(spaceWidth);
    for (std::size_t j = 1; j <= 90; ++j) {
        exe[32 + 9 * j] = static_cast<unsigned char>(width);
        for (std::size_t y = 0; y < 8; ++y)
            exe[32 + 9 * j + 1 + y] = 0xFF;
    }
    return exe;
}

TEST(ExeFont, DosGlyphWidthsAndSpace) {
    SFont_Font* font = LoadDosExeFont(DosExe(4, 12), 0, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(SFont_TextWidth(font, " "), 4);
    EXPECT_EQ(SFont_TextWidth(font, "A"), 12);
    const auto ink = Render(font, "A", 12, 8);
    EXPECT_EQ(ink[3], "########....") << "an 8-pixel glyph in a 12-pixel cell";
    SFont_FreeFont(font);

    // The block at (0, 0) ends on the file's last byte, so a later start leaves it short.
    EXPECT_EQ(LoadDosExeFont(DosExe(4, 8), 0, 1), nullptr) << "block runs past the end";
    std::vector<unsigned char> tiny(8, 0);
    EXPECT_EQ(LoadDosExeFont(tiny, 0, 0), nullptr);
}

} // namespace
