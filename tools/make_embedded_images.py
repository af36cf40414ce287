#!/usr/bin/env python3
"""Draws the pictures stored in the program: three bitmap fonts, the checkbox art and the
keyboard and controller icon sheets.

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


# Icon sheets: 16x16 cells, 12 to a row, white shapes with black outlines and black
# lettering on transparency. A cell is drawn as a set of "shape" pixels and a set of "ink"
# pixels; the outline is every pixel next to the shape that is not part of it.

CELL = 16

# Small capitals and digits, 3x5, for labels of more than one character.
SMALL = {
    "A": "010 101 111 101 101", "B": "110 101 110 101 110", "C": "011 100 100 100 011",
    "E": "111 100 110 100 111", "F": "111 100 110 100 100", "L": "100 100 100 100 111",
    "R": "110 101 110 101 101", "S": "011 100 010 001 110", "T": "111 010 010 010 010",
    "Z": "111 001 010 100 111", "P": "110 101 110 100 100", "H": "101 101 111 101 101",
    "0": "111 101 101 101 111", "1": "010 110 010 010 111", "2": "110 001 010 100 111",
    "3": "110 001 010 001 110", "4": "101 101 111 001 001", "5": "111 100 110 001 110",
    "6": "011 100 111 101 111", "7": "111 001 010 010 010", "8": "111 101 111 101 111",
    "9": "111 101 111 001 110", "+": "000 010 111 010 000", "-": "000 000 111 000 000",
}


def big_glyph(ch):
    """The 5x7 glyph of a character, as rows of booleans (untrimmed)."""
    rows = glyph_rows()[ord(ch) - ord("!")]
    return [[bool(r & (1 << (4 - c))) for c in range(5)] for r in rows]


def small_glyph(ch):
    return [[c == "1" for c in row] for row in SMALL[ch].split()]


class Cell:
    def __init__(self):
        self.shape = [[False] * CELL for _ in range(CELL)]
        self.ink = [[False] * CELL for _ in range(CELL)]

    def put(self, grid, x, y):
        if 0 <= x < CELL and 0 <= y < CELL:
            grid[y][x] = True

    def rect(self, x0, y0, x1, y1, grid=None, cut=1):
        """Fills x0..x1, y0..y1 (inclusive) with the corners cut by `cut` pixels."""
        grid = self.shape if grid is None else grid
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                dx = min(x - x0, x1 - x)
                dy = min(y - y0, y1 - y)
                if dx + dy >= cut:
                    self.put(grid, x, y)

    def disc(self, cx, cy, r, grid=None):
        grid = self.shape if grid is None else grid
        for y in range(CELL):
            for x in range(CELL):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(grid, x, y)

    def ring(self, cx, cy, r, width=1):
        for y in range(CELL):
            for x in range(CELL):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if (r - width) ** 2 < d <= r * r:
                    self.put(self.ink, x, y)

    def glyph(self, pixels, x, y):
        for j, row in enumerate(pixels):
            for i, on in enumerate(row):
                if on:
                    self.put(self.ink, x + i, y + j)

    def text(self, label, cy=None):
        """Centres a label: one character in the large font, more in the small one."""
        if len(label) == 1 and label not in "+-":
            g = big_glyph(label)
            cols = [c for c in range(5) if any(row[c] for row in g)]
            g = [row[cols[0]:cols[-1] + 1] for row in g]
            w, h = len(g[0]), 7
        else:
            gs = [small_glyph(c) for c in label]
            w, h = 4 * len(gs) - 1, 5
            g = [[False] * w for _ in range(5)]
            for k, sg in enumerate(gs):
                for j in range(5):
                    for i in range(3):
                        g[j][4 * k + i] = sg[j][i]
        top = (CELL - h) // 2 if cy is None else cy - h // 2
        self.glyph(g, (CELL - w) // 2, top)

    def lines(self, points):
        for x, y in points:
            self.put(self.ink, x, y)

    def pixels(self):
        img = [[CLEAR] * CELL for _ in range(CELL)]
        for y in range(CELL):
            for x in range(CELL):
                if self.shape[y][x]:
                    img[y][x] = (0, 0, 0, 255) if self.ink[y][x] else WHITE
                elif any(self.shape[y + dy][x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                         if 0 <= y + dy < CELL and 0 <= x + dx < CELL):
                    img[y][x] = (0, 0, 0, 255)
        return img


def triangle(cell, cx, cy, direction, size):
    """A filled arrow head pointing `direction` ("up", "down", "left", "right")."""
    for k in range(size):
        for t in range(-k, k + 1):
            if direction == "up":
                cell.put(cell.ink, cx + t, cy - size // 2 + k)
            elif direction == "down":
                cell.put(cell.ink, cx + t, cy + size // 2 - k)
            elif direction == "left":
                cell.put(cell.ink, cx - size // 2 + k, cy + t)
            else:
                cell.put(cell.ink, cx + size // 2 - k, cy + t)


def key_cap(label=None):
    cell = Cell()
    cell.rect(1, 1, 14, 14, cut=2)
    if label:
        cell.text(label)
    return cell


def second_style_digit(d):
    # A keypad digit: the key cap with a bar under the figure.
    cell = key_cap()
    cell.text(d, cy=6)
    cell.lines([(x, 12) for x in range(5, 11)])
    return cell


def shift_key(side):
    # The hollow-shafted shift arrow, with the side's letter in the opposite corner.
    cell = key_cap()
    cx = 5 if side == "L" else 9
    triangle(cell, cx, 5, "up", 4)
    cell.lines([(cx + dx, y) for dx in (-1, 0, 1) for y in range(7, 11)])
    cell.glyph(small_glyph(side), 10 if side == "L" else 3, 8)
    return cell


def arrow_key(direction):
    cell = key_cap()
    triangle(cell, 7, 7, direction, 5)
    return cell


def enter_key():
    cell = key_cap()
    cell.lines([(10, y) for y in range(4, 10)] + [(x, 9) for x in range(5, 11)])
    triangle(cell, 5, 9, "left", 4)
    return cell


def space_key():
    cell = key_cap()
    cell.lines([(x, 10) for x in range(4, 12)] + [(4, 8), (4, 9), (11, 8), (11, 9)])
    return cell


def backspace_key():
    cell = key_cap()
    cell.lines([(x, 7) for x in range(6, 12)])
    triangle(cell, 5, 7, "left", 5)
    return cell


def keyboard_sheet():
    cells = [key_cap(c) for c in "QWERTYUIOPAS" + "DFGHJKLZXCVB" + "NM" + "0123456789"]
    cells += [second_style_digit(d) for d in "0123456789"]
    cells += [shift_key("L"), key_cap("ALT")]
    cells += [key_cap("CTL"), shift_key("R"), key_cap("ALT"), key_cap("CTL"), key_cap("ESC"), enter_key(),
              space_key(), arrow_key("left"), arrow_key("right"), arrow_key("up"), arrow_key("down"),
              key_cap("TAB")]
    cells += [backspace_key()] + [key_cap("F%d" % n) for n in range(1, 13)]
    assert len(cells) == 73
    return cells


def face_button(label):
    cell = Cell()
    cell.disc(7.5, 7.5, 6.6)
    if label in ("cross", "square", "circle", "triangle"):
        if label == "cross":
            cell.lines([(4 + i, 4 + i) for i in range(8)] + [(11 - i, 4 + i) for i in range(8)])
        elif label == "square":
            cell.lines([(x, y) for x in range(5, 11) for y in (5, 10)] + [(x, y) for y in range(5, 11) for x in (5, 10)])
        elif label == "circle":
            cell.ring(7.5, 7.5, 3.6)
        else:
            cell.lines([(7 - i // 2, 4 + i) for i in range(7)] + [(8 + i // 2, 4 + i) for i in range(7)] +
                       [(x, 10) for x in range(4, 12)])
    else:
        cell.text(label)
    return cell


def shoulder(label):
    cell = Cell()
    cell.rect(1, 4, 14, 11, cut=3)
    cell.text(label)
    return cell


def trigger(label):
    cell = Cell()
    cell.rect(2, 1, 13, 14, cut=4)
    cell.text(label, cy=9)
    return cell


def dpad(marked=None):
    cell = Cell()
    cell.rect(5, 1, 10, 14, cut=1)
    cell.rect(1, 5, 14, 10, cut=1)
    if marked:
        cx, cy = {"up": (7, 3), "down": (7, 12), "left": (3, 7), "right": (12, 7)}[marked]
        cell.rect(cx - 1, cy - 1, cx + 2, cy + 1 if marked in ("up", "down") else cy + 2, grid=cell.ink, cut=0)
    else:
        cell.lines([(7, 7), (8, 7), (7, 8), (8, 8)])
    return cell


def stick_click(label):
    cell = Cell()
    cell.disc(7.5, 7.5, 6.6)
    cell.ring(7.5, 7.5, 5.2)
    cell.text(label)
    return cell


def stick(label):
    # A stick seen from above: its letter in the middle and a tick at each direction.
    cell = Cell()
    cell.disc(7.5, 7.5, 6.6)
    cell.ring(7.5, 7.5, 6.6)
    cell.glyph(small_glyph(label), 6, 5)
    cell.lines([(7, 2), (8, 2), (7, 13), (8, 13), (2, 7), (2, 8), (13, 7), (13, 8)])
    return cell


def menu_button():
    cell = Cell()
    cell.disc(7.5, 7.5, 6.6)
    cell.lines([(x, y) for x in range(5, 11) for y in (5, 7, 9)])
    return cell


def view_button():
    cell = Cell()
    cell.disc(7.5, 7.5, 6.6)
    cell.lines([(x, 4) for x in range(4, 9)] + [(4, y) for y in range(4, 9)] + [(x, 8) for x in range(4, 7)])
    cell.lines([(x, y) for x in range(7, 12) for y in (7, 11)] + [(x, y) for y in range(7, 12) for x in (7, 11)])
    return cell


def small_button(label):
    cell = Cell()
    cell.rect(2, 4, 13, 11, cut=2)
    cell.text(label)
    return cell


def options_button():
    cell = Cell()
    cell.rect(2, 3, 13, 12, cut=2)
    cell.lines([(x, y) for x in range(5, 11) for y in (5, 7, 9)])
    return cell


def touchpad():
    cell = Cell()
    cell.rect(1, 3, 14, 12, cut=1)
    cell.lines([(x, 10) for x in range(3, 13)])
    return cell


def controller_band(faces, lb, rb, lt, rt, rs, ls, menu, view, extra=None):
    cells = [face_button(f) for f in faces]
    cells += [shoulder(lb), shoulder(rb), trigger(lt), trigger(rt)]
    cells += [dpad(d) for d in ("up", "down", "left", "right")]
    cells += [stick_click(rs), stick_click(ls), menu, view, stick("R"), stick("L"), dpad()]
    cells += [extra] if extra else []
    return cells + [None] * (24 - len(cells))


def controller_sheet():
    cells = controller_band("AXBY", "LB", "RB", "LT", "RT", "RS", "LS", menu_button(), view_button())
    cells += controller_band(["cross", "square", "circle", "triangle"], "L1", "R1", "L2", "R2", "R3", "L3",
                             options_button(), touchpad(), small_button("S"))
    cells += controller_band("BYAX", "L", "R", "ZL", "ZR", "RS", "LS", face_button("+"), face_button("-"))
    return cells


def sheet_picture(cells, rows):
    img = [[CLEAR] * (12 * CELL) for _ in range(rows * CELL)]
    for i, cell in enumerate(cells):
        if cell is None:
            continue
        ox, oy = (i % 12) * CELL, (i // 12) * CELL
        for y, row in enumerate(cell.pixels()):
            img[oy + y][ox:ox + CELL] = row
    return img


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
    # Key and controller-button pictures of the controls page and the pause banner.
    write_rgba_png(OUT / "keyboard_icons.png", sheet_picture(keyboard_sheet(), 7))
    write_rgba_png(OUT / "controller_icons.png", sheet_picture(controller_sheet(), 6))


if __name__ == "__main__":
    main()
