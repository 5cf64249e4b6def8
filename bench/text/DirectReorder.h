#pragma once
// The reordering as the machine allows it: one fribidi_log2vis call on characters and
// arrays made beforehand, nothing around it.

#include "TextTypes.h"
#include "text/CFribidi.h"
#include "text/RightToLeft.h"

#include <fribidi.h>

#include <cstddef>
#include <vector>

struct DirectLine
{
    std::vector<FriBidiChar> characters;
    std::vector<FriBidiStrIndex> logicalToVisual, visualToLogical;

    DirectLine(const TextCell* pCells, size_t n) : characters(n), logicalToVisual(n), visualToLogical(n)
    {
        for (size_t i = 0; i < n; ++i)
            characters[i] = static_cast<FriBidiChar>(pCells[i] & TEXT_CELL_CHAR_MASK);
    }

    bool Reorder()
    {
        FriBidiParType direction = FRIBIDI_PAR_ON;
        return fribidi_log2vis(characters.data(), static_cast<FriBidiStrIndex>(characters.size()), &direction, nullptr,
                               logicalToVisual.data(), visualToLogical.data(), nullptr) != 0;
    }
};

// The words that word mode hands to FriBidi: two or more characters between separators,
// at least one of them right to left, each made ready for a direct call.
inline std::vector<DirectLine> RightToLeftWords(const std::vector<TextCell>& cells)
{
    std::vector<DirectLine> words;
    size_t start = 0;
    for (size_t i = 0; i <= cells.size(); ++i) {
        if (i < cells.size() && !CCFribidi::IsWordSeparator(static_cast<uint16_t>(cells[i])))
            continue;
        std::vector<wchar_t> word(cells.begin() + static_cast<std::ptrdiff_t>(start),
                                  cells.begin() + static_cast<std::ptrdiff_t>(i));
        if (word.size() >= 2 && TextContainsRTOLChars(word.data(), word.size()) == 1)
            words.emplace_back(cells.data() + start, word.size());
        start = i + 1;
    }
    return words;
}
