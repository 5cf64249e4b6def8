#include "DumpLine.h"

#include <cstring>

namespace DumpLine
{
namespace
{
constexpr char kDigits[] = "0123456789ABCDEF";

// " XX" of every byte value, padded to four characters so that a cell is one 4-byte copy
// (the next cell overwrites the padding).
struct CellTable
{
    char cells[256][4];
    constexpr CellTable() : cells()
    {
        for (int b = 0; b < 256; ++b) {
            cells[b][0] = ' ';
            cells[b][1] = kDigits[b >> 4];
            cells[b][2] = kDigits[b & 0x0F];
            cells[b][3] = ' ';
        }
    }
};
constexpr CellTable kCells;

char* HexCell(char* p, unsigned char b)
{
    memcpy(p, kCells.cells[b], 4);
    return p + 3;
}

char* Offset(char* p, size_t dwOffset)
{
    int iDigits = 4;
    while (iDigits < static_cast<int>(2 * sizeof dwOffset) && (dwOffset >> (4 * iDigits)) != 0)
        ++iDigits;
    for (int i = iDigits - 1; i >= 0; --i)
        *p++ = kDigits[(dwOffset >> (4 * i)) & 0x0F];
    return p;
}

// "%" is left out of the character column so that a dump pasted into a format stays inert.
char DumpChar(unsigned char b) { return (b >= 0x20 && b <= 0x7E && b != '%') ? static_cast<char>(b) : '.'; }

char* Ending(char* p)
{
    memcpy(p, "\r\n", 3);
    return p + 2;
}
}  // namespace

size_t FormatText(char* pLine, const unsigned char* pRun, size_t dwRunLength, size_t dwOffset)
{
    char* p = pLine;
    memcpy(p, "\t\t\t", 3);
    p = Offset(p + 3, dwOffset);
    *p++ = ':';
    for (size_t i = 0; i < TEXT_BYTES_PER_LINE; ++i) {
        if (i < dwRunLength) {
            p = HexCell(p, pRun[i]);
        } else {
            memcpy(p, "   ", 3);
            p += 3;
        }
    }
    memcpy(p, "   ", 3);
    p += 3;
    for (size_t i = 0; i < dwRunLength; ++i)
        *p++ = DumpChar(pRun[i]);
    return static_cast<size_t>(Ending(p) - pLine);
}

size_t FormatHex(char* pLine, const char* strMark, const unsigned char* pRun, size_t dwRunLength)
{
    char* p = pLine;
    memcpy(p, "\t\t\t\t\t\t\t", 7);
    memcpy(p + 7, strMark, 2);
    p += 9;
    for (size_t i = 0; i < dwRunLength; ++i)
        p = HexCell(p, pRun[i]);
    return static_cast<size_t>(Ending(p) - pLine);
}
}  // namespace DumpLine
