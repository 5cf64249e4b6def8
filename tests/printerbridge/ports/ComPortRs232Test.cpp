/*
 * Tests the serial printer transport against emulated serial lines from SerialLineFixture. m_ttyS0
 * is the line that COM1 opens, m_printer reads and writes that line's far end, and the fixture's
 * log helpers read back what CComPortRs232 logged. Tests take a port through Init (name, baud
 * rate, flow control, virtual flag, settings bits), Open, Write, Read and Close. They check
 * counts, the error flag, the GetLastError text, the termios settings left on the line and the
 * exact log lines. Modem lines, queued output and failing modem queries are set on the emulated
 * line to steer the CTS and DSR checks and the drain wait, and those waits are timed against the
 * port's published constants.
 */
#include "ports/ComPortRs232.h"

#include "SerialLineFixture.h"

#include <termios.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>

namespace
{
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Both input lines up. Used to put m_ttyS0 back after a case that lowered them.
constexpr int CTS_AND_DSR = TIOCM_CTS | TIOCM_DSR;

// Truncates to whole milliseconds, so a lower bound checked with it can only be stricter than the
// real time.
long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

class ComPortRs232Test : public SerialLineFixture
{
protected:
    // A port through Init and Open; the test fails when either does.
    std::unique_ptr<CComPortRs232> OpenPort(const char* strName = "COM1", int iBaudrate = 9600, int iFlow = 0,
                                            short wVirtual = 0, int iSettings = 0)
    {
        // Uses EXPECT rather than ASSERT because this returns a value. The port is returned even
        // when Init or Open failed, so the later checks show the failure.
        auto pPort = std::make_unique<CComPortRs232>();
        EXPECT_TRUE(pPort->Init(strName, iBaudrate, iFlow, wVirtual, iSettings)) << pPort->GetLastError();
        EXPECT_TRUE(pPort->Open()) << pPort->GetLastError();
        return pPort;
    }

    // The count a transfer returns, and the error flag it sets through its last argument.
    struct Transfer
    {
        unsigned long dwCount;
        unsigned long dwErr;
    };

    static Transfer Write(CComPort& port, const std::vector<unsigned char>& bytes)
    {
        // Starts at zero, so dwErr reads 0 unless the transfer sets it.
        Transfer t{0, 0};
        t.dwCount = port.Write(bytes.data(), bytes.size(), &t.dwErr);
        return t;
    }

    static Transfer Read(CComPort& port, std::vector<unsigned char>& buffer)
    {
        Transfer t{0, 0};
        t.dwCount = port.Read(buffer.data(), buffer.size(), &t.dwErr);
        return t;
    }

