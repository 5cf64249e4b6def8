// The natives of a TCP port under wine, against printers on the Linux side (LinuxPrinter):
// the open native with its identifiers, failures and exception texts, the full table,
// writing and reading with the Windows rules, the end of the stream, CloseDevice racing a
// read, and the clear native.

#include "ComPortEth.h"
#include "FakeJni.h"
#include "LinuxPrinter.h"
#include "LogCapture.h"
#include "MarkProbe.h"
#include "OpenPort.h"
#include "PortTable.h"
#include "com_kv_services_nat_nativef.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char kHost[] = "127.0.0.1";
const std::string kOpen = "Java_com_kv_services_nat_nativef_OpenETHERNETDevice";

long long MillisecondsOf(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Closes the ports at the same time: each close pauses 1500 ms, and closes of different
// ports never wait for each other.
void CloseAll(const std::vector<int>& ids)
{
    std::vector<std::thread> threads;
    for (int iPortId : ids)
        threads.emplace_back([iPortId] { Java_com_kv_services_nat_nativef_CloseDevice(nullptr, nullptr, iPortId); });
    for (std::thread& t : threads)
        t.join();
}

class TcpNatives : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string strWhyNot = LinuxPrinter::WhyPortsCannotConnect();
        if (!strWhyNot.empty())
            GTEST_SKIP() << strWhyNot;
        PortTable::Clear();
    }

    // Opens a port to the printer, which takes the connection; -1 when either fails.
    int Open(LinuxPrinter& printer, int iTcpPort)
    {
        const jint jId =
            Java_com_kv_services_nat_nativef_OpenETHERNETDevice(m_jni.env(), nullptr, m_jni.NewString(kHost), iTcpPort);
        if (m_jni.HasPendingException() || !printer.Accept())
            return -1;
        return jId;
    }

    jint Write(int iPortId, const std::string& strBytes, FakeJni& jni)
    {
        return Java_com_kv_services_nat_nativef_WriteToDevice(jni.env(), nullptr, iPortId, jni.NewByteArray(strBytes));
    }
    jint Write(int iPortId, const std::string& strBytes) { return Write(iPortId, strBytes, m_jni); }

    // The answer as text, or "(null)" for a null array.
    static std::string Read(int iPortId, jint jExpected, FakeJni& jni)
    {
        const jintArray jAnswer =
            Java_com_kv_services_nat_nativef_ReadFromDevice(jni.env(), nullptr, iPortId, jExpected);
        if (jAnswer == nullptr)
            return "(null)";
        std::string strAnswer;
        for (jint i : FakeJni::IntArrayValues(jAnswer)) {
            EXPECT_TRUE(i >= 0 && i <= 255) << i;
            strAnswer += static_cast<char>(i);
        }
        return strAnswer;
    }
    std::string Read(int iPortId, jint jExpected) { return Read(iPortId, jExpected, m_jni); }

    std::string TakeException() { return m_jni.TakeException(); }

    // Waits until a transfer on another thread runs on the port: it holds a share of the
    // port from finding it to its end (the table holds one, and this look-up one); reading
    // the log instead could cost the logger the very line waited for. Then a pause covers
    // the moment between finding the port and taking its lock. False when the transfer
    // never comes.
    static bool AwaitTransferOn(int iPortId)
    {
        for (int i = 0; i < 500 && PortTable::Lookup(iPortId).use_count() < 3; ++i)
            Sleep(10);
        if (PortTable::Lookup(iPortId).use_count() != 3)
            return false;
        Sleep(50);
        return true;
    }

    FakeJni m_jni;
};
}  // namespace

TEST_F(TcpNatives, AnOpenPortWritesReadsAndClosesThroughItsIdentifier)
{
    LinuxPrinter printer;
    const int iTcpPort = printer.Listen();
    LogCapture log;
    ASSERT_EQ(Open(printer, iTcpPort), 0);
    const std::vector<std::string> entries = log.Entries();
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0], kOpen + "|Begin");
    EXPECT_EQ(entries[1], kOpen + "|Open ETHERNET DEVICE IP:127.0.0.1 PORT:" + std::to_string(iTcpPort));
    EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()),
              (std::vector<std::string>{kOpen + "|Genereted NEW Port ID:0", kOpen + "|End"}));

    const std::string strJob = "\x1B@receipt\x80\xFF";
    EXPECT_EQ(Write(0, strJob), static_cast<jint>(strJob.size()));
    EXPECT_EQ(printer.Receive(strJob.size()), strJob);
    printer.Send("\x10\x90\xFF");
    EXPECT_EQ(Read(0, 3), "\x10\x90\xFF") << "bytes above 127 come back as 128 to 255";
    EXPECT_EQ(TakeException(), "(none)");

    Java_com_kv_services_nat_nativef_CloseDevice(nullptr, nullptr, 0);
    EXPECT_EQ(PortTable::Lookup(0), nullptr);
    EXPECT_EQ(printer.Receive(1, 2000), "") << "the printer reads the end of the stream";
}

