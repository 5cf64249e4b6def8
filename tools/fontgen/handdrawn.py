"""Reads glyphs drawn by hand as text art (see private_use.txt for the layout)."""

from charset import NARROW_WIDTHS
from raster import HEIGHT, Cell


def load(path):
    """{code point: {width: Cell}}; raises SystemExit naming the line of a malformed drawing."""
    glyphs = {}
    with open(path, encoding='utf-8') as f:
        lines = [line.rstrip('\n') for line in f]
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip() or line.startswith('#'):
            i += 1
            continue
        if not line.startswith('U+'):
            raise SystemExit('%s:%d: expected "U+XXXX ..."' % (path, i + 1))
        code_point = int(line.split()[0][2:], 16)
        if code_point in glyphs:
            raise SystemExit('%s:%d: U+%04X drawn twice' % (path, i + 1, code_point))
        cells = {width: Cell(width) for width in NARROW_WIDTHS}
        for row in range(HEIGHT):
            number = i + 2 + row
            fields = lines[i + 1 + row].split() if i + 1 + row < len(lines) else []
            if len(fields) != 1 + len(NARROW_WIDTHS) or fields[0] != '%02d' % row:
                raise SystemExit('%s:%d: expected row %02d and %d drawings'
                                 % (path, number, row, len(NARROW_WIDTHS)))
            for width, art in zip(NARROW_WIDTHS, fields[1:]):
                if len(art) != width or set(art) - set('.#'):
                    raise SystemExit('%s:%d: the %d-dot drawing must be %d of "." and "#"'
                                     % (path, number, width, width))
                for x, dot in enumerate(art):
                    if dot == '#':
                        cells[width].set(x, row)
        glyphs[code_point] = cells
        i += 1 + HEIGHT
    return glyphs