    // Reads the settings from the emulated line's own descriptor, which shows what the port
    // applied when it opened.
    static struct termios LineSettings(const EmulatedSerialPort& line)
    {
        termios tio{};
        EXPECT_EQ(tcgetattr(line.LineFd(), &tio), 0);
        return tio;
    }
};

// ---- Init: names, baud rates, flow control ----

struct RejectedName
{
    std::string strName;
    const char* strLogLine;
};

// Names each case by its expected log line in gtest output.
void PrintTo(const RejectedName& c, std::ostream* os) { *os << c.strLogLine; }

class RejectedNameTest : public ComPortRs232Test, public testing::WithParamInterface<RejectedName>
{
};

TEST_P(RejectedNameTest, InitLogsTheNumberedReasonAndLeavesThePlainOne)
{
    CComPortRs232 port;
    // The caller sees only the plain "Init COM Port error", while the log line carries the
    // numbered reason.
    EXPECT_FALSE(port.Init(GetParam().strName.c_str(), 9600, 0, 0, 0));
    EXPECT_STREQ(port.GetLastError(), "Init COM Port error");
    EXPECT_EQ(LogLines(), std::vector<std::string>{std::string("[Init]") + GetParam().strLogLine});
}

// The long name is 5 + 1019 = 1024 characters, which Init rejects with a reason of its own.
INSTANTIATE_TEST_SUITE_P(
    Names, RejectedNameTest,
    testing::Values(RejectedName{"COM0", "Init COM Port error2"}, RejectedName{"COMA", "Init COM Port error2"},
                    RejectedName{"LPT1", "Init COM Port error1"}, RejectedName{"/dev/ttyS9", "Init COM Port error4"},
                    RejectedName{"/dev/ttyA0", "Init COM Port error3"},
                    RejectedName{"/dev/" + std::string(1019, 'a'), "Init COM Port error: port name too long"}));

TEST_F(ComPortRs232Test, DosNamesOpenTheMappedNodes)
{
    // A second line as ttyS8, so a lower-case "com9" can be seen to reach it.
    EmulatedSerialPort& ttyS8 = m_testbed.AddPort({"ttyS8"});
    PrinterEnd printerS8(ttyS8.PrinterFd());

    auto pCom1 = OpenPort("COM1");
    auto pCom9 = OpenPort("com9");
    EXPECT_EQ(Write(*pCom1, {'1'}).dwCount, 1u);
    EXPECT_EQ(Write(*pCom9, {'9'}).dwCount, 1u);
    // COM1 reaches ttyS0's printer and com9 reaches ttyS8's, so COMn opens ttySn-1 whatever the
    // case of the letters.
    EXPECT_EQ(m_printer.WaitForBytes(1, milliseconds(2000)), std::vector<unsigned char>{'1'});
    EXPECT_EQ(printerS8.WaitForBytes(1, milliseconds(2000)), std::vector<unsigned char>{'9'});
    // Names that map write no line of their own.
    EXPECT_EQ(CountLogLines("[Init]COM1") + CountLogLines("[Init]/dev/ttyS0"), 0u);
    pCom1->Close();
    pCom9->Close();
}

// Any name that is not a DOS name is taken as a device path and logged once under Init.
TEST_F(ComPortRs232Test, OtherNamesAreDevicePathsAndLoggedAsData)
{
    EmulatedSerialPort& ttyUSB0 = m_testbed.AddPort({"ttyUSB0", "ftdi_sio"});
    PrinterEnd printerUsb(ttyUSB0.PrinterFd());
    auto pPort = OpenPort("/dev/ttyUSB0");
    EXPECT_EQ(Write(*pPort, {'u'}).dwCount, 1u);
    EXPECT_EQ(printerUsb.WaitForBytes(1, milliseconds(2000)), std::vector<unsigned char>{'u'});
    pPort->Close();

    CComPortRs232 com10;
    // COM10 is not mapped; it is kept as a relative path, so Init passes and Open fails.
    EXPECT_TRUE(com10.Init("COM10", 9600, 0, 0, 0));
    EXPECT_FALSE(com10.Open());  // no such node in the working folder
    CComPortRs232 formatted;
    // The format characters reach the log literally, so the name is logged as data and not used as
    // a format.
    EXPECT_TRUE(formatted.Init("/dev/%s%n%s%n", 9600, 0, 0, 0));

    EXPECT_EQ(CountLogLines("[Init]/dev/ttyUSB0"), 1u);
    EXPECT_EQ(CountLogLines("[Init]COM10"), 1u);
    EXPECT_EQ(CountLogLines("[Init]/dev/%s%n%s%n"), 1u);
}

TEST_F(ComPortRs232Test, RejectsUnknownBaudrateAndFlowControl)
{
    CComPortRs232 port;
    // 14400 is not among the accepted rates. Flow values 3 and -1 both fail, and each failure
    // writes its own log line.
    EXPECT_FALSE(port.Init("COM1", 14400, 0, 0, 0));
    EXPECT_STREQ(port.GetLastError(), "Error invalid Baudrate");
    EXPECT_FALSE(port.Init("COM1", 9600, 3, 0, 0));
    EXPECT_STREQ(port.GetLastError(), "Error invalid Flow control");
    EXPECT_FALSE(port.Init("COM1", 9600, -1, 0, 0));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"[Init]Error invalid Baudrate", "[Init]Error invalid Flow control",
                                                    "[Init]Error invalid Flow control"}));
}

