// How an OS error becomes text on Linux: the C library's message for errno.
#include "ComPort.h"

#include <cerrno>
#include <cstring>

const char* CComPort::TakeOsError()
{
    const int iErrno = errno;
    // The GNU strerror_r returns its own text, which may or may not be in the buffer.
    char strBuffer[SYSTEM_ERROR_SIZE];
    return TakeSystemError(strerror_r(iErrno, strBuffer, sizeof strBuffer));
}
