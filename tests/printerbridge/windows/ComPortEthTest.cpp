// The Windows TCP transport under wine against printers on the Linux side (LinuxPrinter):
// connecting behind the probe, the in-use mark, writes in passes, reads with their time-out,
// the end of the stream, resets, refused and unreachable hosts, and the close pause; and the
// close native on a TCP port.

#include "ComPortEth.h"
#include "LinuxPrinter.h"
#include "LogCapture.h"
#include "PortTable.h"
#include "PortTransfers.h"
#include "ReachabilityProbe.h"
#include "SystemMessage.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

extern "C" void JNICALL Java_com_kv_services_nat_nativef_CloseDevice(JNIEnv*, jobject, jint);

using namespace PortTransfers;

namespace
{
const char kHost[] = "127.0.0.1";

// A new port that the test opens against a new printer; the printer has taken the
// connection once Connect returns true.
class EthPort : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strWhyNot = LinuxPrinter::WhyPortsCannotConnect();
        if (!strWhyNot.empty())
            GTEST_SKIP() << strWhyNot;
        m_iPrinterPort = m_printer.Listen();
        ASSERT_TRUE(m_port.Init(kHost, m_iPrinterPort));
    }

    bool Connect() { return m_port.Open() && m_printer.Accept(); }

    unsigned long Write(const std::string& strBytes, unsigned long& dwErr)
    {
        return PortTransfers::Write(m_port, strBytes, dwErr);
    }

    std::string Read(unsigned long dwMax, unsigned long& dwErr) { return PortTransfers::Read(m_port, dwMax, dwErr); }

    LinuxPrinter m_printer;
    int m_iPrinterPort = 0;
    CComPortEth m_port;
};
}  // namespace

TEST_F(EthPort, OpensBehindTheProbeAndHoldsItsMarkWhileConnected)
{
    LogCapture log;
    ASSERT_TRUE(Connect());
    const std::string strMark = "Global\\COMM_PE_127.0.0.1_" + std::to_string(m_iPrinterPort);
    const std::vector<std::string> entries = log.Entries();
    const std::vector<std::string> expectedStart = {
        "CComPortEth::Open|Begin",
        "CComPortEth::OpenPort|Opening...",
        "CComPortEth::OpenPort|ETH Mutex Creation OK (" + strMark + ")",
        "CComPortEth::Ping|Begin",
    };
    ASSERT_GE(entries.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 4), expectedStart);
    const std::vector<std::string> expectedEnd = {
        "CComPortEth::Ping|End",
        "CComPortEth::OpenPort|Start connecting...",
        "CComPortEth::OpenPort|ETH Device Connect",
        "CComPortEth::OpenPort|so_error=0",
        "CComPortEth::Open|End",
    };
    EXPECT_EQ(std::vector<std::string>(entries.end() - 5, entries.end()), expectedEnd);

    // The mark stops a second port of the same host and TCP port, not one of another port.
    CComPortEth second;
    ASSERT_TRUE(second.Init(kHost, m_iPrinterPort));
    EXPECT_FALSE(second.Open());
    EXPECT_STREQ(second.GetLastError(), "Open ETH Device Error");
    EXPECT_EQ(log.Count("CComPortEth::OpenPort", "ETH Mutex " + strMark + " already exists"), 1);

    unsigned long dwErr = 0;
    EXPECT_EQ(Write("still mine", dwErr), 10u);
    EXPECT_EQ(m_printer.Receive(10), "still mine");
    EXPECT_TRUE(m_port.Close());
}

TEST_F(EthPort, ANewPortWaitsAsecondForAnswers)
{
    EXPECT_EQ(m_port.GetTimeoutRX(), 1000u);
    m_port.SetTimeoutRX(-1);
    EXPECT_EQ(m_port.GetTimeoutRX(), 0xFFFFFFFFu) << "a negative time-out reads back as the largest";
}

TEST_F(EthPort, WritesGoOutInPassesOfAtMostOneThousandBytes)
{
    ASSERT_TRUE(Connect());
    struct Case
    {
        size_t dwCount;
        int iPasses;
        const char* strEnd;
    };
    for (const Case& c : {Case{999, 1, "End (999,0)"}, Case{1000, 1, "End (1000)"}, Case{2500, 3, "End (2500)"}}) {
        LogCapture log;
        const std::string strBytes = Bytes(c.dwCount);
        unsigned long dwErr = 1;
        EXPECT_EQ(Write(strBytes, dwErr), c.dwCount);
        EXPECT_EQ(dwErr, 0u);
        EXPECT_EQ(m_printer.Receive(c.dwCount), strBytes) << c.dwCount;
        int iSends = 0;
        for (const std::string& strEntry : log.Entries())
            iSends += strEntry.rfind("CComPortEth::EthWrite|send (", 0) == 0 ? 1 : 0;
        EXPECT_EQ(iSends, c.iPasses) << c.dwCount;
        EXPECT_EQ(log.Count("CComPortEth::Write", c.strEnd), 1) << c.dwCount;
    }
    m_port.Close();
}