TEST_F(ComPortRs232Test, EachSupportedBaudrateReachesTheLine)
{
    const std::pair<int, speed_t> rates[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                                             {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    // Each accepted rate must set both the output and the input speed of the line.
    for (const auto& [iBaudrate, speed] : rates) {
        auto pPort = OpenPort("COM1", iBaudrate);
        const struct termios tio = LineSettings(m_ttyS0);
        EXPECT_EQ(cfgetospeed(&tio), speed) << iBaudrate;
        EXPECT_EQ(cfgetispeed(&tio), speed) << iBaudrate;
        pPort->Close();
    }
}

struct FlowCase
{
    int iFlow;
    // Expected c_iflag, and the c_cflag bits expected beyond CS8 | CREAD | CLOCAL.
    tcflag_t iflag;
    tcflag_t cflagExtra;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << "flow " << c.iFlow; }

class FlowControlTest : public ComPortRs232Test, public testing::WithParamInterface<FlowCase>
{
};

TEST_P(FlowControlTest, LineCarriesRaw8N1WithTheFlowControl)
{
    auto pPort = OpenPort("COM1", 19200, GetParam().iFlow);
    const struct termios tio = LineSettings(m_ttyS0);
    EXPECT_EQ(tio.c_iflag, GetParam().iflag);
    EXPECT_EQ(tio.c_oflag, 0u);
    EXPECT_EQ(tio.c_lflag, 0u);
    // ~CBAUD masks out the speed bits. VMIN and VTIME of 0 make a read on the line return at once
    // with whatever is there, so waiting is left to the port.
    EXPECT_EQ(tio.c_cflag & ~CBAUD, CS8 | CREAD | CLOCAL | GetParam().cflagExtra);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    pPort->Close();
}

// Case 0 has no flow control, 1 uses hardware RTS/CTS, and 2 uses XON/XOFF with IXANY.
INSTANTIATE_TEST_SUITE_P(Flows, FlowControlTest,
                         testing::Values(FlowCase{0, 0, 0}, FlowCase{1, 0, CRTSCTS},
                                         FlowCase{2, IXON | IXOFF | IXANY, 0}));

// ---- Open ----

TEST_F(ComPortRs232Test, MissingNodeFailsToOpen)
{
    // A path in the log folder that does not exist, so open fails with ENOENT, shown in the log as
    // its strerror text.
    const std::string strMissing = m_logDir / "no-such-node";
    CComPortRs232 port;
    ASSERT_TRUE(port.Init(strMissing.c_str(), 9600, 0, 0, 0));
    EXPECT_FALSE(port.Open());
    EXPECT_STREQ(port.GetLastError(), "Open RS232 Device Error");
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"[Init]" + strMissing,
                                                    "[OpenPort]Error to open Serial port: No such file or directory",
                                                    "[Open]Open RS232 Device Error"}));
}

TEST_F(ComPortRs232Test, NodeWithoutTerminalSettingsIsNotKeptOpen)
{
    const std::string strFile = m_logDir / "not-a-terminal";
    // A regular file opens, but tcsetattr fails on it with ENOTTY, so Open must fail.
    std::ofstream(strFile).close();
    CComPortRs232 port;
    ASSERT_TRUE(port.Init(strFile.c_str(), 9600, 0, 0, 0));
    EXPECT_FALSE(port.Open());
    EXPECT_STREQ(port.GetLastError(), "Open RS232 Device Error");

    // The next write tries the whole open again instead of writing to a line without its settings.
    const Transfer t = Write(port, {'x'});
    EXPECT_EQ(t.dwCount, 0u);
    EXPECT_EQ(t.dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), "Open RS232 Device Error");
    // Two lines: one from Open, one from the full open that Write tried again.
    EXPECT_EQ(CountLogLines("[OpenPort]Error to tcsetattr: Inappropriate ioctl for device"), 2u);
    EXPECT_EQ(CountLogLines("[Write]Open RS232 Device Error"), 1u);
    // The file stays empty, so no byte was written without the settings.
    EXPECT_EQ(ReadFile(strFile), "");
}

TEST_F(ComPortRs232Test, TransfersOnAPortThatCannotOpenFailWithTheFlag)
{
    CComPortRs232 port;
    // COM3 has no node here, so each transfer's own attempt to open fails.
    ASSERT_TRUE(port.Init("COM3", 9600, 0, 0, 0));
    std::vector<unsigned char> buffer(10);
    const Transfer w = Write(port, {'x'});
    const Transfer r = Read(port, buffer);
    // Read and Write each try the open once and fail with the flag, and each logs the failure
    // under its own name.
    EXPECT_EQ(w.dwCount + r.dwCount, 0u);
    EXPECT_EQ(w.dwErr, 1u);
    EXPECT_EQ(r.dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), "Open RS232 Device Error");
    EXPECT_EQ(CountLogLines("[Write]Open RS232 Device Error"), 1u);
    EXPECT_EQ(CountLogLines("[Read]Open RS232 Device Error"), 1u);
}

// ---- Write ----

