// A serial print job through the exported natives, against the emulated printer: open,
// write, read the answer, close; and a failed write that the native closes, after which
// the next write opens the line again.

#include "FakeJni.h"
#include "LoadHooks.h"
#include "PortTable.h"
#include "SerialLineFixture.h"
#include "com_kv_services_nat_nativef.h"

#include <jni.h>

namespace
{
class SerialTransferNativesTest : public SerialLineFixture
{
protected:
    SerialTransferNativesTest() { printerbridge_load(); }
    ~SerialTransferNativesTest() override
    {
        EXPECT_EQ(m_jni.OutstandingStringChars(), 0);
        EXPECT_EQ(m_jni.OutstandingArrayElements(), 0);
    }

    jint OpenCom1()
    {
        const jint id = Java_com_kv_services_nat_nativef_OpenRS232DeviceWithSettings(
            m_jni.env(), nullptr, m_jni.NewString("COM1"), 9600, nullptr, 1, 0, 0);
        EXPECT_FALSE(m_jni.HasPendingException()) << m_jni.ExceptionMessage();
        return id;
    }
    jint WriteToDevice(jint id, const std::string& strBytes)
    {
        return Java_com_kv_services_nat_nativef_WriteToDevice(m_jni.env(), nullptr, id, m_jni.NewByteArray(strBytes));
    }
    std::string Received(size_t dwCount)
    {
        const std::vector<unsigned char> bytes = m_printer.WaitForBytes(dwCount, std::chrono::milliseconds(2000));
        return std::string(bytes.begin(), bytes.end());
    }

    FakeJni m_jni;
};

TEST_F(SerialTransferNativesTest, PrintJobOpensWritesReadsTheAnswerAndCloses)
{
    const jint id = OpenCom1();
    // The printer is busy for a moment: CTS down at the first look (DSR is asked before and
    // after it), up at the next.
    m_ttyS0.QueueModemLines({TIOCM_DSR, TIOCM_DSR});
    const std::string strJob = "\x1b@Receipt\n\x1dV\x01";
    EXPECT_EQ(WriteToDevice(id, strJob), static_cast<jint>(strJob.size()));
    EXPECT_EQ(Received(strJob.size()), strJob);
    EXPECT_EQ(CountLogLines("[ComWrite]Waiting CTS..."), 1u);

    m_printer.Send(std::vector<unsigned char>{0x12, 0x80, 0xFF});
    jintArray jAnswer = Java_com_kv_services_nat_nativef_ReadFromDevice(m_jni.env(), nullptr, id, 3);
    ASSERT_FALSE(m_jni.HasPendingException()) << m_jni.ExceptionMessage();
    EXPECT_EQ(FakeJni::IntArrayValues(jAnswer), (std::vector<jint>{0x12, 0x80, 0xFF}));

    Java_com_kv_services_nat_nativef_CloseDevice(m_jni.env(), nullptr, id);
    EXPECT_EQ(PortTable::Lookup(id), nullptr);
    EXPECT_EQ(CountLogLines("[ClosePort]ClosePort -1"), 0u);
    EXPECT_TRUE(LogHasLineStartingWith("[ClosePort]ClosePort "));
}

TEST_F(SerialTransferNativesTest, WriteAfterAFailureTheNativeClosedOpensTheLineAgain)
{
    const jint id = OpenCom1();
    Java_com_kv_services_nat_nativef_SetTimeoutTX(m_jni.env(), nullptr, id, 0);
    m_ttyS0.SetModemLines(TIOCM_CTS);  // the printer is off: no DSR
    EXPECT_EQ(WriteToDevice(id, "lost"), 0);
    ASSERT_TRUE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.ExceptionMessage(), "Write Error---> error while writing to device");
    m_jni.ClearException();
    EXPECT_NE(PortTable::Lookup(id), nullptr);  // closed, still registered
    EXPECT_EQ(CountLogLines("[ComWrite]DSR 0"), 3u);

    m_ttyS0.SetModemLines(TIOCM_CTS | TIOCM_DSR);
    EXPECT_EQ(WriteToDevice(id, "again"), 5);
    EXPECT_FALSE(m_jni.HasPendingException()) << m_jni.ExceptionMessage();
    EXPECT_EQ(Received(5), "again");

    Java_com_kv_services_nat_nativef_CloseDevice(m_jni.env(), nullptr, id);
    // The native's close after the failure, and CloseDevice's.
    const std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("[ClosePort]ClosePort ", 0) == 0; }),
              2);
}

TEST_F(SerialTransferNativesTest, ReadWithoutAnswerThrowsAndClosesThePort)
{
    const jint id = OpenCom1();
    Java_com_kv_services_nat_nativef_SetTimeoutRX(m_jni.env(), nullptr, id, 50);
    EXPECT_EQ(Java_com_kv_services_nat_nativef_ReadFromDevice(m_jni.env(), nullptr, id, 4), nullptr);
    ASSERT_TRUE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.ExceptionMessage(), "Read select() timeout! No data read");
    m_jni.ClearException();

    // The port opens again for the answer that comes late.
    m_printer.Send("late");
    ASSERT_TRUE(WaitUntilQueued(m_ttyS0, 4));
    jintArray jAnswer = Java_com_kv_services_nat_nativef_ReadFromDevice(m_jni.env(), nullptr, id, 4);
    ASSERT_FALSE(m_jni.HasPendingException()) << m_jni.ExceptionMessage();
    EXPECT_EQ(FakeJni::IntArrayValues(jAnswer), (std::vector<jint>{'l', 'a', 't', 'e'}));
    Java_com_kv_services_nat_nativef_CloseDevice(m_jni.env(), nullptr, id);
}
}  // namespace
