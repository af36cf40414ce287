#!/usr/bin/env python3
"""Draws the pictures stored in the program: three bitmap fonts and the checkbox art.

The fonts share one hand-drawn 5x7 glyph set. Each font picture has a marker row of
magenta runs above the glyphs: a glyph is the white area between two runs. The widths
of the marker runs are chosen so that each picture comes out at the size the program
expects. Run from the repository root:  python3 tools/make_embedded_images.py
"""
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "assets" / "images"

# '!' .. '~', seven rows each, bit 4 is the leftmost column.
GLYPHS = """
04 04 04 04 04 00 04|0A 0A 0A 00 00 00 00|0A 0A 1F 0A 1F 0A 0A|04 0F 14 0E 05 1E 04
18 19 02 04 08 13 03|0C 12 14 08 15 12 0D|04 04 00 00 00 00 00|02 04 08 08 08 04 02
08 04 02 02 02 04 08|00 04 15 0E 15 04 00|00 04 04 1F 04 04 00|00 00 00 00 0C 04 08
00 00 00 1F 00 00 00|00 00 00 00 00 0C 0C|00 01 02 04 08 10 00|0E 11 13 15 19 11 0E
04 0C 04 04 04 04 0E|0E 11 01 02 04 08 1F|1F 02 04 02 01 11 0E|02 06 0A 12 1F 02 02
1F 10 1E 01 01 11 0E|06 08 10 1E 11 11 0E|1F 01 02 04 08 08 08|0E 11 11 0E 11 11 0E
0E 11 11 0F 01 02 0C|00 0C 0C 00 0C 0C 00|00 0C 0C 00 0C 04 08|02 04 08 10 08 04 02
00 00 1F 00 1F 00 00|08 04 02 01 02 04 08|0E 11 01 02 04 00 04|0E 11 01 0D 15 15 0E
0E 11 11 11 1F 11 11|1E 11 11 1E 11 11 1E|0E 11 10 10 10 11 0E|1C 12 11 11 11 12 1C
1F 10 10 1E 10 10 1F|1F 10 10 1E 10 10 10|0E 11 10 17 11 11 0F|11 11 11 1F 11 11 11
0E 04 04 04 04 04 0E|07 02 02 02 02 12 0C|11 12 14 18 14 12 11|10 10 10 10 10 10 1F
11 1B 15 15 11 11 11|11 11 19 15 13 11 11|0E 11 11 11 11 11 0E|1E 11 11 1E 10 10 10
0E 11 11 11 15 12 0D|1E 11 11 1E 14 12 11|0F 10 10 0E 01 01 1E|1F 04 04 04 04 04 04
11 11 11 11 11 11 0E|11 11 11 11 11 0A 04|11 11 11 15 15 15 0A|11 11 0A 04 0A 11 11
11 11 11 0A 04 04 04|1F 01 02 04 08 10 1F|0E 08 08 08 08 08 0E|00 10 08 04 02 01 00
0E 02 02 02 02 02 0E|04 0A 11 00 00 00 00|00 00 00 00 00 00 1F|08 04 02 00 00 00 00
00 00 0E 01 0F 11 0F|10 10 16 19 11 11 1E|00 00 0E 10 10 11 0E|01 01 0D 13 11 11 0F
00 00 0E 11 1F 10 0E|06 09 08 1C 08 08 08|00 0F 11 11 0F 01 0E|10 10 16 19 11 11 11
04 00 0C 04 04 04 0E|02 00 06 02 02 12 0C|10 10 12 14 18 14 12|0C 04 04 04 04 04 0E
00 00 1A 15 15 11 11|00 00 16 19 11 11 11|00 00 0E 11 11 11 0E|00 00 1E 11 1E 10 10
00 00 0D 13 0F 01 01|00 00 16 19 10 10 10|00 00 0E 10 0E 01 1E|08 08 1C 08 08 09 06
00 00 11 11 11 13 0D|00 00 11 11 11 0A 04|00 00 11 11 15 15 0A|00 00 11 0A 04 0A 11
00 00 11 11 0F 01 0E|00 00 1F 02 04 08 1F|02 04 04 08 04 04 02|04 04 04 04 04 04 04
08 04 04 02 04 04 08|00 00 08 15 02 00 00
"""

WHITE = (255, 255, 255, 255)
MAGENTA = (255, 0, 255, 255)
CLEAR = (0, 0, 0, 0)