TEST_F(ComPortRs232Test, WriteOf1000BytesAt9600GoesInPassesOf480_480_40)
{
    auto pPort = OpenPort("COM1", 9600);
    const std::vector<unsigned char> bytes = Pattern(1000);
    const Transfer t = Write(*pPort, bytes);
    EXPECT_EQ(t.dwCount, 1000u);
    EXPECT_EQ(t.dwErr, 0u);
    EXPECT_EQ(m_printer.WaitForBytes(1000, milliseconds(2000)), bytes);
    // A DSR check comes before each pass and the running total after it: 480 + 480 + 40 = 1000.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "[ComWrite]DSR 1", "[Write]Bytes written in the last pass 480, for a total of 480/1000",
                  "[ComWrite]DSR 1", "[Write]Bytes written in the last pass 480, for a total of 960/1000",
                  "[ComWrite]DSR 1", "[Write]Bytes written in the last pass 40, for a total of 1000/1000"}));
    pPort->Close();
}

TEST_F(ComPortRs232Test, CtsAbsentForTheWholeTimeoutFailsThreePassesThenGivesUp)
{
    // T / 50 tries of CTS per pass: 4 at this time-out (20 at the default of 1000 ms).
    constexpr int kTimeoutMs = 200;
    constexpr int kCtsTries = kTimeoutMs / CComPortRs232::CTS_POLL_MS;
    auto pPort = OpenPort("COM1", 9600);
    pPort->SetTimeoutTX(kTimeoutMs);
    // Only DSR is up, so the DSR check passes and every CTS wait runs to its end.
    m_ttyS0.SetModemLines(TIOCM_DSR);
    const Clock::time_point start = Clock::now();
    const Transfer t = Write(*pPort, Pattern(10));
    // At least 3 passes × 4 tries × 50 ms = 600 ms.
    EXPECT_GE(MsSince(start), 3 * kCtsTries * CComPortRs232::CTS_POLL_MS);
    EXPECT_EQ(t.dwCount, 0u);
    EXPECT_EQ(t.dwErr, 1u);
    EXPECT_STREQ(pPort->GetLastError(), "Write Error---> error while writing to device");
    EXPECT_TRUE(m_printer.Received().empty());

    std::vector<std::string> expected;
    for (int iPass = 0; iPass < 3; ++iPass) {
        expected.push_back("[ComWrite]DSR 1");
        expected.insert(expected.end(), kCtsTries, "[ComWrite]Waiting CTS...");
        expected.push_back("[ComWrite]Write / Timeout Error (CTS 0)");
        // No system call failed, so the line names no system error.
        expected.push_back("[Write]Write Error. Written 0 additional bytes. Error:  (dwErr = 1)");
        // The third failure is followed by the give-up line instead of a pass total.
        if (iPass < 2)
            expected.push_back("[Write]Bytes written in the last pass 0, for a total of 0/10");
    }
    expected.push_back("[Write]There have been 3 consecutive write errors, exiting");
    EXPECT_EQ(LogLines(), expected);
    pPort->Close();
}

// With RTS/CTS flow control and CTS held low the UART keeps the bytes, and an unbounded
// drain kept the Java thread for good.
TEST_F(ComPortRs232Test, LineThatDoesNotDrainFailsTheWriteAfterItsBound)
{
    auto pPort = OpenPort("COM1", 9600, 1, 0, CComPortRs232::SETTINGS_NO_DSR_CHECK);
    pPort->SetTimeoutTX(100);
    m_ttyS0.SetQueuedOutput(96);  // 100 ms of bytes at 9600 baud that never leave
    const Transfer t = Write(*pPort, Pattern(10));
    EXPECT_EQ(t.dwCount, 0u);
    EXPECT_EQ(t.dwErr, 1u);
    const std::string strHeld = "Write Error---> the line did not drain in time (CTS held low?)";
    EXPECT_EQ(pPort->GetLastError(), strHeld);
    EXPECT_EQ(CountLogLines("[ComWrite]" + strHeld), 1u) << "a held line ends the write at its first pass";
    // At least two queries show the output queue was polled during the bound, rather than the port
    // waiting once without limit.
    EXPECT_GE(m_ttyS0.OutputQueueQueryCount(), 2) << "the queue was watched until the bound";

    // The line drains again: the next write goes through.
    m_ttyS0.SetQueuedOutput(-1);
    EXPECT_EQ(Write(*pPort, Pattern(10)).dwErr, 0u);
    pPort->Close();
}