TEST_F(EthPort, AnEmptyWriteSendsNothing)
{
    ASSERT_TRUE(Connect());
    LogCapture log;
    unsigned long dwErr = 0;
    EXPECT_EQ(Write("", dwErr), 0u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_EQ(log.Count("CComPortEth::EthWrite", "Buffer empty"), 1);
    m_port.Close();
}

TEST_F(EthPort, ReadsWhatArrivesAndReturnsNothingWithoutAFailureWhenNothingDoes)
{
    ASSERT_TRUE(Connect());
    m_printer.Send("\x10\x04\xFF");
    unsigned long dwErr = 1;
    EXPECT_EQ(Read(255, dwErr), "\x10\x04\xFF");
    EXPECT_EQ(dwErr, 0u);

    m_port.SetTimeoutRX(300);
    std::string strRead = "x";
    const long long llMs = MillisecondsOf([&] { strRead = Read(255, dwErr); });
    EXPECT_EQ(strRead, "");
    EXPECT_EQ(dwErr, 0u);
    EXPECT_STREQ(m_port.GetLastError(), "Read Error (1)");
    EXPECT_GE(llMs, 300 - CLOCK_SLACK_MS);
    m_port.Close();
}

// The printer's end of the stream ends the read at once, and the connection with it: a send
// into it would go nowhere. The port keeps its mark, and the next transfer connects again
// without the close pause.
TEST_F(EthPort, AtTheEndOfTheStreamAReadReturnsAtOnceAndTheNextTransferConnectsAgain)
{
    ASSERT_TRUE(Connect());
    m_printer.Send("ok");
    m_printer.Close();
    m_port.SetTimeoutRX(10000);
    unsigned long dwErr = 1;
    EXPECT_EQ(Read(255, dwErr), "ok");
    EXPECT_FALSE(m_port.StreamEnded());
    LogCapture log;
    std::string strRead = "x";
    const long long llMs = MillisecondsOf([&] { strRead = Read(255, dwErr); });
    EXPECT_EQ(strRead, "");
    EXPECT_EQ(dwErr, 0u);
    EXPECT_STREQ(m_port.GetLastError(), "Read Error");
    EXPECT_TRUE(m_port.StreamEnded());
    EXPECT_LT(llMs, 5000) << "the receive time-out is not waited out";

    EXPECT_EQ(Write("again", dwErr), 5u);
    EXPECT_EQ(dwErr, 0u);
    ASSERT_TRUE(m_printer.Accept());
    EXPECT_EQ(m_printer.Receive(5), "again");
    EXPECT_EQ(log.Count("CComPortEth::OpenPort", "Opening..."), 1);
    EXPECT_EQ(log.Count("CComPortEth::OpenPort", "Start connecting..."), 1);
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Begin"), 0) << "no close pause, the mark kept";
    m_port.Close();
}

// A reset that arrives before a read reads as the end of the stream under wine (its poll
// takes the socket's pending error), so the reset is met by a write here.
TEST_F(EthPort, AResetClosesThePortAndTheNextTransferConnectsAgain)
{
    ASSERT_TRUE(Connect());
    m_printer.Reset();
    LogCapture log;
    unsigned long dwErr = 0;
    // The first send may still be taken before the reset is seen; the next one is not.
    unsigned long dwSent = 0;
    for (int i = 0; i < 5 && dwErr == 0; ++i) {
        dwSent = Write(Bytes(2500), dwErr);
        if (dwErr == 0)
            Sleep(50);
    }
    EXPECT_EQ(dwErr, 1u);
    EXPECT_LT(dwSent, 2500u);
    EXPECT_STREQ(m_port.GetLastError(), "Write Error (Generic)");
    EXPECT_EQ(m_port.GetSystemError(), SystemMessage(WSAECONNRESET));
    EXPECT_EQ(log.Count("CComPortEth::EthWrite", "WSAECONNRESET : Close port"), 1);
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Mutex Deleted"), 1);

    EXPECT_EQ(Write("again", dwErr), 5u);
    EXPECT_EQ(dwErr, 0u);
    ASSERT_TRUE(m_printer.Accept());
    EXPECT_EQ(m_printer.Receive(5), "again");
    EXPECT_EQ(log.Count("CComPortEth::Ping", "Begin"), 1) << "the reconnection is probed too";
    m_port.Close();
}

TEST_F(EthPort, CleanRxDiscardsWaitingInputAndCleanTxChangesNothing)
{
    ASSERT_TRUE(Connect());
    m_printer.Send("stale answer");
    Sleep(100);
    LogCapture log;
    m_port.CleanTX();
    m_port.CleanRX();
    m_port.CleanRX();
    int iDiscarded = 0;
    for (const std::string& strEntry : log.Entries())
        iDiscarded +=
            strEntry.rfind("CComPortEth::EthCleanRead|recv (", 0) == 0 && strEntry.find(",12)") != std::string::npos;
    EXPECT_EQ(iDiscarded, 1);
    EXPECT_EQ(log.Count("CComPortEth::EthCleanRead", "End (No data available)"), 2);
    EXPECT_EQ(log.Count("CComPortEth::CleanTX", "End"), 1);
    m_port.SetTimeoutRX(100);
    unsigned long dwErr = 0;
    EXPECT_EQ(Read(255, dwErr), "");
    m_printer.Send("fresh");
    EXPECT_EQ(Read(255, dwErr), "fresh");
    m_port.Close();
}

TEST_F(EthPort, ARefusedConnectionIsSeenAsTheWaitRunningOut)
{
    m_printer.StopListening();
    LogCapture log;
    bool bOpened = true;
    const long long llMs = MillisecondsOf([&] { bOpened = m_port.Open(); });
    EXPECT_FALSE(bOpened);
    EXPECT_STREQ(m_port.GetLastError(), "Open ETH Device Error");
    EXPECT_EQ(log.Count("CComPortEth::OpenPort", "ETH Device Connection Timeout error"), 1);
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Mutex Deleted"), 1);
    EXPECT_GE(llMs, 500 + 1500 - CLOCK_SLACK_MS) << "the connection wait and the close pause";
}

// The probe takes the name's first address; the connection takes the text as a dotted IPv4
// address, which a name is not.
TEST_F(EthPort, AHostNameIsProbedByItsFirstAddressButCannotBeConnected)
{
    addrinfo* pFirst = ReachabilityProbe::ResolveAddress("LOCALHOST", AF_UNSPEC);
    ASSERT_NE(pFirst, nullptr);
    const int iFamily = pFirst->ai_family;
    freeaddrinfo(pFirst);

    CComPortEth named;
    ASSERT_TRUE(named.Init("LOCALHOST", m_iPrinterPort));
    LogCapture log;
    EXPECT_FALSE(named.Open());
    if (iFamily == AF_INET6) {
        // Where the name gives ::1 first, the probe is ICMPv6, for which wine has no raw
        // socket (WSAEPROTONOSUPPORT).
        EXPECT_EQ(log.Count("CComPortEth::Ping", "socket failed: 10043"), 1);
        EXPECT_EQ(log.Count("CComPortEth::OpenPort", "Ping error"), 1);
    } else {
        EXPECT_EQ(log.Count("CComPortEth::Ping", "End"), 1);
        EXPECT_EQ(log.Count("CComPortEth::OpenPort", "ETH Device Connection Timeout error"), 1);
    }
    EXPECT_FALSE(m_printer.Accept(200));
}

TEST_F(EthPort, AHostThatDoesNotAnswerTheProbeFailsWithoutTheClosePause)
{
    const char* strSilent = getenv("PB_SILENT_HOST");
    if (strSilent == nullptr)
        GTEST_SKIP() << "needs the launcher's private network";
    CComPortEth silent;
    ASSERT_TRUE(silent.Init(strSilent, 9100));
    LogCapture log;
    EXPECT_FALSE(silent.Open());
    const std::vector<std::string> entries = log.Entries();
    const std::vector<std::string> expectedEnd = {
        "CComPortEth::Ping|Request timed out.",    "CComPortEth::Ping|End",
        "CComPortEth::OpenPort|Mutex Deleted",     "CComPortEth::OpenPort|Ping error",
        "CComPortEth::Open|Open ETH Device Error",
    };
    ASSERT_GE(entries.size(), expectedEnd.size());
    EXPECT_EQ(std::vector<std::string>(entries.end() - 5, entries.end()), expectedEnd);
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Begin"), 0);
}

TEST_F(EthPort, EveryClosePausesAndASecondCloseFindsNoSocket)
{
    ASSERT_TRUE(Connect());
    LogCapture log;
    EXPECT_GE(MillisecondsOf([&] { EXPECT_TRUE(m_port.Close()); }), 1500 - CLOCK_SLACK_MS);
    EXPECT_EQ(m_printer.Receive(1, 2000), "") << "the printer reads the end of the stream";
    EXPECT_GE(MillisecondsOf([&] { EXPECT_TRUE(m_port.Close()); }), 1500 - CLOCK_SLACK_MS);
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "ETH Close Socket error"), 1);
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Mutex Deleted"), 1);
}

