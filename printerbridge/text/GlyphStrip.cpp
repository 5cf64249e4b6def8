/*
 * Packs each column into a 24-bit value with ReadColumn and WriteColumn, and bounds every loop
 * with ColumnsHeld. WriteGlyphSequence measures again after each shift because the header goes
 * stale.
 */
#include "GlyphStrip.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr size_t HEADER_SIZE = 4;
constexpr size_t BYTES_PER_COLUMN = 3;
constexpr int DOT_ROWS = 24;
constexpr uint32_t COLUMN_MASK = 0xFFFFFF;
constexpr int MARGIN_BLANK = 255;

int ColumnsHeld(const std::vector<unsigned char>& vecRecord, int iColumns)
{
    // A width that is not positive, or a record without a whole header, gives 0 columns, so no
    // loop below runs.
    if (iColumns <= 0 || vecRecord.size() < HEADER_SIZE)
        return 0;
    const size_t held = (vecRecord.size() - HEADER_SIZE) / BYTES_PER_COLUMN;
    // Example: a 34-byte record with iColumns 13 holds (34 - 4) / 3 = 10 columns, so the result is
    // 10.
    return static_cast<int>(std::min(held, static_cast<size_t>(iColumns)));
}

uint32_t ReadColumn(const std::vector<unsigned char>& vecRecord, int iColumn)
{
    const unsigned char* p = &vecRecord[HEADER_SIZE + BYTES_PER_COLUMN * static_cast<size_t>(iColumn)];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void WriteColumn(std::vector<unsigned char>& vecRecord, int iColumn, uint32_t dwColumn)
{
    unsigned char* p = &vecRecord[HEADER_SIZE + BYTES_PER_COLUMN * static_cast<size_t>(iColumn)];
    p[0] = static_cast<unsigned char>(dwColumn >> 16);
    p[1] = static_cast<unsigned char>(dwColumn >> 8);
    p[2] = static_cast<unsigned char>(dwColumn);
}
}  // namespace

std::vector<unsigned char> ShiftH(std::vector<unsigned char> vecRecord, int iShift, int iColumns)
{
    const int W = ColumnsHeld(vecRecord, iColumns);
    if (iShift == 0 || W == 0)
        return vecRecord;
    // Reading from a copy keeps columns that were already overwritten from being moved twice.
    const std::vector<unsigned char> source = vecRecord;
    for (int i = 0; i < W; ++i) {
        // 64 bits, so that a shift near the int limits cannot overflow.
        const int64_t from = int64_t{i} - iShift;
        // Example: iShift 2 and W 10 blank columns 0 and 1, and column 5 takes the old column 3.
        WriteColumn(vecRecord, i, from >= 0 && from < W ? ReadColumn(source, static_cast<int>(from)) : 0);
    }
    return vecRecord;
}

std::vector<unsigned char> ShiftV(std::vector<unsigned char> vecRecord, int iShift, int iColumns)
{
    const int W = ColumnsHeld(vecRecord, iColumns);
    if (iShift == 0)
        return vecRecord;
    for (int i = 0; i < W; ++i) {
        const uint32_t dwColumn = ReadColumn(vecRecord, i);
        uint32_t dwMoved = 0;
        // A shift of 24 rows or more either way blanks the column, and the mask drops dots pushed
        // above bit 23.
        if (iShift > 0 && iShift < DOT_ROWS)
            dwMoved = (dwColumn << iShift) & COLUMN_MASK;
        else if (iShift < 0 && iShift > -DOT_ROWS)
            dwMoved = dwColumn >> -iShift;
        WriteColumn(vecRecord, i, dwMoved);
    }
    return vecRecord;
}

void CalcMarginDataVector(const std::vector<unsigned char>& vecRecord, int iColumns, int& L, int& R, int& T, int& B)
{
    const int W = ColumnsHeld(vecRecord, iColumns);
    uint32_t dwInk = 0;
    int iFirst = -1;
    int iLast = -1;
    for (int i = 0; i < W; ++i) {
        const uint32_t dwColumn = ReadColumn(vecRecord, i);
        if (dwColumn == 0)
            continue;
        dwInk |= dwColumn;
        if (iFirst < 0)
            iFirst = i;
        iLast = i;
    }
    // A blank strip returns here, before the bit scans below, which are undefined for 0.
    if (dwInk == 0) {
        L = R = T = B = MARGIN_BLANK;
        return;
    }
    L = iFirst;
    // Example: W 10 with ink in columns 2 to 6 gives L 2 and R 3.
    R = W - 1 - iLast;
    // clz also counts the 8 bits above the column. Example: ink only in bit 20 gives clz 11, so T
    // is 3, and ctz 20 gives B 20.
    T = __builtin_clz(dwInk) - (32 - DOT_ROWS);
    B = __builtin_ctz(dwInk);
}