// CloseDevice aborts what another thread waits for on the port: each wait ends at once,
// however long its own time-out, and the port takes no transfer after it.
TEST_F(ComPortRs232Test, AbortEndsEveryWaitOfTheLineAtOnce)
{
    struct AbortCase
    {
        const char* strWait;
        bool bRead;
        std::function<void(EmulatedSerialPort&, CComPortRs232&)> fnHold;
    };
    // INT_MAX / 1000 ms is about 36 minutes, far past the 30 s that the abort is given below.
    const AbortCase cases[] = {
        {"a read without an answer", true,
         [](EmulatedSerialPort&, CComPortRs232& port) { port.SetTimeoutRX(INT_MAX); }},
        {"a write waiting for CTS", false,
         [](EmulatedSerialPort& line, CComPortRs232& port) {
             port.SetTimeoutTX(INT_MAX / 1000);
             line.SetModemLines(TIOCM_DSR);
         }},
        {"a write waiting for the line to drain", false,
         [](EmulatedSerialPort& line, CComPortRs232& port) {
             port.SetTimeoutTX(INT_MAX / 1000);
             line.SetQueuedOutput(1000);
         }},
    };
    for (const AbortCase& c : cases) {
        SCOPED_TRACE(c.strWait);
        auto pPort = OpenPort("COM1", 9600);
        c.fnHold(m_ttyS0, *pPort);
        std::vector<unsigned char> buffer(16, 0);
        auto transfer =
            std::async(std::launch::async, [&] { return c.bRead ? Read(*pPort, buffer) : Write(*pPort, buffer); });
        // Whether the wait has begun or not, it must end.
        pPort->AbortTransfers();
        ASSERT_EQ(transfer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(transfer.get().dwErr, 1u);
        EXPECT_STREQ(pPort->GetLastError(), CComPort::TRANSFER_ABORTED);
        // After the abort, a new write fails at once with the same text.
        EXPECT_EQ(Write(*pPort, buffer).dwErr, 1u);
        EXPECT_STREQ(pPort->GetLastError(), CComPort::TRANSFER_ABORTED);
        pPort->Close();
        // m_ttyS0 is shared by every case, so its lines and queue are put back before the next
        // case.
        m_ttyS0.SetModemLines(CTS_AND_DSR);
        m_ttyS0.SetQueuedOutput(-1);
    }
}

TEST_F(ComPortRs232Test, OneFailedPassThenAGoodOneEndsClear)
{
    auto pPort = OpenPort("COM1", 9600, 0, 0, CComPortRs232::SETTINGS_NO_DSR_CHECK);
    pPort->SetTimeoutTX(CComPortRs232::CTS_POLL_MS);  // one CTS retry per pass
    // Two queries answer with no line up: the first pass's check and its one retry. Later queries
    // see the line as it was, so the second pass writes.
    m_ttyS0.QueueModemLines({0, 0});
    const std::vector<unsigned char> bytes = Pattern(10);
    const Transfer t = Write(*pPort, bytes);
    EXPECT_EQ(t.dwCount, 10u);
    EXPECT_EQ(t.dwErr, 0u);
    EXPECT_EQ(m_printer.WaitForBytes(10, milliseconds(2000)), bytes);
    EXPECT_EQ(CountLogLines("[ComWrite]Waiting CTS..."), 1u);
    EXPECT_EQ(CountLogLines("[ComWrite]Write / Timeout Error (CTS 0)"), 1u);
    EXPECT_EQ(CountLogLines("[Write]Bytes written in the last pass 0, for a total of 0/10"), 1u);
    EXPECT_EQ(CountLogLines("[Write]Bytes written in the last pass 10, for a total of 10/10"), 1u);
    pPort->Close();
}

TEST_F(ComPortRs232Test, DsrAbsentFailsTransfersUnlessTheSettingsTurnTheCheckOff)
{
    m_ttyS0.SetModemLines(TIOCM_CTS);
    auto pChecked = OpenPort("COM1", 9600);
    std::vector<unsigned char> buffer(16);
    const Transfer w = Write(*pChecked, Pattern(4));
    EXPECT_EQ(w.dwErr, 1u);
    // DSR is down, so each of Write's three passes stops at the DSR check.
    EXPECT_EQ(CountLogLines("[ComWrite]DSR 0"), 3u);
    const Transfer r = Read(*pChecked, buffer);
    EXPECT_EQ(r.dwErr, 1u);
    EXPECT_STREQ(pChecked->GetLastError(), "Read Error (DSR 0)");
    EXPECT_EQ(CountLogLines("[ComRead]DSR 0"), 1u);
    pChecked->Close();

    auto pUnchecked = OpenPort("COM1", 9600, 0, 0, CComPortRs232::SETTINGS_NO_DSR_CHECK);
    const int iQueriesBefore = m_ttyS0.ModemQueryCount();
    EXPECT_EQ(Write(*pUnchecked, Pattern(4)).dwErr, 0u);
    // With the DSR check off, a pass queries CTS alone: one query for the whole 4-byte write.
    EXPECT_EQ(m_ttyS0.ModemQueryCount() - iQueriesBefore, 1);  // CTS only
    m_printer.Send("ok");
    // Waits until the answer sits in the line's input, so the read does not race the sender.
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, 2));
    const Transfer ok = Read(*pUnchecked, buffer);
    EXPECT_EQ(ok.dwErr, 0u);
    EXPECT_EQ(ok.dwCount, 2u);
    // 3 lines from the checked write plus 1 from its read; the unchecked port adds none.
    EXPECT_EQ(CountLogLines("[ComWrite]DSR 0") + CountLogLines("[ComRead]DSR 0"), 4u);
    EXPECT_EQ(CountLogLines("[ComWrite]DSR 1") + CountLogLines("[ComRead]DSR 1"), 0u);
    pUnchecked->Close();
}

