/*
 * Tests the CComPort base class through BarePort, a subclass that exposes its protected helpers
 * and fields and counts the calls to WakeTransfers. The tests check a new port's defaults, that
 * the base operations fail and change nothing, that the last-error text is cut to its buffer, and
 * how the failure helpers set the last error, the caller's error flag and the file log.
 * PortFailureTest turns the file log on into a temporary directory for each test and reads the
 * lines back. The final test checks the abort gate: how TransferAborted, FailTransfer,
 * StartGuarded and ExchangeGuarded behave before and after AbortTransfers.
 */
#include "ComPort.h"

#include "CLog.h"
#include "LogTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// The base class is abstract in use but not in C++: a minimal subclass reaches its defaults.
class BarePort : public CComPort
{
public:
    // The type passed here is what GetPortType reports, as the first test checks.
    BarePort() : CComPort(PORT_TYPE_SERIAL) {}
    long TimeoutTX() const { return m_lTimeoutTX; }
    long TimeoutRX() const { return m_lTimeoutRX; }
    long MaxPacketSize() const { return m_lMaxPacketSize; }
    const char* LastErrorBuffer() const { return m_strLastError; }
    using CComPort::ClearLastError;
    using CComPort::ExchangeGuarded;
    using CComPort::Fail;
    using CComPort::FailLogging;
    using CComPort::FailTransfer;
    using CComPort::SetLastError;
    using CComPort::StartGuarded;
    using CComPort::TakeOsError;
    using CComPort::TakeSystemError;
    using CComPort::TransferAborted;

    int m_iWakes = 0;

private:
    // Counting the calls lets a test check that AbortTransfers wakes the transport exactly once.
    void WakeTransfers() override { ++m_iWakes; }
};

// A transport's failure helpers, with the file log on.
class PortFailureTest : public testing::Test
{
protected:
    // Logging is switched on for every test and switched off in TearDown, so no later test writes
    // into this fixture's temporary directory.
    void SetUp() override { CCLog::SetLogEnable(2, true, m_dir.path().c_str()); }
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    std::vector<std::string> LogLines() const { return LogLinesAfterSetUp(ReadFile(m_dir / "data.log")); }

    TempDir m_dir;
    BarePort m_port;
};

TEST(ComPort, NewPortHasItsTypeAndTheDefaults)
{
    BarePort port;
    EXPECT_EQ(port.GetPortType(), PORT_TYPE_SERIAL);
    EXPECT_STREQ(port.GetLastError(), "");
    // All three limits start at 1000, and the virtual destructor lets a subclass be destroyed
    // through a CComPort pointer.
    EXPECT_EQ(port.TimeoutTX(), 1000);
    EXPECT_EQ(port.TimeoutRX(), 1000);
    EXPECT_EQ(port.MaxPacketSize(), 1000);
    EXPECT_TRUE(std::has_virtual_destructor<CComPort>::value);
}

TEST(ComPort, BaseOperationsReportFailureAndTouchNothing)
{
    BarePort port;
    port.SetLastError("kept");
    unsigned char buffer[4] = {1, 2, 3, 4};
    unsigned long dwErr = 0;

    EXPECT_FALSE(port.InitUSBSN("SN"));
    EXPECT_FALSE(port.Init("0x0e15", "0"));
    // Every base operation fails without a word: dwErr stays 0, the last error keeps "kept", and
    // the setters leave the stored time-outs at 1000.
    EXPECT_FALSE(port.Init("COM1", 9600, 0, 0, 0));
    EXPECT_FALSE(port.Init("HOST", 9100));
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.Close());
    EXPECT_EQ(port.Write(buffer, sizeof buffer, &dwErr), 0u);
    EXPECT_EQ(port.Read(buffer, sizeof buffer, &dwErr), 0u);
    port.CleanTX();
    port.CleanRX();
    port.SetTimeoutTX(5);
    port.SetTimeoutRX(5);
    // GetTimeoutRX reports 0 even though the stored receive time-out is 1000.
    EXPECT_EQ(port.GetTimeoutRX(), 0u);

    EXPECT_EQ(dwErr, 0u);
    EXPECT_STREQ(port.GetLastError(), "kept");
    EXPECT_EQ(port.TimeoutTX(), 1000);
    EXPECT_EQ(port.TimeoutRX(), 1000);
}

TEST(ComPort, LastErrorIsCutToItsBuffer)
{
    BarePort port;
    const std::string strLong(3000, 'e');
    port.SetLastError("%s", strLong.c_str());
    // A 3000-character message keeps its first LAST_ERROR_SIZE - 1 characters, which leaves room
    // for the terminator.
    EXPECT_EQ(std::string(port.GetLastError()), strLong.substr(0, CComPort::LAST_ERROR_SIZE - 1));
}
TEST_F(PortFailureTest, FailLogsTheReasonKeepsItAndRaisesATransfersFlag)
{
    // Fail always returns false, so a transport can return its result directly. It stores the
    // reason, logs it as "[operation]reason", and sets the error flag to 1 only when one is
    // passed.
    EXPECT_FALSE(m_port.Fail("Open", "Open ETH Device Error"));
    EXPECT_STREQ(m_port.GetLastError(), "Open ETH Device Error");

    unsigned long dwErr = 0;
    EXPECT_FALSE(m_port.Fail("EthRead", "Read Error (Device Error)", &dwErr));
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), "Read Error (Device Error)");
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"[Open]Open ETH Device Error", "[EthRead]Read Error (Device Error)"}));
}

