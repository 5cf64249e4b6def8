// How an OS error becomes text on Windows (Linux: ports/OsError.cpp): the system's message
// for a Win32 or Windows Sockets error code, as FormatMessage gives it.
#include "ComPort.h"

#include <windows.h>

#include <cstdio>

const char* CComPort::TakeOsError() { return TakeOsError(static_cast<int>(::GetLastError())); }

const char* CComPort::TakeOsError(int iCode)
{
    // The message is the system's own, of any length: the system allocates it, and the
    // system error text keeps what fits. Inserts are not filled: a message that has some
    // keeps them as written rather than reading arguments that nobody passed.
    char* pMessage = nullptr;
    DWORD dwLength =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(iCode), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<char*>(&pMessage), 0, nullptr);
    if (dwLength == 0 || pMessage == nullptr) {
        // A code the system has no words for is named, as the C library names one.
        char strUnknown[32];
        snprintf(strUnknown, sizeof strUnknown, "Unknown error %d", iCode);
        return TakeSystemError(strUnknown);
    }
    // The system ends its messages with a line break, which would end a log line early.
    while (dwLength > 0 &&
           (pMessage[dwLength - 1] == '\r' || pMessage[dwLength - 1] == '\n' || pMessage[dwLength - 1] == ' '))
        pMessage[--dwLength] = '\0';
    TakeSystemError(pMessage);
    LocalFree(pMessage);
    return GetSystemError();
}
