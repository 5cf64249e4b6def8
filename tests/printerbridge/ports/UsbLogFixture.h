#pragma once
// What the USB tests share: an emulated USB bus in the test process and the printer
// library's file log in a fresh folder, read back without time stamps.

#include "CLog.h"
#include "LogTestSupport.h"
#include "TempDir.h"
#include "UsbTestbed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class UsbLogFixture : public testing::Test
{
protected:
    void SetUp() override { CCLog::SetLogEnable(2, true, m_logDir.path().c_str()); }
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    std::vector<std::string> LogLines() const { return LogLinesAfterSetUp(ReadFile(m_logDir / "data.log")); }

    bool Logged(const std::string& strLine) const
    {
        const std::vector<std::string> lines = LogLines();
        return std::find(lines.begin(), lines.end(), strLine) != lines.end();
    }

    bool LoggedStartingWith(const std::string& strPrefix) const
    {
        const std::vector<std::string> lines = LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(strPrefix, 0) == 0; });
    }

    usbtest::UsbTestbed m_bus;
    TempDir m_logDir;
};
