// How an OS error becomes text on Linux (Windows: windows/OsError.cpp): the C library's
// message for an errno value.
#include "ComPort.h"

#include <cerrno>
#include <cstring>

const char* CComPort::TakeOsError() { return TakeOsError(errno); }

const char* CComPort::TakeOsError(int iCode)
{
    // The GNU strerror_r returns its own text, which may or may not be in the buffer.
    char strBuffer[SYSTEM_ERROR_SIZE];
    return TakeSystemError(strerror_r(iCode, strBuffer, sizeof strBuffer));
}
