#include "LogFile.h"

#include "LogLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace LogFile
{
int OpenForAppend(const char* strPath) { return open(strPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666); }

size_t WriteAll(int iFile, const char* pBytes, size_t dwLength)
{
    size_t dwWritten = 0;
    while (dwWritten < dwLength) {
        const ssize_t r = write(iFile, pBytes + dwWritten, dwLength - dwWritten);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        dwWritten += static_cast<size_t>(r);
    }
    return dwWritten;
}

long long EndOf(int iFile) { return lseek(iFile, 0, SEEK_END); }

void CloseFile(int& rFile)
{
    close(rFile);
    rFile = NO_FILE;
}

// A line costs four system calls (open, write, the end's position, close), which is all
// the rule "open, append, check the size, close" needs; through stdio it cost five.
void AppendToFile(int& rFile, const char* strPath, const char* strLine, const char* strOpenError,
                  void (*pfnVideo)(const char*))
{
    if (rFile == NO_FILE)
        rFile = OpenForAppend(strPath);
    if (rFile == NO_FILE) {
        pfnVideo(strOpenError);
        return;
    }

    const size_t dwLength = strlen(strLine);
    if (WriteAll(rFile, strLine, dwLength) != dwLength) {
        ReportWriteError(pfnVideo);
        CloseFile(rFile);
        return;
    }

    const long long llEnd = EndOf(rFile);
    CloseFile(rFile);
    if (IsPastSizeLimit(llEnd))
        remove(strPath);
}

bool IsPastSizeLimit(long long llEnd) { return static_cast<int32_t>(llEnd) > LogLine::MAX_LOG_FILE_SIZE; }

// The line is one item, so a write that fails has always written 0 of them.
void ReportWriteError(void (*pfnVideo)(const char*))
{
    pfnVideo("Error while writing to file: fwrite error (code = 0)");
}

void WriteToConsole(const char* strLine)
{
    puts(strLine);
    fflush(stdout);
}

void WriteLine(unsigned long dwType, int& rFile, const char* strPath, const char* strLine, const char* strOpenError)
{
    if (dwType == LogLine::TYPE_FILE)
        AppendToFile(rFile, strPath, strLine, strOpenError, WriteToConsole);
    else if (dwType == LogLine::TYPE_CONSOLE)
        WriteToConsole(strLine);
}

}  // namespace LogFile
