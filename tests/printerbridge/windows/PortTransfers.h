#pragma once
// What the Windows transport tests do with a port again and again: write or read through
// its error flag, make recognisable bytes, and time a call.

#include "ComPort.h"

#include <chrono>
#include <functional>
#include <string>

namespace PortTransfers
{
// The system's clocks may round a wait a millisecond short of what was asked.
constexpr long long CLOCK_SLACK_MS = 5;

inline long long MillisecondsOf(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Bytes that differ from their neighbours, so that a lost or doubled chunk shows.
inline std::string Bytes(size_t dwCount)
{
    std::string strBytes(dwCount, '\0');
    for (size_t i = 0; i < dwCount; ++i)
        strBytes[i] = static_cast<char>(i * 7 + 1);
    return strBytes;
}

inline unsigned long Write(CComPort& port, const std::string& strBytes, unsigned long& dwErr)
{
    dwErr = 0;
    return port.Write(reinterpret_cast<const unsigned char*>(strBytes.data()),
                      static_cast<unsigned long>(strBytes.size()), &dwErr);
}

inline std::string Read(CComPort& port, unsigned long dwMax, unsigned long& dwErr)
{
    std::string strBuffer(dwMax, '\0');
    dwErr = 0;
    const unsigned long n = port.Read(reinterpret_cast<unsigned char*>(&strBuffer[0]), dwMax, &dwErr);
    return strBuffer.substr(0, n);
}
}  // namespace PortTransfers
