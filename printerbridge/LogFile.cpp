#include "LogFile.h"

#include "LogFileBatch.h"
#include "LogLine.h"

#include <cstdio>
#include <cstring>

namespace LogFile
{
// A single line goes without a buffer: on Linux it costs four system calls (open, write,
// the end's position, close), which is all the rule "open, append, check the size, close"
// needs.
void AppendToFile(Handle& rFile, const char* strPath, const char* strLine, const Rules& rules)
{
    LogFileBatch line(rFile, strPath, rules, nullptr);
    line.Add(strLine, strlen(strLine));
}

// The line is one item, so a write that fails has always written 0 of them.
void ReportWriteError(void (*pfnReport)(const char*))
{
    if (pfnReport != nullptr)
        pfnReport("Error while writing to file: fwrite error (code = 0)");
}

void WriteToConsole(const char* strLine)
{
    puts(strLine);
    fflush(stdout);
}

void WriteLine(unsigned long dwType, Handle& rFile, const char* strPath, const char* strLine, const Rules& rules)
{
    if (dwType == LogLine::TYPE_FILE)
        AppendToFile(rFile, strPath, strLine, rules);
    else if (dwType == LogLine::TYPE_CONSOLE)
        WriteToConsole(strLine);
}
}  // namespace LogFile
