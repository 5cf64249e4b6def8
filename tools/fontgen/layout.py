"""How a rasterized glyph is sized and placed in its W x 24 cell, script by script.

Arabic: Noto Sans Arabic UI Bold at 15 pixels per em with the baseline under row 15, which
puts the joining stroke and the tatweel on rows 14 and 15 and keeps marks and descenders
inside the 24 rows. Letters too wide for the cell are condensed (hinted at the narrower
size, not squeezed afterwards). Joining forms are extended on rows 14 and 15 to the cell
edge they join on, so that letters printed side by side connect.

Code points that Noto lacks come from Unifont, whose 16-pixel design has one-dot strokes
with the joining stroke three rows above its baseline: it is set two rows lower and
emboldened by one row downwards, which brings that stroke onto rows 14 and 15 and gives
it Noto's two-row weight.

Kana, CJK punctuation and ideographs: Noto Sans CJK JP at 20 pixels per em, condensed to
the cell width, its em box on rows 2 to 22 (baseline under row 19), placed by its advance so
that punctuation keeps its place in the em box; the voicing marks U+3099 and U+309A, which
print over the kana before them, go to the upper right. The
24-dot font sets the em box on all 24 rows; the ideographs Noto lacks come from Unifont at
the same size.

Latin, punctuation and symbols: DejaVu Sans Bold at 19 pixels per em, baseline under row
16, centred on its advance and condensed when wider than the cell. Box drawing and block
elements: DejaVu Sans Mono with its full block mapped onto the cell, so that lines meet
across cells.
"""

import unicodedata
from dataclasses import dataclass

import freetype

from raster import HEIGHT, Cell, MissingGlyph, render

ARABIC_BLOCKS = ((0x0600, 0x08FF), (0xFB50, 0xFDFF), (0xFE70, 0xFEFF))
CJK_BLOCKS = ((0x3000, 0x30FF), (0x3400, 0x4DBF), (0x4E00, 0x9FFF))
BOX_BLOCKS = ((0x2500, 0x259F),)

# Letters that join on both sides without being a presentation form: the tatweel and the
# tatweels with an overstruck mark.
JOIN_CAUSING = (0x0640, 0x0883, 0x0884, 0x0885)

ARABIC_EM = 15
ARABIC_BASELINE = 16
UNIFONT_EM = 16
UNIFONT_BASELINE = 18
JOINING_ROWS = (14, 15)


@dataclass(frozen=True)
class Adjust:
    """A deviation from a script's normal size and place, used only to fit records whose
    margins are fixed in advance."""
    scale_x: float = 1.0
    scale_y: float = 1.0
    shift_y: int = 0
    lower_by: float = 0.0
    left: int = None


NORMAL = Adjust()


def in_blocks(code_point, blocks):
    return any(first <= code_point <= last for first, last in blocks)


def joining_sides(code_point):
    """(joins at the left edge, joins at the right edge) of an Arabic glyph as printed."""
    if code_point in JOIN_CAUSING:
        return True, True
    tag = unicodedata.decomposition(chr(code_point)).split(' ')[0]
    # Arabic runs right to left: a final form joins the letter before it, on its right.
    return {'<initial>': (True, False), '<medial>': (True, True),
            '<final>': (False, True)}.get(tag, (False, False))


# Canonical combining classes of marks that go under their letter.
BELOW_CLASSES = {29, 32, 202, 218, 220, 222}
BELOW_MARK_TOP = 17


def mark_drop(code_point, top_row):
    """Rows to move a mark down by. A mark printed over the letter before it must keep clear
    of the letter's body on the joining rows; a few marks that go under their letter are
    drawn by the fonts at their shaping anchor near the baseline, so they are moved under it.
    """
    if unicodedata.combining(chr(code_point)) in BELOW_CLASSES and top_row < BELOW_MARK_TOP:
        return BELOW_MARK_TOP - top_row
    return 0


def embolden(ink_dots):
    return {(x, y + dy) for x, y in ink_dots for dy in (0, 1)}


def condensed(face, code_point, size_x, size_y, room, lower_by=0.0):
    """Renders at size_x, narrowing it step by step until the ink fits into room columns."""
    ink = render(face, code_point, size_x, size_y, lower_by)
    while ink.width() > room:
        size_x -= 0.25
        ink = render(face, code_point, size_x, size_y, lower_by)
    return ink


def horizontal_left(cell_width, ink_width, adjust):
    if adjust.left is not None:
        return adjust.left
    return (cell_width - ink_width) // 2


def extend_to_edges(cell, left_side, right_side):
    for row in JOINING_ROWS:
        ink = cell.row_ink(row)
        if not ink:
            raise MissingGlyph('no joining stroke on row %d' % row)
        if left_side:
            for x in range(0, ink[0]):
                cell.set(x, row)
        if right_side:
            for x in range(ink[-1] + 1, cell.width):
                cell.set(x, row)


