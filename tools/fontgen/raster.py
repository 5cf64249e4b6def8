"""Dot pictures: FreeType's 1-bit rendering of one glyph, the W x 24 cell, and the margin
rule that the printer library applies to a strip."""

import freetype

HEIGHT = 24


class MissingGlyph(Exception):
    pass


class Ink:
    """The set dots of one rendered glyph, in pixels relative to the pen origin: x to the
    right, y downwards from the baseline (so a dot at y = -1 sits on the row above it)."""

    def __init__(self, dots, advance):
        self.dots = frozenset(dots)
        self.advance = advance

    def bounds(self):
        xs = [x for x, _ in self.dots]
        ys = [y for _, y in self.dots]
        return min(xs), max(xs), min(ys), max(ys)

    def width(self):
        x0, x1, _, _ = self.bounds()
        return x1 - x0 + 1

    def height(self):
        _, _, y0, y1 = self.bounds()
        return y1 - y0 + 1


def render(face, code_point, size_x, size_y, lower_by=0.0):
    """Rasterizes with FreeType's monochrome hinting at size_x by size_y pixels per em
    (fractions allowed, so narrow cells get a condensed but still hinted glyph), the outline
    moved down by lower_by pixels (a fraction of a pixel decides on which rows its edges
    fall). An anti-aliased rendering cut at a threshold loses thin stems; this does not."""
    index = face.get_char_index(code_point)
    if index == 0:
        # FreeType would draw the .notdef box, which is not blank and so would slip through.
        raise MissingGlyph('U+%04X' % code_point)
    face.set_char_size(round(size_x * 64), round(size_y * 64), 72, 72)
    face.set_transform(freetype.Matrix(0x10000, 0, 0, 0x10000),
                       freetype.Vector(0, -round(lower_by * 64)))
    face.load_glyph(index, freetype.FT_LOAD_RENDER | freetype.FT_LOAD_TARGET_MONO)
    slot = face.glyph
    bitmap = slot.bitmap
    dots = []
    for row in range(bitmap.rows):
        line = bitmap.buffer[row * bitmap.pitch:(row + 1) * bitmap.pitch]
        for col in range(bitmap.width):
            if line[col >> 3] & (0x80 >> (col & 7)):
                dots.append((slot.bitmap_left + col, row - slot.bitmap_top))
    return Ink(dots, slot.advance.x / 64.0)


class Cell:
    """One glyph's W x 24 dot grid; row 0 is the top row."""

    def __init__(self, width):
        self.width = width
        self.dots = [[False] * width for _ in range(HEIGHT)]

    def set(self, x, y):
        if not (0 <= x < self.width and 0 <= y < HEIGHT):
            raise ValueError('dot (%d, %d) outside the %dx%d cell' % (x, y, self.width, HEIGHT))
        self.dots[y][x] = True

    def place(self, ink, left, top):
        """Copies the ink so that its bounding box starts at column left, row top."""
        x0, _, y0, _ = ink.bounds()
        for x, y in ink.dots:
            self.set(x - x0 + left, y - y0 + top)

    def row_ink(self, y):
        return [x for x in range(self.width) if self.dots[y][x]]

    def columns(self):
        """The strip values: per column the 24-bit number whose bit 23 - r is dot row r."""
        values = []
        for x in range(self.width):
            value = 0
            for y in range(HEIGHT):
                if self.dots[y][x]:
                    value |= 1 << (HEIGHT - 1 - y)
            values.append(value)
        return values

    def strip(self):
        out = bytearray()
        for value in self.columns():
            out += bytes(((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF))
        return bytes(out)

    def margins(self):
        return margins_of(self.columns())

    def is_blank(self):
        return not any(any(row) for row in self.dots)


def margins_of(columns):
    """Left, right, top and bottom margins of a strip; 255 in all four when it is blank."""
    merged = 0
    for value in columns:
        merged |= value
    if merged == 0:
        return (255, 255, 255, 255)
    used = [i for i, value in enumerate(columns) if value]
    top = HEIGHT - merged.bit_length()
    bottom = (merged & -merged).bit_length() - 1
    return (used[0], len(columns) - 1 - used[-1], top, bottom)
