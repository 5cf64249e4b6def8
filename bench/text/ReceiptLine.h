#pragma once
// The lines of the reordering benchmarks: a 40-character receipt line (Arabic item name,
// quantity, price, currency) and the same line 100 times over as one 4,000-character line.
// The Java harness uses the same text (JniBench.RECEIPT_LINE).

#include "TextTypes.h"

#include <cstddef>
#include <string>
#include <vector>

inline const std::u16string& ReceiptLine()
{
    static const std::u16string line =
        u"\u062e\u0628\u0632 \u0639\u0631\u0628\u064a \u0643\u0628\u064a\u0631 (2 x 3.50) ...... 7.00 \u0631.\u0633";
    return line;
}

// The receipt line repeated until the line holds nChars characters, as text cells.
inline std::vector<TextCell> LineCells(size_t nChars)
{
    const std::u16string& line = ReceiptLine();
    std::vector<TextCell> cells(nChars);
    for (size_t i = 0; i < nChars; ++i)
        cells[i] = line[i % line.size()];
    return cells;
}
