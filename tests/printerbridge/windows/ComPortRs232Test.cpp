// The Windows serial transport under wine against a printer on a serial line: a
// pseudo-terminal that the Linux side links into this program's wine prefix as COM5 and as
// its alias LinkToSerial5, with the printer holding the far end (LinuxPrinter). The serial
// map is seeded in the prefix; the DOS alias step and the modem lines are scripted
// (ScriptedSerialSystem), since wine keeps no long DOS device names and a pseudo-terminal
// has no modem lines.

#include "ComPortRs232.h"
#include "LinuxPrinter.h"
#include "LogCapture.h"
#include "PortTransfers.h"
#include "RegistrySeed.h"
#include "ScriptedSerialSystem.h"
#include "SystemMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PortTransfers;

namespace
{
// The name that both Init and the serial map entry set up in SetUp use; a name the map does not
// list fails Init.
const char kPort[] = "COM5";
// The mutex that an open COM5 port holds, logged when it is created and deleted; while it exists a
// second port of the same name cannot open.
const char kMark[] = "Global\\COMM_PC_COM5";

// COM5 in the serial map, its line with the printer at the far end, and its alias.
class SerialPort : public testing::Test
{
protected:
    // The printer is built only after the availability check, so a skipped test never creates one;
    // the line is attached under both lower-case names so the port's own name and its alias reach
    // the same pseudo-terminal.
    void SetUp() override
    {
        if (!LinuxPrinter::Available())
            GTEST_SKIP() << "needs the Linux printers (the launcher's --linux-printers)";
        m_pPrinter = std::make_unique<LinuxPrinter>();
        m_pPrinter->AttachSerialLine({"com5", "linktoserial5"});
        m_map.Set("\\Device\\Serial4", kPort);
        m_system.AddAlias("LinkToSerial5");
    }

    // A port with the virtual-port flag, which needs no DSR.
    bool Open(int iBaudrate = 9600, int iFlowControl = 0, short wVirtualPort = 1, int iSettings = 0)
    {
        // The && means Open is tried only after Init has succeeded.
        return m_port.Init(kPort, iBaudrate, iFlowControl, wVirtualPort, iSettings) && m_port.Open();
    }

    LinuxPrinter& Printer() { return *m_pPrinter; }

    // A pointer so that SetUp can create the printer after deciding whether to skip.
    std::unique_ptr<LinuxPrinter> m_pPrinter;
    RegistrySeed m_map{"HARDWARE\\DEVICEMAP\\SERIALCOMM"};
    ScriptedSerialSystem m_system;
    // Declared after m_system, so the scripted system already exists when the port is constructed
    // with a reference to it.
    CComPortRs232 m_port{m_system};
};
}  // namespace

