#pragma once
// The games' own 8-pixel fonts, read from their executables.
#include <cstdint>
#include <span>

struct SFont_Font;

// The Amiga executable's font (game 2 keeps it 77212 bytes further on); null when the
// executable is too short or the glyphs do not make a font. The caller owns the font.
SFont_Font* LoadAmigaExeFont(std::span<const unsigned char> exe, bool game2);

// The font block at segment:offset of an unpacked DOS executable; null when the block is
// not there. The caller owns the font.
SFont_Font* LoadDosExeFont(std::span<const unsigned char> exe, uint32_t segment, uint32_t offset);
