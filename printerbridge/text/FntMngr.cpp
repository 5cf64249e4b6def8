#include "FntMngr.h"

#include "CodePages.h"
#include "Font10x24.h"
#include "Font13x24.h"
#include "Font18x24.h"
#include "Font24x24.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr int FONT_HEIGHT = 24;

std::vector<unsigned char> LookUp(int iFontWidth, int iChar, uint32_t* pdwFlags)
{
    switch (iFontWidth)
    {
    case 10:
        return CFont10x24::GetBuffer10x24(iChar, pdwFlags);
    case 13:
        return CFont13x24::GetBuffer13x24(iChar, pdwFlags);
    case 18:
        return CFont18x24::GetBuffer18x24(iChar, pdwFlags);
    default:
        return CFont24x24::GetBuffer24x24(iChar, pdwFlags);
    }
}
}  // namespace

bool CFntMngr::IsFontWidthSupported(int iFontWidth)
{
    return iFontWidth == 10 || iFontWidth == 13 || iFontWidth == 18 || iFontWidth == 24;
}

int CFntMngr::GetFontDrawBuffer(int iChar, int iCodePage, int iFontWidth, int iFontHeight, unsigned char* pOutput,
                                _SWFONTINFO* pMetrics, _SWFONT_JUSTIFICATION eJustification)
{
    if (iFontHeight != FONT_HEIGHT)
        return -2;
    if (!IsCPSupported(iCodePage))
        return -3;
    if (!IsFontWidthSupported(iFontWidth))
        return -4;

    uint32_t dwFlags = 0;
    std::vector<unsigned char> vecRecord = LookUp(iFontWidth, iChar, &dwFlags);
    if (vecRecord.empty())
        return -1;
    if (pOutput == nullptr)
        return static_cast<int>(vecRecord.size());
    return WriteGlyphSequence(std::move(vecRecord), dwFlags, iFontWidth, pOutput, pMetrics, eJustification);
}

bool CFntMngr::CharAvailable(int iChar, int iCodePage, int iFontWidth, int iFontHeight)
{
    if (!IsCPSupported(iCodePage) || !IsFontWidthSupported(iFontWidth))
        return false;
    return GetFontDrawBuffer(iChar, iCodePage, iFontWidth, iFontHeight, nullptr, nullptr, SWFONT_JUSTIFY_NONE) > 0;
}
