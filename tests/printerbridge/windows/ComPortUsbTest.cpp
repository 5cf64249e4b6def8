// The Windows USB transport under wine against a printer the test serves on named pipes
// (PipePrinter), found through recorded instance identifiers: opening and its in-use mark,
// writes in chunks behind the zero-byte probe, write and read time-outs, a pipe that breaks
// mid-write, a printer the driver finds gone (the driver's answer scripted, the rest real),
// reopening at the next transfer, draining the printer's answers, and CloseDevice ending a
// transfer that runs on another thread.

#include "ComPortUsb.h"
#include "LogCapture.h"
#include "MarkProbe.h"
#include "NativeCaller.h"
#include "PipePrinter.h"
#include "PortTable.h"
#include "PortTransfers.h"
#include "RecordedUsbPrinters.h"
#include "ScriptedUsbDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace PortTransfers;

namespace
{
const char kSerial[] = "SN0001";
const char kMark[] = "Global\\COMM_PU_SN0001";

// A port of the printer the test serves, found under its serial number.
class UsbPort : public testing::Test
{
protected:
    UsbPort() { m_printers.Add(m_printer.DevicePath(), "USB\\VID_7A5C&PID_0101\\SN0001"); }

    bool Open() { return m_port.InitUSBSN(kSerial) && m_port.Open(); }

    PipePrinter m_printer;
    RecordedUsbPrinters m_printers;
    CComPortUsb m_port{m_printers};
};
}  // namespace

TEST_F(UsbPort, OpensThePipesOfThePrinterFoundAndHoldsItsMarkWhileOpen)
{
    LogCapture log;
    ASSERT_TRUE(Open());
    EXPECT_EQ(log.Entries(),
              std::vector<std::string>{"CComPortUsb::OpenPort|USB Mutex Creation OK (" + std::string(kMark) + ")"});

    // The mark stops a second port of the same printer, which leaves the first one alone.
    CComPortUsb second(m_printers);
    ASSERT_TRUE(second.InitUSBSN(kSerial));
    EXPECT_FALSE(second.Open());
    EXPECT_STREQ(second.GetLastError(), "Open Usb Device Error");
    EXPECT_EQ(log.Count("CComPortUsb::OpenPort", "USB Mutex " + std::string(kMark) + " already exists"), 1);
    EXPECT_EQ(log.Count("CComPortUsb::OpenPort", "Mutex Deleted"), 1);
    EXPECT_EQ(log.Count("CComPortUsb::Open", "Open Usb Device Error"), 1);
    unsigned long dwErr = 0;
    EXPECT_EQ(Write(m_port, "still mine", dwErr), 10u);
    ASSERT_TRUE(m_printer.WaitForBytes(10));
    EXPECT_EQ(m_printer.Received(), "still mine");

    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(log.Count("CComPortUsb::ClosePort", "Mutex Deleted"), 1);
    m_printer.Listen();
    EXPECT_TRUE(second.Open()) << "the mark went with the first port's pipes";
    second.Close();
}

TEST_F(UsbPort, ASearchWithoutAMatchFails)
{
    LogCapture log;
    EXPECT_FALSE(m_port.InitUSBSN("SN0002"));
    EXPECT_STREQ(m_port.GetLastError(), "Search USB device error");
    EXPECT_EQ(log.Count("CComPortUsb::InitUSBSN", "Search USB device error"), 1);
}

// A serial number or device path that does not fit its field (the pipe paths add seven
// characters to the device path) is refused, not cut into another name.
TEST(UsbPortFields, ASerialNumberOrDevicePathTooLongForItsFieldIsRefused)
{
    const std::string strLongSerial(CComPortUsb::TEXT_SIZE, 'S');
    const std::string strFitting = "\\\\.\\pipe\\" + std::string(CComPortUsb::TEXT_SIZE - 8 - 9, 'p');
    const std::string strTooLong = strFitting + "p";
    struct Case
    {
        std::string strDevicePath;
        std::string strSerial;
        bool bFound;
    };
    const Case cases[] = {
        {strFitting, "SN0001", true},
        {strTooLong, "SN0001", false},
        {strFitting, strLongSerial.substr(1), true},
        {strFitting, strLongSerial, false},
    };
    for (const Case& c : cases) {
        RecordedUsbPrinters printers;
        printers.Add(c.strDevicePath, "USB\\VID_7A5C&PID_0101\\" + c.strSerial);
        CComPortUsb port(printers);
        EXPECT_EQ(port.InitUSBSN(c.strSerial.c_str()), c.bFound)
            << c.strDevicePath.size() << " and " << c.strSerial.size() << " characters";
    }
}

