#include "LogLine.h"

#include <cstdint>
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

void AppendToFile(FILE*& rFile, const char* strPath, const char* strLine, const char* strOpenError,
                  void (*pfnVideo)(const char*))
{
    if (rFile == nullptr) {
        rFile = fopen(strPath, "ab");
        // Each line is one write: a stream buffer would only cost its allocation and an
        // fstat for every line, as the file is closed again right after.
        if (rFile != nullptr)
            setvbuf(rFile, nullptr, _IONBF, 0);
    }
    if (rFile == nullptr) {
        pfnVideo(strOpenError);
        return;
    }

    size_t dwWritten = fwrite(strLine, strlen(strLine), 1, rFile);
    if (dwWritten != 1) {
        char strError[64];
        snprintf(strError, sizeof strError, "Error while writing to file: fwrite error (code = %d)",
                 static_cast<int>(dwWritten));
        pfnVideo(strError);
        fclose(rFile);
        rFile = nullptr;
        return;
    }

    int32_t lSize = static_cast<int32_t>(ftell(rFile));
    fclose(rFile);
    rFile = nullptr;
    if (lSize > MAX_LOG_FILE_SIZE)
        remove(strPath);
}

void WriteToConsole(const char* strLine)
{
    puts(strLine);
    fflush(stdout);
}

void WriteLine(unsigned long dwType, FILE*& rFile, const char* strPath, const char* strLine,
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
