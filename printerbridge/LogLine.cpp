/*
 * Builds log lines and paths in fixed buffers the caller owns. FormatLine chains FormatTimeStamp
 * and AppendVisible over a capacity that holds back room for the line ending, so a cut only ever
 * shortens the text. Each step returns the length it left and keeps the buffer NUL-terminated.
 */
#include "LogLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace LogLine
{
size_t FormatTimeStamp(char* pBuffer, size_t dwCapacity, const LogTime& time)
{
    int n = snprintf(pBuffer, dwCapacity, "[%d/%02d/%02d %02d:%02d:%02d.%03ld]", time.iYear, time.iMonth, time.iDay,
                     time.iHour, time.iMinute, time.iSecond, static_cast<long>(time.iMillisecond));
    if (n < 0)
        return 0;
    // snprintf returns the length it would have written, so when the stamp is cut the buffer holds
    // capacity less one.
    return static_cast<size_t>(n) < dwCapacity ? static_cast<size_t>(n) : dwCapacity - 1;
}

size_t AppendVisible(char* pBuffer, size_t dwCapacity, size_t len, const char* strText)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (const char* p = strText; *p != '\0'; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        char strShown[4] = {*p};
        size_t dwShown = 1;
        // For example, a tab becomes "\t" and byte 0x1B becomes "\x1B", from the two halves of the
        // byte.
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
        // Using >= keeps a byte for the NUL, and an escape that does not fit is dropped whole
        // rather than split.
        if (len + dwShown >= dwCapacity)
            break;
        memcpy(pBuffer + len, strShown, dwShown);
        len += dwShown;
    }
    pBuffer[len] = '\0';
    return len;
}

size_t FormatLine(char* pBuffer, size_t dwCapacity, const LogTime& time, const char* strFunction, const char* strText)
{
    static const char kEnding[] = "\r\n";
    // For example, capacity 256 leaves 253 bytes for stamp, name and text; the ending then fills
    // bytes 253 to 255 with its NUL, and 255 is returned.
    const size_t dwRoom = dwCapacity - sizeof kEnding;  // what the stamp, name and text may fill

    size_t len = FormatTimeStamp(pBuffer, dwRoom + 1, time);
    len = AppendVisible(pBuffer, dwRoom + 1, len, "[");
    len = AppendVisible(pBuffer, dwRoom + 1, len, strFunction);
    len = AppendVisible(pBuffer, dwRoom + 1, len, "]");
    len = AppendVisible(pBuffer, dwRoom + 1, len, strText);
    memcpy(pBuffer + len, kEnding, sizeof kEnding);
    return len + sizeof kEnding - 1;
}

bool BuildPath(char* pPath, size_t dwCapacity, const char* strFolder, const char* strFileName)
{
    size_t len = strlen(strFolder);
    // An empty folder also gets "/", which gives "/" followed by the name.
    const char* strSeparator = (len > 0 && strFolder[len - 1] == '/') ? "" : "/";
    int n = snprintf(pPath, dwCapacity, "%s%s%s", strFolder, strSeparator, strFileName);
    return n > 0 && static_cast<size_t>(n) < dwCapacity;
}
}  // namespace LogLine
