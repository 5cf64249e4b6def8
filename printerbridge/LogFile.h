#pragma once
// What a log file of either library is, on either system: a file that each line, or each
// batch of a dump's lines, opens, appends to and closes again (the writer is
// LogFileBatch.h), and that is deleted once it has grown to its limit, so that a line
// begins a new one. A line that cannot be written whole is taken back out of the file: on a
// full disk the file keeps the whole lines that reached it, and the next line starts on a
// line of its own instead of being glued to half a line.
//
// Several processes may log into one folder (two services, or the 64-bit and the 32-bit
// build side by side): while one of them writes, the file is its alone (SystemContract.h's
// OpenForAppend), so that what one writer takes back out or deletes is never another's.
// Another program may hold the file too (a log viewer, a user who locks it, a writer stopped
// in a debugger): a line waits for such a hold only so long, and a hold that outlasts that
// wait costs the lines written while it lasts, not the natives' time.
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

// What a writer holds the file for: one line, or a batch of lines that no other writer's
// line may come between (a byte dump).
enum class Hold
{
    ONE_LINE,
    LINES,
};

// One log file as its logger keeps it between lines.
struct File
{
    // Open only while a line or a batch is written.
    Handle hFile = NO_FILE;
    // A wait for another program's hold on the file ran out, and no open has had the file
    // since: opens then try once and give up at once, so that a hold that lasts costs one
    // wait, not one per line. The first open that has the file again clears it.
    bool bHeldElsewhere = false;
    // The writers' turn at the file, held from the open to the close, where the system keeps
    // it apart from the file's own hold (Windows: a named mutex, windows/LogFileTurn.h);
    // NO_FILE while none is held, and always on Linux, whose lock on the file is the turn.
    Handle hTurn = NO_FILE;
};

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

// Prints one finished line on standard output at once.
void WriteToConsole(const char* strLine);
}  // namespace LogFile
