#pragma once
// The reordering as the machine allows it: one fribidi_log2vis call on characters and
// arrays made beforehand, nothing around it.

#include "TextTypes.h"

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
        return fribidi_log2vis(characters.data(), static_cast<FriBidiStrIndex>(characters.size()), &direction,
                               nullptr, logicalToVisual.data(), visualToLogical.data(), nullptr) != 0;
    }
};