def glyph_rows():
    glyphs = [g.split() for g in GLYPHS.replace("\n", "|").split("|") if g.strip()]
    assert len(glyphs) == 94, len(glyphs)
    return [[int(v, 16) for v in g] for g in glyphs]


def to_pixels(rows, width=5):
    """Trims blank columns at both sides; returns a list of rows of booleans."""
    cols = [c for c in range(width) if any(r & (1 << (width - 1 - c)) for r in rows)]
    left, right = cols[0], cols[-1]
    return [[bool(r & (1 << (width - 1 - c))) for c in range(left, right + 1)] for r in rows]


def condense(pixels):
    """Five-column glyphs lose a column (the middle two merge) to fit the small debug font."""
    if len(pixels[0]) < 5:
        return pixels
    return [[row[0], row[1] or row[2], row[3], row[4]] for row in pixels]


def embolden(pixels):
    return [[p or (c > 0 and row[c - 1]) for c, p in enumerate(row + [False])] for row in pixels]


def stretch_rows(pixels, factor):
    return [row for row in pixels for _ in range(factor)]


def font_picture(glyphs, height, width, spacing, top):
    """Lays out glyphs (lists of pixel rows) in cells of ink width + spacing, with marker
    runs sized so the picture is exactly `width` columns wide."""
    cells = [len(g[0]) + spacing for g in glyphs]
    runs = len(glyphs) + 1
    spare = width - sum(cells) - runs
    assert spare >= 0, f"glyphs too wide for {width}: {sum(cells) + runs}"
    run_widths = [1 + spare // runs + (1 if i < spare % runs else 0) for i in range(runs)]
    img = [[CLEAR] * width for _ in range(height + 1)]
    x = 0
    for i in range(runs):
        for k in range(run_widths[i]):
            img[0][x + k] = MAGENTA
        x += run_widths[i]
        if i == len(glyphs):
            break
        for j, row in enumerate(glyphs[i]):
            for k, on in enumerate(row):
                if on and 1 + top + j <= height:
                    img[1 + top + j][x + k] = WHITE
        x += cells[i]
    assert x == width
    return img


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_rgba_png(path, img):
    h, w = len(img), len(img[0])
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in img)
    data = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))
    path.write_bytes(data)


def write_1bit_png(path, bits, palette):
    h, w = len(bits), len(bits[0])
    raw = b""
    for row in bits:
        packed = bytearray((w + 7) // 8)
        for x, on in enumerate(row):
            if on:
                packed[x // 8] |= 0x80 >> (x % 8)
        raw += b"\x00" + bytes(packed)
    plte = b"".join(bytes(c) for c in palette)
    data = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 1, 3, 0, 0, 0)) +
            png_chunk(b"PLTE", plte) + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))
    path.write_bytes(data)


def checkbox(checked):
    bits = [[False] * 14 for _ in range(14)]
    top_end = 9 if checked else 12
    right_start = 4 if checked else 1
    for x in range(1, 13):
        bits[12][x] = True
        if x <= top_end:
            bits[1][x] = True
    for y in range(1, 13):
        bits[y][1] = True
        if y >= right_start:
            bits[y][12] = True
    if checked:
        for x, y in [(12, 1), (11, 2), (10, 3), (9, 4), (9, 5), (8, 6), (8, 7), (7, 8), (7, 9), (6, 10),
                     (3, 5), (4, 6), (4, 7), (5, 8), (5, 9)]:
            bits[y][x] = True
    ink = (255, 255, 255) if checked else (0, 0, 0)
    return bits, [(144, 144, 144), ink]


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    plain = [to_pixels(g) for g in glyph_rows()]
    # Debug font: condensed glyphs, 564x8.
    write_rgba_png(OUT / "debug_font.png", font_picture([condense(g) for g in plain], 7, 564, 1, 0))
    # Text font of the setup screens: bold glyphs with a blank row below, 753x9.
    bold = [embolden(g) for g in plain]
    write_rgba_png(OUT / "g1_7x8_font.png", font_picture(bold, 8, 753, 1, 0))
    # Title font: bold glyphs at double height, 940x17.
    tall = [stretch_rows(g, 2) for g in bold]
    write_rgba_png(OUT / "bee_font.png", font_picture(tall, 16, 940, 2, 1))
    for checked in (False, True):
        bits, palette = checkbox(checked)
        name = "checkbox_checked.png" if checked else "checkbox_unchecked.png"
        write_1bit_png(OUT / name, bits, palette)


if __name__ == "__main__":
    main()
