/*
 * Builds the log's two kinds of line in a caller's fixed buffer. The time-stamped line gets its
 * prefix from snprintf and the rest from LogLine::AppendVisible, each append taking and returning
 * the length so far. The dump line is written cell by cell and then upper-cased as a whole.
 */
#include "LogLineFormat.h"

#include "LogLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace LogLineFormat
{
void TimeStampedLine(char (&strLine)[BUFFER_SIZE], const SYSTEMTIME& time, const char* strFunction, const char* strText)
{
    const int n = snprintf(strLine, sizeof strLine, "[%04d/%02d/%02d %02d:%02d:%02d:%04d][", time.wYear, time.wMonth,
                           time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    // snprintf returns the length it wanted rather than the length that fit, so the appends start
    // at the clamped length, or at 0 when it failed.
    size_t len = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof strLine - 1);
    len = LogLine::AppendVisible(strLine, sizeof strLine, len, strFunction);
    len = LogLine::AppendVisible(strLine, sizeof strLine, len, "]");
    LogLine::AppendVisible(strLine, sizeof strLine, len, strText);
}

void DumpLine(char (&strLine)[BUFFER_SIZE], size_t dwOffset, const unsigned char* pBytes, size_t dwCount)
{
    if (dwCount > DUMP_BYTES_PER_LINE)
        dwCount = DUMP_BYTES_PER_LINE;
    // Ten tabs, an offset of up to 16 digits and its colon, the cells, three blanks and the
    // characters: well within the buffer.
    size_t len = static_cast<size_t>(
        snprintf(strLine, sizeof strLine, "\t\t\t\t\t\t\t\t\t\t%04llx:", static_cast<unsigned long long>(dwOffset)));
    // Each missing cell of a short last line is three blanks, so the character column starts at
    // the same place: 5 bytes leave 11 cells, which makes 33 blanks.
    for (size_t i = 0; i < DUMP_BYTES_PER_LINE; ++i) {
        if (i < dwCount)
            len += static_cast<size_t>(snprintf(strLine + len, sizeof strLine - len, " %02x", pBytes[i]));
        else
            len += static_cast<size_t>(snprintf(strLine + len, sizeof strLine - len, "   "));
    }
    len += static_cast<size_t>(snprintf(strLine + len, sizeof strLine - len, "   "));
    for (size_t i = 0; i < dwCount; ++i) {
        const unsigned char c = pBytes[i];
        strLine[len++] = (c >= 0x20 && c < 0x7F && c != '%') ? static_cast<char>(c) : '.';
    }
    strLine[len] = '\0';
    // This also upper-cases the character column, so a byte 0x61 shows as cell 61 and character A.
    for (size_t i = 0; i < len; ++i)
        strLine[i] = static_cast<char>(toupper(static_cast<unsigned char>(strLine[i])));
}
}  // namespace LogLineFormat
