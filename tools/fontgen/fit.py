"""Fitting a glyph to margins fixed in advance: a search over small changes of size and
vertical place, nearest to the normal drawing first."""

from layout import Adjust, draw, joining_sides
from raster import MissingGlyph

SCALES = sorted((0.7 + 0.0125 * i for i in range(57)), key=lambda s: (abs(s - 1.0), s))
VERTICAL_CANDIDATES = 12


def _margins(fonts, width, code_point, adjust):
    try:
        return draw(fonts, width, code_point, adjust).margins()
    except (MissingGlyph, ValueError):
        # Shifted or enlarged out of the cell, or a joining stroke moved off its rows.
        return None


def fit(fonts, width, code_point, target):
    """The drawing of code_point whose own margins are exactly target, or SystemExit."""
    left, right, top, bottom = target
    # A joining form is moved by less than a row, so that its stroke stays on the joining
    # rows; other glyphs may move by whole rows.
    if any(joining_sides(code_point)):
        shifts = [(0, lower) for lower in (0.0, 0.25, -0.25, 0.5, -0.5)]
    else:
        shifts = [(rows, 0.0) for rows in sorted(range(-6, 7), key=lambda d: (abs(d), d))]
    vertical = []
    for scale_y in SCALES:
        for shift_y, lower_by in shifts:
            adjust = Adjust(scale_y=scale_y, shift_y=shift_y, lower_by=lower_by)
            found = _margins(fonts, width, code_point, adjust)
            if found and found[2:] == (top, bottom):
                cost = abs(scale_y - 1.0) * 20 + abs(shift_y) + abs(lower_by)
                vertical.append((cost, scale_y, shift_y, lower_by))
    for _, scale_y, shift_y, lower_by in sorted(vertical)[:VERTICAL_CANDIDATES]:
        for scale_x in SCALES:
            adjust = Adjust(scale_x, scale_y, shift_y, lower_by, left)
            if _margins(fonts, width, code_point, adjust) == target:
                return draw(fonts, width, code_point, adjust)
    raise SystemExit('fontgen: cannot fit U+%04X in the %d-dot font to margins %s'
                     % (code_point, width, target))
