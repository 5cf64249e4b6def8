// The transfer natives and CloseDevice on real TCP ports on 127.0.0.1: a printer that
// hangs up in the middle of an answer, a negative receive time-out, and a CloseDevice
// from another thread while a transfer runs on the same port.

#include "CLog.h"
#include "LoadHooks.h"
#include "LogTestSupport.h"
#include "LoopbackServer.h"
#include "NativeCaller.h"
#include "TempDir.h"
#include "ports/ComPortEth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace
{
const std::string kRead = "[Java_com_kv_services_nat_nativef_ReadFromDevice]";
// Far longer than any of these tests may take: a read that ends must have been ended.
constexpr jint kEndlessMs = 600000;
constexpr auto kLiveness = std::chrono::seconds(30);

class TcpTransferNativesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // None of these cases is about the close pause (ComPortEthTest proves the real one).
        setenv(CComPortEth::CLOSE_WAIT_VARIABLE, "50", 1);
        printerbridge_load();
        CCLog::SetLogEnable(2, true, m_dir.path().c_str());
    }
    void TearDown() override
    {
        CCLog::SetLogEnable(0, false, "");
        unsetenv(CComPortEth::CLOSE_WAIT_VARIABLE);
    }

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
        const auto deadline = std::chrono::steady_clock::now() + kLiveness;
        while (CountLines(strLine) == 0) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    TempDir m_dir;
    NativeCaller m_java;
    LoopbackServer m_printer;
};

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
}  // namespace
