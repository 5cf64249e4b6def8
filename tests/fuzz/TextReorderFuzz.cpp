// The line that Java hands the reorder natives: any UTF-16 code units (two input bytes
// each, low byte first), each in a cell whose upper bits name its place in the line. Both
// modes must give back the same cells in another order: whole line, with the trailing
// U+0000 and U+0015 cells left where they were; word by word, with every separator in its
// place, every other cell inside its own word, and a word without a right-to-left
// character (as the right-to-left test finds) as it was.

#include "FuzzCheck.h"
#include "text/CFribidi.h"
#include "text/RightToLeft.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
uint16_t Char(TextCell cell) { return static_cast<uint16_t>(cell & TEXT_CELL_CHAR_MASK); }

void CheckSameCells(std::vector<TextCell> before, std::vector<TextCell> after)
{
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    FUZZ_CHECK(before == after);
}

void CheckWholeLine(const std::vector<TextCell>& line)
{
    std::vector<TextCell> cells = line;
    CCFribidi::ReverseTextRWC(cells.data(), cells.size());
    CheckSameCells(line, cells);
    size_t dwEffective = line.size();
    while (dwEffective > 0 && (Char(line[dwEffective - 1]) == 0x0000 || Char(line[dwEffective - 1]) == 0x0015))
        --dwEffective;
    if (dwEffective == 0)
        dwEffective = line.size();
    for (size_t i = dwEffective; i < line.size(); ++i)
        FUZZ_CHECK(cells[i] == line[i]);
}

void CheckWordMode(const std::vector<TextCell>& line)
{
    std::vector<TextCell> cells = line;
    CCFribidi::ReverseTextRWCWordMode(cells.data(), cells.size());
    CheckSameCells(line, cells);
    size_t dwWordStart = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !CCFribidi::IsWordSeparator(Char(line[i])))
            continue;
        // Cells dwWordStart to i - 1 form a word: they stay among themselves.
        const std::vector<TextCell> word(line.begin() + dwWordStart, line.begin() + i);
        const std::vector<TextCell> reordered(cells.begin() + dwWordStart, cells.begin() + i);
        CheckSameCells(word, reordered);
        std::vector<wchar_t> chars;
        for (const TextCell cell : word)
            chars.push_back(static_cast<wchar_t>(Char(cell)));
        if (word.size() < 2 || TextContainsRTOLChars(chars.data(), static_cast<unsigned long>(chars.size())) == 0)
            FUZZ_CHECK(reordered == word);
        if (i < line.size())
            FUZZ_CHECK(cells[i] == line[i]);
        dwWordStart = i + 1;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<TextCell> line(size / 2);
    std::vector<wchar_t> chars(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        chars[i] = static_cast<wchar_t>(data[2 * i] | data[2 * i + 1] << 8);
        line[i] = static_cast<TextCell>(chars[i]) | static_cast<TextCell>(i + 1) << 16;
    }
    const uint16_t wRtl = TextContainsRTOLChars(chars.data(), static_cast<unsigned long>(chars.size()));
    FUZZ_CHECK(wRtl == 0 || wRtl == 1);
    CheckWholeLine(line);
    CheckWordMode(line);
    return 0;
}
