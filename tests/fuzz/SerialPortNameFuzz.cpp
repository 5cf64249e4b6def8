// The serial port name that Java passes to the open native: any text up to its NUL. It
// maps to /dev/ttyS0 to /dev/ttyS8, is used as it stands, or is refused with a reason;
// the path always ends inside its buffer.

#include "FuzzCheck.h"
#include "ports/SerialPortName.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strName(reinterpret_cast<const char*>(data), size);
    const char* pName = strName.c_str();
    const size_t len = strlen(pName);
    char strPath[SerialPortName::PATH_SIZE];
    memset(strPath, 'x', sizeof strPath);
    const SerialPortName::Result result = SerialPortName::ToDevicePath(pName, strPath);
    FUZZ_CHECK(memchr(strPath, '\0', sizeof strPath) != nullptr);
    switch (result.eMapping) {
    case SerialPortName::Mapping::Mapped:
        FUZZ_CHECK(len == 4 || len == 10);
        FUZZ_CHECK(strlen(strPath) == 10 && strncmp(strPath, "/dev/ttyS", 9) == 0);
        FUZZ_CHECK(strPath[9] >= '0' && strPath[9] <= '8');
        FUZZ_CHECK(len == 4 ? strPath[9] == pName[3] - 1 : strcmp(strPath, pName) == 0);
        FUZZ_CHECK(result.strRejection == nullptr);
        break;
    case SerialPortName::Mapping::AsGiven:
        FUZZ_CHECK(len != 4 && len != 10 && len < SerialPortName::PATH_SIZE);
        FUZZ_CHECK(strcmp(strPath, pName) == 0);
        FUZZ_CHECK(result.strRejection == nullptr);
        break;
    case SerialPortName::Mapping::Rejected:
        FUZZ_CHECK(strPath[0] == '\0');
        FUZZ_CHECK(result.strRejection != nullptr && *result.strRejection != '\0');
        break;
    }
    return 0;
}
