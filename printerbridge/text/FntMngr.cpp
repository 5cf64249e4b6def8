/*
 * Checks the height, the code page and the width in that order, then picks the glyph table of that
 * width. With no output it only reports the record size through HasGlyph; otherwise it copies the
 * record and its flags with LookupGlyph and hands them to WriteGlyphSequence. CharAvailable is
 * that size-only call with no metrics, so any positive result means the character can be drawn.
 */
#include "FntMngr.h"

#include "CodePages.h"
#include "FontGlyphTables.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace
{
constexpr int FONT_HEIGHT = 24;
}  // namespace

bool CFntMngr::IsFontWidthSupported(int iFontWidth) { return FontTableOfWidth(iFontWidth) != nullptr; }

int CFntMngr::GetFontDrawBuffer(int iChar, int iCodePage, int iFontWidth, int iFontHeight, unsigned char* pOutput,
                                _SWFONTINFO* pMetrics, _SWFONT_JUSTIFICATION eJustification)
{
    if (iFontHeight != FONT_HEIGHT)
        return -2;
    if (!IsCPSupported(iCodePage))
        return -3;
    if (!IsFontWidthSupported(iFontWidth))
        return -4;

    const GlyphTable& font = *FontTableOfWidth(iFontWidth);
    // Asked only for the size, the record is not copied: CharAvailable asks so per character.
    if (pOutput == nullptr)
        return HasGlyph(font, iChar) ? static_cast<int>(font.nRecordSize) : -1;
    uint32_t dwFlags = 0;
    std::vector<unsigned char> vecRecord = LookupGlyph(font, iChar, &dwFlags);
    if (vecRecord.empty())
        return -1;
    return WriteGlyphSequence(std::move(vecRecord), dwFlags, iFontWidth, pOutput, pMetrics, eJustification);
}

bool CFntMngr::CharAvailable(int iChar, int iCodePage, int iFontWidth, int iFontHeight)
{
    if (!IsCPSupported(iCodePage) || !IsFontWidthSupported(iFontWidth))
        return false;
    // A height other than 24 comes back here as -2, so it also gives false.
    return GetFontDrawBuffer(iChar, iCodePage, iFontWidth, iFontHeight, nullptr, nullptr, SWFONT_JUSTIFY_NONE) > 0;
}
