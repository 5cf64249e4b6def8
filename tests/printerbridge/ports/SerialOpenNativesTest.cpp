/*
 * Drives the two JNI open functions for RS232 through a fake JNI environment against the emulated
 * COM1. Each test checks the exact lines they log, the id or Java exception they return, and what
 * ends up in the port table. The fixture tears down by closing every port still registered, so one
 * test's port cannot leak into the next. It also checks that the fake environment holds no string
 * characters left unreleased.
 */
#include "FakeJni.h"
#include "LoadHooks.h"
#include "PortTable.h"
#include "SerialLineFixture.h"
#include "com_kv_services_nat_nativef.h"

#include <jni.h>

namespace
{
// Each log line of a native starts with its function name in brackets; these prefixes build the
// expected lines.
const std::string kOpen = "[Java_com_kv_services_nat_nativef_OpenRS232Device]";
const std::string kOpenWithSettings = "[Java_com_kv_services_nat_nativef_OpenRS232DeviceWithSettings]";

class SerialOpenNativesTest : public SerialLineFixture
{
protected:
    SerialOpenNativesTest() { printerbridge_load(); }
    ~SerialOpenNativesTest() override
    {
        for (int i = 0; i < PortTable::SLOT_COUNT; ++i) {
            // Unregister hands back the slot's port, or null for an empty slot, and each port
            // found is closed here, before the base fixture removes the emulated line.
            if (std::shared_ptr<CComPort> pPort = PortTable::Unregister(i))
                pPort->Close();
        }
        EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
    }

    jint Open(jstring jPort, jint jBaudrate, jint jFlow, jboolean jVirtual)
    {
        // The object argument and the argument after the baud rate are passed as null throughout.
        return Java_com_kv_services_nat_nativef_OpenRS232Device(m_jni.env(), nullptr, jPort, jBaudrate, nullptr, jFlow,
                                                                jVirtual);
    }
    jint OpenWithSettings(jstring jPort, jint jBaudrate, jint jFlow, jboolean jVirtual, jint jSettings)
    {
        return Java_com_kv_services_nat_nativef_OpenRS232DeviceWithSettings(m_jni.env(), nullptr, jPort, jBaudrate,
                                                                            nullptr, jFlow, jVirtual, jSettings);
    }

    bool TableIsEmpty() const
    {
        for (int i = 0; i < PortTable::SLOT_COUNT; ++i)
            if (PortTable::Lookup(i) != nullptr)
                return false;
        return true;
    }

    FakeJni m_jni;
};

TEST_F(SerialOpenNativesTest, OpenedPortWritesReadsAndClosesWithLinesDrivenByTheTest)
{
    // With the table empty, the first port lands in slot 0, so the id is 0.
    const jint id = OpenWithSettings(m_jni.NewString("COM1"), 9600, 1, 0, 0x10);
    ASSERT_FALSE(m_jni.HasPendingException()) << m_jni.ExceptionMessage();
    EXPECT_EQ(id, 0);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  kOpenWithSettings + "Begin",
                  kOpenWithSettings +
                      "Open RS232 DEVICE Port:COM1 Baudrate:9600 Flow:1 IsVirtualPort:0 ComSettings:0x00000010",
                  kOpenWithSettings + "Genereted NEW Port ID:0", kOpenWithSettings + "End"}));

    CComPort* pPort = PortTable::Lookup(id).get();
    ASSERT_NE(pPort, nullptr);
    EXPECT_EQ(pPort->GetPortType(), PORT_TYPE_SERIAL);
    const std::string strJob = "\x1b@PRINT\n";
    unsigned long dwErr = 0;
    EXPECT_EQ(pPort->Write(reinterpret_cast<const unsigned char*>(strJob.data()), strJob.size(), &dwErr),
              strJob.size());
    EXPECT_EQ(dwErr, 0u);
    const std::vector<unsigned char> received = m_printer.WaitForBytes(strJob.size(), std::chrono::milliseconds(2000));
    EXPECT_EQ(std::string(received.begin(), received.end()), strJob);

    m_printer.Send("\x10\x04");
    // Waiting until both status bytes sit in the host's queue lets a single Read return them
    // together.
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, 2));
    unsigned char answer[255];
    EXPECT_EQ(pPort->Read(answer, sizeof answer, &dwErr), 2u);
    EXPECT_EQ(dwErr, 0u);
    EXPECT_EQ(answer[0], 0x10);

    // The printer drops DSR: the next write fails with the reason.
    m_ttyS0.SetModemLines(TIOCM_CTS);
    pPort->SetTimeoutTX(0);
    EXPECT_EQ(pPort->Write(answer, 1, &dwErr), 0u);
    EXPECT_EQ(dwErr, 1u);
    EXPECT_EQ(CountLogLines("[ComWrite]DSR 0"), 3u);

    EXPECT_TRUE(pPort->Close());
    PortTable::Unregister(id);
}

