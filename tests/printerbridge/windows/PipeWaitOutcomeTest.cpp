// What the Windows USB transport makes of each way a wait for a pipe transfer can end. The
// ways a named pipe can show (done, failed, timed out) also run for real in ComPortUsbTest;
// the printer driver's own sign of a printer that is gone (ERROR_ACCESS_DENIED on a transfer
// that stays incomplete) and a failing wait cannot be made to happen under wine, and run
// there with the driver's answer scripted (UsbPortDriverAnswers).

#include "PipeWaitOutcome.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Text(const char* str) { return str == nullptr ? "(went through)" : str; }
}  // namespace

TEST(PipeWaitOutcome, OfAWrite)
{
    struct Case
    {
        DWORD dwWait;
        bool bResult;
        DWORD dwStartError;
        const char* strError;
        bool bRaiseFlag;
        bool bClosePort;
    };
    const Case cases[] = {
        {WAIT_OBJECT_0, true, ERROR_IO_PENDING, nullptr, false, false},
        {WAIT_OBJECT_0, true, 0, nullptr, false, false},
        {WAIT_OBJECT_0, false, ERROR_IO_PENDING, "Write Error(Overlapped)", false, false},
        {WAIT_OBJECT_0, false, ERROR_ACCESS_DENIED, "Write Error(Overlapped)", false, false},
        {WAIT_TIMEOUT, false, ERROR_ACCESS_DENIED, "Write Error (Device Not Available 2)", true, true},
        {WAIT_TIMEOUT, false, ERROR_IO_PENDING, "Write Timeout Error", false, false},
        {WAIT_TIMEOUT, false, ERROR_NO_DATA, "Write Timeout Error", false, false},
        {WAIT_FAILED, false, ERROR_IO_PENDING, "Write Error (Device Not Error)", true, true},
        {WAIT_ABANDONED, false, ERROR_IO_PENDING, "Write Error(Overlapped)", false, false},
    };
    for (const Case& c : cases) {
        const PipeWaitOutcome outcome = PipeWait::OfWrite(c.dwWait, c.bResult, c.dwStartError);
        const std::string strCase =
            std::to_string(c.dwWait) + "/" + std::to_string(c.bResult) + "/" + std::to_string(c.dwStartError);
        EXPECT_EQ(Text(outcome.strError), Text(c.strError)) << strCase;
        EXPECT_EQ(outcome.bRaiseFlag, c.bRaiseFlag) << strCase;
        EXPECT_EQ(outcome.bClosePort, c.bClosePort) << strCase;
    }
}

TEST(PipeWaitOutcome, OfARead)
{
    struct Case
    {
        DWORD dwWait;
        bool bResult;
        const char* strError;
    };
    const Case cases[] = {
        {WAIT_OBJECT_0, true, nullptr},
        {WAIT_OBJECT_0, false, "Read Error (Overlapped)"},
        {WAIT_TIMEOUT, false, "Read Timeout Error"},
        {WAIT_FAILED, false, "Read Error"},
        {WAIT_ABANDONED, false, "Read Error"},
    };
    for (const Case& c : cases) {
        const PipeWaitOutcome outcome = PipeWait::OfRead(c.dwWait, c.bResult);
        EXPECT_EQ(Text(outcome.strError), Text(c.strError)) << c.dwWait << "/" << c.bResult;
        EXPECT_EQ(outcome.bRaiseFlag, c.strError != nullptr) << "every failed read raises the flag";
        EXPECT_FALSE(outcome.bClosePort) << "a failed read leaves the pipes open";
    }
}

// Only the driver's sign finds the printer gone: then the port closes and the flag rises.
// A probe the printer does not take in time otherwise lets the chunk's write go on.
TEST(PipeWaitOutcome, OfTheProbe)
{
    struct Case
    {
        DWORD dwWait;
        DWORD dwStartError;
        bool bGone;
    };
    const Case cases[] = {
        {WAIT_TIMEOUT, ERROR_ACCESS_DENIED, true},
        {WAIT_TIMEOUT, ERROR_IO_PENDING, false},
        {WAIT_TIMEOUT, ERROR_NO_DATA, false},
        {WAIT_OBJECT_0, ERROR_ACCESS_DENIED, false},
        {WAIT_OBJECT_0, 0, false},
        {WAIT_FAILED, ERROR_ACCESS_DENIED, false},
    };
    for (const Case& c : cases) {
        const PipeWaitOutcome outcome = PipeWait::OfProbe(c.dwWait, c.dwStartError);
        const std::string strCase = std::to_string(c.dwWait) + "/" + std::to_string(c.dwStartError);
        EXPECT_EQ(Text(outcome.strError), Text(c.bGone ? "Write Error (Device Not Available 1)" : nullptr)) << strCase;
        EXPECT_EQ(outcome.bRaiseFlag, c.bGone) << strCase;
        EXPECT_EQ(outcome.bClosePort, c.bGone) << strCase;
    }
}