TEST_F(TcpNatives, IdentifiersAreTheLowestFreeSlots)
{
    std::vector<std::unique_ptr<LinuxPrinter>> printers;
    std::vector<int> ports;
    for (int i = 0; i < 5; ++i) {
        printers.push_back(std::make_unique<LinuxPrinter>());
        ports.push_back(printers.back()->Listen());
    }
    EXPECT_EQ(Open(*printers[0], ports[0]), 0);
    EXPECT_EQ(Open(*printers[1], ports[1]), 1);
    EXPECT_EQ(Open(*printers[2], ports[2]), 2);
    Java_com_kv_services_nat_nativef_CloseDevice(nullptr, nullptr, 1);
    EXPECT_EQ(Open(*printers[3], ports[3]), 1);
    EXPECT_EQ(Open(*printers[4], ports[4]), 3);
    CloseAll({0, 1, 2, 3});
}

TEST_F(TcpNatives, AFailedOpenThrowsTheReasonAndLeavesTheTableAsItWas)
{
    LinuxPrinter printer;
    const int iTcpPort = printer.Listen();
    ASSERT_EQ(Open(printer, iTcpPort), 0);
    LinuxPrinter refusing;
    const int iRefusingPort = refusing.Listen();
    refusing.StopListening();

    struct Case
    {
        const char* strWhat;
        jstring jHost;
        int iTcpPort;
        std::string strThrown;
        std::string strLogged;  // the failure's line, before "Exit For Exception"
    };
    const std::string strTooLong(255, 'h');
    const Case cases[] = {
        {"the device is in use by the port that is open", m_jni.NewString(kHost), iTcpPort,
         "java/lang/Exception: Open ETH Device Error", "ERROR: Open Port Error(Open ETH Device Error)!"},
        {"a refused connection", m_jni.NewString(kHost), iRefusingPort, "java/lang/Exception: Open ETH Device Error",
         "ERROR: Open Port Error(Open ETH Device Error)!"},
        {"a host too long for the port", m_jni.NewString(strTooLong), 9100,
         "java/lang/Exception: Host name longer than 254 characters",
         "ERROR: Init Port Error(Host name longer than 254 characters)!"},
        {"no host", nullptr, 9100, "java/lang/NullPointerException: Host is null", "ERROR: Host is null!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strWhat);
        LogCapture log;
        EXPECT_EQ(Java_com_kv_services_nat_nativef_OpenETHERNETDevice(m_jni.env(), nullptr, c.jHost, c.iTcpPort), 0);
        EXPECT_EQ(TakeException(), c.strThrown);
        const std::vector<std::string> entries = log.Entries();
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(entries.end() - 2, entries.end()),
                  (std::vector<std::string>{kOpen + "|" + c.strLogged, kOpen + "|Exit For Exception"}));
        EXPECT_NE(PortTable::Lookup(0), nullptr);
        EXPECT_EQ(PortTable::Lookup(1), nullptr);
    }
    CloseAll({0});
}

TEST_F(TcpNatives, TheHostIsUpperCasedBeforeItIsLoggedAndUsed)
{
    LinuxPrinter printer;
    const int iTcpPort = printer.Listen();
    LogCapture log;
    EXPECT_EQ(Java_com_kv_services_nat_nativef_OpenETHERNETDevice(m_jni.env(), nullptr, m_jni.NewString("localhost"),
                                                                  iTcpPort),
              0);
    TakeException();  // a name is probed but cannot be connected
    EXPECT_EQ(log.Count(kOpen, "Open ETHERNET DEVICE IP:LOCALHOST PORT:" + std::to_string(iTcpPort)), 1);
    EXPECT_EQ(log.Count("CComPortEth::Init", "Begin (LOCALHOST:" + std::to_string(iTcpPort) + ")"), 1);
}