TEST_F(ComPortRs232Test, VirtualPortQueriesNoLine)
{
    // All modem lines are down; the virtual flag of 1 makes the port query none, so 600 bytes
    // still go out.
    m_ttyS0.SetModemLines(0);
    auto pPort = OpenPort("COM1", 9600, 0, 1);
    EXPECT_EQ(Write(*pPort, Pattern(600)).dwErr, 0u);
    m_printer.Send("answer");
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, 6));
    std::vector<unsigned char> buffer(16);
    const Transfer r = Read(*pPort, buffer);
    EXPECT_EQ(r.dwErr, 0u);
    EXPECT_EQ(r.dwCount, 6u);
    EXPECT_EQ(m_ttyS0.ModemQueryCount(), 0);
    EXPECT_EQ(CountLogLines("[ComWrite]Waiting CTS..."), 0u);
    pPort->Close();
}

TEST_F(ComPortRs232Test, FailedModemQueryCountsAsAbsentLine)
{
    m_ttyS0.FailModemQueries(EIO);
    auto pDsrChecked = OpenPort("COM1", 9600);
    // A time-out of 0 leaves no CTS retry, so each pass fails on its first query.
    pDsrChecked->SetTimeoutTX(0);
    EXPECT_EQ(Write(*pDsrChecked, Pattern(4)).dwErr, 1u);
    // A failed query counts as a lowered line: the log shows DSR 0 in each of the three passes.
    EXPECT_EQ(CountLogLines("[get_dsr]Modem line query failed: Input/output error"), 3u);
    EXPECT_EQ(CountLogLines("[ComWrite]DSR 0"), 3u);
    pDsrChecked->Close();

    auto pCtsOnly = OpenPort("COM1", 9600, 0, 0, CComPortRs232::SETTINGS_NO_DSR_CHECK);
    pCtsOnly->SetTimeoutTX(0);
    EXPECT_EQ(Write(*pCtsOnly, Pattern(4)).dwErr, 1u);
    EXPECT_EQ(CountLogLines("[get_cts]Modem line query failed: Input/output error"), 3u);
    EXPECT_EQ(CountLogLines("[ComWrite]Write / Timeout Error (CTS 0)"), 3u);
    EXPECT_TRUE(m_printer.Received().empty());
    pCtsOnly->Close();
}

struct ShortTimeoutCase
{
    int iTimeoutTX;
    std::vector<std::string> passes;
};

void PrintTo(const ShortTimeoutCase& c, std::ostream* os) { *os << c.iTimeoutTX << " ms"; }

class ShortTransmitTimeoutTest : public ComPortRs232Test, public testing::WithParamInterface<ShortTimeoutCase>
{
};

// 9600 baud x 10 ms gives no chunk at all by the formula; a negative time-out counts as 0.
TEST_P(ShortTransmitTimeoutTest, StillWritesInSmallestChunks)
{
    auto pPort = OpenPort("COM1", 9600, 0, 0, CComPortRs232::SETTINGS_NO_DSR_CHECK);
    pPort->SetTimeoutTX(GetParam().iTimeoutTX);
    const std::vector<unsigned char> bytes = Pattern(12);
    const Transfer t = Write(*pPort, bytes);
    EXPECT_EQ(t.dwCount, 12u);
    EXPECT_EQ(t.dwErr, 0u);
    EXPECT_EQ(m_printer.WaitForBytes(12, milliseconds(2000)), bytes);
    EXPECT_EQ(LogLines(), GetParam().passes);
    pPort->Close();
}