def draw_arabic(fonts, width, code_point, adjust=NORMAL):
    cell = Cell(width)
    try:
        face = fonts['arabic']
        ink = condensed(face, code_point, ARABIC_EM * adjust.scale_x,
                        ARABIC_EM * adjust.scale_y, width, adjust.lower_by)
        baseline = ARABIC_BASELINE
        dots = ink.dots
    except MissingGlyph:
        face = fonts['unifont']
        ink = condensed(face, code_point, UNIFONT_EM * adjust.scale_x,
                        UNIFONT_EM * adjust.scale_y, width, adjust.lower_by)
        baseline = UNIFONT_BASELINE
        dots = embolden(ink.dots)
    x0 = min(x for x, _ in dots)
    ink_width = max(x for x, _ in dots) - x0 + 1
    left = horizontal_left(width, ink_width, adjust)
    lower = adjust.shift_y + mark_drop(code_point, min(y for _, y in dots) + baseline)
    for x, y in dots:
        cell.set(x - x0 + left, y + baseline + lower)
    left_side, right_side = joining_sides(code_point)
    if left_side or right_side:
        extend_to_edges(cell, left_side, right_side)
    return cell


CJK_EM = 20
CJK_BASELINE = 20
WIDE_EM = 24
WIDE_BASELINE = 21
LATIN_EM = 19
LATIN_BASELINE = 17


def draw_em_box(face, width, code_point, size_x, size_y, baseline, adjust):
    """Places the glyph by its advance, centred, so that marks and punctuation keep their
    place in the em box; ink that would stick out is moved back inside."""
    ink = condensed(face, code_point, size_x * adjust.scale_x, size_y * adjust.scale_y, width)
    x0, x1, _, _ = ink.bounds()
    if adjust.left is not None:
        origin = adjust.left - x0
    else:
        origin = int((width - ink.advance) // 2)
        origin = min(max(origin, -x0), width - 1 - x1)
    cell = Cell(width)
    for x, y in ink.dots:
        cell.set(x + origin, y + baseline + adjust.shift_y)
    return cell


def draw_cjk(fonts, width, code_point, adjust=NORMAL):
    size_x = min(CJK_EM, width + 0.5)
    if unicodedata.combining(chr(code_point)) and adjust.left is None:
        ink = render(fonts['cjk'], code_point, size_x, CJK_EM)
        adjust = Adjust(adjust.scale_x, adjust.scale_y, adjust.shift_y, adjust.lower_by,
                        width - ink.width())
    return draw_em_box(fonts['cjk'], width, code_point, size_x, CJK_EM, CJK_BASELINE, adjust)


def draw_wide_cjk(fonts, width, code_point, adjust=NORMAL):
    try:
        return draw_em_box(fonts['cjk'], width, code_point, WIDE_EM, WIDE_EM, WIDE_BASELINE,
                           adjust)
    except MissingGlyph:
        return draw_em_box(fonts['unifont'], width, code_point, WIDE_EM, WIDE_EM,
                           WIDE_BASELINE, adjust)


def draw_latin(fonts, width, code_point, adjust=NORMAL):
    return draw_em_box(fonts['latin'], width, code_point, LATIN_EM, LATIN_EM, LATIN_BASELINE,
                       adjust)


def draw_box(fonts, width, code_point, adjust=NORMAL):
    """Maps the full block U+2588, which is the font's cell, onto the W x 24 cell; strokes
    that overshoot it by a dot are cut so that neighbouring cells meet without overlap."""
    face = fonts['box']
    face.load_char(0x2588, freetype.FT_LOAD_NO_SCALE)
    block = face.glyph.metrics
    size_y = HEIGHT * face.units_per_EM / block.height
    size_x = width * face.units_per_EM / block.horiAdvance
    baseline = round(HEIGHT * block.horiBearingY / block.height)
    ink = render(face, code_point, size_x * adjust.scale_x, size_y * adjust.scale_y)
    cell = Cell(width)
    for x, y in ink.dots:
        if 0 <= x < width and 0 <= y + baseline < HEIGHT:
            cell.set(x, y + baseline)
    return cell


def draw(fonts, width, code_point, adjust=NORMAL):
    if width == 24:
        return draw_wide_cjk(fonts, width, code_point, adjust)
    if in_blocks(code_point, ARABIC_BLOCKS):
        return draw_arabic(fonts, width, code_point, adjust)
    if in_blocks(code_point, CJK_BLOCKS):
        return draw_cjk(fonts, width, code_point, adjust)
    if in_blocks(code_point, BOX_BLOCKS):
        return draw_box(fonts, width, code_point, adjust)
    return draw_latin(fonts, width, code_point, adjust)
