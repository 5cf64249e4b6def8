// The TCP natives on real TCP ports on 127.0.0.1: port numbers that the open refuses, a
// printer that hangs up in the middle of an answer, a negative receive time-out, and a
// CloseDevice from another thread while a transfer runs on the same port: waiting for an
// answer, for a printer that never reads, or for a connection.

#include "CLog.h"
#include "ComPort.h"
#include "LoadHooks.h"
#include "LogTestSupport.h"
#include "LoopbackServer.h"
#include "NativeCaller.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <future>
#include <poll.h>
#include <sstream>
#include <thread>
#include <vector>

namespace
{
const std::string kRead = "[Java_com_kv_services_nat_nativef_ReadFromDevice]";
// Far longer than any of these tests may take: a read that ends must have been ended.
constexpr jint kEndlessMs = 600000;
constexpr auto kLiveness = std::chrono::seconds(30);

// Waits until the condition holds, looking every 5 ms; false when kLiveness passes first.
template <typename Condition>
bool Await(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kLiveness;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class TcpTransferNativesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        printerbridge_load();
        CCLog::SetLogEnable(2, true, m_dir.path().c_str());
    }
    void TearDown() override { CCLog::SetLogEnable(0, false, ""); }

    // Opens a port on the printer and returns its identifier; rFd is the printer's side.
    jint OpenPrinter(LoopbackServer& printer, int& rFd)
    {
        const jint id = m_java.OpenTcp("127.0.0.1", printer.Port());
        EXPECT_EQ(m_java.Error(), "");
        rFd = printer.Accept();
        EXPECT_GE(rFd, 0);
        return id;
    }

    std::vector<std::string> ReadLog() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : SplitCrLf(ReadFile(m_dir / "data.log")))
            if (line.rfind("\t", 0) != 0)
                lines.push_back(WithoutStamp(line));
        return lines;
    }
    size_t CountLines(const std::string& strLine) const
    {
        const std::vector<std::string> lines = ReadLog();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), strLine));
    }
    // ReadFromDevice on a thread of its own: "<answer>|<exception message>".
    static std::future<std::string> ReadOnAnotherThread(NativeCaller& java, jint id, jint jExpected)
    {
        return std::async(std::launch::async, [&java, id, jExpected] {
            const std::string strAnswer = java.Read(id, jExpected);
            return strAnswer + "|" + java.Error();
        });
    }

    // Waits until the log holds the line (the other thread's native has got that far).
    bool AwaitLine(const std::string& strLine) const
    {
        return Await([&] { return CountLines(strLine) != 0; });
    }

    // Makes the port connect again on its next transfer, with the time-outs set now: the
    // printer hangs up, and the read that finds the end of the stream closes the port.
    void Reconnect(jint id, int fd)
    {
        close(fd);
        EXPECT_EQ(m_java.Read(id, 1), "");
        EXPECT_EQ(m_java.Error(), "ERROR: No Read Data!");
    }

    TempDir m_dir;
    NativeCaller m_java;
    LoopbackServer m_printer;
};

// Fills the printer's backlog with connections it never accepts, until one more gets no
// answer: from then on a connection attempt to it waits. The sockets of the backlog are
// returned, to be closed by the caller.
std::vector<int> FillBacklog(int iTcpPort)
{
    std::vector<int> sockets;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(iTcpPort));
    for (int i = 0; i < 1000; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int r = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        pollfd pfd{fd, POLLOUT, 0};
        if (r != 0 && errno == EINPROGRESS && poll(&pfd, 1, 200) == 0) {
            close(fd);  // unanswered: the backlog is full
            return sockets;
        }
        sockets.push_back(fd);
    }
    ADD_FAILURE() << "the backlog never filled";
    return sockets;
}

// Waits until a connection attempt to the port on 127.0.0.1 waits for its answer (a socket
// in SYN-SENT in the kernel's table).
bool AwaitConnectAttempt(int iTcpPort)
{
    char strRemote[32];
    snprintf(strRemote, sizeof strRemote, "0100007F:%04X", iTcpPort);
    return Await([&] {
        std::ifstream table("/proc/net/tcp");
        std::string strLine;
        std::getline(table, strLine);  // the heading
        while (std::getline(table, strLine)) {
            std::istringstream fields(strLine);
            std::string strSlot, strLocal, strRemoteField, strState;
            fields >> strSlot >> strLocal >> strRemoteField >> strState;
            if (strRemoteField == strRemote && strState == "02")
                return true;
        }
        return false;
    });
}

