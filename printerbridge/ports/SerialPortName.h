#pragma once
// Turns the port name that Java passes into the device node to open. Four characters are
// a DOS-style name "COM1" to "COM9" (any case) for /dev/ttyS0 to /dev/ttyS8; ten characters
// must be "/dev/ttyS0" to "/dev/ttyS8"; a name of any other length is a device path as it
// stands (/dev/ttyUSB0, /dev/ttyACM0, COM10 ...), so that adapters with other node names
// stay usable.

#include <cstddef>

namespace SerialPortName
{
// Room for a device path and its terminating NUL.
constexpr size_t PATH_SIZE = 1024;

enum class Mapping
{
    Mapped,   // a DOS-style or /dev/ttyS name: the path is the mapped node
    AsGiven,  // any other length: the path is the name itself
    Rejected,
};

struct Result
{
    Mapping eMapping;
    // The log text that says why a name was rejected; nullptr unless Rejected.
    const char* strRejection;
};

// Rejection texts, checked in this order for each length.
extern const char* const REJECT_COM_PREFIX;   // four characters, not "com" + digit
extern const char* const REJECT_COM_DIGIT;    // four characters, fourth not 1 to 9
extern const char* const REJECT_TTYS_PREFIX;  // ten characters, not "/dev/ttyS" + digit
extern const char* const REJECT_TTYS_DIGIT;   // ten characters, tenth not 0 to 8
extern const char* const REJECT_TOO_LONG;     // PATH_SIZE characters or more

// Fills strPath (zeroed first) with the device path for strName, which must not be null.
// A rejected name leaves strPath empty.
Result ToDevicePath(const char* strName, char (&strPath)[PATH_SIZE]);
}  // namespace SerialPortName