// A port that cannot take a slot must not stay open: its connection is closed and its mark
// dropped, so the device can be opened again once a slot is free.
TEST_F(TcpNatives, AnOpenIntoAFullTableClosesThePortAndDropsItsMark)
{
    std::vector<std::unique_ptr<LinuxPrinter>> printers;
    std::vector<int> ids;
    for (int i = 0; i < PortTable::SLOT_COUNT; ++i) {
        printers.push_back(std::make_unique<LinuxPrinter>());
        ids.push_back(Open(*printers.back(), printers.back()->Listen()));
        ASSERT_EQ(ids.back(), i);
    }
    LinuxPrinter last;
    const int iLastPort = last.Listen();
    const std::string strMark = "Global\\COMM_PE_127.0.0.1_" + std::to_string(iLastPort);
    LogCapture log;
    EXPECT_EQ(
        Java_com_kv_services_nat_nativef_OpenETHERNETDevice(m_jni.env(), nullptr, m_jni.NewString(kHost), iLastPort),
        0);
    EXPECT_EQ(TakeException(), std::string("java/lang/Exception: ") + PORT_TABLE_FULL_ERROR);
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Mutex Deleted"), 1);
    EXPECT_FALSE(MarkExists(strMark));
    ASSERT_TRUE(last.Accept());
    EXPECT_EQ(last.Receive(1, 2000), "") << "the printer reads the end of the stream";

    CloseAll(ids);
    EXPECT_EQ(Open(last, iLastPort), 0) << "the device opens again once a slot is free";
    CloseAll({0});
}

TEST_F(TcpNatives, AReadWithoutSizeReadsOnceAndASizedOneEndsAtTheTimeOutWithWhatCame)
{
    LinuxPrinter printer;
    ASSERT_EQ(Open(printer, printer.Listen()), 0);
    Java_com_kv_services_nat_nativef_SetTimeoutRX(m_jni.env(), nullptr, 0, 300);

    printer.Send("status");
    Sleep(100);
    EXPECT_EQ(Read(0, 0), "status");

    printer.Send("abcd");
    LogCapture log;
    std::string strAnswer;
    const long long llMs = MillisecondsOf([&] { strAnswer = Read(0, 10); });
    EXPECT_EQ(strAnswer, "abcd");
    EXPECT_EQ(TakeException(), "(none)");
    EXPECT_GE(llMs, 300 - 5);
    EXPECT_EQ(log.Count("Java_com_kv_services_nat_nativef_ReadFromDevice", "Partial Read 4 Bytes"), 1);
    EXPECT_EQ(log.Count("Java_com_kv_services_nat_nativef_ReadFromDevice", "Partial Read 0 Bytes"), 0);
    CloseAll({0});
}

TEST_F(TcpNatives, APrinterThatAnswersNothingGivesNoReadDataAndThePortStaysOpen)
{
    LinuxPrinter printer;
    ASSERT_EQ(Open(printer, printer.Listen()), 0);
    Java_com_kv_services_nat_nativef_SetTimeoutRX(m_jni.env(), nullptr, 0, 200);
    LogCapture log;
    EXPECT_EQ(Read(0, 5), "(null)");
    EXPECT_EQ(TakeException(), "java/lang/Exception: ERROR: No Read Data!");
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Begin"), 0);

    printer.Send("late");
    EXPECT_EQ(Read(0, 4), "late") << "the same connection";
    EXPECT_EQ(log.Count("CComPortEth::OpenPort", "Opening..."), 0);
    CloseAll({0});
}

TEST_F(TcpNatives, TheClearNativeDiscardsWhatWaits)
{
    LinuxPrinter printer;
    ASSERT_EQ(Open(printer, printer.Listen()), 0);
    printer.Send("stale");
    Sleep(100);
    Java_com_kv_services_nat_nativef_ClearPipeRX(m_jni.env(), nullptr, 0);
    printer.Send("fresh");
    EXPECT_EQ(Read(0, 5), "fresh");
    CloseAll({0});
}

