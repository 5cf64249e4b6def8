// The serial open natives under wine, with the write, read, time-out and close natives on the
// ports they open, against a printer on a pseudo-terminal that the Linux side links into this
// program's prefix as COM5 and as its alias LinkToSerial5 (LinuxPrinter), found through the
// seeded serial map; and CloseDevice ending a read that runs on another thread. The natives,
// the port factory and the serial transport are those of the DLL; only the system's DOS
// device names and modem lines are this program's own (SerialPortSystem::System below):
// wine keeps no DOS device name as long as the alias, and a pseudo-terminal has no modem
// lines.

#include "LinuxPrinter.h"
#include "LogCapture.h"
#include "MarkProbe.h"
#include "NativeCaller.h"
#include "PortTable.h"
#include "PortTransfers.h"
#include "RegistrySeed.h"
#include "ScriptedSerialSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
ScriptedSerialSystem* g_pSystem = nullptr;

const std::string kOpen = "Java_com_kv_services_nat_nativef_OpenRS232Device";
const std::string kOpenWithSettings = "Java_com_kv_services_nat_nativef_OpenRS232DeviceWithSettings";
const char kMark[] = "Global\\COMM_PC_COM5";

// COM5 in the serial map, its line with the printer at the far end, and its alias.
class SerialNatives : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!LinuxPrinter::Available())
            GTEST_SKIP() << "needs the Linux printers (the launcher's --linux-printers)";
        PortTable::Clear();
        m_pPrinter = std::make_unique<LinuxPrinter>();
        m_pPrinter->AttachSerialLine({"com5", "linktoserial5"});
        m_map.Set("\\Device\\Serial4", "COM5");
        m_system.AddAlias("LinkToSerial5");
        g_pSystem = &m_system;
    }

    void TearDown() override { g_pSystem = nullptr; }

    LinuxPrinter& Printer() { return *m_pPrinter; }

    std::unique_ptr<LinuxPrinter> m_pPrinter;
    RegistrySeed m_map{"HARDWARE\\DEVICEMAP\\SERIALCOMM"};
    ScriptedSerialSystem m_system;
    NativeCaller m_java;
};
}  // namespace

// What the serial transport asks of the system, as this program's test scripts it.
const SerialPortSystem& SerialPortSystem::System() { return *g_pSystem; }

TEST_F(SerialNatives, AVirtualPortOpensUpperCasedWritesReadsAndClosesThroughItsIdentifier)
{
    LogCapture log;
    const jint jPortId = m_java.OpenSerial("com5", 9600, 0, JNI_TRUE);
    ASSERT_EQ(m_java.Error(), "");
    EXPECT_EQ(jPortId, 0);
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{
                                 kOpen + "|Begin",
                                 kOpen + "|Open RS232 DEVICE Port:COM5 Baudrate:9600 Flow:0 IsVirtualPort:1",
                                 "CComPortRs232::OpenPort|COM Mutex Creation OK (Global\\COMM_PC_COM5)",
                                 kOpen + "|Genereted NEW Port ID:0",
                                 kOpen + "|End",
                             }));
    EXPECT_EQ(m_system.Queried(), std::vector<std::string>{"LinkToSerial5"});
    EXPECT_TRUE(MarkExists(kMark));
    EXPECT_EQ(Printer().SerialLineSettings(), "9600 CS8");

    EXPECT_EQ(m_java.Write(jPortId, "hello"), 5);
    EXPECT_EQ(Printer().Receive(5), "hello");
    Printer().Send("ok!");
    EXPECT_EQ(m_java.Read(jPortId, 3), "ok!");
    EXPECT_EQ(m_java.Error(), "");

    // Every spelling of the port takes the same mark.
    EXPECT_EQ(m_java.OpenSerial("Com5", 9600, 0, JNI_TRUE), 0);
    EXPECT_EQ(m_java.Error(), "Open RS232 Device Error");

    m_java.Close(jPortId);
    EXPECT_FALSE(MarkExists(kMark));
    EXPECT_EQ(PortTable::Lookup(jPortId), nullptr);
}