// Twelve bytes in passes of 5, 5 and 2.
const std::vector<std::string> kPassesOf5 = {"[Write]Bytes written in the last pass 5, for a total of 5/12",
                                             "[Write]Bytes written in the last pass 5, for a total of 10/12",
                                             "[Write]Bytes written in the last pass 2, for a total of 12/12"};
// Zero, -1 and INT_MIN all give the same chunk of 5 as the 10 ms case.
INSTANTIATE_TEST_SUITE_P(Timeouts, ShortTransmitTimeoutTest,
                         testing::Values(ShortTimeoutCase{10, kPassesOf5}, ShortTimeoutCase{0, kPassesOf5},
                                         ShortTimeoutCase{-1, kPassesOf5}, ShortTimeoutCase{INT_MIN, kPassesOf5}));

TEST_F(ComPortRs232Test, EmptyWriteMovesNothingAndReportsNoFailure)
{
    auto pPort = OpenPort("COM1", 9600);
    const Transfer t = Write(*pPort, {});
    EXPECT_EQ(t.dwCount, 0u);
    EXPECT_EQ(t.dwErr, 0u);
    // An empty write returns before any modem line is queried.
    EXPECT_EQ(m_ttyS0.ModemQueryCount(), 0);
    pPort->Close();
}

// ---- Read ----

TEST_F(ComPortRs232Test, ReadWithoutAnswerFailsSilentlyAfterTheReceiveTimeout)
{
    auto pPort = OpenPort("COM1", 9600);
    pPort->SetTimeoutRX(100);
    std::vector<unsigned char> buffer(16);
    const Clock::time_point start = Clock::now();
    const Transfer t = Read(*pPort, buffer);
    EXPECT_GE(MsSince(start), 100);
    EXPECT_EQ(t.dwCount, 0u);
    EXPECT_EQ(t.dwErr, 1u);
    EXPECT_STREQ(pPort->GetLastError(), "Read select() timeout! No data read");
    // The time-out is reported only through GetLastError; the log holds just the DSR check.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"[ComRead]DSR 1"});
    pPort->Close();
}

class NonPositiveReceiveTimeoutTest : public ComPortRs232Test, public testing::WithParamInterface<int>
{
};

TEST_P(NonPositiveReceiveTimeoutTest, ReadDoesNotWaitAtAll)
{
    auto pPort = OpenPort("COM1", 9600);
    pPort->SetTimeoutRX(GetParam());
    // The value reads back wrapped, yet the serial read treats every non-positive time-out as no
    // wait at all.
    EXPECT_EQ(pPort->GetTimeoutRX(), static_cast<unsigned long>(static_cast<long>(GetParam())));
    std::vector<unsigned char> buffer(16);
    const Clock::time_point start = Clock::now();
    const Transfer t = Read(*pPort, buffer);
    EXPECT_LT(MsSince(start), 5000);  // in place of the wait without a practical end
    EXPECT_EQ(t.dwErr, 1u);
    EXPECT_STREQ(pPort->GetLastError(), "Read select() timeout! No data read");

    // The line stays usable: a later answer is read normally.
    m_printer.Send("late");
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, 4));
    const Transfer r = Read(*pPort, buffer);
    EXPECT_EQ(r.dwErr, 0u);
    EXPECT_EQ(r.dwCount, 4u);
    pPort->Close();
}

INSTANTIATE_TEST_SUITE_P(Timeouts, NonPositiveReceiveTimeoutTest, testing::Values(0, -1, INT_MIN));

TEST_F(ComPortRs232Test, LongerAnswerGetsThePauseBeforeTheRead)
{
    auto pPort = OpenPort("COM1", 9600);
    // One byte past LONG_ANSWER_BYTES, so the read pauses before it takes the answer.
    const std::vector<unsigned char> answer = Pattern(CComPortRs232::LONG_ANSWER_BYTES + 1);
    m_printer.Send(answer);
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, static_cast<int>(answer.size())));
    // 255 is the largest count read in one call; the test below shows a longer answer split at
    // that size.
    std::vector<unsigned char> buffer(255);
    const Clock::time_point start = Clock::now();
    const Transfer t = Read(*pPort, buffer);
    EXPECT_GE(MsSince(start), CComPortRs232::LONG_ANSWER_PAUSE_MS);
    ASSERT_EQ(t.dwCount, answer.size());
    EXPECT_TRUE(std::equal(answer.begin(), answer.end(), buffer.begin()));
    pPort->Close();
}