// The end of the stream ends the wait at once: what arrived is the answer, nothing is the
// usual failed read. The connection is closed then, so that the next write goes out on a
// new one instead of into a connection nobody reads.
TEST_F(TcpNatives, AtTheEndOfTheStreamAReadEndsAtOnceAndTheNextWriteConnectsAgain)
{
    LinuxPrinter printer;
    const int iTcpPort = printer.Listen();
    ASSERT_EQ(Open(printer, iTcpPort), 0);
    Java_com_kv_services_nat_nativef_SetTimeoutRX(m_jni.env(), nullptr, 0, 10000);

    printer.Send("bye");
    printer.Close();
    std::string strAnswer;
    long long llMs = MillisecondsOf([&] { strAnswer = Read(0, 10); });
    EXPECT_EQ(strAnswer, "bye");
    EXPECT_EQ(TakeException(), "(none)");
    EXPECT_LT(llMs, 5000) << "the receive time-out is not waited out";

    LogCapture log;
    EXPECT_EQ(Write(0, "next job"), 8);
    ASSERT_TRUE(printer.Accept());
    EXPECT_EQ(printer.Receive(8), "next job");
    EXPECT_EQ(log.Count("CComPortEth::OpenPort", "Opening..."), 1);
    EXPECT_EQ(log.Count("CComPortEth::OpenPort",
                        "ETH Mutex Creation OK (Global\\COMM_PE_127.0.0.1_" + std::to_string(iTcpPort) + ")"),
              0)
        << "the port kept its mark";
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Begin"), 0) << "no close pause";

    printer.Close();
    llMs = MillisecondsOf([&] { strAnswer = Read(0, 10); });
    EXPECT_EQ(strAnswer, "(null)");
    EXPECT_EQ(TakeException(), "java/lang/Exception: ERROR: No Read Data!");
    EXPECT_LT(llMs, 5000);
    CloseAll({0});
}

// A watchdog thread that closes a hung port gets it back at once: the read ends with the
// reason, instead of waiting out its receive time-out.
TEST_F(TcpNatives, CloseDeviceEndsAReadThatRunsOnAnotherThread)
{
    LinuxPrinter printer;
    ASSERT_EQ(Open(printer, printer.Listen()), 0);
    Java_com_kv_services_nat_nativef_SetTimeoutRX(m_jni.env(), nullptr, 0, 30000);
    LogCapture log;

    FakeJni readerJni;
    std::string strAnswer;
    long long llReadMs = 0;
    std::thread reader([&] { llReadMs = MillisecondsOf([&] { strAnswer = Read(0, 10, readerJni); }); });
    ASSERT_TRUE(AwaitTransferOn(0)) << "the read runs";
    Java_com_kv_services_nat_nativef_CloseDevice(nullptr, nullptr, 0);
    reader.join();

    EXPECT_EQ(strAnswer, "(null)");
    EXPECT_LT(llReadMs, 5000) << "the receive time-out is not waited out";
    ASSERT_TRUE(readerJni.HasPendingException());
    EXPECT_EQ(readerJni.ExceptionMessage(), CComPort::TRANSFER_ABORTED);
    EXPECT_EQ(PortTable::Lookup(0), nullptr);
    EXPECT_EQ(log.Count("CComPortEth::ClosePort", "Mutex Deleted"), 1);
    EXPECT_EQ(printer.Receive(1, 2000), "") << "the printer reads the end of the stream";
}

// A CloseDevice that comes while a transfer connects again ends it with its own reason, not
// with the failed connection attempt that it leaves behind.
TEST_F(TcpNatives, CloseDeviceDuringTheConnectionAttemptOfATransferGivesItsReason)
{
    for (const bool bWrite : {true, false}) {
        SCOPED_TRACE(bWrite ? "write" : "read");
        LinuxPrinter printer;
        ASSERT_EQ(Open(printer, printer.Listen()), 0);
        // The printer goes: the read finds the end of the stream and lets the connection go,
        // and nothing listens any more, so the next transfer's attempt lasts (the probe, the
        // connection's 500 ms and the close pause after it).
        printer.StopListening();
        printer.Close();
        EXPECT_EQ(Read(0, 1), "(null)");
        EXPECT_EQ(TakeException(), "java/lang/Exception: ERROR: No Read Data!");

        FakeJni callerJni;
        std::thread caller([&] {
            if (bWrite)
                Write(0, "\x1B@", callerJni);
            else
                Read(0, 1, callerJni);
        });
        // Its pause is far shorter than the attempt lasts.
        ASSERT_TRUE(AwaitTransferOn(0)) << "the transfer runs";
        Java_com_kv_services_nat_nativef_CloseDevice(nullptr, nullptr, 0);
        caller.join();
        ASSERT_TRUE(callerJni.HasPendingException());
        EXPECT_EQ(callerJni.ExceptionMessage(), CComPort::TRANSFER_ABORTED);
    }
}
