#pragma once
// The system's own message for a Win32 or Windows Sockets error code, as a port's system
// error text should carry it: FormatMessage's words without the line break they end in.

#include <windows.h>

#include <string>

inline std::string SystemMessage(DWORD dwCode)
{
    char strMessage[512] = "";
    DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwCode,
                                    MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), strMessage, sizeof strMessage, nullptr);
    while (dwLength > 0 &&
           (strMessage[dwLength - 1] == '\r' || strMessage[dwLength - 1] == '\n' || strMessage[dwLength - 1] == ' '))
        --dwLength;
    return std::string(strMessage, dwLength);
}
