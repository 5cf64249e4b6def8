#pragma once
// The Windows log's two kinds of line, built in the logger's 260-character buffers: the
// time-stamped line "[YYYY/MM/DD hh:mm:ss:mmmm][function]text" (four digits for the
// milliseconds, no line ending of its own) and the byte-dump line (ten tabs, then up to 16
// bytes as hexadecimal cells and a character column, all upper-cased). The function name
// and the text often come from outside (host names, serial numbers, port names): their
// control characters are written visibly (LogLine::AppendVisible), so that they cannot
// start a line of their own. A text too long for the buffer is cut; nothing is written
// beyond it.

#include <windows.h>

#include <cstddef>

namespace LogLineFormat
{
constexpr size_t BUFFER_SIZE = 260;
constexpr size_t DUMP_BYTES_PER_LINE = 16;

void TimeStampedLine(char (&strLine)[BUFFER_SIZE], const SYSTEMTIME& time, const char* strFunction,
                     const char* strText);

// The dump line of the bytes at dwOffset, of which at most DUMP_BYTES_PER_LINE are shown.
void DumpLine(char (&strLine)[BUFFER_SIZE], size_t dwOffset, const unsigned char* pBytes, size_t dwCount);
}  // namespace LogLineFormat
