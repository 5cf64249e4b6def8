/*
 * Hands the code point and flags pointer to LookupGlyph over g_Font18x24Glyphs.
 */
#include "Font18x24.h"

#include "FontGlyphTables.h"

std::vector<unsigned char> CFont18x24::GetBuffer18x24(int32_t iCodePoint, uint32_t* pdwFlags)
{
    return LookupGlyph(g_Font18x24Glyphs, iCodePoint, pdwFlags);
}
