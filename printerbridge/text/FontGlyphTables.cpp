/*
 * Maps a font width to its glyph table; any other width gives nullptr, which IsFontWidthSupported
 * tests.
 */
#include "FontGlyphTables.h"

const GlyphTable* FontTableOfWidth(int iFontWidth)
{
    switch (iFontWidth) {
    case 10:
        return &g_Font10x24Glyphs;
    case 13:
        return &g_Font13x24Glyphs;
    case 18:
        return &g_Font18x24Glyphs;
    case 24:
        return &g_Font24x24Glyphs;
    default:
        return nullptr;
    }
}