TEST_F(EthPort, AHostTooLongForItsFieldIsRefused)
{
    CComPortEth port;
    EXPECT_TRUE(port.Init(std::string(254, 'h').c_str(), 9100));
    EXPECT_FALSE(port.Init(std::string(255, 'h').c_str(), 9100));
    EXPECT_STREQ(port.GetLastError(), "Host name longer than 254 characters");
}

// The printer reads nothing: once the buffers on both sides are full, a send waits for the
// write time-out, 500 ms on a new port, and then closes the port. The pass that waited is
// timed from its log lines: at least the 500 ms, and short of the 1000 ms of the other
// transports' new ports (a new port that waited as long would be this test's failure).
TEST_F(EthPort, ASendThatTimesOutOnANewPortWaitsHalfASecondAndClosesThePort)
{
    ASSERT_TRUE(Connect());
    LogCapture log;
    const std::string strBytes = Bytes(64 * 1024 * 1024);
    unsigned long dwErr = 0;
    const unsigned long dwSent = Write(strBytes, dwErr);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_LT(dwSent, strBytes.size());
    EXPECT_EQ(dwSent % 1000, 0u) << "the bytes of the passes before the failing one";
    EXPECT_EQ(log.Count("CComPortEth::EthWrite", "WSAETIMEDOUT : Close port"), 1);
    EXPECT_EQ(log.Count("CComPortEth::Write", "End (" + std::to_string(dwSent) + ",1)"), 1);

    const std::vector<std::string> entries = log.Entries();
    const std::vector<long long> times = log.Times();
    const auto timedOut = std::find(entries.begin(), entries.end(), "CComPortEth::EthWrite|send (10060,-1)");
    ASSERT_NE(timedOut, entries.end());
    const auto passBegan =
        std::find(std::make_reverse_iterator(timedOut), entries.rend(), "CComPortEth::EthWrite|Begin");
    ASSERT_NE(passBegan, entries.rend());
    constexpr long long kDayMs = 24 * 60 * 60 * 1000;  // the stamps restart at midnight
    const long long llWaitedMs = (times[static_cast<size_t>(timedOut - entries.begin())] -
                                  times[static_cast<size_t>(entries.rend() - passBegan - 1)] + kDayMs) %
                                 kDayMs;
    EXPECT_GE(llWaitedMs, 500 - CLOCK_SLACK_MS);
    EXPECT_LT(llWaitedMs, 1000);
}

