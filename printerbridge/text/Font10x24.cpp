/*
 * Hands the code point and flags pointer to the shared bisection lookup.
 */
#include "Font10x24.h"

#include "FontGlyphTables.h"

std::vector<unsigned char> CFont10x24::GetBuffer10x24(int32_t iCodePoint, uint32_t* pdwFlags)
{
    return LookupGlyph(g_Font10x24Glyphs, iCodePoint, pdwFlags);
}