TEST_F(UsbPort, AnOpeningThatFindsNoReadPipeClosesTheWritePipeAndDropsTheMark)
{
    m_printer.Listen(false);
    LogCapture log;
    ASSERT_TRUE(m_port.InitUSBSN(kSerial));
    EXPECT_FALSE(m_port.Open());
    EXPECT_EQ(log.Count("CComPortUsb::ClosePort", "Mutex Deleted"), 1);

    m_printer.Listen();
    EXPECT_TRUE(m_port.Open());
    m_port.Close();
}

TEST_F(UsbPort, AnEmptyWriteOpensNothing)
{
    ASSERT_TRUE(m_port.InitUSBSN(kSerial));
    LogCapture log;
    unsigned long dwErr = 1;
    EXPECT_EQ(Write(m_port, "", dwErr), 0u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_TRUE(log.Entries().empty()) << "no mark taken";
    EXPECT_TRUE(m_printer.Writes().empty());
}

TEST(UsbPortWrites, GoInChunksOfAtMostOneThousandBytesEachAfterAZeroByteProbe)
{
    struct Case
    {
        size_t dwCount;
        std::vector<size_t> writes;
    };
    const Case cases[] = {
        {1, {0, 1}},
        {999, {0, 999}},
        {1000, {0, 1000}},
        {2500, {0, 1000, 0, 1000, 0, 500}},
    };
    for (const Case& c : cases) {
        PipePrinter printer;
        RecordedUsbPrinters printers;
        printers.Add(printer.DevicePath(), "USB\\VID_7A5C&PID_0101\\SN0001");
        CComPortUsb port(printers);
        ASSERT_TRUE(port.InitUSBSN(kSerial) && port.Open());
        const std::string strBytes = Bytes(c.dwCount);
        unsigned long dwErr = 1;
        EXPECT_EQ(Write(port, strBytes, dwErr), c.dwCount);
        EXPECT_EQ(dwErr, 0u);
        ASSERT_TRUE(printer.WaitForBytes(c.dwCount)) << c.dwCount;
        EXPECT_EQ(printer.Received(), strBytes) << c.dwCount;
        EXPECT_EQ(printer.Writes(), c.writes) << c.dwCount;
        port.Close();
    }
}

TEST_F(UsbPort, AWriteThePrinterDoesNotTakeInTimeMovesNothingAndKeepsThePortOpen)
{
    ASSERT_TRUE(Open());
    m_port.SetTimeoutTX(200);
    m_printer.Hold();
    LogCapture log;
    struct Case
    {
        size_t dwCount;
        int iWaits;  // a short write waits once; a write in passes gives up after three empty passes
    };
    for (const Case& c : {Case{999, 1}, Case{2500, 3}}) {
        unsigned long dwErr = 1;
        unsigned long dwWritten = 1;
        const long long llMs = MillisecondsOf([&] { dwWritten = Write(m_port, Bytes(c.dwCount), dwErr); });
        EXPECT_EQ(dwWritten, 0u) << c.dwCount;
        EXPECT_EQ(dwErr, 0u) << c.dwCount;
        EXPECT_STREQ(m_port.GetLastError(), "Write Timeout Error");
        EXPECT_GE(llMs, c.iWaits * (200 - CLOCK_SLACK_MS)) << c.dwCount;
        EXPECT_LT(llMs, (c.iWaits + 1) * 200) << c.dwCount;
    }
    EXPECT_TRUE(m_printer.Received().empty());

    m_printer.Take();
    unsigned long dwErr = 1;
    EXPECT_EQ(Write(m_port, "on time", dwErr), 7u);
    ASSERT_TRUE(m_printer.WaitForBytes(7));
    EXPECT_EQ(m_printer.Received(), "on time");
    EXPECT_TRUE(log.Entries().empty()) << "the pipes stayed open";
    m_port.Close();
}

// What a write does with each answer of the driver that the pipes under wine cannot give:
// a printer found gone, by a chunk's probe or by its write, or a wait that fails, closes the
// port (pipes and mark) and raises the flag; the next transfer opens the pipes again. Any
// other wait that ends without the bytes leaves the port open. A chunked write ends with
// the bytes of the chunks before.
TEST(UsbPortDriverAnswers, APrinterTheDriverFindsGoneClosesThePortUntilTheNextTransfer)
{
    using Answer = ScriptedUsbDriver::Answer;
    const Answer gone{ERROR_ACCESS_DENIED, WAIT_TIMEOUT};
    const Answer waitFailed{ERROR_IO_PENDING, WAIT_FAILED};
    const Answer notTaken{ERROR_IO_PENDING, WAIT_TIMEOUT};
    const char* const strGoneAtProbe = "Write Error (Device Not Available 1)";
    const char* const strGoneAtWrite = "Write Error (Device Not Available 2)";
    struct Case
    {
        const char* strWhat;
        size_t dwCount;
        int iAnswered;  // which write the driver answers: 1 is the first chunk's probe
        Answer answer;
        unsigned long dwWritten;
        unsigned long dwErr;
        const char* strError;
        bool bClosed;
    };
    const Case cases[] = {
        {"the probe finds the printer gone", 5, 1, gone, 0, 1, strGoneAtProbe, true},
        {"the write finds the printer gone", 5, 2, gone, 0, 1, strGoneAtWrite, true},
        {"the wait for the write fails", 5, 2, waitFailed, 0, 1, "Write Error (Device Not Error)", true},
        {"the second chunk's probe finds the printer gone", 2500, 3, gone, 1000, 1, strGoneAtProbe, true},
        {"the second chunk's write finds the printer gone", 2500, 4, gone, 1000, 1, strGoneAtWrite, true},
        {"a probe not taken in time, without the sign, lets the write go on", 5, 1, notTaken, 5, 0, "", false},
        {"a write not taken in time, without the sign", 5, 2, notTaken, 0, 0, "Write Timeout Error", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strWhat);
        PipePrinter printer;
        RecordedUsbPrinters printers;
        printers.Add(printer.DevicePath(), "USB\\VID_7A5C&PID_0101\\SN0001");
        ScriptedUsbDriver driver;
        CComPortUsb port(printers, driver);
        ASSERT_TRUE(port.InitUSBSN(kSerial) && port.Open());
        LogCapture log;
        driver.AnswerWrite(c.iAnswered, c.answer);
        const std::string strBytes = Bytes(c.dwCount);
        unsigned long dwErr = 0;
        EXPECT_EQ(Write(port, strBytes, dwErr), c.dwWritten);
        EXPECT_EQ(dwErr, c.dwErr);
        EXPECT_STREQ(port.GetLastError(), c.strError);
        EXPECT_TRUE(printer.WaitForBytes(c.dwWritten));
        EXPECT_EQ(printer.Received(), strBytes.substr(0, c.dwWritten));
        EXPECT_EQ(log.Count("CComPortUsb::ClosePort", "Mutex Deleted"), c.bClosed ? 1 : 0);
        EXPECT_EQ(MarkExists(kMark), !c.bClosed);

        // A closed port opens the printer's new pipes at the next transfer; an open one
        // writes on through the pipes it holds.
        if (c.bClosed)
            printer.Listen();
        EXPECT_EQ(Write(port, "back", dwErr), 4u);
        EXPECT_TRUE(printer.WaitForBytes(c.dwWritten + 4));
        const std::string strReceived = printer.Received();
        EXPECT_EQ(strReceived.substr(std::min<size_t>(c.dwWritten, strReceived.size())), "back");
        EXPECT_EQ(log.Count("CComPortUsb::OpenPort", "USB Mutex Creation OK (" + std::string(kMark) + ")"),
                  c.bClosed ? 1 : 0);
        port.Close();
    }
}

TEST_F(UsbPort, AReadReturnsWhatThePrinterSentAndRaisesTheFlagWhenNothingComesInTime)
{
    ASSERT_TRUE(Open());
    LogCapture log;
    m_printer.Send(std::string("\x10\x04\xFF", 3));
    unsigned long dwErr = 1;
    EXPECT_EQ(Read(m_port, 255, dwErr), std::string("\x10\x04\xFF", 3));
    EXPECT_EQ(dwErr, 0u);

    m_port.SetTimeoutRX(200);
    std::string strRead = "x";
    const long long llMs = MillisecondsOf([&] { strRead = Read(m_port, 255, dwErr); });
    EXPECT_EQ(strRead, "");
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), "Read Timeout Error");
    EXPECT_GE(llMs, 200 - CLOCK_SLACK_MS);

    m_printer.Send("ok");
    EXPECT_EQ(Read(m_port, 255, dwErr), "ok") << "the pipes stay open after a time-out";
    EXPECT_EQ(dwErr, 0u);
    EXPECT_TRUE(log.Entries().empty());
    m_port.Close();
}

