/*
 * Tests the TCP printer transport against a loopback server. Each test builds a CComPortEth and
 * connects it, either through Init and Open or by letting a transfer connect it. It then checks
 * byte counts, the error flag, the GetLastError text and the lines written to the file log. The
 * fixture turns the file log on into a temporary folder for each test, and LogOf reads data.log
 * back, keeping only the lines tagged with one function name. Time bounds are measured against the
 * close pause that this test program's TcpClosePause reports. A parameterised suite runs Open
 * inside a private network namespace to reach hosts that cannot answer, and skips when namespaces
 * cannot be made.
 */
#include "ports/ComPortEth.h"

#include "CLog.h"
#include "LogTestSupport.h"
#include "LoopbackServer.h"
#include "PrivateNetwork.h"
#include "TempDir.h"
#include "ports/TcpClosePause.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <ostream>
#include <string>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of wall time cannot shift it. duration_cast truncates,
// so 1999.9 ms reads as 1999, and a lower bound checked with it can only be stricter than the real
// time.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The close pause of the ports these tests make: this program's own, short one. The
// shipped library's is proved where it is loaded itself (SharedLibraryTest, the JVM's
// WriteToDeviceTest).
const long long kClosePauseMs = TcpClosePause::Milliseconds();

// The transport against a printer on 127.0.0.1, with the file log on.
class ComPortEthTest : public testing::Test
{
protected:
    // Logs into this test's own TempDir, so data.log holds only the lines of the running test.
    void SetUp() override { CCLog::SetLogEnable(2, true, m_dir.path().c_str()); }
    // TearDown runs before the members are destroyed, so logging is off before the TempDir holding
    // data.log goes away.
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    // Texts logged under one function name.
    std::vector<std::string> LogOf(const std::string& strFunction) const
    {
        std::vector<std::string> texts;
        const std::string strPrefix = "[" + strFunction + "]";
        // Lines are split at CR LF and stripped of their stamps, and rfind at position 0 acts as a
        // starts-with test. For "EthRead", the line "[EthRead]Read End..." yields "Read End...".
        for (const std::string& line : WithoutStamps(SplitCrLf(ReadFile(m_dir / "data.log"))))
            if (line.rfind(strPrefix, 0) == 0)
                texts.push_back(line.substr(strPrefix.size()));
        return texts;
    }

    // Init and Open against the loopback printer; returns the printer's side.
    int Connect(CComPortEth& port)
    {
        // Uses EXPECT rather than ASSERT, because ASSERT only works in a void function. If a step
        // fails, the test goes on and the returned descriptor may be negative.
        EXPECT_TRUE(port.Init("127.0.0.1", m_printer.Port()));
        EXPECT_TRUE(port.Open()) << port.GetLastError();
        // Open has already connected, so this takes the waiting connection, which is the printer's
        // end of it.
        int fd = m_printer.Accept();
        EXPECT_GE(fd, 0);
        return fd;
    }

    TempDir m_dir;
    // Each test gets a fresh listener, and its Port() is the port that Init is given.
    LoopbackServer m_printer;
};

TEST_F(ComPortEthTest, NewPortIsTcpWithDefaultTimeOuts)
{
    CComPortEth port;
    EXPECT_EQ(port.GetPortType(), PORT_TYPE_TCP);
    EXPECT_EQ(port.GetTimeoutRX(), 1000u);
    EXPECT_STREQ(port.GetLastError(), "");
}

// As the USB and serial ports do: the read native's time-out test never ends the loop.
TEST_F(ComPortEthTest, NegativeTimeOutsReadBackAsTheLargestValue)
{
    CComPortEth port;
    // SetTimeoutRX takes an int and GetTimeoutRX returns an unsigned long, so a negative value
    // wraps: -1 gives ULONG_MAX and -2 gives ULONG_MAX - 1. Positive values read back unchanged.
    port.SetTimeoutRX(-1);
    EXPECT_EQ(port.GetTimeoutRX(), ULONG_MAX);
    port.SetTimeoutRX(-2);
    EXPECT_EQ(port.GetTimeoutRX(), ULONG_MAX - 1);
    port.SetTimeoutRX(INT_MAX);
    EXPECT_EQ(port.GetTimeoutRX(), static_cast<unsigned long>(INT_MAX));
}

TEST_F(ComPortEthTest, InitTakesHostsUpTo255CharactersWithoutConnecting)
{
    CComPortEth port;
    EXPECT_TRUE(port.Init(std::string(255, 'H').c_str(), m_printer.Port()));
    EXPECT_STREQ(port.GetLastError(), "");
    EXPECT_FALSE(port.Init(std::string(256, 'H').c_str(), m_printer.Port()));
    EXPECT_STREQ(port.GetLastError(), "Host name longer than 255 characters");
    // Accept(0) answering -1 shows that no connection reached the listener, so Init made none.
    EXPECT_EQ(m_printer.Accept(0), -1);
}

