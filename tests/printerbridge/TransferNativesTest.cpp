// The transfer natives' paths that no real transport takes on cue: a short write without
// the error flag and a VM that cannot make the answer array.

#include "CLog.h"
#include "FakeJni.h"
#include "LoadHooks.h"
#include "LogTestSupport.h"
#include "PortTable.h"
#include "QueuedPort.h"
#include "TempDir.h"
#include "com_kv_services_nat_nativef.h"

#include <gtest/gtest.h>

namespace
{
// Prefixes of the lines the write and read natives log.
const std::string kWrite = "[Java_com_kv_services_nat_nativef_WriteToDevice]";
const std::string kRead = "[Java_com_kv_services_nat_nativef_ReadFromDevice]";

class TransferNativesTest : public testing::Test
{
protected:
    // Each test starts with an empty table, file logging on and one QueuedPort registered. The
    // unique_ptr hands ownership to the table, while m_pPort stays a raw pointer the test uses for
    // scripting and counting.
    void SetUp() override
    {
        printerbridge_load();
        CCLog::SetLogEnable(2, true, m_dir.path().c_str());
        std::unique_ptr<CComPort> pPort(m_pPort);
        m_iPortId = PortTable::Register(pPort);
    }
    void TearDown() override
    {
        CCLog::SetLogEnable(0, false, "");
        // Unregistering drops the table's hold on the port; the check that follows confirms the
        // natives released every array they pinned.
        PortTable::Unregister(m_iPortId);
        EXPECT_EQ(m_jni.OutstandingArrayElements(), 0);
    }

    std::vector<std::string> LogLines() const { return LogLinesAfterSetUp(ReadFile(m_dir / "data.log")); }

    TempDir m_dir;
    FakeJni m_jni;
    QueuedPort* m_pPort = new QueuedPort;  // the table owns it
    int m_iPortId = -1;
};

TEST_F(TransferNativesTest, ShortWriteWithoutTheFlagThrowsWriteError2AndClosesThePort)
{
    // Five bytes go out but the port reports 3 without raising the flag. The native throws with an
    // empty message, logs "Write Error2(3/5)" with an empty reason and closes the port, which
    // stays registered.
    m_pPort->dwWriteShortBy = 2;
    EXPECT_EQ(
        Java_com_kv_services_nat_nativef_WriteToDevice(m_jni.env(), nullptr, m_iPortId, m_jni.NewByteArray("hello")),
        0);
    EXPECT_EQ(m_pPort->strWritten, "hello");
    EXPECT_TRUE(m_jni.HasPendingException());
    EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/Exception");
    EXPECT_EQ(m_jni.ExceptionMessage(), "");
    EXPECT_EQ(m_pPort->iCloseCalls, 1);
    EXPECT_EQ(PortTable::Lookup(m_iPortId).get(), m_pPort) << "the port stays registered until CloseDevice";

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], kWrite + "ERROR: Write Error2(3/5)()!");
    // Only the start of this line is fixed, so it is checked as a prefix.
    EXPECT_EQ(lines[5].rfind(kWrite + "Write error: ", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6], kWrite + "Exit For Exception");
}

TEST_F(TransferNativesTest, AnswerBytesBecomeInts0To255InOrder)
{
    std::string strAnswer;
    // 600 bytes from 0x80 upward wrap past 0xFF. For example, i = 127 gives 0xFF, which must
    // arrive as 255, and i = 128 gives 0x00, which must arrive as 0. A byte read as a signed char
    // would turn 0x80 into -128 instead.
    for (int i = 0; i < 600; ++i)
        strAnswer.push_back(static_cast<char>(0x80 + i));
    // A single step holds all 600 bytes; QueuedPort gives out at most the requested count per Read
    // and keeps the rest for the next Read.
    m_pPort->reads = {{strAnswer}};

    jintArray jAnswer = Java_com_kv_services_nat_nativef_ReadFromDevice(m_jni.env(), nullptr, m_iPortId, 600);
    ASSERT_NE(jAnswer, nullptr);
    EXPECT_FALSE(m_jni.HasPendingException());
    const std::vector<jint> values = FakeJni::IntArrayValues(jAnswer);
    ASSERT_EQ(values.size(), 600u);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], static_cast<jint>((0x80 + i) & 0xFF)) << "byte " << i;
}

TEST_F(TransferNativesTest, ArrayTheVmCannotMakeReplacesItsErrorAndLeavesThePortOpen)
{
    m_pPort->reads = {{"abc"}};
    // FakeJni refuses to make the int array after the 3 bytes are read. The native throws its own
    // message in place of the VM's error and leaves the port open.
    m_jni.FailNewIntArray(true);
    EXPECT_EQ(Java_com_kv_services_nat_nativef_ReadFromDevice(m_jni.env(), nullptr, m_iPortId, 3), nullptr);
    EXPECT_EQ(m_jni.ExceptionClass(), "java/lang/Exception");
    EXPECT_EQ(m_jni.ExceptionMessage(), "ERROR: Creation Out Buffer!");
    EXPECT_EQ(m_pPort->iCloseCalls, 0);

    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{kRead + "Read Bytes:", kRead + "ERROR: Creation Out Buffer!",
                                        kRead + "Exit For Exception"}));
}

TEST_F(TransferNativesTest, PrinterThatStaysQuietGivesNoReadDataAndClosesThePort)
{
    // With nothing scripted, every Read returns 0 bytes without failing; with a receive time-out
    // of 0, the native gives up, throws "No Read Data" and closes the port.
    m_pPort->dwTimeoutRX = 0;
    EXPECT_EQ(Java_com_kv_services_nat_nativef_ReadFromDevice(m_jni.env(), nullptr, m_iPortId, 4), nullptr);
    EXPECT_EQ(m_jni.ExceptionMessage(), "ERROR: No Read Data!");
    EXPECT_EQ(m_pPort->iCloseCalls, 1);
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{kRead + "Read 0 Bytes", kRead + "ERROR: No Read Data!",
                                        kRead + "Exit For Exception"}));
}
}  // namespace