TEST_F(UsbPort, APipeThatBreaksMidWriteEndsTheWriteWithTheBytesThePrinterTook)
{
    ASSERT_TRUE(Open());
    m_port.SetTimeoutTX(200);
    m_port.SetTimeoutRX(200);
    m_printer.BreakAfter(1000);
    const std::string strBytes = Bytes(2500);
    unsigned long dwErr = 1;
    EXPECT_EQ(Write(m_port, strBytes, dwErr), 1000u) << "the first chunk reached the printer";
    EXPECT_EQ(dwErr, 0u);
    EXPECT_STREQ(m_port.GetLastError(), "Write Error(Overlapped)");
    EXPECT_EQ(m_printer.Received(), strBytes.substr(0, 1000));
    EXPECT_TRUE(MarkExists(kMark)) << "a write that failed without the driver's sign leaves the port open";

    EXPECT_EQ(Read(m_port, 255, dwErr), "");
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), "Read Error (Overlapped)");
    EXPECT_TRUE(MarkExists(kMark)) << "a failed read leaves the port open";
    const long long llMs = MillisecondsOf([&] { m_port.CleanRX(); });
    EXPECT_LT(llMs, 1000) << "draining a broken pipe ends";

    // Closed and opened again, the port reaches the printer's new pipes.
    m_port.Close();
    m_printer.Listen();
    EXPECT_EQ(Write(m_port, "again", dwErr), 5u);
    ASSERT_TRUE(m_printer.WaitForBytes(1005));
    EXPECT_EQ(m_printer.Received().substr(1000), "again");
    m_port.Close();
}

