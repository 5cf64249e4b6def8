#!/usr/bin/python3
"""Generates the glyph tables of the printer library's four bitmap fonts and their contact
sheets. Run with Debian's /usr/bin/python3 (see README.md); --check only compares what it
would write with the files in the repository."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, HERE)

import charset  # noqa: E402
import handdrawn  # noqa: E402
import sheet  # noqa: E402
import sources  # noqa: E402
from emit import index_source, narrow_table_source, wide_table_source  # noqa: E402
from fit import fit  # noqa: E402
from layout import JOINING_ROWS, draw, in_blocks, joining_sides, ARABIC_BLOCKS  # noqa: E402

WIDTHS = charset.NARROW_WIDTHS + (charset.WIDE_WIDTH,)
TATWEEL = 0x0640


def table_path(width):
    return os.path.join(REPO, 'printerbridge', 'text', 'Font%dx24Glyphs.cpp' % width)


INDEX_PATH = os.path.join(REPO, 'printerbridge', 'text', 'NarrowFontIndex.h')


def sheet_path(width):
    return os.path.join(REPO, 'docs', 'fonts', 'glyphs-%dx24.png' % width)


def check_joining(width, code_point, cell):
    """Arabic that joins must reach the cell edge on the joining rows, or letters printed
    side by side would not connect."""
    left_side, right_side = joining_sides(code_point)
    for row in JOINING_ROWS:
        if (left_side and not cell.dots[row][0]) or (right_side and not cell.dots[row][-1]):
            raise SystemExit('fontgen: U+%04X (%d dots) does not join on row %d'
                             % (code_point, width, row))
    if code_point == TATWEEL:
        full = [all(cell.dots[row]) for row in range(len(cell.dots))]
        if [r for r, is_full in enumerate(full) if is_full] != list(JOINING_ROWS) or \
                any(any(cell.dots[r]) for r in range(len(cell.dots)) if r not in JOINING_ROWS):
            raise SystemExit('fontgen: the tatweel must be a full bar on rows 14-15 only')


def build_font(fonts, art, width):
    """[(code point, flags, record bytes, Cell)] of one font."""
    records = []
    for code_point in charset.coverage(width):
        if code_point in art and width in art[code_point]:
            cell = art[code_point][width]
        else:
            cell = draw(fonts, width, code_point)
        exception = charset.STORED_HEADER_EXCEPTIONS.get((width, code_point))
        if exception and cell.margins() != exception[0]:
            cell = fit(fonts, width, code_point, exception[0])
        if cell.is_blank():
            raise SystemExit('fontgen: U+%04X is blank in the %d-dot font' % (code_point, width))
        if in_blocks(code_point, ARABIC_BLOCKS) and width != charset.WIDE_WIDTH:
            check_joining(width, code_point, cell)
        header = exception[1] if exception else cell.margins()
        record = bytes(header) + cell.strip()
        records.append((code_point, charset.flags_of(code_point, width), record, cell))
    return records


def narrow_index(fonts_records):
    """The (code point, flags) list that the narrow fonts share; they must agree on it."""
    indexes = {width: [(cp, flags) for cp, flags, _, _ in fonts_records[width]]
               for width in charset.NARROW_WIDTHS}
    first = indexes[charset.NARROW_WIDTHS[0]]
    if any(other != first for other in indexes.values()):
        raise SystemExit('fontgen: the narrow fonts must hold the same code points with the same flags')
    return first


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--check', action='store_true',
                        help='compare with the committed tables instead of writing them')
    args = parser.parse_args()

    sources.verify()
    charset.check_counts()
    fonts = {key: sources.open_face(key) for key in sources.SOURCES}
    art = handdrawn.load(os.path.join(HERE, 'private_use.txt'))
    if sorted(art) != charset.PRIVATE_USE:
        raise SystemExit('fontgen: private_use.txt must draw exactly the private-use glyphs')

    fonts_records = {width: build_font(fonts, art, width) for width in WIDTHS}
    index = narrow_index(fonts_records)
    outputs = [(INDEX_PATH, index_source(index))]
    for width in WIDTHS:
        records = [(cp, flags, record) for cp, flags, record, _ in fonts_records[width]]
        source = wide_table_source if width == charset.WIDE_WIDTH else narrow_table_source
        outputs.append((table_path(width), source(width, records)))

    if args.check:
        differ = []
        for path, text in outputs:
            if not os.path.exists(path):
                differ.append(path)
                continue
            with open(path, encoding='utf-8') as f:
                if f.read() != text:
                    differ.append(path)
        if differ:
            raise SystemExit('fontgen: differs from the committed tables: ' + ', '.join(differ))
        print('the committed tables are reproduced byte for byte')
        return

    for path, text in outputs:
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        print('wrote %s' % os.path.relpath(path, REPO))
    for width in WIDTHS:
        os.makedirs(os.path.dirname(sheet_path(width)), exist_ok=True)
        sheet.write(sheet_path(width), width, [(cp, cell) for cp, _, _, cell in fonts_records[width]])
        print('wrote the contact sheet of the %d-dot font (%d glyphs)' % (width, len(fonts_records[width])))


if __name__ == '__main__':
    main()
