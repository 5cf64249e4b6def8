/*
 * Hands the code point and flags pointer to the shared bisection lookup.
 */
#include "Font13x24.h"

#include "FontGlyphTables.h"

std::vector<unsigned char> CFont13x24::GetBuffer13x24(int32_t iCodePoint, uint32_t* pdwFlags)
{
    return LookupGlyph(g_Font13x24Glyphs, iCodePoint, pdwFlags);
}