TEST_F(UsbPort, AClosedPortOpensItsPipesAgainAtTheNextTransfer)
{
    ASSERT_TRUE(Open());
    m_port.Close();
    m_printer.Listen();
    LogCapture log;
    unsigned long dwErr = 1;
    EXPECT_EQ(Write(m_port, "back", dwErr), 4u);
    ASSERT_TRUE(m_printer.WaitForBytes(4));
    EXPECT_EQ(log.Count("CComPortUsb::OpenPort", "USB Mutex Creation OK (" + std::string(kMark) + ")"), 1);

    m_port.Close();
    m_printer.Listen();
    m_port.SetTimeoutRX(50);
    EXPECT_EQ(Read(m_port, 255, dwErr), "");
    EXPECT_STREQ(m_port.GetLastError(), "Read Timeout Error") << "the read opened the pipes and waited";
    EXPECT_EQ(log.Count("CComPortUsb::OpenPort", "USB Mutex Creation OK (" + std::string(kMark) + ")"), 2);

    // With no pipes to open, the transfer fails and raises the flag.
    m_port.Close();
    EXPECT_EQ(Write(m_port, "gone", dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), "Open Error (Device Error)");
    EXPECT_EQ(Read(m_port, 255, dwErr), "");
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), "Open Error (Device Error)");
}

TEST_F(UsbPort, CleaningTheReceiveSideDropsWhatThePrinterSent)
{
    ASSERT_TRUE(Open());
    m_printer.Send(Bytes(3000));
    m_port.CleanRX();
    m_port.SetTimeoutRX(100);
    unsigned long dwErr = 0;
    EXPECT_EQ(Read(m_port, 255, dwErr), "");
    EXPECT_STREQ(m_port.GetLastError(), "Read Timeout Error");

    const long long llMs = MillisecondsOf([&] { m_port.CleanRX(); });
    EXPECT_LT(llMs, 1000) << "with nothing waiting, one short wait";
    m_port.CleanTX();
    EXPECT_EQ(Write(m_port, "after", dwErr), 5u) << "cleaning leaves the port usable";
    m_port.Close();

    LogCapture log;
    m_port.CleanRX();
    EXPECT_TRUE(log.Entries().empty()) << "a closed port stays closed";
}

