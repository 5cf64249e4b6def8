"""Contact sheets: every glyph of one font, enlarged on a grid with its code point, so that a
person can check the whole font at a glance."""

from PIL import Image, ImageDraw, ImageFont

from raster import HEIGHT

SCALE = 3
PER_ROW = 24
LABEL = 12
GAP = 6


def write(path, width, glyphs):
    """glyphs: list of (code point, Cell) in code point order."""
    cell_w = max(width * SCALE, 36) + GAP
    cell_h = HEIGHT * SCALE + LABEL + GAP
    rows = (len(glyphs) + PER_ROW - 1) // PER_ROW
    image = Image.new('1', (PER_ROW * cell_w + GAP, rows * cell_h + GAP), 1)
    draw = ImageDraw.Draw(image)
    font = ImageFont.load_default()
    for i, (code_point, cell) in enumerate(glyphs):
        ox = GAP + (i % PER_ROW) * cell_w
        oy = GAP + (i // PER_ROW) * cell_h
        # A dotted frame shows the cell edges, which joining strokes must reach.
        for x in range(-1, width * SCALE + 1, 2):
            draw.point((ox + x, oy - 1), 0)
            draw.point((ox + x, oy + HEIGHT * SCALE), 0)
        for y in range(-1, HEIGHT * SCALE + 1, 2):
            draw.point((ox - 1, oy + y), 0)
            draw.point((ox + width * SCALE, oy + y), 0)
        for y in range(HEIGHT):
            for x in range(width):
                if cell.dots[y][x]:
                    draw.rectangle((ox + x * SCALE, oy + y * SCALE,
                                    ox + x * SCALE + SCALE - 2, oy + y * SCALE + SCALE - 2), 0)
        draw.text((ox, oy + HEIGHT * SCALE + 1), '%04X' % code_point, font=font, fill=0)
    image.save(path, optimize=True)