TEST_F(EthPort, TheCloseNativeClosesDestroysAndFreesTheSlot)
{
    static const char kNative[] = "Java_com_kv_services_nat_nativef_CloseDevice";
    PortTable::Clear();
    std::unique_ptr<CComPort> pPort = std::make_unique<CComPortEth>();
    ASSERT_TRUE(pPort->Init(kHost, m_iPrinterPort));
    ASSERT_TRUE(pPort->Open());
    ASSERT_TRUE(m_printer.Accept());
    ASSERT_EQ(PortTable::Register(pPort), 0);

    LogCapture log;
    Java_com_kv_services_nat_nativef_CloseDevice(nullptr, nullptr, 0);
    EXPECT_EQ(PortTable::Lookup(0), nullptr);
    EXPECT_EQ(m_printer.Receive(1, 2000), "") << "the printer reads the end of the stream";
    Java_com_kv_services_nat_nativef_CloseDevice(nullptr, nullptr, 0);
    Java_com_kv_services_nat_nativef_CloseDevice(nullptr, nullptr, 40);
    const std::vector<std::string> expected = {
        std::string(kNative) + "|Begin",
        std::string(kNative) + "|Port ID:0",
        "CComPortEth::Close|Begin",
        "CComPortEth::ClosePort|Begin",
        "CComPortEth::ClosePort|Mutex Deleted",
        "CComPortEth::ClosePort|End",
        "CComPortEth::Close|End",
        std::string(kNative) + "|End",
        std::string(kNative) + "|Begin",
        std::string(kNative) + "|Port ID:0",
        std::string(kNative) + "|PortID not Available",
        std::string(kNative) + "|Begin",
        std::string(kNative) + "|Port ID:40",
        std::string(kNative) + "|PortID not Available",
    };
    EXPECT_EQ(log.Entries(), expected);
}
