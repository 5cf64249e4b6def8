#pragma once
// What the serial port tests share: a testbed with the emulated /dev/ttyS0 (COM1) and its
// printer end, and the text log written to a folder of the test's own.

#include "CLog.h"
#include "LogTestSupport.h"
#include "PrinterEnd.h"
#include "SerialTestbed.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class SerialLineFixture : public testing::Test
{
protected:
    SerialLineFixture() : m_ttyS0(m_testbed.AddPort({"ttyS0"})), m_printer(m_ttyS0.PrinterFd())
    {
        CCLog::SetLogEnable(2, true, m_logDir.path().c_str());
    }
    ~SerialLineFixture() override { CCLog::SetLogEnable(0, false, ""); }

    std::vector<std::string> LogLines() const { return LogLinesAfterSetUp(ReadFile(m_logDir / "data.log")); }

    size_t CountLogLines(const std::string& strLine) const
    {
        const std::vector<std::string> lines = LogLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), strLine));
    }

    bool LogHasLineStartingWith(const std::string& strStart) const
    {
        for (const std::string& line : LogLines())
            if (line.rfind(strStart, 0) == 0)
                return true;
        return false;
    }

    // Waits until the host's input queue of the line holds at least iCount bytes.
    static bool WaitUntilQueued(const EmulatedSerialPort& port, int iCount)
    {
        for (int i = 0; i < 200; ++i) {
            if (port.QueuedForHost() >= iCount)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TempDir m_logDir;
    SerialTestbed m_testbed;
    EmulatedSerialPort& m_ttyS0;
    PrinterEnd m_printer;
};

inline std::vector<unsigned char> Pattern(size_t dwCount)
{
    std::vector<unsigned char> bytes(dwCount);
    for (size_t i = 0; i < dwCount; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}