// Past 65535 or below 1, a number cut to 16 bits would name another port, here the
// printer's: the open refuses it as its Init step and connects nowhere.
TEST_F(TcpTransferNativesTest, OpenRefusesTcpPortsOutside1To65535)
{
    const int iPrinter = m_printer.Port();
    for (const int iTcpPort : {iPrinter + 65536, iPrinter - 65536, iPrinter + 3 * 65536, 0, 65536, -1, INT_MIN}) {
        SCOPED_TRACE(iTcpPort);
        const std::string strReason = "TCP port " + std::to_string(iTcpPort) + " is outside 1 to 65535";
        EXPECT_EQ(m_java.OpenTcp("127.0.0.1", iTcpPort), 0);
        EXPECT_EQ(m_java.Error(), strReason);
        const std::vector<std::string> lines = ReadLog();
        ASSERT_GE(lines.size(), 2u);
        const std::string kOpen = "[Java_com_kv_services_nat_nativef_OpenETHERNETDevice]";
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                  (std::vector<std::string>{kOpen + "ERROR: Init Port Error(" + strReason + ")!",
                                            kOpen + "Exit For Exception"}));
        const int fd = m_printer.Accept(0);
        EXPECT_EQ(fd, -1) << "a connection reached the printer";
        if (fd >= 0)
            close(fd);
    }
}

TEST_F(TcpTransferNativesTest, PrinterThatHangsUpAfterPartOfTheAnswerEndsTheReadAtOnce)
{
    int fd = -1;
    const jint id = OpenPrinter(m_printer, fd);
    m_java.SetTimeouts(id, 1000, 2000);
    LoopbackServer::Send(fd, "\x01\x02\x03");
    close(fd);

    EXPECT_EQ(m_java.Read(id, 6), "\x01\x02\x03");
    EXPECT_EQ(m_java.Error(), "");
    // One read brought the bytes, the next one the end: no loop spinning on an ended stream.
    EXPECT_EQ(CountLines(kRead + "Partial Read 3 Bytes"), 1u);
    EXPECT_LE(CountLines(kRead + "Partial Read 0 Bytes"), 1u);

    // The port let the ended connection go: the next transfer connects again.
    EXPECT_EQ(m_java.Write(id, "next"), 4);
    const int fd2 = m_printer.Accept();
    ASSERT_GE(fd2, 0);
    EXPECT_EQ(LoopbackServer::ReadAll(fd2, 4), "next");
    close(fd2);
    m_java.Close(id);
}

TEST_F(TcpTransferNativesTest, PrinterThatHangsUpWithoutAnsweringGivesNoReadData)
{
    int fd = -1;
    const jint id = OpenPrinter(m_printer, fd);
    m_java.SetTimeouts(id, 1000, kEndlessMs);
    close(fd);

    std::future<std::string> read = ReadOnAnotherThread(m_java, id, 6);
    ASSERT_EQ(read.wait_for(kLiveness), std::future_status::ready) << "the end of the stream must end the wait";
    EXPECT_EQ(read.get(), "|ERROR: No Read Data!");
    EXPECT_LE(CountLines(kRead + "Partial Read 0 Bytes"), 1u);
    m_java.Close(id);
}