TEST_F(PortFailureTest, FailLoggingWritesItsOwnLineOrNone)
{
    unsigned long dwErr = 0;
    // FailLogging stores the reason but logs its own formatted line instead. The call with a null
    // format logs nothing, and a null error flag is accepted.
    m_port.FailLogging("ComWrite", "Write Error (DSR 0)", &dwErr, "DSR %d", 0);
    EXPECT_STREQ(m_port.GetLastError(), "Write Error (DSR 0)");
    EXPECT_EQ(dwErr, 1u);
    m_port.FailLogging("ComRead", "Read select() timeout! No data read", nullptr, nullptr);
    EXPECT_STREQ(m_port.GetLastError(), "Read select() timeout! No data read");
    EXPECT_EQ(LogLines(), std::vector<std::string>{"[ComWrite]DSR 0"});
}

// A reason formatted into the last-error text first is passed on as it stands.
TEST_F(PortFailureTest, ReasonMayBeTheLastErrorTextItself)
{
    m_port.SetLastError("Couldn't find the device with SN=%s: %s", "A%sB", "Entity not found");
    // The reason is the last-error buffer itself and contains "%s" inside an argument. The
    // expected text shows that it is neither formatted again nor damaged by being copied onto
    // itself.
    m_port.Fail("InitUSBSN", m_port.LastErrorBuffer());
    EXPECT_STREQ(m_port.GetLastError(), "Couldn't find the device with SN=A%sB: Entity not found");
    EXPECT_EQ(LogLines(),
              std::vector<std::string>{"[InitUSBSN]Couldn't find the device with SN=A%sB: Entity not found"});
}

TEST_F(PortFailureTest, SystemErrorTextComesFromTheOsErrorOrALibraryAndIsClearedWithTheLastError)
{
    EXPECT_STREQ(m_port.GetSystemError(), "");
    errno = ECONNREFUSED;
    // TakeOsError turns the current errno into its system message, stores it as the system error
    // and returns it.
    EXPECT_STREQ(m_port.TakeOsError(), "Connection refused");
    EXPECT_STREQ(m_port.GetSystemError(), "Connection refused");
    m_port.Fail("OpenPort", "Error in connection()");
    EXPECT_STREQ(m_port.GetSystemError(), "Connection refused") << "a failure keeps the system's words";

    // TakeSystemError stores a library's own text instead. ClearLastError empties both texts, and
    // an overlong text is cut to SYSTEM_ERROR_SIZE - 1 characters.
    m_port.TakeSystemError("Pipe error");
    EXPECT_STREQ(m_port.GetSystemError(), "Pipe error");
    m_port.ClearLastError();
    EXPECT_STREQ(m_port.GetSystemError(), "");
    EXPECT_STREQ(m_port.GetLastError(), "");

    const std::string strLong(1000, 's');
    m_port.TakeSystemError(strLong.c_str());
    EXPECT_EQ(std::string(m_port.GetSystemError()), strLong.substr(0, CComPort::SYSTEM_ERROR_SIZE - 1));
}
// The abort gate: nothing fails before AbortTransfers; after it every transfer fails with
// the abort as its reason, logged under its operation (or not at all), also one whose own
// failure came later, and nothing new starts under the gate.
TEST_F(PortFailureTest, AfterAbortTransfersEveryTransferFailsWithTheAbortAsItsReason)
{
    unsigned long dwErr = 0;
    EXPECT_FALSE(m_port.TransferAborted("Read", &dwErr));
    EXPECT_EQ(dwErr, 0u);
    EXPECT_FALSE(m_port.FailTransfer("EthRead", "Open Error (Device Error)", &dwErr));
    EXPECT_STREQ(m_port.GetLastError(), "Open Error (Device Error)");
    EXPECT_EQ(dwErr, 1u);
    int iStarted = 0;
    // Before the abort, the guarded start runs its callable and reports true.
    EXPECT_TRUE(m_port.StartGuarded([&] { ++iStarted; }));
    int iSocket = 7;
    // ExchangeGuarded stores the new value and returns the old one, here swapping the socket 7 for
    // -1.
    EXPECT_EQ(m_port.ExchangeGuarded(iSocket, -1), 7);
    EXPECT_EQ(iSocket, -1);
    EXPECT_EQ(m_port.m_iWakes, 0);

    m_port.AbortTransfers();
    EXPECT_EQ(m_port.m_iWakes, 1) << "the transport wakes its wait once";
    m_port.ClearLastError();
    dwErr = 0;
    EXPECT_TRUE(m_port.TransferAborted("Read", &dwErr));
    // After the abort, TransferAborted sets the error flag and stores TRANSFER_ABORTED as the last
    // error.
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(m_port.GetLastError(), CComPort::TRANSFER_ABORTED);
    m_port.ClearLastError();
    dwErr = 0;
    EXPECT_TRUE(m_port.TransferAborted(nullptr, &dwErr)) << "a transport that logs no failure";
    EXPECT_EQ(dwErr, 1u);
    EXPECT_FALSE(m_port.FailTransfer("EthRead", "Open Error (Device Error)", nullptr));
    EXPECT_STREQ(m_port.GetLastError(), CComPort::TRANSFER_ABORTED) << "the abort, not the failure it left";
    // After the abort the callable is not run, so the count stays at 1 from the start made before
    // it.
    EXPECT_FALSE(m_port.StartGuarded([&] { ++iStarted; }));
    EXPECT_EQ(iStarted, 1);
    // The three lines are the failure before the abort, the aborted Read, and the abort reported
    // in place of FailTransfer's own reason. The null-operation call added no line.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "[EthRead]Open Error (Device Error)",
                              std::string("[Read]") + CComPort::TRANSFER_ABORTED,
                              std::string("[EthRead]") + CComPort::TRANSFER_ABORTED,
                          }));
}
}  // namespace
