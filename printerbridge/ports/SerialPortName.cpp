/*
 * Maps a port name to a device path by its length alone. Four characters are checked and mapped
 * from COMn, and ten are checked against /dev/ttyS. Any other length below PATH_SIZE is copied as
 * it stands.
 */
#include "SerialPortName.h"

#include <cstring>

namespace SerialPortName
{
const char* const REJECT_COM_PREFIX = "Init COM Port error1";
const char* const REJECT_COM_DIGIT = "Init COM Port error2";
const char* const REJECT_TTYS_PREFIX = "Init COM Port error3";
const char* const REJECT_TTYS_DIGIT = "Init COM Port error4";
const char* const REJECT_TOO_LONG = "Init COM Port error: port name too long";

namespace
{
constexpr char TTYS_PREFIX[] = "/dev/ttyS";
constexpr size_t COM_NAME_LENGTH = 4;
// sizeof counts the NUL, so this is nine prefix characters plus one digit: ten.
constexpr size_t TTYS_NAME_LENGTH = sizeof TTYS_PREFIX;  // the prefix and one digit

bool IsComPrefix(const char* strName)
{
    return (strName[0] == 'c' || strName[0] == 'C') && (strName[1] == 'o' || strName[1] == 'O') &&
           (strName[2] == 'm' || strName[2] == 'M');
}

Result Rejected(const char* strWhy) { return Result{Mapping::Rejected, strWhy}; }
}  // namespace

Result ToDevicePath(const char* strName, char (&strPath)[PATH_SIZE])
{
    memset(strPath, 0, PATH_SIZE);
    const size_t len = strlen(strName);

    if (len == COM_NAME_LENGTH) {
        const char cDigit = strName[3];
        // The digit is checked before the prefix, so "XYZ0" gets the digit rejection.
        if (cDigit < '1' || cDigit > '9')
            return Rejected(REJECT_COM_DIGIT);
        if (!IsComPrefix(strName))
            return Rejected(REJECT_COM_PREFIX);
        memcpy(strPath, TTYS_PREFIX, sizeof TTYS_PREFIX - 1);
        // Shifts the digit down by one: "COM3" ends in '3' and becomes /dev/ttyS2.
        strPath[sizeof TTYS_PREFIX - 1] = static_cast<char>(cDigit - 1);
        return Result{Mapping::Mapped, nullptr};
    }
    if (len == TTYS_NAME_LENGTH) {
        const char cDigit = strName[TTYS_NAME_LENGTH - 1];
        if (cDigit < '0' || cDigit > '8')
            return Rejected(REJECT_TTYS_DIGIT);
        if (memcmp(strName, TTYS_PREFIX, sizeof TTYS_PREFIX - 1) != 0)
            return Rejected(REJECT_TTYS_PREFIX);
        memcpy(strPath, strName, len);
        return Result{Mapping::Mapped, nullptr};
    }
    // An empty name lands here too and maps to an empty path.
    if (len >= PATH_SIZE)
        return Rejected(REJECT_TOO_LONG);
    // The buffer was zeroed and len is below PATH_SIZE, so the NUL after the copy is already
    // there.
    memcpy(strPath, strName, len);
    return Result{Mapping::AsGiven, nullptr};
}
}  // namespace SerialPortName