// Bit 0 of the settings word turns the DSR test off: a port that is not virtual writes while
// the printer holds DSR off.
TEST_F(SerialNatives, TheSettingsWordIsLoggedAndItsFirstBitLetsAPortWriteWithoutDsr)
{
    m_system.SetModem(ScriptedSerialSystem::Modem::DsrOff);
    LogCapture log;
    const jint jPortId = m_java.OpenSerialWithSettings("Com5", 19200, 2, JNI_FALSE, 0x1);
    ASSERT_EQ(m_java.Error(), "");
    EXPECT_EQ(log.Count(kOpenWithSettings,
                        "Open RS232 DEVICE Port:COM5 Baudrate:19200 Flow:2 IsVirtualPort:0 ComSettings:0x00000001"),
              1);
    EXPECT_EQ(Printer().SerialLineSettings(), "19200 CS8 IXON IXOFF");

    EXPECT_EQ(m_java.Write(jPortId, "receipt"), 7);
    EXPECT_EQ(Printer().Receive(7), "receipt");
    Printer().Send("\x10\x04");
    EXPECT_EQ(m_java.Read(jPortId, 2), "\x10\x04");
    m_java.Close(jPortId);
    EXPECT_FALSE(MarkExists(kMark));
}

// Without the virtual-port flag or bit 0 every write asks for DSR: while the printer holds it
// off the write throws and the port stays registered and open, and reads still work.
TEST_F(SerialNatives, APortThatMustSeeDsrWritesOnlyWhileThePrinterHoldsIt)
{
    m_system.SetModem(ScriptedSerialSystem::Modem::DsrOff);
    const jint jPortId = m_java.OpenSerial("COM5", 9600);
    ASSERT_EQ(m_java.Error(), "");

    LogCapture log;
    EXPECT_EQ(m_java.Write(jPortId, "hello"), 0);
    EXPECT_EQ(m_java.Error(), "Device not available");
    EXPECT_EQ(
        log.Count("Java_com_kv_services_nat_nativef_WriteToDevice", "ERROR: Write Error(0/5)(Device not available)!"),
        1);
    EXPECT_EQ(Printer().Receive(5, 200), "");
    Printer().Send("still here");
    EXPECT_EQ(m_java.Read(jPortId, 10), "still here");
    EXPECT_TRUE(MarkExists(kMark));

    m_system.SetModem(ScriptedSerialSystem::Modem::DsrOn);
    EXPECT_EQ(m_java.Write(jPortId, "hello"), 5);
    EXPECT_EQ(Printer().Receive(5), "hello");
    m_java.Close(jPortId);
}

// A serial read that brings nothing does not fail: the reads go on until the receive time-out
// has passed, and what came is the answer.
TEST_F(SerialNatives, AShortAnswerIsReturnedOnceTheReceiveTimeOutHasPassed)
{
    const jint jPortId = m_java.OpenSerial("COM5", 9600, 0, JNI_TRUE);
    ASSERT_EQ(m_java.Error(), "");
    m_java.SetTimeouts(jPortId, 1000, 300);
    Printer().Send("abcd");
    std::string strAnswer;
    const long long llMs = PortTransfers::MillisecondsOf([&] { strAnswer = m_java.Read(jPortId, 10); });
    EXPECT_EQ(strAnswer, "abcd");
    EXPECT_EQ(m_java.Error(), "");
    EXPECT_GE(llMs, 300 - PortTransfers::CLOCK_SLACK_MS);

    // With nothing at all the read throws, and the port stays open.
    EXPECT_EQ(m_java.Read(jPortId, 10), "");
    EXPECT_EQ(m_java.Error(), "ERROR: No Read Data!");
    EXPECT_NE(PortTable::Lookup(jPortId), nullptr);
    m_java.Close(jPortId);
}

// CloseDevice on a port whose read native waits for the receive time-out: the read ends
// after the read call that runs (a tenth of the time-out; wine does not cancel it sooner)
// with the reason, instead of waiting out the whole time-out.
TEST_F(SerialNatives, CloseDeviceEndsAReadNativeThatWaitsForTheReceiveTimeOut)
{
    const jint jPortId = m_java.OpenSerial("COM5", 9600, 0, JNI_TRUE);
    ASSERT_EQ(m_java.Error(), "");
    NativeCaller reader;
    reader.SetTimeouts(jPortId, 1000, 5000);
    std::string strError;
    const long long llMs = PortTransfers::MillisecondsOf([&] {
        std::thread read([&] {
            reader.Read(jPortId, 10);
            strError = reader.Error();
        });
        Sleep(200);
        m_java.Close(jPortId);
        read.join();
    });
    EXPECT_EQ(strError, CComPort::TRANSFER_ABORTED);
    EXPECT_LT(llMs, 2000);
    EXPECT_FALSE(MarkExists(kMark));
}
