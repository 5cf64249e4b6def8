// Texts that reach the JVM (printer names, serial numbers, device paths, sysfs texts, the
// ports' error texts): any bytes up to the first NUL.

#include "ModifiedUtf8Rules.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string strText(reinterpret_cast<const char*>(data), size);
    CheckReachesJavaAsValidText(strText.c_str());
    return 0;
}
