#pragma once
// The log line format that both libraries' Linux loggers share; the Windows logger takes its
// way of showing outside text (AppendVisible). The files themselves are LogFile.h's. Lines
// are built in the caller's fixed buffer; a text too long for it is cut, and the line ending
// always survives the cut. Texts in a line often come from
// outside (device names, serial numbers, sysfs texts, addresses): their control characters
// are written visibly, so that they can neither start a line of their own nor drive the
// terminal that shows the log.

#include <cstddef>

namespace LogLine
{
// The size limit of the log files (LogFile::SizeRule says where it falls).
constexpr long MAX_LOG_FILE_SIZE = 5242880;

// The log types the callers choose from: off, standard output, file.
constexpr unsigned long TYPE_OFF = 0;
constexpr unsigned long TYPE_CONSOLE = 1;
constexpr unsigned long TYPE_FILE = 2;

// A moment as the lines show it: local time, broken down to the millisecond.
struct LogTime
{
    int iYear;
    int iMonth;  // 1-12
    int iDay;
    int iHour;
    int iMinute;
    int iSecond;
    int iMillisecond;
};

// "[Y/MM/DD hh:mm:ss.mmm]"; returns its length.
size_t FormatTimeStamp(char* pBuffer, size_t dwCapacity, const LogTime& time);

// Appends strText to the len characters already in pBuffer (dwCapacity bytes, len less
// than that) and ends it with a NUL; each control character is written as "\r", "\n",
// "\t" or "\xNN" (upper-case hexadecimal), every other byte as it is. What does not fit
// is cut, never in the middle of such an escape. Returns the new length.
size_t AppendVisible(char* pBuffer, size_t dwCapacity, size_t len, const char* strText);

// "[Y/MM/DD hh:mm:ss.mmm][function]text\r\n" with function and text as AppendVisible
// writes them; returns its length. dwCapacity >= 3.
size_t FormatLine(char* pBuffer, size_t dwCapacity, const LogTime& time, const char* strFunction, const char* strText);

// Joins folder and file name into pPath, with a "/" between unless the folder ends in one;
// false when the path would not fit in dwCapacity.
bool BuildPath(char* pPath, size_t dwCapacity, const char* strFolder, const char* strFileName);
}  // namespace LogLine
