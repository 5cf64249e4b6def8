/*
 * Hands the code point and flags pointer to LookupGlyph over g_Font24x24Glyphs.
 */
#include "Font24x24.h"

#include "FontGlyphTables.h"

std::vector<unsigned char> CFont24x24::GetBuffer24x24(int32_t iCodePoint, uint32_t* pdwFlags)
{
    return LookupGlyph(g_Font24x24Glyphs, iCodePoint, pdwFlags);
}
