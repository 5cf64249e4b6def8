#pragma once
// The lines of a byte dump: the text log's 16 bytes a line with offset and character
// column, and the hex log's 64 bytes a line behind a direction mark. Formatted without
// printf, since a logged print job formats some 80,000 of them per MiB.

#include <cstddef>

namespace DumpLine
{
constexpr size_t TEXT_BYTES_PER_LINE = 16;
constexpr size_t HEX_BYTES_PER_LINE = 64;
// Room that each line needs, its "\r\n" and terminating NUL included.
constexpr size_t TEXT_LINE_CAPACITY =
    3 + 2 * sizeof(size_t) + 1 + 3 * TEXT_BYTES_PER_LINE + 3 + TEXT_BYTES_PER_LINE + 3;
constexpr size_t HEX_LINE_CAPACITY = 7 + 2 + 3 * HEX_BYTES_PER_LINE + 3;

// "\t\t\t" + the offset as upper-case hexadecimal of at least four digits + ":" + a cell
// " XX" for each of the run's bytes, three blanks for each of the 16 positions past them,
// three blanks, the character column, "\r\n". dwRunLength is 1 to 16; the offset is where
// the run starts in the dumped buffer, which may lie past 4 GiB. Returns the length.
size_t FormatText(char* pLine, const unsigned char* pRun, size_t dwRunLength, size_t dwOffset);

// "\t\t\t\t\t\t\t" + strMark (">>" or "<<") + a cell " XX" for each of the run's 1 to 64
// bytes + "\r\n". Returns the length.
size_t FormatHex(char* pLine, const char* strMark, const unsigned char* pRun, size_t dwRunLength);
}  // namespace DumpLine