TEST_F(ComPortRs232Test, ReadTakesAtMostTheLargestCountAndLeavesTheRest)
{
    auto pPort = OpenPort("COM1", 9600);
    const std::vector<unsigned char> answer = Pattern(300);
    m_printer.Send(answer);
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, 300));

    std::vector<unsigned char> buffer(255);
    const Transfer first = Read(*pPort, buffer);
    ASSERT_EQ(first.dwCount, 255u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), answer.begin()));
    const Transfer rest = Read(*pPort, buffer);
    // 300 - 255 = 45 bytes wait for the next read, and they arrive in order.
    ASSERT_EQ(rest.dwCount, 45u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 45, answer.begin() + 255));
    EXPECT_EQ(first.dwErr + rest.dwErr, 0u);
    pPort->Close();
}

TEST_F(ComPortRs232Test, ReadOnAHungUpLineFailsInsteadOfReturningNothing)
{
    auto pPort = OpenPort("COM1", 9600, 0, 1);
    // Virtual, so no modem query stands in the way; -1 makes the read not wait.
    pPort->SetTimeoutRX(-1);
    if (!m_ttyS0.HangUp())
        GTEST_SKIP() << "the line cannot be hung up here (" << strerror(errno)
                     << "): it needs CAP_SYS_ADMIN, and qemu-user has no TIOCVHANGUP";
    std::vector<unsigned char> buffer(16);
    const Transfer t = Read(*pPort, buffer);
    EXPECT_EQ(t.dwCount, 0u);
    EXPECT_EQ(t.dwErr, 1u);
    // A hung-up line is reported as an error and not as an empty answer. The write after it fails
    // too.
    EXPECT_STREQ(pPort->GetLastError(), "Read Error: the line is hung up");
    EXPECT_EQ(Write(*pPort, {'x'}).dwErr, 1u);
    pPort->Close();
}

// ---- Clean, Close, reopen ----

TEST_F(ComPortRs232Test, CleanRxDiscardsPendingInput)
{
    auto pPort = OpenPort("COM1", 9600);
    m_printer.Send("stale");
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, 5));
    pPort->CleanRX();
    pPort->CleanTX();
    pPort->SetTimeoutRX(50);
    std::vector<unsigned char> buffer(16);
    // Nothing stale is left to read, so the read ends by its 50 ms time-out.
    EXPECT_EQ(Read(*pPort, buffer).dwErr, 1u);
    pPort->Close();

    // On a closed port the two cleans leave no "ClosePort -1" line in the log.
    pPort->CleanRX();  // closed: nothing to do
    pPort->CleanTX();
    EXPECT_EQ(CountLogLines("[ClosePort]ClosePort -1"), 0u);
}

TEST_F(ComPortRs232Test, CloseIsSafeToRepeat)
{
    auto pPort = OpenPort("COM1", 9600);
    EXPECT_TRUE(pPort->Close());
    EXPECT_TRUE(pPort->Close());
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    // The first Close logs another line than the repeat does; both calls return true.
    EXPECT_NE(lines[0], "[ClosePort]ClosePort -1");
    EXPECT_EQ(lines[1], "[ClosePort]ClosePort -1");
}

TEST_F(ComPortRs232Test, NextTransferAfterCloseOpensAgainWithTheSameSettings)
{
    auto pPort = OpenPort("COM1", 19200, 1);
    pPort->Close();

    // Someone else changes the line while the port is closed.
    struct termios other = LineSettings(m_ttyS0);
    // The line's speed and flow control are changed behind the port's back.
    cfsetspeed(&other, B1200);
    other.c_cflag &= ~CRTSCTS;
    ASSERT_EQ(tcsetattr(m_ttyS0.LineFd(), TCSANOW, &other), 0);

    const std::vector<unsigned char> bytes = Pattern(30);
    // The write reopens the port, which applies 19200 baud and RTS/CTS again.
    EXPECT_EQ(Write(*pPort, bytes).dwCount, 30u);
    EXPECT_EQ(m_printer.WaitForBytes(30, milliseconds(2000)), bytes);
    const struct termios tio = LineSettings(m_ttyS0);
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);

    pPort->Close();
    m_printer.Send("pong");
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, 4));
    std::vector<unsigned char> buffer(16);
    // A read after Close reopens the port too and gets the waiting answer.
    const Transfer r = Read(*pPort, buffer);
    EXPECT_EQ(r.dwCount, 4u);
    EXPECT_EQ(r.dwErr, 0u);
    pPort->Close();
}
}  // namespace