TEST_F(SerialPort, OpensThePortThroughItsAliasAndHoldsItsMarkWhileOpen)
{
    LogCapture log;
    ASSERT_TRUE(Open());
    // The open asks the scripted system about the alias exactly once and defines no new DOS name,
    // and the only log line it leaves is the mutex creation.
    EXPECT_EQ(m_system.Queried(), std::vector<std::string>{"LinkToSerial5"});
    EXPECT_TRUE(m_system.Defined().empty());
    EXPECT_EQ(log.Entries(),
              std::vector<std::string>{"CComPortRs232::OpenPort|COM Mutex Creation OK (" + std::string(kMark) + ")"});
    unsigned long dwErr = 1;
    EXPECT_EQ(Write(m_port, "hello", dwErr), 5u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_EQ(Printer().Receive(5), "hello");

    // The mark stops a second port of the same name, which leaves the first one alone.
    CComPortRs232 second(m_system);
    // The second port initialises but fails to open; it deletes its own mutex handle (one OpenPort
    // "Mutex Deleted") and the first port keeps writing.
    ASSERT_TRUE(second.Init(kPort, 9600, 0, 1, 0));
    EXPECT_FALSE(second.Open());
    EXPECT_STREQ(second.GetLastError(), "Open RS232 Device Error");
    EXPECT_EQ(log.Count("CComPortRs232::OpenPort", "COM Mutex " + std::string(kMark) + " already exists"), 1);
    EXPECT_EQ(log.Count("CComPortRs232::OpenPort", "Mutex Deleted"), 1);
    EXPECT_EQ(log.Count("CComPortRs232::Open", "Open RS232 Device Error"), 1);
    EXPECT_EQ(Write(m_port, "mine", dwErr), 4u);
    EXPECT_EQ(Printer().Receive(4), "mine");

    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(log.Count("CComPortRs232::ClosePort", "Mutex Deleted"), 1);
    // Once the first port has closed and dropped its mutex, the same name opens.
    EXPECT_TRUE(second.Init(kPort, 9600, 0, 1, 0) && second.Open()) << "the mark went with the first port";
    second.Close();
}

TEST_F(SerialPort, APortTheSerialMapDoesNotListOrThatIsTooLongDoesNotInitialise)
{
    LogCapture log;
    // TEXT_SIZE fives after "COM" make a name longer than TEXT_SIZE characters.
    const std::string strTooLong = "COM" + std::string(CComPortRs232::TEXT_SIZE, '5');
    // COM6 is not in the map, "com5" differs from the map's COM5 only in case, and the last is too
    // long; each must fail Init with the same message, three log lines in all.
    for (const std::string& strPort : {std::string("COM6"), std::string("com5"), strTooLong}) {
        EXPECT_FALSE(m_port.Init(strPort.c_str(), 9600, 0, 1, 0)) << strPort;
        EXPECT_STREQ(m_port.GetLastError(), "Init COM Port error");
    }
    EXPECT_EQ(log.Count("CComPortRs232::Init", "Init COM Port error"), 3);
}

TEST_F(SerialPort, APortWhoseDeviceDoesNotOpenGivesItsMarkBack)
{
    // COM6 is now listed and aliased, so Init passes and only the device open fails, after which
    // the mutex is deleted again.
    m_map.Set("\\Device\\Serial5", "COM6");
    m_system.AddAlias("LinkToSerial6");  // an alias that leads nowhere in this prefix
    LogCapture log;
    ASSERT_TRUE(m_port.Init("COM6", 9600, 0, 1, 0));
    EXPECT_FALSE(m_port.Open());
    EXPECT_STREQ(m_port.GetLastError(), "Open RS232 Device Error");
    EXPECT_EQ(log.Count("CComPortRs232::OpenPort", "Mutex Deleted"), 1);
    // The system's words for it, as its own opening of the device says them.
    const HANDLE hDevice = CreateFileA("\\\\.\\LinkToSerial6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING, nullptr);
    ASSERT_EQ(hDevice, INVALID_HANDLE_VALUE);
    // The unqualified GetLastError here is the Win32 call, read straight after CreateFileA, not
    // the port's own GetLastError.
    EXPECT_EQ(m_port.GetSystemError(), SystemMessage(GetLastError()));
    EXPECT_NE(std::string(m_port.GetSystemError()), "");
}

TEST_F(SerialPort, TheLineTakesTheBaudRateEightDataBitsNoParityOneStopBitAndTheFlowControl)
{
    struct Case
    {
        int iBaudrate;
        int iFlowControl;
        const char* strSettings;
    };
    const Case cases[] = {
        {9600, 0, "9600 CS8"},
        {115200, 2, "115200 CS8 IXON IXOFF"},
        {19200, 1, "19200 CS8 CRTSCTS"},
        {4800, 7, "4800 CS8 CRTSCTS"},
    };
    // A new port opens and closes for each case so the next case can take the mutex; the printer
    // reads the line settings that the port applied.
    for (const Case& c : cases) {
        CComPortRs232 port(m_system);
        ASSERT_TRUE(port.Init(kPort, c.iBaudrate, c.iFlowControl, 1, 0) && port.Open());
        EXPECT_EQ(Printer().SerialLineSettings(), c.strSettings);
        port.Close();
    }
}

TEST_F(SerialPort, WritesNeedDsrUnlessThePortIsVirtualOrTheTestIsTurnedOff)
{
    using Modem = ScriptedSerialSystem::Modem;
    struct Case
    {
        const char* strWhy;
        short wVirtualPort;
        int iSettings;
        Modem modem;
        bool bWrites;
    };
    // Only the two failing cases have neither the virtual flag nor bit 0 of the settings word; DSR
    // off and an unreadable modem status both refuse the write.
    const Case cases[] = {
        {"a virtual port", 1, 0, Modem::DsrOff, true},
        {"bit 0 of the settings word", 0, 0x1, Modem::DsrOff, true},
        {"DSR on", 0, 0, Modem::DsrOn, true},
        {"DSR off", 0, 0x2, Modem::DsrOff, false},
        {"modem lines wine cannot read on a pseudo-terminal", 0, 0, Modem::System, false},
    };
    for (const Case& c : cases) {
        m_system.SetModem(c.modem);
        CComPortRs232 port(m_system);
        ASSERT_TRUE(port.Init(kPort, 9600, 0, c.wVirtualPort, c.iSettings) && port.Open()) << c.strWhy;
        unsigned long dwErr = 0;
        if (c.bWrites) {
            EXPECT_EQ(Write(port, "ok", dwErr), 2u) << c.strWhy;
            EXPECT_EQ(dwErr, 0u) << c.strWhy;
            EXPECT_EQ(Printer().Receive(2), "ok") << c.strWhy;
        } else {
            EXPECT_EQ(Write(port, "no", dwErr), 0u) << c.strWhy;
            EXPECT_EQ(dwErr, 1u) << c.strWhy;
            EXPECT_STREQ(port.GetLastError(), "Device not available") << c.strWhy;
            // Only a modem status that cannot be read is the system's failure.
            EXPECT_EQ(port.GetSystemError(), c.modem == Modem::System ? SystemMessage(ERROR_NOT_SUPPORTED) : "")
                << c.strWhy;
            Printer().Send("read");
            // Reads go through on the same port that refused to write.
            EXPECT_EQ(Read(port, 255, dwErr), "read") << "reads need no DSR: " << c.strWhy;
            EXPECT_EQ(dwErr, 0u);
        }
        port.Close();
    }
    // The successful writes were taken by Receive above, so any byte here would have come from a
    // refused write.
    EXPECT_EQ(Printer().Receive(1, 100), "") << "nothing went out without DSR";
}

TEST_F(SerialPort, WritesInChunksArriveWhole)
{
    ASSERT_TRUE(Open(9600));
    for (size_t dwCount : {479u, 480u, 2000u}) {
        const std::string strBytes = Bytes(dwCount);
        unsigned long dwErr = 1;
        // Each count must arrive complete and in order, with dwErr cleared.
        EXPECT_EQ(Write(m_port, strBytes, dwErr), dwCount);
        EXPECT_EQ(dwErr, 0u);
        EXPECT_EQ(Printer().Receive(dwCount), strBytes) << dwCount;
    }
    m_port.Close();
}

TEST_F(SerialPort, APrinterThatTakesNothingEndsAWriteInChunksAfterThreeWriteTimeOuts)
{
    ASSERT_TRUE(Open(115200));
    // With a 200 ms write time-out and a printer that takes nothing, the write gives up after
    // three time-outs, at least 3 × (200 − CLOCK_SLACK_MS) ms.
    m_port.SetTimeoutTX(200);
    const std::string strBytes = Bytes(256 * 1024);  // far more than the line holds
    unsigned long dwErr = 1;
    unsigned long dwWritten = 0;
    const long long llMs = MillisecondsOf([&] { dwWritten = Write(m_port, strBytes, dwErr); });
    EXPECT_GT(dwWritten, 0u);
    EXPECT_LT(dwWritten, strBytes.size());
    // Running out of time is not reported as a failure: dwErr is 0, the error text is empty, and
    // the returned count is the part that went out.
    EXPECT_EQ(dwErr, 0u);
    EXPECT_STREQ(m_port.GetLastError(), "");
    EXPECT_GE(llMs, 3 * (200 - CLOCK_SLACK_MS));
    EXPECT_EQ(Printer().Receive(dwWritten), strBytes.substr(0, dwWritten)) << "the count is what went out";
    m_port.Close();
}

TEST_F(SerialPort, AReadReturnsWhatHasArrivedOrWaitsATenthOfTheReadTimeOutForIt)
{
    ASSERT_TRUE(Open());
    Printer().Send("\x10\x04\xFF");
    unsigned long dwErr = 1;
    EXPECT_EQ(Read(m_port, 255, dwErr), "\x10\x04\xFF");
    EXPECT_EQ(dwErr, 0u);

    struct Case
    {
        int iTimeoutRX;
        long long llAtLeastMs;
    };
    // A read with nothing waiting takes a tenth of the read time-out: 1000 gives 100 ms, 3000
    // gives 300 ms, and 5 gives 0 ms by integer division, each within a second of that.
    for (const Case& c : {Case{1000, 100}, Case{3000, 300}, Case{5, 0}}) {
        m_port.SetTimeoutRX(c.iTimeoutRX);
        std::string strRead = "x";
        const long long llMs = MillisecondsOf([&] { strRead = Read(m_port, 255, dwErr); });
        EXPECT_EQ(strRead, "") << c.iTimeoutRX;
        EXPECT_EQ(dwErr, 0u) << "nothing in time is no failure";
        EXPECT_GE(llMs, c.llAtLeastMs - CLOCK_SLACK_MS) << c.iTimeoutRX;
        EXPECT_LT(llMs, c.llAtLeastMs + 1000) << c.iTimeoutRX;
    }
    m_port.Close();
}

TEST_F(SerialPort, CleaningTheReceiveSideDropsWhatArrived)
{
    ASSERT_TRUE(Open());
    Printer().Send("0123456789");
    unsigned long dwErr = 0;
    // Reading one byte first proves the reply is already there, so CleanRX must drop the other
    // nine bytes rather than race their arrival.
    EXPECT_EQ(Read(m_port, 1, dwErr), "0") << "the answer has arrived";
    m_port.CleanRX();
    EXPECT_EQ(Read(m_port, 255, dwErr), "");
    m_port.CleanTX();
    EXPECT_EQ(Write(m_port, "after", dwErr), 5u) << "cleaning leaves the port usable";
    EXPECT_EQ(Printer().Receive(5), "after");
    m_port.Close();
}

TEST_F(SerialPort, AClosedPortStaysClosedAndClosesOnce)
{
    ASSERT_TRUE(Open());
    LogCapture log;
    EXPECT_TRUE(m_port.Close());
    // The system hands the freed handle values out again: a second close must not reach
    // the objects that now hold them.
    HANDLE hOthers[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    EXPECT_TRUE(m_port.Close());
    for (HANDLE hOther : hOthers) {
        EXPECT_EQ(WaitForSingleObject(hOther, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still open";
        CloseHandle(hOther);
    }
    EXPECT_EQ(log.Count("CComPortRs232::ClosePort", "Mutex Deleted"), 1);

    unsigned long dwErr = 0;
    // After Close, writes and reads fail without opening the port again, which the absence of a
    // new mutex-creation line confirms.
    EXPECT_EQ(Write(m_port, "late", dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), "Write Error");
    EXPECT_EQ(Read(m_port, 255, dwErr), "");
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), "Read Error");
    EXPECT_EQ(log.Count("CComPortRs232::OpenPort", "COM Mutex Creation OK (" + std::string(kMark) + ")"), 0)
        << "no transfer opens the port again";
    EXPECT_FALSE(m_port.Open()) << "its device path went with the close";
}

TEST_F(SerialPort, TimeOutsStartAtASecond)
{
    // A new port starts with a 1000 ms read time-out and reads back the value it is given.
    EXPECT_EQ(m_port.GetTimeoutRX(), 1000u);
    EXPECT_EQ(m_port.GetPortType(), PORT_TYPE_SERIAL);
    m_port.SetTimeoutRX(250);
    EXPECT_EQ(m_port.GetTimeoutRX(), 250u);
}

// After AbortTransfers (CloseDevice is releasing the port) every transfer fails at once and
// sends nothing; Close still closes the port and drops its mark.
TEST_F(SerialPort, AfterAbortTransfersEveryTransferFailsAtOnceAndCloseStillWorks)
{
    ASSERT_TRUE(Open());
    m_port.AbortTransfers();
    unsigned long dwErr = 0;
    // A short and a long write both fail at once with nothing sent.
    for (const size_t dwCount : {size_t{5}, size_t{2500}}) {
        EXPECT_EQ(Write(m_port, Bytes(dwCount), dwErr), 0u) << dwCount;
        EXPECT_EQ(dwErr, 1u) << dwCount;
        EXPECT_STREQ(m_port.GetLastError(), CComPort::TRANSFER_ABORTED);
    }
    // Bytes are waiting, so the empty read with dwErr 1 comes from the abort and not from an empty
    // line.
    Printer().Send("unread");
    EXPECT_EQ(Read(m_port, 255, dwErr), "");
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), CComPort::TRANSFER_ABORTED);
    EXPECT_EQ(Printer().Receive(1, 200), "");

    LogCapture log;
    EXPECT_TRUE(m_port.Close());
    EXPECT_EQ(log.Count("CComPortRs232::ClosePort", "Mutex Deleted"), 1);
}
