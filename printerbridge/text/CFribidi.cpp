#include "CFribidi.h"

#include "RightToLeft.h"

#include <fribidi.h>

#include <algorithm>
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
    for (uint64_t i = n; i > 0; --i) {
        if (!IsLinePadding(CharOf(pCells[i - 1])))
            return i;
    }
    return n;
}

// Working storage of one reordering: on the stack for lines up to SHORT_LINE characters
// (receipt lines, and the words of word mode), where four heap blocks per call would cost
// a fifth of the FriBidi call itself; on the heap beyond.
template <typename T>
class WorkArray
{
public:
    static constexpr uint64_t SHORT_LINE = 128;

    explicit WorkArray(uint64_t n)
    {
        if (n > SHORT_LINE) {
            m_heap.resize(n);
            m_p = m_heap.data();
        }
    }
    T* data() { return m_p; }
    T& operator[](uint64_t i) { return m_p[i]; }

private:
    T m_stack[SHORT_LINE];
    std::vector<T> m_heap;
    T* m_p = m_stack;
};

void Reorder(TextCell* pCells, uint64_t n)
{
    const uint64_t L = EffectiveLength(pCells, n);
    if (L > static_cast<uint64_t>(INT_MAX))
        return;
    const auto len = static_cast<FriBidiStrIndex>(L);

    WorkArray<FriBidiChar> characters(L);
    for (uint64_t i = 0; i < L; ++i)
        characters[i] = CharOf(pCells[i]);
    WorkArray<FriBidiStrIndex> logicalToVisual(L);
    WorkArray<FriBidiStrIndex> visualToLogical(L);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_log2vis(characters.data(), len, &direction, nullptr, logicalToVisual.data(), visualToLogical.data(),
                        nullptr) == 0)
        return;

    WorkArray<TextCell> logical(L);
    std::copy(pCells, pCells + L, logical.data());
    for (uint64_t i = 0; i < L; ++i)
        pCells[logicalToVisual[i]] = logical[i];
}
}  // namespace

void CCFribidi::ReverseTextRWC(TextCell* pCells, uint64_t n)
{
    if (pCells == nullptr)
        return;
    try {
        Reorder(pCells, n);
    } catch (const std::bad_alloc&) {
        // Every write into the cells comes after the last allocation, so they are untouched.
    }
}

bool CCFribidi::IsWordSeparator(uint16_t wChar)
{
    switch (wChar) {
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
    try {
        std::vector<wchar_t> word;
        uint64_t wordStart = 0;
        // Index n stands for one more U+0000, which closes the last word.
        for (uint64_t i = 0; i <= n; ++i) {
            const uint16_t wChar = i < n ? CharOf(pCells[i]) : 0;
            if (!IsWordSeparator(wChar)) {
                if (word.empty())
                    wordStart = i;
                word.push_back(static_cast<wchar_t>(wChar));
                continue;
            }
            if (word.size() >= 2 && TextContainsRTOLChars(word.data(), word.size()) == 1)
                ReverseTextRWC(pCells + wordStart, word.size());
            word.clear();
        }
    } catch (const std::bad_alloc&) {
        // The words reordered so far stay reordered; the rest stay in logical order.
    }
}
