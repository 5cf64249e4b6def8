// The system error text of a Windows port: the system's own words for the error of the Win32
// or Windows Sockets call that failed, taken where it failed, as the Linux ports take the C
// library's words for errno. Here the text itself, and the USB transport filling it at its
// pipes (the serial and TCP transports' cases stand with their other tests).

#include "ComPortUsb.h"
#include "PipePrinter.h"
#include "PortTransfers.h"
#include "RecordedUsbPrinters.h"
#include "ScriptedUsbDriver.h"
#include "SystemMessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace PortTransfers;

namespace
{
const char kSerial[] = "SN0001";

class BarePort : public CComPort
{
public:
    BarePort() : CComPort(PORT_TYPE_USB) {}
    using CComPort::ClearLastError;
    using CComPort::TakeOsError;
};

bool EndsInALineBreak(const std::string& strText)
{
    return !strText.empty() && (strText.back() == '\n' || strText.back() == '\r');
}
}  // namespace

TEST(SystemErrorText, IsTheSystemsMessageForTheCodeWithoutItsLineBreak)
{
    BarePort port;
    ::SetLastError(ERROR_ACCESS_DENIED);
    const std::string strDenied = port.TakeOsError();
    EXPECT_EQ(strDenied, SystemMessage(ERROR_ACCESS_DENIED)) << "the thread's last error";
    EXPECT_NE(strDenied, "");
    EXPECT_FALSE(EndsInALineBreak(strDenied)) << strDenied;
    EXPECT_EQ(port.GetSystemError(), strDenied);

    EXPECT_EQ(std::string(port.TakeOsError(WSAECONNRESET)), SystemMessage(WSAECONNRESET)) << "a socket's code";
    EXPECT_FALSE(EndsInALineBreak(port.GetSystemError()));
    EXPECT_STREQ(port.TakeOsError(0x7FFF0123), "Unknown error 2147418403") << "a code the system has no words for";

    port.ClearLastError();
    EXPECT_STREQ(port.GetSystemError(), "");
}

// Each failure of a pipe call leaves the code behind it as text; a wait that only ran out
// leaves none.
TEST(SystemErrorText, TheUsbPortTakesItWhereAPipeCallFailed)
{
    PipePrinter printer;
    RecordedUsbPrinters printers;
    printers.Add(printer.DevicePath(), "USB\\VID_7A5C&PID_0101\\SN0001");
    ScriptedUsbDriver driver;
    CComPortUsb port(printers, driver);
    ASSERT_TRUE(port.InitUSBSN(kSerial));

    // No read pipe: the opening fails as the system's own opening of it does.
    printer.Listen(false);
    EXPECT_FALSE(port.Open());
    const std::string strReadPipe = printer.DevicePath() + "\\PIPE00";
    const HANDLE hMissing = CreateFileA(strReadPipe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_EQ(hMissing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(port.GetSystemError(), SystemMessage(GetLastError()));
    EXPECT_NE(std::string(port.GetSystemError()), "");

    printer.Listen();
    ASSERT_TRUE(port.Open());
    EXPECT_STREQ(port.GetSystemError(), "") << "Open starts afresh";

    // The driver refuses the write of a printer that is gone.
    driver.AnswerWrite(1, {ERROR_ACCESS_DENIED, WAIT_TIMEOUT});
    unsigned long dwErr = 0;
    EXPECT_EQ(Write(port, "gone", dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_EQ(port.GetSystemError(), SystemMessage(ERROR_ACCESS_DENIED));

    // A read that only waits in vain.
    printer.Listen();
    port.SetTimeoutRX(50);
    EXPECT_EQ(Read(port, 255, dwErr), "");
    EXPECT_STREQ(port.GetLastError(), "Read Timeout Error");
    EXPECT_STREQ(port.GetSystemError(), "");

    // A pipe that breaks under a write: the system's words for the failed transfer.
    port.SetTimeoutTX(200);
    printer.BreakAfter(1000);
    EXPECT_EQ(Write(port, Bytes(2500), dwErr), 1000u);
    EXPECT_STREQ(port.GetLastError(), "Write Error(Overlapped)");
    EXPECT_NE(std::string(port.GetSystemError()), "");
    EXPECT_FALSE(EndsInALineBreak(port.GetSystemError())) << port.GetSystemError();
    port.Close();
}
