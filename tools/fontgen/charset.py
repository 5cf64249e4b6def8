"""Which code points each font holds, their glyph flags, and the records whose stored
margin header deliberately differs from the margins of their own strip."""

GLYPH_COMBINING = 0x01
GLYPH_ATTACH_VERTICAL = 0x02
GLYPH_JUSTIFIABLE = 0x10

NARROW_WIDTHS = (10, 13, 18)
WIDE_WIDTH = 24


def _expand(model):
    """'0601-0615 0617' -> [0x601, ..., 0x615, 0x617]"""
    points = []
    for item in model.split():
        first, _, last = item.partition('-')
        points.extend(range(int(first, 16), int(last or first, 16) + 1))
    return points


# The code points of the 10, 13 and 18 dot wide fonts, block by block.
NARROW_COVERAGE = _expand("""
    00A5 00A8 00B7
    0601-0615 0617-061B 061D-06D5 06D8-06DC 06DF-06E8 06EA-06FF
    0750-077F
    0870-088E 089C-089F
    08A0-08D3 08D5-08D9 08E0-08FF
    2013-2014 2018-201A 201C-201E 2020-2022 2026 2030 2039-203A 203E
    20AC
    2122
    2219-221A 221E 2248
    2500 2502 250C 2510 2514 2518 251C 2524 252C 2534 253C 2550-2551 2554 2557 255A 255D
    2560 2563 2566 2569 256C
    2580 2584 2588 2591-2593
    25A0
    3001-3002 300C-300D 3012 3036
    3099-309C
    30A0-30FF
    4EBA 5186 5206 533A 5E02 5E74 65E5 6642 6708 6751 753A 79D2
    E001 E003-E009 E010-E016 F8BE-F8C0 F8F9-F8FB
    FB50-FBC2 FBD3-FBE9 FBFC-FBFF
    FE71 FE73 FE77 FE79 FE7B FE7D FE7F-FEF8 FEFB-FEFC
""")

WIDE_COVERAGE = _expand("4DB6-4DBF 9FA6-9FB3 9FBC-9FFF")

PRIVATE_USE = [cp for cp in NARROW_COVERAGE if 0xE000 <= cp <= 0xF8FF]

_COMBINING = set(_expand("3099-309A"))
_COMBINING_VERTICAL = set(_expand("""
    0610-0615 061A 064B-065F 0670 06D8-06DC 06DF-06E8 06EA-06ED 089C 089E 08CA-08CC
    08CE-08D3 08E4-08FF FBB4-FBB6 FBB8-FBC1 FE71
"""))
_JUSTIFIABLE = set(_expand("""
    0622-0623 0625 0627 0671-0673 0675 0773-0774 0870-0882 FB50 FE81 FE83 FE87 FE8D
"""))


def flags_of(code_point, width):
    if width == WIDE_WIDTH:
        return 0
    if code_point in _COMBINING:
        return GLYPH_COMBINING
    if code_point in _COMBINING_VERTICAL:
        return GLYPH_COMBINING | GLYPH_ATTACH_VERTICAL
    if code_point in _JUSTIFIABLE:
        return GLYPH_JUSTIFIABLE
    return 0


def coverage(width):
    return WIDE_COVERAGE if width == WIDE_WIDTH else NARROW_COVERAGE


# (width, code point) -> (margins the strip must have, header stored instead), each as
# (left, right, top, bottom). These records store a header that differs from their strip's
# margins in one field. The renderer uses a stored header as it finds it (it decides where a
# following mark goes and what glyph metrics Java gets back), so the values must be exactly
# these; the strips are fitted so that the other three fields equal the strip's margins.
STORED_HEADER_EXCEPTIONS = {
    (10, 0x06D2): ((0, 0, 11, 3), (0, 0, 11, 0)),
    (10, 0x06D3): ((0, 0, 6, 3), (0, 0, 6, 0)),
    (10, 0x077A): ((0, 0, 7, 3), (0, 0, 7, 0)),
    (10, 0x077B): ((0, 0, 7, 3), (0, 0, 7, 0)),
    (10, 0x3012): ((1, 1, 3, 3), (1, 1, 2, 3)),
    (10, 0x533A): ((0, 0, 3, 3), (0, 0, 2, 3)),
    (10, 0xFB51): ((2, 0, 0, 8), (2, 0, 0, 0)),
    (10, 0xFBAE): ((0, 0, 11, 3), (0, 0, 11, 0)),
    (10, 0xFBAF): ((0, 0, 14, 3), (0, 0, 14, 0)),
    (10, 0xFBB0): ((0, 0, 6, 3), (0, 0, 6, 0)),
    (10, 0xFBB1): ((0, 0, 9, 3), (0, 0, 9, 0)),
    (10, 0xFE82): ((2, 0, 0, 8), (2, 0, 0, 0)),
    (10, 0xFE84): ((3, 0, 0, 8), (3, 0, 0, 0)),
    (10, 0xFE88): ((3, 0, 4, 3), (3, 0, 4, 0)),
    (10, 0xFE8E): ((4, 0, 4, 8), (4, 0, 4, 0)),
    (13, 0x533A): ((0, 0, 3, 3), (0, 0, 3, 2)),
}


def check_counts():
    assert len(NARROW_COVERAGE) == 885 and len(set(NARROW_COVERAGE)) == 885
    assert len(WIDE_COVERAGE) == 92
    assert len(PRIVATE_USE) == 21
    assert len(_COMBINING_VERTICAL) == 101 and len(_JUSTIFIABLE) == 34
    assert len(STORED_HEADER_EXCEPTIONS) == 16