TEST_F(UsbPort, TimeOutsStartAtASecondAndANegativeOneReadsBackAsTheLargest)
{
    EXPECT_EQ(m_port.GetTimeoutRX(), 1000u);
    m_port.SetTimeoutRX(250);
    EXPECT_EQ(m_port.GetTimeoutRX(), 250u);
    m_port.SetTimeoutRX(-1);
    EXPECT_EQ(m_port.GetTimeoutRX(), 0xFFFFFFFFu);
    EXPECT_EQ(m_port.GetPortType(), PORT_TYPE_USB);
}

// AbortTransfers ends a transfer's wait at once, from another thread, and every later
// transfer fails at once without reaching the printer; Close still drops the mark.
TEST(UsbPortAbort, EndsARunningTransferAndEveryLaterOne)
{
    struct Case
    {
        const char* strWhat;
        std::function<unsigned long(CComPortUsb& port, PipePrinter& printer, unsigned long& dwErr)> fnTransfer;
    };
    const Case cases[] = {
        {"a read that would wait without end",
         [](CComPortUsb& port, PipePrinter&, unsigned long& dwErr) {
             port.SetTimeoutRX(-1);
             return static_cast<unsigned long>(Read(port, 255, dwErr).size());
         }},
        {"a write the printer does not take",
         [](CComPortUsb& port, PipePrinter& printer, unsigned long& dwErr) {
             port.SetTimeoutTX(60000);
             printer.Hold();
             return Write(port, Bytes(2500), dwErr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strWhat);
        PipePrinter printer;
        RecordedUsbPrinters printers;
        printers.Add(printer.DevicePath(), "USB\\VID_7A5C&PID_0101\\SN0001");
        CComPortUsb port(printers);
        ASSERT_TRUE(port.InitUSBSN(kSerial) && port.Open());
        unsigned long dwErr = 0;
        unsigned long dwMoved = 1;
        const long long llMs = MillisecondsOf([&] {
            std::thread transfer([&] { dwMoved = c.fnTransfer(port, printer, dwErr); });
            Sleep(100);
            port.AbortTransfers();
            transfer.join();
        });
        EXPECT_EQ(dwMoved, 0u);
        EXPECT_EQ(dwErr, 1u);
        EXPECT_STREQ(port.GetLastError(), CComPort::TRANSFER_ABORTED);
        EXPECT_LT(llMs, 2000);

        printer.Take();
        EXPECT_EQ(Write(port, "late", dwErr), 0u);
        EXPECT_EQ(dwErr, 1u);
        EXPECT_EQ(Read(port, 255, dwErr), "");
        EXPECT_STREQ(port.GetLastError(), CComPort::TRANSFER_ABORTED);
        EXPECT_TRUE(printer.Received().empty());
        EXPECT_TRUE(port.Close());
        EXPECT_FALSE(MarkExists(kMark));
    }
}

// CloseDevice on a USB port whose read waits without end: the read ends with the reason,
// and the port closes at once.
TEST(UsbPortAbort, CloseDeviceEndsAReadNativeThatWouldWaitWithoutEnd)
{
    PortTable::Clear();
    PipePrinter printer;
    RecordedUsbPrinters printers;
    printers.Add(printer.DevicePath(), "USB\\VID_7A5C&PID_0101\\SN0001");
    auto pPort = std::make_unique<CComPortUsb>(printers);
    ASSERT_TRUE(pPort->InitUSBSN(kSerial) && pPort->Open());
    std::unique_ptr<CComPort> pRegistered = std::move(pPort);
    const int iPortId = PortTable::Register(pRegistered);
    ASSERT_EQ(iPortId, 0);

    NativeCaller reader;
    reader.SetTimeouts(iPortId, 1000, -1);
    std::string strError;
    const long long llMs = MillisecondsOf([&] {
        std::thread read([&] {
            reader.Read(iPortId, 10);
            strError = reader.Error();
        });
        Sleep(200);
        NativeCaller().Close(iPortId);
        read.join();
    });
    EXPECT_EQ(strError, CComPort::TRANSFER_ABORTED);
    EXPECT_LT(llMs, 2000);
    EXPECT_EQ(PortTable::Lookup(iPortId), nullptr);
    EXPECT_FALSE(MarkExists(kMark));
}
