#include "LogLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace LogLine
{
size_t FormatTimeStamp(char* pBuffer, size_t dwCapacity, const struct timeval& tv)
{
    struct tm lt;
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &lt);
    int n = snprintf(pBuffer, dwCapacity, "[%d/%02d/%02d %02d:%02d:%02d.%03ld]", lt.tm_year + 1900, lt.tm_mon + 1,
                     lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, static_cast<long>(tv.tv_usec / 1000));
    if (n < 0)
        return 0;
    return static_cast<size_t>(n) < dwCapacity ? static_cast<size_t>(n) : dwCapacity - 1;
}

size_t AppendVisible(char* pBuffer, size_t dwCapacity, size_t len, const char* strText)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (const char* p = strText; *p != '\0'; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        char strShown[4] = {*p};
        size_t dwShown = 1;
        if (b < 0x20 || b == 0x7F) {
            strShown[0] = '\\';
            dwShown = 2;
            if (b == '\r') {
                strShown[1] = 'r';
            } else if (b == '\n') {
                strShown[1] = 'n';
            } else if (b == '\t') {
                strShown[1] = 't';
            } else {
                strShown[1] = 'x';
                strShown[2] = kDigits[b >> 4];
                strShown[3] = kDigits[b & 0x0F];
                dwShown = 4;
            }
        }
        if (len + dwShown >= dwCapacity)
            break;
        memcpy(pBuffer + len, strShown, dwShown);
        len += dwShown;
    }
    pBuffer[len] = '\0';
    return len;
}

size_t FormatLine(char* pBuffer, size_t dwCapacity, const struct timeval& tv, const char* strFunction,
                  const char* strText)
{
    static const char kEnding[] = "\r\n";
    const size_t dwRoom = dwCapacity - sizeof kEnding;  // what the stamp, name and text may fill

    size_t len = FormatTimeStamp(pBuffer, dwRoom + 1, tv);
    len = AppendVisible(pBuffer, dwRoom + 1, len, "[");
    len = AppendVisible(pBuffer, dwRoom + 1, len, strFunction);
    len = AppendVisible(pBuffer, dwRoom + 1, len, "]");
    len = AppendVisible(pBuffer, dwRoom + 1, len, strText);
    memcpy(pBuffer + len, kEnding, sizeof kEnding);
    return len + sizeof kEnding - 1;
}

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

bool IsPastSizeLimit(long long llEnd) { return static_cast<int32_t>(llEnd) > MAX_LOG_FILE_SIZE; }

// The line is one item, so a write that fails has always written 0 of them.
void ReportWriteError(void (*pfnVideo)(const char*)) { pfnVideo("Error while writing to file: fwrite error (code = 0)"); }

void WriteToConsole(const char* strLine)
{
    puts(strLine);
    fflush(stdout);
}

void WriteLine(unsigned long dwType, int& rFile, const char* strPath, const char* strLine,
               const char* strOpenError)
{
    if (dwType == TYPE_FILE)
        AppendToFile(rFile, strPath, strLine, strOpenError, WriteToConsole);
    else if (dwType == TYPE_CONSOLE)
        WriteToConsole(strLine);
}

bool BuildPath(char* pPath, size_t dwCapacity, const char* strFolder, const char* strFileName)
{
    size_t len = strlen(strFolder);
    const char* strSeparator = (len > 0 && strFolder[len - 1] == '/') ? "" : "/";
    int n = snprintf(pPath, dwCapacity, "%s%s%s", strFolder, strSeparator, strFileName);
    return n > 0 && static_cast<size_t>(n) < dwCapacity;
}
}  // namespace LogLine
