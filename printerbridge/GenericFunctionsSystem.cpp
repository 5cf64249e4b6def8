// What GenericFunctions asks of Linux (Windows: windows/GenericFunctionsSystem.cpp).
#include "CGenericFunctions.h"

#include <sys/time.h>
#include <unistd.h>

// Milliseconds since the epoch, truncated to 32 bits, so the count wraps about every 49.7 days. A
// failed gettimeofday gives 0.
uint32_t GenericFunctions::GetTickCount()
{
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0)
        return 0;
    uint64_t ms = static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u;
    return static_cast<uint32_t>(ms);
}

std::string GenericFunctions::DoReadlink(const std::string& strPath)
{
    char buff[4096];
    // readlink writes no NUL, so its length builds the string. A target of 4096 bytes or more is
    // cut to 4095.
    ssize_t len = readlink(strPath.c_str(), buff, sizeof buff - 1);
    if (len < 0)
        return std::string();
    return std::string(buff, static_cast<size_t>(len));
}
