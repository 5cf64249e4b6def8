#pragma once
// The log line format and the append-then-check-size file handling that both libraries'
// loggers share. Lines are built in the caller's fixed buffer; a text too long for it is
// cut, and the line ending always survives the cut. Texts in a line often come from
// outside (device names, serial numbers, sysfs texts, addresses): their control characters
// are written visibly, so that they can neither start a line of their own nor drive the
// terminal that shows the log.

#include <sys/time.h>

#include <cstddef>

namespace LogLine
{
// Files that grow past this many bytes are deleted after the line that took them there.
constexpr long MAX_LOG_FILE_SIZE = 5242880;

// The log types the callers choose from: off, standard output, file.
constexpr unsigned long TYPE_OFF = 0;
constexpr unsigned long TYPE_CONSOLE = 1;
constexpr unsigned long TYPE_FILE = 2;

// "[Y/MM/DD hh:mm:ss.mmm]" in local time; returns its length.
size_t FormatTimeStamp(char* pBuffer, size_t dwCapacity, const struct timeval& tv);

// Appends strText to the len characters already in pBuffer (dwCapacity bytes, len less
// than that) and ends it with a NUL; each control character is written as "\r", "\n",
// "\t" or "\xNN" (upper-case hexadecimal), every other byte as it is. What does not fit
// is cut, never in the middle of such an escape. Returns the new length.
size_t AppendVisible(char* pBuffer, size_t dwCapacity, size_t len, const char* strText);

// "[Y/MM/DD hh:mm:ss.mmm][function]text\r\n" with function and text as AppendVisible
// writes them; returns its length. dwCapacity >= 3.
size_t FormatLine(char* pBuffer, size_t dwCapacity, const struct timeval& tv, const char* strFunction,
                  const char* strText);

// A log file's handle between lines: none open.
constexpr int NO_FILE = -1;

// Appends one finished line to the file at strPath (opened into rFile and closed again),
// then deletes the file if the line took it past MAX_LOG_FILE_SIZE. Failures go to
// pfnVideo: strOpenError when the file cannot be opened, a "fwrite error" text when the
// write is short.
void AppendToFile(int& rFile, const char* strPath, const char* strLine, const char* strOpenError,
                  void (*pfnVideo)(const char*));

// The steps of an append, for callers that append more than one line at a time.
// Opens the path for appending, creating the file when missing; NO_FILE when that fails.
int OpenForAppend(const char* strPath);
// Writes the bytes; returns how many reached the file (fewer only when a write failed).
size_t WriteAll(int iFile, const char* pBytes, size_t dwLength);
// The file's end: its size, other writers' appends included; -1 when it cannot be told.
long long EndOf(int iFile);
// Closes the file and sets rFile to NO_FILE.
void CloseFile(int& rFile);

// True when a file that ends at llEnd has grown past MAX_LOG_FILE_SIZE. The end is taken
// as a signed 32-bit number, as the logs have always read it.
bool IsPastSizeLimit(long long llEnd);

// Reports a line that did not reach its file: "Error while writing to file: fwrite error
// (code = 0)".
void ReportWriteError(void (*pfnVideo)(const char*));

// Prints one finished line on standard output at once.
void WriteToConsole(const char* strLine);

// Sends one finished line where the log type says: under TYPE_FILE appended to the file
// (as AppendToFile, failures to the console), under TYPE_CONSOLE to the console.
void WriteLine(unsigned long dwType, int& rFile, const char* strPath, const char* strLine,
               const char* strOpenError);

// Joins folder and file name into pPath, with a "/" between unless the folder ends in one;
// false when the path would not fit in dwCapacity.
bool BuildPath(char* pPath, size_t dwCapacity, const char* strFolder, const char* strFileName);
}  // namespace LogLine
