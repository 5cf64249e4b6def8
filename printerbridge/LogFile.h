#pragma once
// The append-then-check-size file handling of the Linux loggers (both libraries): each line,
// or each batch of a dump's lines, is appended to its file through a descriptor opened for
// it and closed right after, and a file that grew past LogLine::MAX_LOG_FILE_SIZE is
// deleted so that the next line begins a new one.

#include <cstddef>

namespace LogFile
{
// A log file's handle between lines: none open.
constexpr int NO_FILE = -1;

// Appends one finished line to the file at strPath (opened into rFile and closed again),
// then deletes the file if the line took it past LogLine::MAX_LOG_FILE_SIZE. Failures go to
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

// True when a file that ends at llEnd has grown past LogLine::MAX_LOG_FILE_SIZE. The end is taken
// as a signed 32-bit number, as the logs have always read it.
bool IsPastSizeLimit(long long llEnd);

// Reports a line that did not reach its file: "Error while writing to file: fwrite error
// (code = 0)".
void ReportWriteError(void (*pfnVideo)(const char*));

// Prints one finished line on standard output at once.
void WriteToConsole(const char* strLine);

// Sends one finished line where the log type says: under TYPE_FILE appended to the file
// (as AppendToFile, failures to the console), under TYPE_CONSOLE to the console.
void WriteLine(unsigned long dwType, int& rFile, const char* strPath, const char* strLine, const char* strOpenError);

}  // namespace LogFile
