#pragma once
// How the loggers of both libraries, on both systems, write their files. Each line, or
// each batch of a dump's lines (LogFileBatch.h), is appended to its file through a handle
// opened for it and closed right after, and a file that has grown to its limit is deleted
// so that a line begins a new one. A line that cannot be written whole is taken back out of
// the file: on a full disk the file keeps the whole lines that reached it, and the next
// line starts on a line of its own instead of being glued to half a line.
//
// The systems differ in where the size limit falls and in what a failure reports; each
// logger says which with its Rules. The file itself is the system's business: the file
// operations of SystemContract.h.

#include <cstddef>
#include <cstdint>

namespace LogFile
{
// A log file's handle while a line or a batch is written: a descriptor on Linux, a HANDLE
// on Windows, where INVALID_HANDLE_VALUE is -1 too.
using Handle = std::intptr_t;
constexpr Handle NO_FILE = -1;

// Where the size limit (LogLine::MAX_LOG_FILE_SIZE) falls.
enum class SizeRule
{
    // The line that takes the file past the limit is written, then the file is deleted with
    // it; the size is read as a signed 32-bit number, as the Linux logs have always read it.
    DELETE_AFTER_THE_LINE_PAST_LIMIT,
    // A file of the limit or more is deleted before the next line, which begins a new one
    // (the Windows log). A deletion that fails leaves the file, and the line is appended.
    DELETE_BEFORE_A_LINE_AT_LIMIT,
};

// What one logger's file does with its lines and failures.
struct Rules
{
    SizeRule sizeRule;
    // What a line that finds the file unopenable reports.
    const char* strOpenError;
    // Where failures are reported, once for every line lost: strOpenError, or "Error while
    // writing to file: fwrite error (code = 0)" for a line that did not reach the file whole.
    // nullptr: lines are lost without a word.
    void (*pfnReport)(const char*);
};

// Appends one finished line to the file at strPath (opened into rFile and closed again),
// with the size rule and the failure reports of rules.
void AppendToFile(Handle& rFile, const char* strPath, const char* strLine, const Rules& rules);

// Reports a line that did not reach its file whole.
void ReportWriteError(void (*pfnReport)(const char*));

// Prints one finished line on standard output at once.
void WriteToConsole(const char* strLine);

// Sends one finished line where the log type says: under TYPE_FILE appended to the file
// (as AppendToFile), under TYPE_CONSOLE to the console.
void WriteLine(unsigned long dwType, Handle& rFile, const char* strPath, const char* strLine, const Rules& rules);
}  // namespace LogFile