// With a receive time-out of -1 stored as 0, the read gave up after its first chunk.
TEST_F(TcpTransferNativesTest, NegativeReceiveTimeOutWaitsForTheWholeAnswer)
{
    int fd = -1;
    const jint id = OpenPrinter(m_printer, fd);
    m_java.SetTimeouts(id, 1000, -1);
    // Reconnect, so that the socket takes the new time-out.
    m_java.Close(id);
    close(fd);
    const jint id2 = OpenPrinter(m_printer, fd);
    m_java.SetTimeouts(id2, 1000, -1);

    std::thread printer([fd] {
        // The answer comes in two parts, the first one after the read began waiting.
        LoopbackServer::ReadAll(fd, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        LoopbackServer::Send(fd, "abc");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        LoopbackServer::Send(fd, "def");
    });
    EXPECT_EQ(m_java.Write(id2, "?"), 1);
    EXPECT_EQ(m_java.Read(id2, 6), "abcdef");
    EXPECT_EQ(m_java.Error(), "");
    printer.join();
    close(fd);
    m_java.Close(id2);
}

// A watchdog thread closes a port on which another thread waits for a silent printer.
TEST_F(TcpTransferNativesTest, CloseDeviceEndsAReadOnTheSamePortAtOnce)
{
    int fd = -1;
    const jint id = OpenPrinter(m_printer, fd);
    m_java.SetTimeouts(id, 1000, kEndlessMs);
    LoopbackServer::Send(fd, "\x01");  // then silence

    NativeCaller reader;
    std::future<std::string> read = ReadOnAnotherThread(reader, id, 10);
    ASSERT_TRUE(AwaitLine(kRead + "Partial Read 1 Bytes"));
    m_java.Close(id);
    ASSERT_EQ(read.wait_for(kLiveness), std::future_status::ready) << "CloseDevice must end the read";
    EXPECT_EQ(read.get(), std::string("|") + CComPort::TRANSFER_ABORTED);
    EXPECT_EQ(CountLines("[Java_com_kv_services_nat_nativef_CloseDevice]end"), 1u);
    EXPECT_EQ(LoopbackServer::ReadAll(fd, 1), "") << "the printer sees the connection end";
    close(fd);
}

// The late end of a transfer on a closed port must touch only that port: not the port
// that a third thread opened meanwhile under the same identifier.
TEST_F(TcpTransferNativesTest, LateEndOfATransferLeavesTheNextPortInTheSameSlotAlone)
{
    int fd = -1;
    const jint id = OpenPrinter(m_printer, fd);
    m_java.SetTimeouts(id, 1000, 3000);
    LoopbackServer::Send(fd, "\x01");

    NativeCaller reader;
    auto read = std::async(std::launch::async, [&] {
        reader.Read(id, 10);
        return reader.Error();
    });
    ASSERT_TRUE(AwaitLine(kRead + "Partial Read 1 Bytes"));
    m_java.Close(id);
    close(fd);

    LoopbackServer secondPrinter;
    int fd2 = -1;
    const jint id2 = OpenPrinter(secondPrinter, fd2);
    EXPECT_EQ(id2, id) << "the freed identifier is taken again";
    ASSERT_EQ(read.wait_for(kLiveness), std::future_status::ready);
    read.get();

    // The new port still talks to its printer.
    EXPECT_EQ(m_java.Write(id2, "ping"), 4);
    EXPECT_EQ(LoopbackServer::ReadAll(fd2, 4), "ping");
    LoopbackServer::Send(fd2, "pong");
    EXPECT_EQ(m_java.Read(id2, 4), "pong");
    EXPECT_EQ(m_java.Error(), "");
    m_java.Close(id2);
    close(fd2);
}

// A watchdog thread closes a port whose write waits for a printer that never reads: the
// write ends at once whatever the transmit time-out (none with 0 or -1), and throws why.
class TcpBlockedWriteTest : public TcpTransferNativesTest, public testing::WithParamInterface<jint>
{
};

TEST_P(TcpBlockedWriteTest, CloseDeviceEndsAWriteToAPrinterThatNeverReads)
{
    int fd = -1;
    const jint id = OpenPrinter(m_printer, fd);
    m_java.SetTimeouts(id, GetParam(), 1000);
    Reconnect(id, fd);
    CCLog::SetLogEnable(0, false, "");  // 8 MB of dump lines would only slow the case down

    NativeCaller writer;
    std::future<std::string> write = std::async(std::launch::async, [&writer, id] {
        writer.Write(id, std::string(8 * 1024 * 1024, '\x1B'));
        return writer.Error();
    });
    const int fd2 = m_printer.Accept();
    ASSERT_GE(fd2, 0);
    ASSERT_TRUE(LoopbackServer::AwaitFull(fd2, 30000));
    ASSERT_EQ(write.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the write waits for room";

    const auto start = std::chrono::steady_clock::now();
    m_java.Close(id);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLiveness) << "CloseDevice returns";
    ASSERT_EQ(write.wait_for(kLiveness), std::future_status::ready) << "CloseDevice must end the write";
    EXPECT_EQ(write.get(), CComPort::TRANSFER_ABORTED);
    close(fd2);
}

INSTANTIATE_TEST_SUITE_P(TransmitTimeOuts, TcpBlockedWriteTest, testing::Values(600000, -1, 0),
                         [](const testing::TestParamInfo<jint>& info) {
                             return info.param < 0 ? "Minus" + std::to_string(-info.param) : std::to_string(info.param);
                         });

// A CloseDevice that comes while a transfer connects again (its printer's backlog is full,
// so the attempt waits for an answer) ends it with its own reason, not a failed connection.
class TcpConnectPhaseAbortTest : public TcpTransferNativesTest, public testing::WithParamInterface<bool>
{
};

TEST_P(TcpConnectPhaseAbortTest, CloseDeviceDuringTheConnectionAttemptGivesItsReason)
{
    const bool bWrite = GetParam();
    int fd = -1;
    const jint id = OpenPrinter(m_printer, fd);
    Reconnect(id, fd);
    const std::vector<int> backlog = FillBacklog(m_printer.Port());

    NativeCaller caller;
    std::future<std::string> transfer = std::async(std::launch::async, [&caller, id, bWrite] {
        if (bWrite)
            caller.Write(id, "\x1B@");
        else
            caller.Read(id, 1);
        return caller.Error();
    });
    ASSERT_TRUE(AwaitConnectAttempt(m_printer.Port()));
    m_java.Close(id);
    ASSERT_EQ(transfer.wait_for(kLiveness), std::future_status::ready) << "CloseDevice must end the transfer";
    EXPECT_EQ(transfer.get(), CComPort::TRANSFER_ABORTED);
    for (const int iSocket : backlog)
        close(iSocket);
}

INSTANTIATE_TEST_SUITE_P(Transfers, TcpConnectPhaseAbortTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Write" : "Read");
                         });
}  // namespace
