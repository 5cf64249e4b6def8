/*
 * Console output of a log line. puts adds the newline, and fflush shows it at once.
 */
#include "LogFile.h"

#include <cstdio>

namespace LogFile
{
void WriteToConsole(const char* strLine)
{
    puts(strLine);
    fflush(stdout);
}
}  // namespace LogFile
