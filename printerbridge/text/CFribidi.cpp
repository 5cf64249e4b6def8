#include "CFribidi.h"

#include "RightToLeft.h"

#include <fribidi.h>

#include <climits>
#include <new>
#include <vector>

namespace
{
uint16_t CharOf(TextCell cell) { return static_cast<uint16_t>(cell & TEXT_CELL_CHAR_MASK); }

// Padding that printers get at the end of a line: it must stay at the end, so it is kept
// out of the paragraph, where FriBidi would move it along with a right-to-left run.
bool IsLinePadding(uint16_t wChar) { return wChar == 0x0000 || wChar == 0x0015; }

uint64_t EffectiveLength(const TextCell* pCells, uint64_t n)
{
    for (uint64_t i = n; i > 0; --i)
    {
        if (!IsLinePadding(CharOf(pCells[i - 1])))
            return i;
    }
    return n;
}

void Reorder(TextCell* pCells, uint64_t n)
{
    const uint64_t L = EffectiveLength(pCells, n);
    if (L > static_cast<uint64_t>(INT_MAX))
        return;
    const auto len = static_cast<FriBidiStrIndex>(L);

    std::vector<FriBidiChar> characters(L);
    for (uint64_t i = 0; i < L; ++i)
        characters[i] = CharOf(pCells[i]);
    std::vector<FriBidiStrIndex> logicalToVisual(L);
    std::vector<FriBidiStrIndex> visualToLogical(L);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_log2vis(characters.data(), len, &direction, nullptr, logicalToVisual.data(),
                        visualToLogical.data(), nullptr) == 0)
        return;

    const std::vector<TextCell> logical(pCells, pCells + L);
    for (uint64_t i = 0; i < L; ++i)
        pCells[logicalToVisual[i]] = logical[i];
}
}  // namespace

void CCFribidi::ReverseTextRWC(TextCell* pCells, uint64_t n)
{
    if (pCells == nullptr)
        return;
    try
    {
        Reorder(pCells, n);
    }
    catch (const std::bad_alloc&)
    {
        // Every write into the cells comes after the last allocation, so they are untouched.
    }
}

bool CCFribidi::IsWordSeparator(uint16_t wChar)
{
    switch (wChar)
    {
    case 0x0000:
    case 0x0020:
    case 0x0021:
    case 0x002C:
    case 0x002F:
    case 0x007B:
    case 0x007D:
        return true;
    default:
        return (wChar >= 0x0023 && wChar <= 0x002A) || (wChar >= 0x003A && wChar <= 0x0040) ||
               (wChar >= 0x005B && wChar <= 0x005D);
    }
}

void CCFribidi::ReverseTextRWCWordMode(TextCell* pCells, uint64_t n)
{
    if (pCells == nullptr)
        return;
    try
    {
        std::vector<wchar_t> word;
        uint64_t wordStart = 0;
        // Index n stands for one more U+0000, which closes the last word.
        for (uint64_t i = 0; i <= n; ++i)
        {
            const uint16_t wChar = i < n ? CharOf(pCells[i]) : 0;
            if (!IsWordSeparator(wChar))
            {
                if (word.empty())
                    wordStart = i;
                word.push_back(static_cast<wchar_t>(wChar));
                continue;
            }
            if (word.size() >= 2 && TextContainsRTOLChars(word.data(), word.size()) == 1)
                ReverseTextRWC(pCells + wordStart, word.size());
            word.clear();
        }
    }
    catch (const std::bad_alloc&)
    {
        // The words reordered so far stay reordered; the rest stay in logical order.
    }
}