TEST_F(ComPortEthTest, WriteSendsEveryByteAndReadReturnsTheAnswer)
{
    CComPortEth port;
    const int fd = Connect(port);
    std::string strData(2500, '\0');
    for (size_t i = 0; i < strData.size(); ++i)
        strData[i] = static_cast<char>(i * 7);

    unsigned long dwErr = 0;
    EXPECT_EQ(port.Write(reinterpret_cast<const unsigned char*>(strData.data()), strData.size(), &dwErr), 2500u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_EQ(LoopbackServer::ReadAll(fd, 2500), strData);
    // The log shows send called with at most 1000 bytes at a time: 1000 + 1000 + 500 = 2500.
    EXPECT_EQ(LogOf("EthWrite"),
              (std::vector<std::string>{"send iResult = 1000", "send iResult = 1000", "send iResult = 500"}));

    LoopbackServer::Send(fd, "\x10\x04\xff");
    unsigned char answer[16];
    EXPECT_EQ(port.Read(answer, sizeof answer, &dwErr), 3u);
    EXPECT_EQ(dwErr, 0u);
    // 0xFF comes back as 255, unchanged by sign on the way.
    EXPECT_EQ(answer[2], 0xFF);
    close(fd);
}

TEST_F(ComPortEthTest, ReadTimeOutFailsButKeepsTheConnection)
{
    CComPortEth port;
    // Set before Connect, so this read, with no answer sent, ends after about 100 ms.
    port.SetTimeoutRX(100);
    const int fd = Connect(port);
    unsigned char answer[16];
    unsigned long dwErr = 0;
    EXPECT_EQ(port.Read(answer, sizeof answer, &dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), "Read Error (Device Error)");
    EXPECT_EQ(LogOf("EthRead"), std::vector<std::string>{"Read Error (Device Error)"});

    LoopbackServer::Send(fd, "ok");
    dwErr = 0;
    EXPECT_EQ(port.Read(answer, sizeof answer, &dwErr), 2u);
    EXPECT_EQ(dwErr, 0u);
    // The second read succeeds on the same socket, so the time-out did not drop the connection.
    EXPECT_EQ(m_printer.Accept(0), -1) << "the same connection carried the answer";
    close(fd);
}

TEST_F(ComPortEthTest, NegativeReceiveTimeOutWaitsWithoutLimit)
{
    CComPortEth port;
    // -1 becomes ULONG_MAX. The answer comes 1300 ms later, past the 1000 ms default, and the read
    // still gets it.
    port.SetTimeoutRX(-1);
    const int fd = Connect(port);
    std::thread late([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        LoopbackServer::Send(fd, "late");
    });
    unsigned char answer[16];
    unsigned long dwErr = 0;
    EXPECT_EQ(port.Read(answer, sizeof answer, &dwErr), 4u);
    EXPECT_EQ(dwErr, 0u);
    late.join();
    close(fd);
}

TEST_F(ComPortEthTest, ReadAfterThePrinterClosedEndsTheStreamAndTheNextReadConnectsAgain)
{
    CComPortEth port;
    close(Connect(port));
    unsigned char answer[16];
    unsigned long dwErr = 0;
    // An ended stream is not an error: the count is 0 with dwErr 0, and StreamEnded tells it apart
    // from a time-out.
    EXPECT_EQ(port.Read(answer, sizeof answer, &dwErr), 0u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_TRUE(port.StreamEnded());
    EXPECT_EQ(LogOf("EthRead"), std::vector<std::string>{"Read End: the printer closed the connection"});

    // The closed connection is gone: the next transfer makes a new one.
    std::thread printer([this] {
        const int fd = m_printer.Accept();
        LoopbackServer::Send(fd, "ok");
        close(fd);
    });
    EXPECT_EQ(port.Read(answer, sizeof answer, &dwErr), 2u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_FALSE(port.StreamEnded());
    printer.join();
}

TEST_F(ComPortEthTest, AbortEndsAReceiveWithoutLimitAndEveryLaterTransfer)
{
    CComPortEth port;
    port.SetTimeoutRX(0);  // no limit: only the abort can end the receive
    const int fd = Connect(port);
    unsigned char answer[16];
    unsigned long dwErr = 0;
    // The lambda takes answer and dwErr by reference, and join comes before the test reads them.
    std::thread reader([&] { EXPECT_EQ(port.Read(answer, sizeof answer, &dwErr), 0u); });
    // Whether the receive has begun or not, it must end.
    port.AbortTransfers();
    reader.join();
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), CComPort::TRANSFER_ABORTED);

    // Close does not lift the abort: a later Write fails with the same text and makes no
    // connection.
    port.Close();
    close(fd);
    dwErr = 0;
    EXPECT_EQ(port.Write(answer, 4, &dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), CComPort::TRANSFER_ABORTED);
    EXPECT_EQ(m_printer.Accept(0), -1) << "an aborted port connects no more";
}

TEST_F(ComPortEthTest, WriteOverAResetConnectionFailsThreePassesWithoutASignal)
{
    CComPortEth port;
    const int fd = Connect(port);
    LoopbackServer::Reset(fd);

    // sizeof counts the closing NUL, so 8 bytes are due, which is the 0/8 in the log.
    const unsigned char data[] = "receipt";
    unsigned long dwErr = 0;
    EXPECT_EQ(port.Write(data, sizeof data, &dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), "Write Error---> error while writing to device");
    // Either text may appear, depending on how far the reset has got when the send runs.
    EXPECT_TRUE(std::string(port.GetSystemError()) == "Broken pipe" ||
                std::string(port.GetSystemError()) == "Connection reset by peer")
        << port.GetSystemError();
    const std::string strFailed = "Write Error. Written 0 additional bytes. (dwErr = 1)";
    const std::string strPass = "Bytes written in the last pass 0, for a total of 0/8";
    // Shows three failed passes, each but the last followed by its pass total, then the give-up
    // line.
    EXPECT_EQ(LogOf("Write"), (std::vector<std::string>{strFailed, strPass, strFailed, strPass, strFailed,
                                                        "There have been 3 consecutive write errors, exiting"}));
    EXPECT_EQ(m_printer.Accept(0), -1) << "a failed send does not reconnect";
}

TEST_F(ComPortEthTest, WriteOfNothingConnectsAndSendsNothing)
{
    CComPortEth port;
    ASSERT_TRUE(port.Init("127.0.0.1", m_printer.Port()));
    unsigned long dwErr = 0;
    // A write of zero bytes still connects first, and it reports no error.
    EXPECT_EQ(port.Write(reinterpret_cast<const unsigned char*>(""), 0, &dwErr), 0u);
    EXPECT_EQ(dwErr, 0u);
    const int fd = m_printer.Accept();
    EXPECT_GE(fd, 0);
    close(fd);
}

// Cut to 16 bits, a number past 65535 (or below 0) would name another port: the printer's.
TEST_F(ComPortEthTest, InitTakesTcpPortsFrom1To65535Only)
{
    const int iPrinter = m_printer.Port();
    struct Case
    {
        int iTcpPort;
        bool bTaken;
    };
    // Only values from 1 to 65535 pass. Each rejected value names itself in the error, for example
    // "TCP port 65536 is outside 1 to 65535".
    const Case cases[] = {{1, true},
                          {65535, true},
                          {0, false},
                          {65536, false},
                          {-1, false},
                          {iPrinter + 65536, false},
                          {iPrinter - 65536, false},
                          {INT_MIN, false},
                          {INT_MAX, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iTcpPort);
        CComPortEth port;
        EXPECT_EQ(port.Init("127.0.0.1", c.iTcpPort), c.bTaken);
        EXPECT_EQ(port.GetLastError(),
                  c.bTaken ? std::string() : "TCP port " + std::to_string(c.iTcpPort) + " is outside 1 to 65535");
    }
}

TEST_F(ComPortEthTest, CloseWaitsThePauseAndTheNextTransferConnectsAgain)
{
    CComPortEth port;
    const int fd = Connect(port);
    port.SetTimeoutRX(150);

    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(port.Close());
    EXPECT_GE(MillisecondsSince(start), kClosePauseMs);
    // An empty ReadAll is end of file: the socket was shut down, not left open.
    EXPECT_EQ(LoopbackServer::ReadAll(fd, 1), "") << "the printer sees the connection end";
    close(fd);

    const unsigned char data[] = {0x1B, 0x40};
    unsigned long dwErr = 0;
    EXPECT_EQ(port.Write(data, sizeof data, &dwErr), 2u);
    const int fd2 = m_printer.Accept();
    ASSERT_GE(fd2, 0);
    EXPECT_EQ(LoopbackServer::ReadAll(fd2, 2), "\x1B\x40");

    // The new connection took the receive time-out in force when it was made.
    unsigned char answer[4];
    const Clock::time_point readStart = Clock::now();
    EXPECT_EQ(port.Read(answer, sizeof answer, &dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    // This is below the 1000 ms default, so the 150 ms set before Close governs the new
    // connection.
    EXPECT_LT(MillisecondsSince(readStart), 900);
    close(fd2);
}

TEST_F(ComPortEthTest, CloseWithoutAConnectionWaitsTooAndCanBeRepeated)
{
    CComPortEth port;
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Close());
    // Both calls pause, so together they take at least twice the pause.
    EXPECT_GE(MillisecondsSince(start), 2 * kClosePauseMs);
}

TEST_F(ComPortEthTest, RefusedConnectionFailsOpenAfterTheCloseWait)
{
    CComPortEth port;
    // UnusedLoopbackPort gives a port nobody listens on, so connect is refused.
    ASSERT_TRUE(port.Init("127.0.0.1", UnusedLoopbackPort()));
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(port.Open());
    EXPECT_GE(MillisecondsSince(start), kClosePauseMs);
    EXPECT_STREQ(port.GetLastError(), "Open ETH Device Error");
    EXPECT_STREQ(port.GetSystemError(), "Connection refused");
    // The failing step is logged under OpenPort, and the summary under Open.
    EXPECT_EQ(LogOf("OpenPort"), std::vector<std::string>{"Error in connection()"});
    EXPECT_EQ(LogOf("Open"), std::vector<std::string>{"Open ETH Device Error"});
}

TEST_F(ComPortEthTest, TransfersToARefusingPrinterFailWithOpenError)
{
    CComPortEth port;
    ASSERT_TRUE(port.Init("127.0.0.1", UnusedLoopbackPort()));
    unsigned char buffer[4] = {};
    unsigned long dwErr = 0;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, &dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), "Open Error (Device Error)");

    // Each of the three passes makes a whole connection attempt.
    dwErr = 0;
    EXPECT_EQ(port.Write(buffer, sizeof buffer, &dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_STREQ(port.GetLastError(), "Write Error---> error while writing to device");
    // One attempt comes from Read, plus one for each of Write's three passes: 1 + 3 = 4.
    EXPECT_EQ(LogOf("OpenPort").size(), 4u);
    EXPECT_EQ(LogOf("EthWrite"), std::vector<std::string>(3, "Open Error (Device Error)"));
    EXPECT_EQ(LogOf("EthRead"), std::vector<std::string>{"Open Error (Device Error)"});
}

// Hosts that cannot be reached, inside a network namespace of the test's own.
struct UnreachableCase
{
    const char* strName;
    std::vector<std::string> setup;
    const char* strHost;
    const char* strReason;
    long long llMinMs;  // the failing step's own wait; Close's pause comes on top
};

// Prints only the case name, so gtest messages show it instead of the struct's bytes.
void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.strName; }

class ComPortEthUnreachableTest : public ComPortEthTest, public testing::WithParamInterface<UnreachableCase>
{
};

TEST_P(ComPortEthUnreachableTest, OpenFailsWithTheStepThatFailed)
{
    const UnreachableCase& c = GetParam();
    std::string strDetail;
    // The setup commands and the lambda run inside a namespace of their own. Unavailable means
    // namespaces could not be made there.
    const PrivateNetworkResult result = RunInPrivateNetwork(
        c.setup,
        [&] {
            CComPortEth port;
            // An ASSERT here returns from the lambda only; the test body then checks the result.
            ASSERT_TRUE(port.Init(c.strHost, 9100));
            const Clock::time_point start = Clock::now();
            EXPECT_FALSE(port.Open());
            const long long llMs = MillisecondsSince(start);
            EXPECT_GE(llMs, c.llMinMs + kClosePauseMs);
            // An upper bound as well: at most 5000 ms beyond the failing step's wait plus the
            // pause.
            EXPECT_LT(llMs, c.llMinMs + kClosePauseMs + 5000);
            EXPECT_STREQ(port.GetLastError(), "Open ETH Device Error");
            EXPECT_EQ(LogOf("OpenPort"), std::vector<std::string>{c.strReason});
        },
        strDetail);
    if (result == PrivateNetworkResult::Unavailable)
        GTEST_SKIP() << "network namespaces cannot be created here: " << strDetail;
    EXPECT_EQ(result, PrivateNetworkResult::Ran) << strDetail;
}

const std::vector<std::string> kSilentNeighbour = {
    "ip link set lo up",
    "ip link add pb0 type veth peer name pb1",
    "ip addr add 10.8.0.1/24 dev pb0",
    "ip link set pb0 up",
    "ip link set pb1 up",
    // A neighbour entry that nobody owns: the connect request vanishes without an answer.
    "ip neigh add 10.8.0.2 lladdr 02:00:00:00:00:02 dev pb0 nud permanent",
};

INSTANTIATE_TEST_SUITE_P(
    PrivateNetwork, ComPortEthUnreachableTest,
    testing::Values(UnreachableCase{"SilentHost", kSilentNeighbour, "10.8.0.2", "Timeout or error()", 5000},
                    UnreachableCase{"NoRoute", {"ip link set lo up"}, "10.8.0.2", "Error to connect socket", 0},
                    UnreachableCase{"UnknownName", {}, "NO-SUCH-PRINTER.INVALID", "Wrong hostname", 0}),
    [](const testing::TestParamInfo<UnreachableCase>& info) { return std::string(info.param.strName); });
}  // namespace