TEST_F(SerialOpenNativesTest, PlainOpenLogsWithoutSettingsAndTakesOnlyExactlyOneAsTrue)
{
    // Both CTS and DSR are down from the start.
    m_ttyS0.SetModemLines(0);
    // jVirtual 2 is logged as IsVirtualPort:0: only 1 counts as true, so this port checks its
    // lines and its write fails.
    const jint id = Open(m_jni.NewString("/dev/ttyS0"), 115200, 2, 2);
    ASSERT_FALSE(m_jni.HasPendingException()) << m_jni.ExceptionMessage();
    EXPECT_EQ(LogLines()[1], kOpen + "Open RS232 DEVICE Port:/dev/ttyS0 Baudrate:115200 Flow:2 IsVirtualPort:0");

    // Not virtual: with both lines down, the write fails.
    CComPort* pPort = PortTable::Lookup(id).get();
    ASSERT_NE(pPort, nullptr);
    pPort->SetTimeoutTX(0);
    unsigned long dwErr = 0;
    const unsigned char byte = 'x';
    pPort->Write(&byte, 1, &dwErr);
    EXPECT_EQ(dwErr, 1u);

    // With jVirtual 1 the same write succeeds although both lines are still down.
    const jint idVirtual = Open(m_jni.NewString("COM1"), 9600, 0, 1);
    EXPECT_EQ(CountLogLines(kOpen + "Open RS232 DEVICE Port:COM1 Baudrate:9600 Flow:0 IsVirtualPort:1"), 1u);
    dwErr = 0;
    EXPECT_EQ(PortTable::Lookup(idVirtual)->Write(&byte, 1, &dwErr), 1u);
    EXPECT_EQ(dwErr, 0u);
}

struct FailedOpen
{
    const char* strPort;
    int iBaudrate;
    const char* strErrorLine;
    const char* strMessage;
};

// Names each case by port and baud rate in the test output.
void PrintTo(const FailedOpen& c, std::ostream* os) { *os << c.strPort << " at " << c.iBaudrate; }

class FailedSerialOpenTest : public SerialOpenNativesTest, public testing::WithParamInterface<FailedOpen>
{
};

TEST_P(FailedSerialOpenTest, ThrowsTheTransportsReasonAndLeavesTheTableAlone)
{
    const FailedOpen& c = GetParam();
    // A failed open returns 0, the same as the id of a first successful open, so only the pending
    // exception tells the two apart.
    EXPECT_EQ(Open(m_jni.NewString(c.strPort), c.iBaudrate, 0, 0), 0);
    ASSERT_TRUE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/Exception");
    EXPECT_EQ(m_jni.ExceptionMessage(), c.strMessage);
    EXPECT_TRUE(TableIsEmpty());
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], kOpen + c.strErrorLine);
    EXPECT_EQ(lines.back(), kOpen + "Exit For Exception");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedSerialOpenTest,
    testing::Values(
        FailedOpen{"COM1", 14400, "ERROR: Init Port Error(Error invalid Baudrate)!", "Error invalid Baudrate"},
        FailedOpen{"COMA", 9600, "ERROR: Init Port Error(Init COM Port error)!", "Init COM Port error"},
        FailedOpen{"COM2", 9600, "ERROR: Open Port Error(Open RS232 Device Error)!", "Open RS232 Device Error"},
        FailedOpen{"/dev/%s%n%s%n", 9600, "ERROR: Open Port Error(Open RS232 Device Error)!",
                   "Open RS232 Device Error"}));

TEST_F(SerialOpenNativesTest, NullPortNameThrowsNullPointerException)
{
    // A null port name is refused before any Open line is logged.
    EXPECT_EQ(OpenWithSettings(nullptr, 9600, 0, 0, 0), 0);
    ASSERT_TRUE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/NullPointerException");
    EXPECT_EQ(m_jni.ExceptionMessage(), "Port name is null");
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{kOpenWithSettings + "Begin", kOpenWithSettings + "ERROR: Port name is null!",
                                        kOpenWithSettings + "Exit For Exception"}));
    EXPECT_TRUE(TableIsEmpty());
}

TEST_F(SerialOpenNativesTest, PortNameWithFormatCharactersIsLoggedAsItStands)
{
    Open(m_jni.NewString("/dev/%s%n%s%n"), 9600, 0, 0);
    // The name must reach the log verbatim in both the open line and Init's own line, not read as
    // format directives.
    EXPECT_EQ(CountLogLines(kOpen + "Open RS232 DEVICE Port:/dev/%s%n%s%n Baudrate:9600 Flow:0 IsVirtualPort:0"), 1u);
    EXPECT_EQ(CountLogLines("[Init]/dev/%s%n%s%n"), 1u);
}
}  // namespace
