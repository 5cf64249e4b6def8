#pragma once
// A test-only transport for the transfer natives' own logic: each Read takes the next
// scripted result (bytes, or a failure), Write can be told to move fewer bytes than given
// and to raise the flag or leave a reason, each independently, and the calls are counted.

#include "ComPort.h"

#include <cstring>
#include <deque>
#include <string>

struct ReadStep
{
    std::string strBytes;
    bool bFail = false;
};

class QueuedPort : public CComPort
{
public:
    explicit QueuedPort(PortType type = PORT_TYPE_TCP) : CComPort(type) {}

    bool Close() override
    {
        ++iCloseCalls;
        return true;
    }
    unsigned long Write(const unsigned char* pBuffer, unsigned long dwLength, unsigned long* dwErr) override
    {
        ClearLastError();
        strWritten.append(reinterpret_cast<const char*>(pBuffer), dwLength);
        if (!strWriteError.empty())
            SetLastError("%s", strWriteError.c_str());
        if (bWriteRaisesFlag)
            *dwErr = 1;
        return dwLength > dwWriteShortBy ? dwLength - dwWriteShortBy : 0;
    }
    // A read with nothing scripted returns 0 bytes without failure, as a closed TCP
    // connection does.
    unsigned long Read(unsigned char* pBuffer, unsigned long dwMaxCount, unsigned long* dwErr) override
    {
        ++iReads;
        dwLargestAsked = dwMaxCount > dwLargestAsked ? dwMaxCount : dwLargestAsked;
        ClearLastError();
        if (reads.empty())
            return 0;
        ReadStep step = reads.front();
        reads.pop_front();
        if (step.bFail) {
            SetLastError("scripted read failure");
            *dwErr = 1;
            return 0;
        }
        const unsigned long n = step.strBytes.size() < dwMaxCount ? step.strBytes.size() : dwMaxCount;
        memcpy(pBuffer, step.strBytes.data(), n);
        if (n < step.strBytes.size())
            reads.push_front(ReadStep{step.strBytes.substr(n)});
        return n;
    }
    unsigned long GetTimeoutRX() override { return dwTimeoutRX; }

    std::deque<ReadStep> reads;
    unsigned long dwTimeoutRX = 1000;
    unsigned long dwWriteShortBy = 0;
    bool bWriteRaisesFlag = false;
    std::string strWriteError;
    std::string strWritten;
    int iReads = 0;
    int iCloseCalls = 0;
    unsigned long dwLargestAsked = 0;
};
