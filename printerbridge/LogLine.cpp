#include "LogLine.h"

#include <cstdint>
#include <cstring>

namespace LogLine
{
size_t FormatTimeStamp(char* pBuffer, size_t dwCapacity, const LogTime& time)
{
    int n = snprintf(pBuffer, dwCapacity, "[%d/%02d/%02d %02d:%02d:%02d.%03ld]", time.iYear, time.iMonth, time.iDay,
                     time.iHour, time.iMinute, time.iSecond, static_cast<long>(time.iMillisecond));
    if (n < 0)
        return 0;
    return static_cast<size_t>(n) < dwCapacity ? static_cast<size_t>(n) : dwCapacity - 1;
}

size_t FormatLine(char* pBuffer, size_t dwCapacity, const LogTime& time, const char* strFunction,
                  const char* strText)
{
    static const char kEnding[] = "\r\n";
    const size_t dwRoom = dwCapacity - sizeof kEnding;  // what the stamp, name and text may fill

    size_t len = FormatTimeStamp(pBuffer, dwRoom + 1, time);
    int n = snprintf(pBuffer + len, dwRoom + 1 - len, "[%s]%s", strFunction, strText);
    if (n > 0)
        len += static_cast<size_t>(n) < dwRoom - len ? static_cast<size_t>(n) : dwRoom - len;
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
